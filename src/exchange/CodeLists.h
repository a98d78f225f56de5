// The webKALMO code tables as files the user can replace: export, check and import.
#pragma once

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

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

// A code list as the user sees it: where its rows came from, how many there are, and which crops or
// fertilizers of the farm (0: of every farm) it gives no code, so that their rows would leave empty.
struct Overview
{
    QString name;
    QString origin; // "mitgeliefert" or "eingelesen am <date> aus <file>"
    int rows = 0;
    QString missingKind; // what the list codes ("Kulturen", "Mineraldünger" ...); empty: nothing reads it
    std::vector<std::pair<int, QString>> missing; // number and name, by number
};
Overview Show(TADOModConnection &connection, const QString &name, int farm);

} // namespace CodeLists
