// The phosphate requirement of a field ("Berechnen" on the page "Phosphor"): the content class, the checks,
// the validity of the soil sample and rule group 45. Shared by the page and the command line.
#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class TADODataSetMod;
class TADOModConnection;

namespace PhosphateRequirement {

enum class Outcome {
    Computed,     // group 45 ran; the results are on the field row
    NotFound,     // no field row with that ID
    MissingInput, // a mandatory input of the field, its crops or the phosphate panel is empty
    NoCrops,      // "Bitte Kultur anlegen"
    DateMissing,  // no calculation date: the window asks whether to use today's
    Stopped,      // a check failed; `message` says why
};

// Where the window puts the focus after a stop.
enum class Focus {
    None,
    FieldPage,
    CropPage,
    PhosphatePanel,
    Datum,
    Gehalt,
    Vorfrucht,
    Hauptfrucht,
    Ertrag,
    FF1Ertrag,
    FF2Ertrag,
    ZFP0Ertrag,
    ZFP1Ertrag,
    ZFP2Ertrag
};

struct Result
{
    Outcome outcome = Outcome::NotFound;
    QString message;      // the stop message ("" when computed)
    QStringList warnings; // messages that do not stop, in the order they are shown
    QStringList missing;  // captions of the empty mandatory inputs
    int cropId = 0;       // the crop (Anbau.ID) whose panel lacks an input
    Focus focus = Focus::None;
    int failures = 0; // failed rule commands: the stored figures are not reliable
};

// The messages.
QString EufMessage();
QString NoMethodMessage();
QString SampleTooOldMessage();
QString SampleExpiresMessage();
QString NoFertilizationMessage();
QString AskTodayQuestion();      // "Kein gültiges Datum eingegeben, heutiges Datum verwenden?"
QString ParagraphThreeMessage(); // content above the § 3 Abs. 6 limit
QString OutOfRangeMessage(long long pDuengeBedarf);
QString MeasuringBaseMessage(); // following crop of another measuring base
// A harvested crop without a P2O5 content in the reference data.
QString MissingRemovalMessage(const QString &crop);

// The content class of the field as saving it sets it (empty for EUF, another method or no content).
// Answers the number of fields whose class could not be stored (each one shown).
int UpdateContentClass(TADOModConnection &connection, int fieldId);
// The same for every field of a farm and year.
int UpdateContentClasses(TADOModConnection &connection, int farm, int year);

// The sample is valid for six years. `deleteFollowing` tells that the following crops must go.
struct Validity
{
    bool ok = true;
    bool deleteFollowing = false;
    QString message; // stop message when !ok, else a warning or ""
};
Validity SampleValidity(int method, const QDate &analysis, const QDate &calculation, int year, bool ff1, bool ff2);

// "Berechnen" for one field (Schlag.ID); `button` tells the button itself was pressed (the § 3 warning
// is given then only). Stop messages and warnings are returned, not shown; a failing rule command is
// shown by the run itself and counted in `failures`.
Result Calculate(TADOModConnection &connection, int fieldId, bool button = true);

struct FieldStop
{
    int id;
    int parzelle;
    Result result;
};
struct YearResult
{
    int computed = 0;
    QList<FieldStop> stops;    // in field order
    QList<FieldStop> warnings; // computed fields with warnings
    int failures = 0;          // failed rule commands of the run over the year
};
// "Berechnen" for every field of a farm and year, in field order, in one transaction.
YearResult CalculateYear(TADOModConnection &connection, int farm, int year);

// The clearing of the results after a failed check; the field keeps its inputs. False when the
// statement failed (its text was shown).
bool ClearResults(TADOModConnection &connection, int fieldId);
// Deleting a following crop (1 also removes 2 and catch crop 1; 2 also catch crop 2) and a harvested
// catch crop (0, 1, 2). False when a statement failed (its text was shown).
bool DeleteFollowingCrop(TADOModConnection &connection, int fieldId, int which);
bool DeleteCatchCrop(TADOModConnection &connection, int fieldId, int which);

// Choosing following crop `which` (1 or 2) on the page: name, yield and yield level from the master.
// A crop of another measuring base than the main crop deletes the following crops (1: both, 2: the
// second) and answers MeasuringBaseMessage(). `refocus` tells a master without a usable yield.
struct Choice
{
    QString message;
    bool refocus = false;
};
Choice ApplyFollowingCropChoice(TADOModConnection &connection, int fieldId, int which, int cropNumber);

// Choosing the main crop (`HauptfruchtNummer`), the preceding crop (`Vorfrucht`) or a harvested catch crop
// (`ZFP0_NR` … `ZFP2_NR`) on the page: the field row `field` of the farm and year (in edit state afterwards)
// takes the crop's name from the farm's master and, for the main crop, its yield (the nitrate-area yield for
// a field in a nitrate area after 2020), for the preceding crop its yield rounded to whole dt, for a catch
// crop a P2O5 removal of 0. False, with the row unchanged, when the farm has no such crop.
bool ApplyCropChoice(TADODataSetMod &field, TADOModConnection &connection, int farm, int year, const QString &column,
                     int cropNumber);
// Choosing the method EUF: the field row (in edit state afterwards) loses its requirement figures and its
// content class, which EUF does not determine.
void ClearForEuf(TADODataSetMod &field);

// "dt/ha FM" or "dt/ha TM" for a crop number, "" without a crop.
QString MeasuringBase(int cropNumber);

} // namespace PhosphateRequirement
