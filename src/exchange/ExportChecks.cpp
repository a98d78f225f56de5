/*
 * Answers the first obstacle to an export as a message for the user, or an empty text when there
 * is none. Each check only reads through the connection.
 */
#include "exchange/ExportChecks.h"

#include "store/SqlStatement.h"
#include "store/TADOModConnection.h"

#include <cmath>

namespace ExportChecks {

// Any own fertilizer (IstEigen = 1) of the farm whose NH4 is NULL triggers the message; an NH4 of
// 0 counts as given.
QString OwnOrganicFertilizerProblem(TADOModConnection &c, int farm)
{
    if (!c.RecordExists(QStringLiteral("S_OrgDung"), QString(),
                        QStringLiteral("BetriebsNr = :f and NH4 is null and IstEigen = 1"),
                        {{QStringLiteral(":f"), farm}}))
        return QString();
    return QStringLiteral("Bitte erst in der Vorauswahl ALLE eigenen organischen Dünger mit einem gültigen "
                          "Nverf-Gehalt versehen.\r\nNicht mehr relevante alte eigene organische Dünger können "
                          "auch gelöscht werden.");
}

QString FarmYearProblem(TADOModConnection &c, int farm, int year)
{
    // A farm number of 1 or below is refused without querying.
    if (farm <= 1 || !c.RecordExists(QStringLiteral("Betriebe"), QString(), QStringLiteral("ID = :f"),
                                     {{QStringLiteral(":f"), farm}}))
        return QStringLiteral("Bitte erst einen Betrieb anlegen.");
    const SqlParams fy{{QStringLiteral(":f"), farm}, {QStringLiteral(":j"), year}};
    if (!c.RecordExists(QStringLiteral("DuengeJahr"), QString(), QStringLiteral("BetriebsNr = :f and Duengejahr = :j"),
                        fy))
        return QStringLiteral("Bitte erst ein Düngejahr anlegen.");
    SqlStatement areas(c.handle(),
                       QStringLiteral("select Betriebsgroesse, Flaeche170kg from DuengeJahr where BetriebsNr = :f "
                                      "and Duengejahr = :j"));
    areas.bind(fy);
    // The step result is not tested, because the existence check just above found this farm and
    // year.
    areas.step();
    // nearbyint rounds halves to the even number, as the areas are rounded everywhere else.
    if (std::nearbyint(areas.value(0).toDouble()) < 1 || !(std::nearbyint(areas.value(1).toDouble()) > 0))
        return QStringLiteral("Bitte Betriebsflächen vollständig eingeben\r\nAnsonsten kann keine Exportdatei erstellt "
                              "werden.");
    return QString();
}

} // namespace ExportChecks
