// Pages "Herbstdüngung" and "Herbstdüngung Nitratgebiet" of the requirement window: the fields the page
// lists, the crop sown, its preceding crop, the long-term organic flag and "Berechnen".
#pragma once

#include "AutumnFertilization.h"
#include "TADODataSetMod.h"

#include <QWidget>

class QLabel;
class TADOPanel;
class TDBGridMod;
class THTBitBtn;

class THerbstSeite : public QWidget
{
    Q_OBJECT
public:
    THerbstSeite(TADOModConnection &connection, int farm, int year,
                 FieldsAndCrops::Page page = FieldsAndCrops::Page::Herbstduengung, QWidget *parent = nullptr);

    // Entering the page: the field list is read again and positioned on the field.
    void Enter(int parzelle);
    // Leaving the page: pending edits are saved and the remembered inputs forgotten; answers the
    // current field (0 when the page lists none).
    int Leave();
    // "Berechnen" (missing inputs are reported, the calculation still runs).
    void Berechnen();
    void AngabenLoeschen();
    void Merken();
    void Setzen();

    TADODataSetMod &dsSchlag() { return m_ds; }
    TDBGridMod *grid() const { return m_grid; }
    TADOPanel *panel() const { return m_panel; }
    THTBitBtn *btnSetzen() const { return m_btnSetzen; }
    FieldsAndCrops::Page page() const { return m_page; }

signals:
    void fieldSelected(int parzelle);
    void exportExcel();
    void exportCsv();
    void printResult();
    void printAllCalculated();

private:
    void fieldChanged(TField *field);
    void rowChanged();

    TADOModConnection &m_c;
    int m_farm;
    int m_year;
    FieldsAndCrops::Page m_page;
    TADODataSetMod m_ds;
    TDBGridMod *m_grid = nullptr;
    TADOPanel *m_panel = nullptr;
    THTBitBtn *m_btnSetzen = nullptr;
    AutumnFertilization::Remembered m_memory;
    bool m_applying = false;
    int m_lastParzelle = -1;
};
