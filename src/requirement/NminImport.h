// Nmin results from the laboratory: a semicolon table by field, taken over into the crops as the
// nitrogen page takes typed values (layers, data origin, calculation date), all rows or none.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

class TADOModConnection;

namespace NminImport {

struct Row
{
    int line = 0;      // line of the file (the header is line 1)
    QString feldblock; // the field by its block ...
    int parzelle = 0;  // ... or by its number (0: by block)
    int fruchtNr = 1;
    QVariant layers[3]; // kg N/ha; an empty layer stays empty
    QDate datum;        // the calculation date
    int herkunft = 1;   // origin of layers 1 and 2: 1 with stone content, 4 without, 2 guide values
};

struct Table
{
    std::vector<Row> rows;
    QString problem; // "Zeile N, Spalte X: ..." or a problem of the header; empty when the table is sound
};
// Reads the file's bytes (UTF-8 or Windows-1252; "," or "." decimals). Header columns: Feldblock or
// Parzelle, optional FruchtNr, Nmin_0_30, Nmin_30_60, Nmin_60_90, Datum (JJJJ-MM-TT or TT.MM.JJJJ),
// optional Herkunft (1, 2, 4 or the origin's text).
Table Read(const QByteArray &bytes);

struct Outcome
{
    int parzelle = 0;
    int fruchtNr = 0;
    double nmin = 0;        // Nmin of the crop after the take-over
    bool estimated = false; // layer 3 was estimated from layers 1 and 2
};
struct Result
{
    std::vector<Outcome> outcomes;
    QString problem;   // why nothing was stored
    QStringList notes; // the nitrogen page's messages (origin corrections, date outside the year)
};
// Stores every row into its crop of the farm and year, in one transaction.
Result Store(TADOModConnection &connection, int farm, int year, const std::vector<Row> &rows);

} // namespace NminImport
