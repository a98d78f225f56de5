// A small farm with fields, crops and applications for the webKALMO export tests.
#pragma once

#include <QMap>
#include <QString>

class TADOModConnection;

// Farm 2 ("123"), year 2024: three fields (winter wheat with a catch crop, a meadow, a fallow), an
// organic application of a shipped slurry and of an own compost, two mineral applications.
void CreateKalmoFarm(TADOModConnection &connection);

// Turns the farm into one the shipped code lists leave gaps in: winter wheat after winter rape, a pasture
// ("Weide intensiv") instead of the meadow, a shipped pig slurry and shipped urea on field 11.
void AddCodeGaps(TADOModConnection &connection);

// Code-list files (as "codeliste export" writes them) that hold the shipped rows and the rows the gaps
// need, written into dir; by list name. Their codes belong to the tests, not to the web system.
QMap<QString, QString> WriteCompletingCodeLists(TADOModConnection &connection, const QString &dir);
