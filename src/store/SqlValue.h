// Conversion between the engine's values and QVariant, and the stored form of dates.
#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

struct sqlite3_stmt;

// Dates and times are stored as "yyyy-MM-dd HH:mm:ss" so that they sort and compare as text.
QString SqlDateText(const QDateTime &dt);
QDateTime ParseSqlDate(const QString &text);
// A date/time as a literal for statements built as text: '2024-01-31 00:00:00'.
QString SqlDateLiteral(const QDateTime &dt);
// A text as a quoted literal ('' doubles every quote).
QString SqlQuote(const QString &text);

void BindValue(sqlite3_stmt *stmt, int index, const QVariant &value);
QVariant ColumnValue(sqlite3_stmt *stmt, int column);
