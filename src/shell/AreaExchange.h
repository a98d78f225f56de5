// Moving a field with its crops and records from one farm to another (same year).
#pragma once

#include <QString>

class TADOModConnection;
class TADODataSetMod;

namespace AreaExchange {

enum class Result { Moved, NumberTaken, Failed, Nothing };

QString FarmListQuery(int receivingFarm);
QString FieldListQuery(); // parameters :J and :BNr
// Orders of the title clicks (empty: the column only reopens the list).
QString FarmOrder(const QString &column);
QString FieldOrder(const QString &column);

// Moves field `parzelle` of `fromFarm` in `year` to `toFarm` as field `newParzelle`; the crops and
// application records follow through the keys. Shows the messages of a refused move.
Result MoveField(TADOModConnection &connection, int fromFarm, int year, int parzelle, int toFarm, int newParzelle);

// The field search: a number finds SchlagNr; a text SchlagName, then Kultur (equal, equal ignoring
// case, starting with, containing). false and a beep without a hit.
bool SearchField(TADODataSetMod &fields, const QString &text);

} // namespace AreaExchange
