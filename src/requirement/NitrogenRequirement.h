// The nitrogen requirement of a crop ("Berechnen"): the checks, the rule groups 20, 35 and 25, and the
// rules of the Nmin inputs. Shared by the page "Stickstoff" and the command line.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class TADOModConnection;

namespace NitrogenRequirement {

enum class Outcome {
    Computed,        // every term and the requirement are stored
    NotFound,        // no crop row with that ID
    MissingInput,    // a mandatory input of the crop or of its field is empty
    NoFertilization, // the field is marked "ohne Düngung"
    NminMissing,     // Nmin not > 0 where a sampling depth asks for it
    NoYield,         // no yield after group 20; the requirement stays 0
};

struct Result
{
    Outcome outcome = Outcome::NotFound;
    QString message;         // the text shown to the user ("" when computed)
    QStringList missing;     // captions of the missing inputs
    bool fieldInput = false; // the missing inputs belong to the field ("Schlag-Grunddaten")
    int failures = 0;        // failed rule commands and statements: the stored figures are not reliable
};

// The messages of the stops.
QString NoFertilizationMessage();
QString NminMessage();
QString NoYieldMessage();
QString MissingInputMessage(); // "Bitte gültigen Wert eingeben/auswählen."

// Captions of the empty mandatory inputs of the crop's panel (by crop group).
QStringList MissingCropInputs(TADOModConnection &connection, int cropId);

// "Berechnen" for one crop (steps 2 to 10; posting the window's edits is the caller's). The stop
// messages are returned, not shown: the window shows them, the command line prints them. A failing
// rule command is shown by the run itself and counted in `failures`.
Result Calculate(TADOModConnection &connection, int cropId);

struct CropStop
{
    int id;
    int parzelle;
    int fruchtNr;
    Result result;
};
struct YearResult
{
    int computed = 0;
    QList<CropStop> stops; // in field and crop order
    int failures = 0;      // failed rule commands and statements of the run over the year
};
// "Berechnen" for every crop with FruchtNr >= 1 of a farm and year: the same checks for each crop,
// the groups run once in their farm-year form. Crops that stop keep what a single calculation would
// leave them.
YearResult CalculateYear(TADOModConnection &connection, int farm, int year);

// Nmin inputs.
// The display text of a data origin (`Quelle_0_30`, `Quelle_60_90`): 1 analysis with stone content, 4 without,
// 2 the authority's guide values, 3 estimated from layers 1 and 2; "" for any other code.
QString OriginText(int code);
// Leaving a layer input: the plain sum, empty layers counting 0.
double PlainNminSum(const QVariant &layer1, const QVariant &layer2, const QVariant &layer3);
// Leaving a data-origin box: the corrected layer-3 origin (an invalid QVariant = emptied), the
// messages to show in order, and whether the layer-3 estimate follows.
struct OriginCheck
{
    QVariant q3;
    QStringList messages;
    bool estimate = false;
};
OriginCheck CheckOrigins(const QVariant &q1, const QVariant &q3, int bundesland);
// The layer-3 estimate may run: Nmin_0_30 > 0, Nmin_30_60 > 0, Nmin_60_90 not > 0, origin 1/2 from analysis.
bool CanEstimateLayer3(const QVariant &nmin0_30, const QVariant &nmin30_60, const QVariant &nmin60_90,
                       const QVariant &q1);
// Sets the layer-3 origin "aus Schicht 1 und 2 berechnet" and runs group 20 for the crop. Answers the number
// of failed statements and rule commands (each one shown).
int EstimateLayer3(TADOModConnection &connection, int cropId);

// The value shown for nitrate areas: the requirement less 20 %.
QVariant NitrateAreaValue(const QVariant &requirement);
// The year of the calculation date differs from the field's year.
bool DateOutsideYear(const QVariant &date, int year);
QString DateOutsideYearMessage();

} // namespace NitrogenRequirement
