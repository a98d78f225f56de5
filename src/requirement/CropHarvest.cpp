/*
 * Checks, stores and reads the main-crop harvest date of one Anbau row, addressed by farm, year,
 * parcel and crop number through the shared keys helper. SetHarvestDate validates with
 * HarvestDateMessage before it touches the database.
 */
#include "requirement/CropHarvest.h"

#include "store/SqlValue.h"
#include "store/TADOModConnection.h"

namespace CropHarvest {

namespace {
SqlParams keys(int farm, int year, int parzelle, int fruchtNr)
{
    return {{QStringLiteral(":f"), farm},
            {QStringLiteral(":j"), year},
            {QStringLiteral(":p"), parzelle},
            {QStringLiteral(":n"), fruchtNr}};
}
} // namespace

// An invalid date passes because SetHarvestDate uses it to clear the date; a valid one must fall
// in the crop year or the next, so year Y accepts Y and Y+1 and refuses Y+2.
QString HarvestDateMessage(int year, const QDate &date)
{
    if (!date.isValid() || date.year() == year || date.year() == year + 1)
        return QString();
    return QStringLiteral("Die Ernte der Hauptfrucht muss im Jahr %1 oder %2 liegen.").arg(year).arg(year + 1);
}

bool SetHarvestDate(TADOModConnection &c, int farm, int year, int parzelle, int fruchtNr, const QDate &date,
                    QString *message)
{
    // Writes the reason only when a message pointer was given and then returns false, so callers
    // may pass nullptr.
    auto refuse = [message](const QString &text) {
        if (message)
            *message = text;
        return false;
    };
    const QString problem = HarvestDateMessage(year, date);
    if (!problem.isEmpty())
        return refuse(problem);
    const SqlParams where = keys(farm, year, parzelle, fruchtNr);
    // The row is counted first so a missing crop is refused with its own message before any UPDATE
    // runs.
    if (!c.ScalarValue(QStringLiteral("SELECT COUNT(*) FROM Anbau WHERE BetriebsNr = :f AND Jahr = :j AND "
                                      "Parzelle = :p AND FruchtNr = :n"),
                       where)
             .toInt())
        return refuse(
            QStringLiteral("Schlag %1 hat im Jahr %2 keine Kultur %3.").arg(parzelle).arg(year).arg(fruchtNr));
    SqlParams params = where;
    // A valid date is stored as a date-time at midnight; an invalid one writes null and so clears
    // the harvest date.
    params.push_back({QStringLiteral(":d"), date.isValid() ? QVariant(QDateTime(date, QTime(0, 0))) : QVariant()});
    return c.ExecSQL(QStringLiteral("UPDATE Anbau SET ErnteHauptfrucht = :d WHERE BetriebsNr = :f AND Jahr = :j AND "
                                    "Parzelle = :p AND FruchtNr = :n"),
                     params);
}

QDate HarvestDate(TADOModConnection &c, int farm, int year, int parzelle, int fruchtNr)
{
    const QVariant v = c.ScalarValue(QStringLiteral("SELECT ErnteHauptfrucht FROM Anbau WHERE BetriebsNr = :f AND "
                                                    "Jahr = :j AND Parzelle = :p AND FruchtNr = :n"),
                                     keys(farm, year, parzelle, fruchtNr));
    // A null column gives an invalid QDate; otherwise the stored text is parsed and its time part
    // dropped.
    return v.isNull() ? QDate() : ParseSqlDate(v.toString()).date();
}

} // namespace CropHarvest
