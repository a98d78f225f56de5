// The fields of a fertilization year and the crops on them: the rules of adding, saving, splitting
// and deleting, shared by the requirement window and the command line.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

class TADODataSetMod;
class TADOModConnection;

namespace FieldsAndCrops {

// The pages of the requirement window, in their order.
enum class Page { Grunddaten, Anbau, Stickstoff, Phosphor, Herbstduengung, HerbstduengungNitratgebiet };
// The filter of the field list on a page: the autumn pages show the fields outside / inside nitrate
// areas (none inside before 2021); every other page shows all fields.
QString FieldListFilter(Page page, int year);
// The same as a condition to append to a WHERE clause: " AND <filter>", or nothing.
QString FieldListCondition(Page page, int year);

// The display texts of the soil groups 1 to 6 (`BG`) and of the grassland soil types 1 to 6 (`GL_Bodenart`).
QStringList SoilGroupTexts();
QStringList GrasslandSoilTexts();
// The land use of a field (`NutzungsForm` 1, 2, 4) as the reports and lists name it; empty for any other code.
QString LandUseText(int nutzungsForm);

constexpr int NoCatchCrop = 14; // "-------ohne-------" in S_Zwifru
// No single field is larger: a size above it is a typing or file error.
constexpr double MaxFieldHectares = 10000;
// Why a field size cannot be right ("Die Größe des Schlages muss über 0 ha liegen."); empty when it can.
QString FieldSizeProblem(double hectares);
inline const char *const NoCatchCropText = "-------ohne-------";
inline const char *const CatchCropPrefix = "--Zwischenfrucht-- ";

// Fields (Schlag).
// The values of a new field of the farm and year, set on the row being inserted.
void InitNewField(TADODataSetMod &field, TADOModConnection &connection, int farm, int year);
// A field input changed (the field page and the command line): fallow land (`NutzungsForm` 4) gets no
// fertilization; the soil group names its text, and soil group 6 means humus above 4 % (which then
// cannot be cleared). Other columns change nothing.
void FieldRules(TADODataSetMod &field, const QString &column);
// Before a field is saved: soil group 6 means humus above 4 %, no fertilization clears the phosphate
// requirement, an empty soil-climate area takes the farm's.
void PrepareFieldRow(TADODataSetMod &field, TADOModConnection &connection);
// Why the field row cannot be saved (field block not 16 characters, field number taken, size not above
// 0, rooting depth below 15 cm, arable index or stone content out of range); empty when it can.
QString FieldRowError(const TADODataSetMod &field, TADOModConnection &connection);
// Captions of the mandatory inputs a field row lacks, in the order of "Schlag-Grunddaten" (grassland also
// needs its soil type). `value` answers a column of the row.
QStringList EmptyFieldInputs(const std::function<QVariant(const QString &column)> &value);
// Whether a field row lacks a mandatory input; fields without fertilization never count as incomplete.
bool FieldIncomplete(const std::function<QVariant(const QString &column)> &value);
// Leaving "P-Gehalt Boden" / "P2O5-Gehalt Boden": the other content follows (only when a value is present).
void SetP2O5FromP(TADODataSetMod &field);
void SetPFromP2O5(TADODataSetMod &field);
// After a field is saved: its crops take over the field's soil values (errors are shown; false then).
bool CopyFieldToCrops(TADOModConnection &connection, int farm, int year, int parzelle);
// "Schlagteilung": a copy of the field under a new number, without crops and results.
// Answers false (after the message) when the number is taken.
bool SplitField(TADOModConnection &connection, int farm, int year, int parzelle, int newParzelle);

// "Schlag löschen": the field with its crops and their application records, in one transaction.
void DeleteField(TADOModConnection &connection, int farm, int year, int parzelle);
// The field search: a text beginning with a digit is a SchlagNr; any other text is sought in the field
// names, then in the crop names (exactly, ignoring case, as prefix, as part). False when nothing matches.
bool LocateField(TADODataSetMod &fields, const QString &text);

// Crops (Anbau).
// FruchtNr of the next main crop of the field: one above the largest of its crops of the year.
int NextFruchtNr(TADOModConnection &connection, int farm, int year, int parzelle);
// The proposed preceding crop of a new main crop; 0 when there is none (catch-crop ids are never proposed).
int ProposedPrecedingCrop(TADOModConnection &connection, int farm, int year, int parzelle, int fruchtNr);
// "Kultur anlegen" on the field row `field` (its farm, year and number): the field takes the preceding
// crop and the rounded yield of its last crop up to its year (and is posted), and `crops` (the field's
// crops of the year and the next, ordered by Jahr and FruchtNr) gets a new row with the field's keys,
// the next FruchtNr and the proposed preceding crop. Answers the new row's FruchtNr.
int AddCrop(TADODataSetMod &field, TADODataSetMod &crops, TADOModConnection &connection);
// "Zwischenfrucht anlegen" on field `parzelle` of the farm and year: `crops` (the field's crops, as for
// AddCrop) is put into edit state on the field's catch-crop row of the year (FruchtNr 0), or gets that row
// new with the field's keys. Answers whether the row is new.
bool AddCatchCrop(TADODataSetMod &crops, int farm, int year, int parzelle);
// "Kultur löschen": the current crop row of `crops` with the renumbering and the field's crop
// reference, in one transaction.
void DeleteCrop(TADODataSetMod &crops, TADOModConnection &connection);
// Why the crop row cannot be saved (its harvest date lies outside its year and the next); empty when it can.
QString CropRowError(const TADODataSetMod &crop);
// Before a crop row is saved: catch crop and preceding crop, the individual-yield check, and the
// field's crop and yields when the row is its last crop.
void PrepareCropRow(TADODataSetMod &crop, TADOModConnection &connection);
// Choosing the main crop: the crop row takes the farm's master values of the crop.
void ApplyMainCropChoice(TADODataSetMod &crop, TADOModConnection &connection, int cropNumber, bool nitrateArea);
// Choosing the preceding crop; the field takes it too when the row is the field's last crop of the year.
// False when the field's statement failed (its text was shown).
bool ApplyPrecedingCropChoice(TADODataSetMod &crop, TADOModConnection &connection, int cropNumber);
// Whether the crop row is the field's last crop of the year (or a new row).
bool IsLastCrop(const TADODataSetMod &crop, TADOModConnection &connection);
// Before a last (or new) crop is saved: the field takes its crop, preceding crop and yields. False when the
// statement failed (its text was shown).
bool UpdateFieldFromCrop(const TADODataSetMod &crop, TADOModConnection &connection);
// Choosing the catch crop (an S_Zwifru id) of a catch-crop row (FruchtNr 0): the row takes the id and
// the catch crop's name behind CatchCropPrefix; the field takes that text when the row is saved.
void ApplyCatchCropChoice(TADODataSetMod &crop, TADOModConnection &connection, int catchCropId);
// After a crop row is saved: the field's catch-crop text, rule group 20, the legume records and the
// field's crop reference. False when a statement failed (its text was shown).
bool AfterCropSaved(TADOModConnection &connection, int cropId);
// The yield unit of a crop number, the yield used of a crop row and the two yield-level captions.
QString YieldUnit(int cropNumber);
double YieldUsed(bool isEinzelErtrag, double einzelertrag, double tatsErtrag);
struct YieldCaptions
{
    QString level;
    QString individual;
};
YieldCaptions YieldCaptionsFor(int year, bool nitrateArea);
// Individual yields outside 0.1 … 2.25 × the yield level are replaced by the table yield.
void CheckIndividualYield(TADODataSetMod &crop);
// The catch crop and the preceding crop a crop row gets before it is saved.
void PrepareCropCatchCrop(TADODataSetMod &crop, TADOModConnection &connection);
// The legume fixation records (category 3) of a saved crop: created, refreshed or deleted. False when a
// statement failed (its text was shown).
bool UpdateLegumeRecords(TADOModConnection &connection, int cropId);
// After a crop row was deleted: catch-crop reset or renumbering, then the field's crop reference. False
// when a statement failed (its text was shown).
bool AfterCropDeleted(TADOModConnection &connection, int farm, int year, int parzelle, int fruchtNr);
// The field's crop reference from its crop with the largest FruchtNr of the year (false: the statement
// failed, its text was shown).
bool RefreshFieldCropReference(TADOModConnection &connection, int farm, int year, int parzelle);
// The same for every field of a farm and year.
bool RefreshFieldCropReferences(TADOModConnection &connection, int farm, int year);

// "merken"/"setzen": values remembered from one row and written into another; they live as long as the window.
struct Remembered
{
    std::optional<std::pair<int, QString>> precedingCrop;  // Vorfrucht, VorfruchtText
    std::optional<std::pair<int, int>> mainCrop;           // HauptfruchtNummer, Einzelertrag (rounded)
    std::optional<std::pair<int, QString>> catchCrop;      // HauptfruchtNummer, Kultur of the catch-crop row
    std::optional<std::pair<QVariant, QVariant>> analysis; // P_AnalyseDatum, P_Methode
    QVariant calculationDate;                              // P_BerechnungsDatum, for the phosphate page
};
void RememberPrecedingCrop(const TADODataSetMod &crop, Remembered &memory);
void RememberMainCrop(const TADODataSetMod &crop, Remembered &memory);
void RememberCatchCrop(const TADODataSetMod &crop, Remembered &memory);
void RememberAnalysis(const TADODataSetMod &field, Remembered &memory);
// The setzen operations put the row into edit state; nothing happens without a remembered value or
// (for crops) on an empty list. The field's analysis date and method are posted at once.
void ApplyPrecedingCrop(TADODataSetMod &crop, TADOModConnection &connection, const Remembered &memory);
void ApplyMainCrop(TADODataSetMod &crop, TADOModConnection &connection, const Remembered &memory, bool nitrateArea);
void ApplyCatchCrop(TADODataSetMod &crop, TADOModConnection &connection, const Remembered &memory);
void ApplyAnalysis(TADODataSetMod &field, const Remembered &memory);

} // namespace FieldsAndCrops
