// The five import files of the web balancing system webKALMO, written from the working tables.
#pragma once

#include <QString>
#include <QVariant>

class TADOModConnection;

namespace KalmoFiles {

// Text of a field: tabs and line breaks as blanks, trimmed, ";" as ",", cut to n characters.
QString QuotedField(const QString &text, int n); // enclosed in double quotes
QString PlainField(const QString &text, int n);
// Fixed decimals with "." as separator (half up); NULL gives "0.0".
QString DotDecimal(const QVariant &value, int decimals);
// Whole number (halves to even); NULL gives an empty text.
QString WholeNumber(const QVariant &value);

// The farm's working rows of the year in a working table, in the order they were read in: what the
// writers write and the window shows.
QString WorkingRowsQuery(const QString &table, int farm, int year);

// "<program folder>/webKALMO_Export_<year>/B_<EU number, digits only, zero-padded to 12>"
QString FarmFolder(const QString &programFolder, int year, const QString &euNumber);
// The text shown after writing (no closing quote after the folder).
QString FinishedText(const QString &programFolder, int year);

// Each writer creates (overwrites) its file in folder from the farm's working rows of the year and
// answers false after showing a message when the file cannot be written.
bool WriteBetrieb(TADOModConnection &connection, int farm, int year, const QString &folder);
bool WriteAnbau(TADOModConnection &connection, int farm, int year, const QString &folder);
bool WriteNmin(TADOModConnection &connection, int farm, int year, const QString &folder);
bool WriteOrgDung(TADOModConnection &connection, int farm, int year, const QString &folder);
bool WriteMinDung(TADOModConnection &connection, int farm, int year, const QString &folder);

} // namespace KalmoFiles
