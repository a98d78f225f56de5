#include "FarmYear.h"

#include "TADOModConnection.h"

QString FarmListQuery()
{
    return QStringLiteral("select * from Betriebe where ID > 1");
}

QString YearListQuery()
{
    return QStringLiteral("select * from Duengejahr where BetriebsNr = :BNR  order by  2");
}

QString MainWindowCaption(bool yearSelected, const QString &farmName, int year)
{
    if (!yearSelected)
        return QStringLiteral("Exportmodul webKALMO");
    return QStringLiteral("Programm Nivaro2026 - Betrieb: ") + farmName + QStringLiteral(" / Jahr: ")
           + QString::number(year);
}

void ApplyYearYields(TADOModConnection &connection, int farm, int year)
{
    if (year < 2018 || year > 2030)
        return;
    const QString yy = QString::number(year % 100).rightJustified(2, QLatin1Char('0'));
    const QString column = QStringLiteral("TatsErtrag_") + yy;
    QString sql;
    if (year <= 2020)
        sql = QStringLiteral("UPDATE S_KulturenNP SET TatsErtrag = %1 WHERE BetriebsNr = :f AND %1 IS NOT NULL AND %1 > 0")
                  .arg(column);
    else
        sql = QStringLiteral("UPDATE S_KulturenNP SET TatsErtrag = %1, TatsErtragRG = CASE WHEN %2 > 0 THEN %2 "
                             "ELSE TatsErtragRG END WHERE BetriebsNr = :f AND %1 IS NOT NULL AND %1 > 0")
                  .arg(column, QStringLiteral("TatsErtragRG_") + yy);
    connection.ExecSQLQuiet(sql, {{QStringLiteral(":f"), farm}});
}

bool OwnOrganicFertilizersComplete(TADOModConnection &connection, int farm)
{
    return !connection.RecordExists(QStringLiteral("S_OrgDung"), QString(),
                                    QStringLiteral("BetriebsNr = :f and NH4 is null and IstEigen = 1"),
                                    {{QStringLiteral(":f"), farm}});
}

QString OwnOrganicFertilizersMessage()
{
    return QStringLiteral("Bitte erst in der Vorauswahl ALLE eigenen organischen Dünger mit einem gültigen "
                          "Nverf-Gehalt versehen.\nNicht mehr relevante alte eigene organische Dünger können auch "
                          "gelöscht werden.");
}
