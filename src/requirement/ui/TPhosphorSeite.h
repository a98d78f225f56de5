// Page "Phosphor" of the requirement window: the fields of the year, the soil analysis, the crops of the
// calculation period and every term of the phosphate requirement.
#pragma once

#include "requirement/PhosphateRequirement.h"
#include "requirement/ui/TBedarfSeite.h"

class QLabel;
class TADOPanel;

class TPhosphorSeite : public TBedarfSeite
{
    Q_OBJECT
public:
    TPhosphorSeite(TADOModConnection &connection, int farm, int year, QWidget *parent = nullptr);

    // "Berechnen" for the current field (messages are shown); `button` = the button itself was pressed.
    PhosphateRequirement::Outcome Berechnen(bool button = true);
    void DatumMethodeMerken();
    void DatumMethodeSetzen();
    void FolgefruchtLoeschen(int which);
    void ZwischenfruchtLoeschen(int which);

    TADODataSetMod &dsSchlag() { return m_ds; }
    TADOPanel *panel() const { return m_panel; }
    QWidget *findInput(const QString &objectName) const;
    // The line that spells out the calculation of the current field.
    QString erlaeuterung() const;

signals:
    // A mandatory input of the field is missing: the host shows "Schlag-Grunddaten" and checks it there.
    void fieldInputMissing(int parzelle);
    // The field has no crops (cropId 0) or the panel of its crop cropId lacks an input: the host shows "Anbau"
    // and there the missing input.
    void cropInputMissing(int parzelle, int cropId);

protected:
    void calculate() override { Berechnen(true); }
    void remember() override { DatumMethodeMerken(); }
    void applyRemembered() override { DatumMethodeSetzen(); }
    void rowChanged() override;

private:
    void buildPanel();
    void fieldChanged(TField *field);
    void applyMethod(bool ask);
    void applyCropChoice(const QString &column);
    void focusInput(PhosphateRequirement::Focus focus);

    TADODataSetMod m_dsKulturen;
    TADODataSetMod m_dsZwischenfruechte;
    TADOPanel *m_panel = nullptr;
    QLabel *m_oeko = nullptr;
    QLabel *m_erlaeuterung = nullptr;
    QList<QWidget *> m_contentInputs;
    QList<QWidget *> m_calcButtons;
    QVariantList m_remembered;
    bool m_applying = false;
};
