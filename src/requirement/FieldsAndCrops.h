// The fields of a fertilization year and the crops on them: the rules of adding, saving, splitting
// and deleting, shared by the requirement window and the command line.
#pragma once

#include <QString>

class TADODataSetMod;
class TADOModConnection;

namespace FieldsAndCrops {

constexpr int NoCatchCrop = 14; // "-------ohne-------" in S_Zwifru
inline const char *const NoCatchCropText = "-------ohne-------";
inline const char *const CatchCropPrefix = "--Zwischenfrucht-- ";

// Fields (Schlag).
// The values of a new field of the farm and year, set on the row being inserted.
void InitNewField(TADODataSetMod &field, TADOModConnection &connection, int farm, int year);
// Before a field is saved: soil group 6 means humus above 4 %, no fertilization clears the phosphate
// requirement, an empty soil-climate area takes the farm's.
void PrepareFieldRow(TADODataSetMod &field, TADOModConnection &connection);
// After a field is saved: its crops take over the field's soil values (errors are shown).
void CopyFieldToCrops(TADOModConnection &connection, int farm, int year, int parzelle);
// "Schlagteilung": a copy of the field under a new number, without crops and results.
// Answers false (after the message) when the number is taken.
bool SplitField(TADOModConnection &connection, int farm, int year, int parzelle, int newParzelle);

// Crops (Anbau).
// FruchtNr of the next main crop of the field: one above the largest of its crops of the year.
int NextFruchtNr(TADOModConnection &connection, int farm, int year, int parzelle);
// The proposed preceding crop of a new main crop; 0 when there is none (catch-crop ids are never proposed).
int ProposedPrecedingCrop(TADOModConnection &connection, int farm, int year, int parzelle, int fruchtNr);
// Choosing the main crop: the crop row takes the farm's master values of the crop.
void ApplyMainCropChoice(TADODataSetMod &crop, TADOModConnection &connection, int cropNumber, bool nitrateArea);
// Choosing the preceding crop; the field takes it too when the row is the field's last crop of the year.
void ApplyPrecedingCropChoice(TADODataSetMod &crop, TADOModConnection &connection, int cropNumber);
// Whether the crop row is the field's last crop of the year (or a new row).
bool IsLastCrop(const TADODataSetMod &crop, TADOModConnection &connection);
// Before a last (or new) crop is saved: the field takes its crop, preceding crop and yields.
void UpdateFieldFromCrop(const TADODataSetMod &crop, TADOModConnection &connection);
// Individual yields outside 0.1 … 2.25 × the yield level are replaced by the table yield.
void CheckIndividualYield(TADODataSetMod &crop);
// The catch crop and the preceding crop a crop row gets before it is saved.
void PrepareCropCatchCrop(TADODataSetMod &crop, TADOModConnection &connection);
// The legume fixation records (category 3) of a saved crop: created, refreshed or deleted.
void UpdateLegumeRecords(TADOModConnection &connection, int cropId);
// After a crop row was deleted: catch-crop reset or renumbering, then the field's crop reference.
void AfterCropDeleted(TADOModConnection &connection, int farm, int year, int parzelle, int fruchtNr);
// The field's crop reference from its crop with the largest FruchtNr of the year.
void RefreshFieldCropReference(TADOModConnection &connection, int farm, int year, int parzelle);
// The same for every field of a farm and year.
void RefreshFieldCropReferences(TADOModConnection &connection, int farm, int year);

} // namespace FieldsAndCrops
