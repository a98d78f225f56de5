// Files written from the year's records: the field records as CSV list and workbook, and the three
// TAB-separated reporting files (applications, farm statement, nitrate-area statement).
#pragma once

#include <QDate>
#include <QString>

class TADOModConnection;

namespace RecordExports {

inline const QString kApplicationsPrefix = QStringLiteral("Duengungen_");
inline const QString kStatementPrefix = QStringLiteral("Anl5_");
inline const QString kNitrateStatementPrefix = QStringLiteral("Anl5NG_");

// prefix + district (3 digits) + "_" + EU farm number (12 digits) + "_" + year + ".TXT",
// e.g. "Duengungen_007_000000001234_2024.TXT". Only the digits of the EU number reach the name.
QString ReportingFileName(const QString &prefix, const QString &kreisNr, const QString &euNummer, int year);

// The reporting files of farm and year, written into folder (made when missing): Windows-1252, TAB
// between fields, CR LF, the column names in the first line and the check line at the end.
// Each answers the file written, or an empty text when it failed (the message has been shown).
// "Duengungen_": every application of the calculation year, by category, date and field.
QString WriteApplicationsFile(TADOModConnection &connection, int farm, int year, const QString &folder);
// "Anl5_": the farm statement, one data line.
QString WriteStatementFile(TADOModConnection &connection, int farm, int year, const QString &folder);
// "Anl5NG_": the nitrate-area statement, one data line.
QString WriteNitrateStatementFile(TADOModConnection &connection, int farm, int year, const QString &folder);

// The field records of the year as a ";"-separated list (Windows-1252, CR LF), under fileName with
// its extension replaced by ".CSV". Answers the file written, or an empty text when it failed (the
// message has been shown).
QString WriteRecordsCsv(TADOModConnection &connection, int farm, int year, const QString &fileName,
                        const QDate &today = QDate::currentDate());

// The field records of the year in a copy of the template "src/ListeDuengung.srcx" (".src" for a
// target ending in ".xls") of programFolder. An existing target is replaced; one that cannot be
// removed is reported and left alone. show: hand the workbook to the desktop's spreadsheet program.
// Answers false when nothing was written (the message has been shown).
bool WriteRecordsWorkbook(TADOModConnection &connection, int farm, int year, const QString &fileName,
                          const QString &programFolder, bool show, const QDate &today = QDate::currentDate());

} // namespace RecordExports
