// The harvest date of a crop's main crop ("Ernte der Hauptfrucht am"): where the blocking period of arable
// land begins. Set by the requirement window and the command line.
#pragma once

#include <QDate>
#include <QString>

class TADOModConnection;

namespace CropHarvest {

// Why the date cannot be the harvest of a crop of the fertilization year (outside the year or the year
// after it), or an empty text. An invalid date (clearing) is always accepted.
QString HarvestDateMessage(int year, const QDate &date);

// Stores the harvest date on the crop (FruchtNr) of the field in the year; an invalid date empties it.
// Answers false (with the reason in *message when given) when the crop does not exist or the date is refused.
bool SetHarvestDate(TADOModConnection &connection, int farm, int year, int parzelle, int fruchtNr, const QDate &date,
                    QString *message = nullptr);

// The stored harvest date; invalid when none.
QDate HarvestDate(TADOModConnection &connection, int farm, int year, int parzelle, int fruchtNr);

} // namespace CropHarvest
