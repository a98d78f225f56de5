// Pages "Herbstdüngung" and "Herbstdüngung Nitratgebiet" of the requirement window: the fields the page
// lists, the crop sown, its preceding crop, the long-term organic flag and "Berechnen".
#pragma once

#include "requirement/AutumnFertilization.h"
#include "requirement/ui/TBedarfSeite.h"

class TADOPanel;
class THTBitBtn;

class THerbstSeite : public TBedarfSeite
{
    Q_OBJECT
public:
    THerbstSeite(TADOModConnection &connection, int farm, int year,
                 FieldsAndCrops::Page page = FieldsAndCrops::Page::Herbstduengung, QWidget *parent = nullptr);

    void Enter(int parzelle) override;
    // Leaving the page also forgets the remembered inputs.
    int Leave() override;
    // "Berechnen" (missing inputs are reported, the calculation still runs).
    void Berechnen();
    void AngabenLoeschen();
    void Merken();
    void Setzen();

    TADODataSetMod &dsSchlag() { return m_ds; }
    TADOPanel *panel() const { return m_panel; }
    THTBitBtn *btnSetzen() const { return m_btnSetzen; }
    FieldsAndCrops::Page page() const { return m_page; }

protected:
    void calculate() override { Berechnen(); }
    void remember() override { Merken(); }
    void applyRemembered() override { Setzen(); }
    void rowChanged() override;

private:
    void fieldChanged(TField *field);

    FieldsAndCrops::Page m_page;
    TADOPanel *m_panel = nullptr;
    AutumnFertilization::Remembered m_memory;
    bool m_applying = false;
};
