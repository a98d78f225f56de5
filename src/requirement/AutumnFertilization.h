// The autumn fertilization requirement (pages "Herbstdüngung" and "Herbstdüngung Nitratgebiet"): the fixed
// table, the codes with their captions and the operations of the pages. Shared by the pages and the command line.
#pragma once

#include "requirement/FieldsAndCrops.h"

#include <QList>
#include <QPair>
#include <QString>

class TADOModConnection;
class TADODataSetMod;

namespace AutumnFertilization {

using FieldsAndCrops::Page;

constexpr int OtherPrecedingCrops = 8; // "alle anderen Vorfrüchte"

// Permitted total nitrogen in kg N/ha for the crop sown (HD_FA 1-9), its preceding crop (HD_VF 1-8) and
// whether the field has been organically fertilized for years (HD_LOD).
int Requirement(int hdFa, int hdVf, bool longTermOrganic);

// The column the page stores its result in: HD_DNG or HD_DNG_RG.
QString ResultColumn(Page page);
// The radio items (code, caption) of "Fruchtart" on the page (code 8 is not offered in nitrate areas) and of
// "Vorfrucht der Anbaufrucht".
QList<QPair<int, QString>> CropCaptions(Page page);
QList<QPair<int, QString>> PrecedingCropCaptions();
// The caption of a preceding-crop code (HD_VF) as the autumn report and lists name it; empty for no code.
QString PrecedingCropText(int hdVf);

// The crop sown as the autumn report and the autumn lists name it: empty for no code; nitrate-area fields of
// years after 2020 take the texts of the nitrate-area page.
QString ReportCropText(int hdFa, int year, bool nitrateArea);
// "Berechnen" on the page for the field row being edited: the result from its HD_FA, HD_VF and HD_LOD.
void Calculate(TADODataSetMod &field, Page page);
// A changed input empties both results, so no stale figure stands beside it.
void InputChanged(TADODataSetMod &field);
// "Angaben löschen".
void ClearInputs(TADODataSetMod &field);

// The remembered inputs of "Herbstdüngung merken"/"setzen".
struct Remembered
{
    bool valid = false;
    QVariant fa, vf, lod, dng, datum;
};
Remembered Remember(const TADODataSetMod &field);
void Apply(TADODataSetMod &field, const Remembered &memory);

// Every field of the farm and year with a crop and a preceding crop chosen gets its result on the page that
// lists it (nitrate-area fields after 2020 in HD_DNG_RG, the others in HD_DNG). Answers the fields computed.
// All or nothing: a statement that fails throws EDatabaseError and no field keeps a new result.
int CalculateYear(TADOModConnection &connection, int farm, int year);

} // namespace AutumnFertilization
