// The webKALMO code tables as files the user can replace: export, check and import.
#pragma once

#include <QString>
#include <QStringList>

class TADOModConnection;

namespace CodeLists {

// The names of the code tables ("AlleKalmoKulturen", "KalmoFA", "KalmoMD", "KalmoOD", "S_OD_VerlusteEigen").
QStringList Names();

// Writes the table: UTF-8, ";" between fields, a header of column names, one line per row.
// Answers an empty text, or the reason it failed.
QString Export(TADOModConnection &connection, const QString &name, const QString &file);

// Everything that stops the file from replacing the table: unknown or missing columns, values that
// do not fit their column, duplicate keys, and codes that working rows still use but the file lacks.
QStringList Check(TADOModConnection &connection, const QString &name, const QString &file);

// Checks the file and, when it has no problems, replaces all rows of the table in one transaction.
// Answers the problems (and then nothing is changed); *rows receives the rows stored.
QStringList Import(TADOModConnection &connection, const QString &name, const QString &file, int *rows = nullptr);

} // namespace CodeLists
