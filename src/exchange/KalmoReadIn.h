// Reading a farm's crops, Nmin samples and applications of a year into the webKALMO working tables.
#pragma once

#include "exchange/KalmoCheck.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

class TADOModConnection;

namespace KalmoReadIn {

// The first failing check before the export may open (an empty text when all pass).
QString OpeningProblem(TADOModConnection &connection, int farm, int year);

// Creates the missing code and working tables (shipped codes only into new code tables).
void PrepareTables(TADOModConnection &connection);

// Each read-in replaces the farm's working rows of the year. Every statement runs on its own: a
// failing one shows its message and the next still runs.
void ReadAnbau(TADOModConnection &connection, int farm, int year);
void ReadNmin(TADOModConnection &connection, int farm, int year);
void ReadOrgDung(TADOModConnection &connection, int farm, int year);
void ReadMinDung(TADOModConnection &connection, int farm, int year);
// The fallow codes in the crop codes ("Anbau öffnen" applies them too).
void SetFallowCodes(TADOModConnection &connection);

// "Vegetationsbeginn" of a harvest year lies between 1 February and 1 May.
QDate ClampVegetationStart(const QDate &date, int year);

// The columns "setzen" fills, by working table ("KalmoAnbau", "KalmoOrgDung", "KalmoMinDung", "KalmoNMin");
// the window marks them.
QStringList ColumnsToSet(const QString &table);
// "setzen": fills the empty columns to set of row current from row remembered (same farm; nothing when equal).
void SetAnbau(TADOModConnection &connection, int current, int remembered);
void SetOrgDung(TADOModConnection &connection, int current, int remembered);
void SetMinDung(TADOModConnection &connection, int current, int remembered);
void SetNmin(TADOModConnection &connection, int current, int remembered);

// Asked with the findings of the rows about to be written: true writes the files all the same.
using FindingsAnswer = std::function<bool(const std::vector<KalmoCheck::Finding> &)>;

// The Anbau read-in, the others and the five files for the farm and year into
// "<program folder>/webKALMO_Export_<year>/B_<EU number>"; answers the folder, or an empty text
// when the opening checks fail (message shown), the rows have findings and writeAnyway does not
// answer true (nothing written), or a file could not be written.
QString ExportAll(TADOModConnection &connection, int farm, int year, const QString &programFolder,
                  const FindingsAnswer &writeAnyway = {});

} // namespace KalmoReadIn
