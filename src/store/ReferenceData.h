// The reference tables shipped with the program (compiled-in CSV files) and their loading.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TADOModConnection;

// An in-memory reference table: the CSV columns (database column names plus _Quelle) and its cells.
struct ReferenceTable
{
    QString name;
    QStringList columns;
    QList<QStringList> rows;

    int column(const QString &columnName) const;
    // Cell text; "" for the column's default, "NULL" for an explicit NULL.
    QString cell(int row, const QString &columnName) const;
};

// Names of the shipped tables.
QStringList ReferenceTableNames();
// Throws EDatabaseError when the table is not shipped or cannot be read.
ReferenceTable LoadReferenceTable(const QString &name);
// The README of the reference data (documentation of the source keys).
QString ReferenceDataReadme();

// Splits CSV text (RFC 4180: quoted fields with "" and line breaks) into rows of cells.
QList<QStringList> ParseCsv(const QString &text, QChar separator = QLatin1Char(','));

// Appends the rows of the table that match the filter (e.g. "BLCODE = 12"; empty = all) to the target
// table. Only columns that the target has are copied; counter columns are left to the database, so
// every row gets a fresh identity. A row that cannot be stored is skipped. Answers the rows stored.
int AlleUpdate(TADOModConnection &connection, const ReferenceTable &table, const QString &target,
               const QString &filter = QString(), int *skipped = nullptr);
