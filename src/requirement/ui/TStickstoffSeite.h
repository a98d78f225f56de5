// Page "Stickstoff" of the requirement window: the crops of the year, their nitrogen panels and "Berechnen".
#pragma once

#include "NitrogenRequirement.h"
#include "TADODataSetMod.h"

#include <QWidget>

class QLabel;
class QStackedWidget;
class TADOPanel;
class TDBFlexEdit;
class TDBGridMod;
class THDBComboBox;
class THDBCheckBox;
class THTBitBtn;
class TSuchEdit;
class TDBStringEdit;

class TStickstoffSeite : public QWidget
{
    Q_OBJECT
public:
    TStickstoffSeite(TADOModConnection &connection, int farm, int year, QWidget *parent = nullptr);

    // Entering the page: the crop list is read again and positioned on the field's first crop.
    void Enter(int parzelle);
    // Leaving the page: pending edits are saved; answers the current crop's field (0 without crops).
    int Leave();
    // "Berechnen" for the current crop (messages are shown); answers how it ended.
    NitrogenRequirement::Outcome Berechnen();
    // The layer-3 estimate of the current crop (double-click on the layer-3 input).
    void SchaetzeSchicht3();
    void NminMerken();
    void NminSetzen();

    TADODataSetMod &dsAlleAnbau() { return m_ds; }
    TDBGridMod *grid() const { return m_grid; }
    // The panel shown for the current crop (arable, grassland or vegetables).
    TADOPanel *currentPanel() const;
    TADOPanel *panel(int kulturGruppe) const;
    TSuchEdit *suchEdit() const { return m_such; }
    QWidget *findInput(const QString &objectName) const;
    // True while a calculation moves the field list (the host does not re-read its crop list then).
    bool calculationRunning() const { return m_running; }

signals:
    // The current crop's field changed: the host positions its field list.
    void fieldSelected(int parzelle);
    // A search text beginning with a digit: the host positions its field list on that SchlagNr.
    void fieldNumberSought(int schlagNr);
    // A mandatory input of the field is missing: the host shows "Schlag-Grunddaten" and checks it there.
    void fieldInputMissing(int parzelle);
    void exportExcel();
    void exportCsv();
    void printResult();
    void printAllCalculated();

private:
    void buildPanels();
    TADOPanel *makePanel(int group);
    void rowChanged();
    void fieldChanged(TField *field);
    void applyOriginRules();
    void reread(int id);
    int currentId() const;

    TADOModConnection &m_c;
    int m_farm;
    int m_year;
    int m_bundesland = 12;
    TADODataSetMod m_ds;
    TDBGridMod *m_grid = nullptr;
    TSuchEdit *m_such = nullptr;
    QStackedWidget *m_stack = nullptr;
    TADOPanel *m_panels[3] = {nullptr, nullptr, nullptr};
    THTBitBtn *m_btnSetzen = nullptr;
    bool m_running = false;
    bool m_applying = false;
    int m_lastParzelle = -1;
    QVariantList m_remembered;
};
