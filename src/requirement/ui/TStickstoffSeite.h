// Page "Stickstoff" of the requirement window: the crops of the year, their nitrogen panels and "Berechnen".
#pragma once

#include "requirement/NitrogenRequirement.h"
#include "requirement/ui/TBedarfSeite.h"

class PanelBuilder;
class QStackedWidget;
class TADOPanel;

class TStickstoffSeite : public TBedarfSeite
{
    Q_OBJECT
public:
    TStickstoffSeite(TADOModConnection &connection, int farm, int year, QWidget *parent = nullptr);

    // "Berechnen" for the current crop (messages are shown); answers how it ended.
    NitrogenRequirement::Outcome Berechnen();
    // The layer-3 estimate of the current crop (double-click on the layer-3 input).
    void SchaetzeSchicht3();
    void NminMerken();
    void NminSetzen();

    TADODataSetMod &dsAlleAnbau() { return m_ds; }
    // The panel shown for the current crop (arable, grassland or vegetables).
    TADOPanel *currentPanel() const;
    TADOPanel *panel(int kulturGruppe) const;
    TSuchEdit *suchEdit() const { return m_such; }
    QWidget *findInput(const QString &objectName) const;
    // True while a calculation moves the field list (the host does not re-read its crop list then).
    bool calculationRunning() const { return m_running; }

signals:
    // A mandatory input of the field is missing: the host shows "Schlag-Grunddaten" and checks it there.
    void fieldInputMissing(int parzelle);

protected:
    void calculate() override { Berechnen(); }
    void remember() override { NminMerken(); }
    void applyRemembered() override { NminSetzen(); }
    void rowChanged() override;

private:
    void buildPanels();
    TADOPanel *makePanel(int group);
    void addSoilNitrogen(PanelBuilder &b, QWidget *panel, const QString &suffix);
    void fieldChanged(TField *field);
    void applyOriginRules();

    int m_bundesland = 12;
    QStackedWidget *m_stack = nullptr;
    TADOPanel *m_panels[3] = {nullptr, nullptr, nullptr};
    bool m_running = false;
    bool m_applying = false;
    QVariantList m_remembered;
};
