// Page "Phosphor" of the requirement window: the fields of the year, the soil analysis, the crops of the
// calculation period and every term of the phosphate requirement.
#pragma once

#include "PhosphateRequirement.h"
#include "TADODataSetMod.h"

#include <QWidget>

class QLabel;
class TADOPanel;
class TDBGridMod;
class THTBitBtn;
class TSuchEdit;

class TPhosphorSeite : public QWidget
{
    Q_OBJECT
public:
    TPhosphorSeite(TADOModConnection &connection, int farm, int year, QWidget *parent = nullptr);

    // Entering the page: the field list is read again and positioned on the field.
    void Enter(int parzelle);
    // Leaving the page: pending edits are saved; answers the current field (0 without fields).
    int Leave();
    // "Berechnen" for the current field (messages are shown); `button` = the button itself was pressed.
    PhosphateRequirement::Outcome Berechnen(bool button = true);
    void DatumMethodeMerken();
    void DatumMethodeSetzen();
    void FolgefruchtLoeschen(int which);
    void ZwischenfruchtLoeschen(int which);

    TADODataSetMod &dsSchlag() { return m_ds; }
    TDBGridMod *grid() const { return m_grid; }
    TADOPanel *panel() const { return m_panel; }
    QWidget *findInput(const QString &objectName) const;
    // The line that spells out the calculation of the current field.
    QString erlaeuterung() const;

signals:
    void fieldSelected(int parzelle);
    // A mandatory input of the field is missing: the host shows "Schlag-Grunddaten" and checks it there.
    void fieldInputMissing(int parzelle);
    // The field has no crops (cropId 0) or the panel of its crop cropId lacks an input: the host shows "Anbau"
    // and there the missing input.
    void cropInputMissing(int parzelle, int cropId);
    void exportExcel();
    void exportCsv();
    void printResult();
    void printAllCalculated();

private:
    void fieldChanged(TField *field);
    void rowChanged();
    void reread(int id);
    int currentId() const;
    void applyMethod(bool ask);
    void applyCropChoice(const QString &column);
    void focusInput(PhosphateRequirement::Focus focus);

    TADOModConnection &m_c;
    int m_farm;
    int m_year;
    TADODataSetMod m_ds;
    TADODataSetMod m_dsKulturen;
    TADODataSetMod m_dsZwischenfruechte;
    TDBGridMod *m_grid = nullptr;
    TSuchEdit *m_such = nullptr;
    TADOPanel *m_panel = nullptr;
    QLabel *m_oeko = nullptr;
    QLabel *m_erlaeuterung = nullptr;
    QList<QWidget *> m_contentInputs;
    QList<QWidget *> m_calcButtons;
    THTBitBtn *m_btnSetzen = nullptr;
    QVariantList m_remembered;
    bool m_applying = false;
    int m_lastParzelle = -1;
};
