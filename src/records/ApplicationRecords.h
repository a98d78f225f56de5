// The fertilizer application records (table Dung): amounts, master values, dates, adding, copying and
// deleting, shared by the records window, the command line and the benchmarks.
#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

class TADODataSetMod;
class TADOModConnection;

namespace ApplicationRecords {

enum Kategorie : int { Mineral = 1, Organisch = 2, Leguminosen = 3, Beweidung = 4, AndereStoffe = 5 };

// "Mineraldünger", "organischer Dünger", ...; empty for any other value.
QString CategoryName(int kategorie);

// Limits of the entry panels.
constexpr double MaxMenge = 10000;       // dt, m³ or t per ha
constexpr double MaxWeideTiere = 100000; // animals or stable places
constexpr int MaxWeideTage = 366;        // grazing days of 24 h in one year

// ---- Arithmetic

// The legume share as the legume rules compare it: nearest whole number, halves to even.
int RoundedShare(double leguminosenanteil);

struct LegumeInputs
{
    int dngNummer = 0;
    int isLegumPauschal = 1;
    double leguminosenanteil = 0;
    double nBindungHa = 0, nBindungHaGr10P = 0;
    double nBindungDtFM = 0, nBindungDtFMGr10P = 0;
    double menge = 0;
};
// N fixed by a legume record, kg N/ha. The flat-rate legume catch crops (numbers below 20) ignore the share.
double LegumeNges(const LegumeInputs &in);

// N per animal place and year that reaches the pasture: the excretion less the grazing loss in %.
double GrazingNT(double nAnfall, double verlustWeide);

struct AmountInputs
{
    int kategorie = 0;
    double nt = 0, nh4n = 0, p = 0, menge = 0;
    double weideTiere = 0, weideTage = 0, fieldSize = 0;
    LegumeInputs legume;
};
struct Amounts
{
    double nges = 0, nverf = 0, pges = 0;
};
// Nges, Nverf and Pges in kg/ha; none for grazing on a field without size.
std::optional<Amounts> ComputeAmounts(const AmountInputs &in);

// ---- Dates

// The message for an application date in the fertilization year, or an empty text.
QString DateMessage(int year, const QDate &date);
// Whether the date lies before the years a record of the fertilization year may carry.
bool DateTooEarly(int year, const QDate &date);
// The first day of the year as the stored dates compare with it: "2024-01-01".
QString YearStartText(int year);

// ---- Queries of the window

// The fields of the farm and year with the columns of the field list.
QString FieldListQuery(); // :f farm, :j year
// The records of a field in its year and the following year, with category name and target crop.
QString RecordListQuery(); // :f farm, :p field, :j year
// The crops of the farm in the year and the following year, labelled "Jahr Kultur".
QString CropListQuery(); // :f farm, :j year
// Master lists of the entry pages.
QString MasterListQuery(int kategorie); // :f farm
// The item-number and name columns of a master list ("DuengeMittelNr" and "Duengemittel", ...); empty for a
// category without a list.
struct MasterColumns
{
    QString key, name;
};
MasterColumns MasterListColumns(int kategorie);
// (Re)opens the dataset on the farm's master list of the category, as the entry windows list it.
void OpenMasterList(TADODataSetMod &list, int kategorie, int farm);

// ---- Records

// Whether a record can be added to the field: it has a crop of the year with a crop number.
bool FieldHasCrop(TADOModConnection &connection, int farm, int year, int parzelle);
// The values of a new record of the category on the field, set on the row being inserted.
void InitNewRecord(TADODataSetMod &record, TADOModConnection &connection, int farm, int year, int parzelle,
                   int kategorie);
// Copies the master row (fertilizer, animal, substance) of the farm's choice into the record.
// picked: the user chose the row (a few values are only copied then, not when the first row is taken).
// Answers why the row cannot be used (not chosen, no N content), or an empty text.
QString ApplyMasterRow(TADODataSetMod &record, TADOModConnection &connection, int number, bool picked);
// Assigns the record to a crop of its field (this year or the following year).
bool ApplyTargetCrop(TADODataSetMod &record, TADOModConnection &connection, int cropId);
// A record input changed (the records window): a legume record switched to the flat rate
// (`IsLegumPauschal` 1) carries no amount. Other columns change nothing.
void RecordRules(TADODataSetMod &record, const QString &column);
// Before a record is written: checks the inputs and computes its amounts. The message of a refusal, or empty.
QString PrepareRecord(TADODataSetMod &record, double fieldSize);
// The size of a field in ha.
double FieldSize(TADOModConnection &connection, int farm, int year, int parzelle);

struct NewRecord
{
    int farm = 0, year = 0, parzelle = 0;
    int kategorie = 0;
    int number = 0;    // item number of the master row
    int fruchtNr = -1; // crop of the year by FruchtNr; -1 = the field's current crop
    double menge = 0;
    QDate datum;
    double weideTiere = 0;
    int weideTage = 0;
};
struct AddResult
{
    int id = 0;      // 0 when nothing was written
    QString message; // the refusal, or a note on a kept record
    bool refused = false;
};
// Adds one record as "hinzu" and "OK" do in the window, in its own transaction.
AddResult AddRecord(TADOModConnection &connection, const NewRecord &input);
// The same, appended to an open dataset on Dung (as the window's record list); a refused row is cancelled.
AddResult AddRecord(TADODataSetMod &records, TADOModConnection &connection, const NewRecord &input);

// "Dünger löschen": deletes a record by its ID after the question; never a legume record.
// Answers true when a row was deleted.
bool DeleteRecord(TADOModConnection &connection, int id);

// "setzen": copies records to the field's current crop. Answers the number of copies.
int CopyRecord(TADOModConnection &connection, int sourceId, int parzelle, int kulturId);
// "alle Dünger setzen": every mineral, organic and other-substance record of the remembered crop.
int CopyCropRecords(TADOModConnection &connection, int farm, int sourceProbenId, int parzelle, int kulturId);

} // namespace ApplicationRecords
