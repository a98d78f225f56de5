/*
 * Keeps each farm's copies of the reference tables for crops, organic fertilisers, mineral
 * fertilisers and animals in step with the rows of farm 1, which serve as the reference. The SQL
 * is assembled as text from the schema and from fixed column lists. Per table, one INSERT copies
 * the reference rows whose key the farm lacks, with Auswahl 0. One UPDATE then overwrites the
 * listed columns of every farm above 1 from the reference row with the same key. SyncStatements
 * fixes this order, insert before refresh for each table. Separately, RefreshRecordsFromMasterData
 * copies fertiliser data from the farm's tables into its Dung rows.
 */
#include "masterdata/FarmMasterData.h"

#include "store/DatabaseError.h"
#include "store/Dialogs.h"
#include "store/Schema.h"
#include "store/SqlStatement.h"
#include "store/TADOModConnection.h"

#include <vector>

namespace {

// Keeps the schema's column order and drops any name in excluded regardless of case.
QStringList allColumnsExcept(const QString &table, const QStringList &excluded)
{
    QStringList cols;
    for (const ColumnDef &c : Schema::FindTable(table)->columns)
        if (!excluded.contains(c.name, Qt::CaseInsensitive))
            cols << c.name;
    return cols;
}

// Copies the reference rows whose key the farm lacks, unchosen.
QString insertStatement(const QString &table, const QString &key, const QStringList &extraExcluded = {})
{
    // ID is left to the database, and BetriebsNr and Auswahl are written explicitly as :farm and
    // 0, so these three never come from the reference row. For farm 1 every reference key already
    // exists, so nothing is inserted.
    const QStringList cols = allColumnsExcept(
        table,
        QStringList{QStringLiteral("ID"), QStringLiteral("BetriebsNr"), QStringLiteral("Auswahl")} + extraExcluded);
    const QString list = cols.join(QStringLiteral(", "));
    return QStringLiteral(
               "INSERT INTO %1 (BetriebsNr, Auswahl, %2) SELECT :farm, 0, %2 FROM %1 R WHERE R.BetriebsNr = 1 "
               "AND NOT EXISTS (SELECT 1 FROM %1 F WHERE F.BetriebsNr = :farm AND F.%3 = R.%3)")
        .arg(table, list, key);
}

// Overwrites the columns of every farm's rows (farms other than 1) from the reference row with the same key.
QString refreshStatement(const QString &table, const QString &key, const QStringList &cols)
{
    QStringList sets;
    // Correlated subquery per column: LIMIT 1 takes a single row if the reference holds the key
    // more than once.
    const QString ref = QStringLiteral("(SELECT R.%2 FROM %1 R WHERE R.BetriebsNr = 1 AND R.%3 = %1.%3 LIMIT 1)");
    for (const QString &c : cols)
        sets << c + QStringLiteral(" = ") + ref.arg(table, c, key);
    // The EXISTS guard leaves rows whose key has no reference row untouched instead of setting
    // their columns to NULL. The UPDATE covers every farm above 1, not only the one whose :farm is
    // bound.
    return QStringLiteral("UPDATE %1 SET %2 WHERE BetriebsNr > 1 AND EXISTS (SELECT 1 FROM %1 R WHERE R.BetriebsNr = 1 "
                          "AND R.%3 = %1.%3)")
        .arg(table, sets.join(QStringLiteral(", ")), key);
}

// Only these crop columns are overwritten from the reference. Any other column, including Auswahl,
// keeps the farm's own value.
QStringList cropRefreshColumns()
{
    return {"FRU_ART_NR",
            "InvekosNummer",
            "FRUCHTART",
            "FRU_ARTGRNR",
            "FRU_ARTGR",
            "Kulturgruppe",
            "Nutzungsart",
            "ID_Alt",
            "Kultur",
            "Ertragsniveau",
            "NP_HP_Verh",
            "Stickstoffbedarfswert",
            "BezuggsErtragsdifferenz",
            "ZuschlagErtrag",
            "AbschlagErtrag",
            "Probenahmetiefe",
            "Rohprotein",
            "ZuschlagRohprotein",
            "VfAbschlag",
            "FA_NR_Neu",
            "ALoderGL",
            "P2O5_HP",
            "P2O5_NP",
            "AlGlSonst",
            "HP_TM_Umr",
            "Datenherkunft",
            "KeineDuengung",
            "DatenQuelle",
            "NP_HP_VerhO",
            "KALMO_Nr",
            "IsEinzelErtrag",
            "MICODE",
            "FA_Code",
            "GemueseHinweis",
            "P2O5_HPO",
            "P2O5_NPO",
            "BILANZ_FA_NR",
            "IsLegum",
            "N_BindungMittl_Ertrag",
            "N_Bindung_ha",
            "N_Bindung_dt_FM",
            "N_Bindung_dt_FM_gr10P",
            "N_Bindung_ha_gr10P"};
}

QStringList organicRefreshColumns()
{
    return {"OrgDngGrpNummer",
            "OrgDngGrp",
            "TaVerfNr",
            "TierartVerfahrenGrp",
            "GruppeNr",
            "Gruppe",
            "OrgDng",
            "TM",
            "NT",
            "NH4",
            "P",
            "P2O5",
            "K",
            "K2O",
            "TaVerf",
            "Abzug",
            "Rest",
            "OrgDngGrpNummer_Temp",
            "OEKO_GRUPPE",
            "D_Kuerzel",
            "TaVerfNrNeu",
            "Herkunft_Nr",
            "Aufbringverluste",
            "Aufbringverluste2020",
            "IstPflanzlich",
            "KannBiogas",
            "Biogasverluste",
            "IstEigen",
            "N_AnrechenbarAL",
            "N_AnrechenbarGL",
            "N_AnrechenbarALWert",
            "N_AnrechenbarGLWert"};
}

QStringList mineralRefreshColumns()
{
    return {"Duengemittel", "DuengerGruppe", "DuengerGruppeNr", "N", "P2O5", "P", "K2O", "K",
            "Herkunft_Nr",  "IstEigen"};
}

} // namespace

namespace FarmMasterData {

QStringList SyncStatements()
{
    return {
        insertStatement(QStringLiteral("S_KulturenNP"), QStringLiteral("FA_NR")),
        refreshStatement(QStringLiteral("S_KulturenNP"), QStringLiteral("FA_NR"), cropRefreshColumns()),
        insertStatement(QStringLiteral("S_OrgDung"), QStringLiteral("OrgDngNummer"), {QStringLiteral("P2O5_Gehalt")}),
        refreshStatement(QStringLiteral("S_OrgDung"), QStringLiteral("OrgDngNummer"), organicRefreshColumns()),
        insertStatement(QStringLiteral("S_MinDung"), QStringLiteral("DuengeMittelNr")),
        refreshStatement(QStringLiteral("S_MinDung"), QStringLiteral("DuengeMittelNr"), mineralRefreshColumns()),
        insertStatement(QStringLiteral("S_Tiere"), QStringLiteral("TA_NR")),
        refreshStatement(
            QStringLiteral("S_Tiere"), QStringLiteral("TA_NR"),
            allColumnsExcept(QStringLiteral("S_Tiere"), {QStringLiteral("ID"), QStringLiteral("BetriebsNr"),
                                                         QStringLiteral("TA_NR"), QStringLiteral("Auswahl")})),
    };
}

int SyncFarmMasterData(TADOModConnection &connection, int farm)
{
    // Counts failed statements and keeps going, so one failing table does not stop the later ones;
    // 0 means all succeeded.
    int failed = 0;
    for (const QString &sql : SyncStatements())
        if (!connection.ExecSQL(sql, {{QStringLiteral(":farm"), farm}}))
            ++failed;
    return failed;
}

void InsertMissingReferenceCrops(TADOModConnection &connection, int farm)
{
    // The first statement is the crop insert, so only missing crops are added, without refreshing
    // existing rows.
    connection.Execute(SyncStatements().first(), {{QStringLiteral(":farm"), farm}});
}

void SyncAllFarms(TADOModConnection &connection)
{
    QList<int> farms;
    // If reading the farm list fails partway, the message is shown and the farms read before the
    // error are still synced.
    try {
        SqlStatement stmt(connection.handle(), QStringLiteral("SELECT ID FROM Betriebe WHERE ID > 1 ORDER BY ID"));
        while (stmt.step())
            farms << stmt.value(0).toInt();
    } catch (const EDatabaseError &e) {
        ShowInfo(e.message());
    }
    for (int farm : farms)
        SyncFarmMasterData(connection, farm);
}

bool RefreshRecordsFromMasterData(TADOModConnection &connection, int farm)
{
    // kategorie selects the Dung rows. from is the correlated FROM/WHERE tail, reused in every
    // column subquery and in the EXISTS guard. columns pairs each Dung column with the expression
    // it receives.
    struct Source
    {
        int kategorie;
        const char *from;
        std::vector<std::pair<const char *, const char *>> columns;
    };
    // Kategorie 2 rows take organic data and also get amounts times content, e.g. NT 4 and Menge
    // 20 give Nges 80. Kategorie 1 rows set NT and NH4N both from the mineral N. Kategorie 5 rows
    // set TaVerfNr from the group number.
    const Source sources[] = {
        {2,
         "FROM S_OrgDung O WHERE O.BetriebsNr = Dung.BetriebsNr AND O.OrgDngNummer = Dung.DngNummer",
         {{"Dng", "substr(O.OrgDng, 1, 100)"},
          {"DngGrpNummer", "O.OrgDngGrpNummer"},
          {"GruppeNr", "O.GruppeNr"},
          {"NT", "O.NT"},
          {"NH4N", "O.NH4"},
          {"P2O5", "O.P2O5_Gehalt"},
          {"P", "O.P"},
          {"TaVerfNr", "O.TaVerfNr"},
          {"N_AnrechenbarAL", "O.N_AnrechenbarALWert"},
          {"N_AnrechenbarGL", "O.N_AnrechenbarGLWert"},
          {"Herkunft_Nr", "O.Herkunft_Nr"},
          {"Nges", "O.NT * Dung.Menge"},
          {"Nverf", "O.NH4 * Dung.Menge"},
          {"Pges", "O.P * Dung.Menge"}}},
        {1,
         "FROM S_MinDung M WHERE M.BetriebsNr = Dung.BetriebsNr AND M.DuengeMittelNr = Dung.DngNummer",
         {{"Dng", "substr(M.Duengemittel, 1, 100)"},
          {"GruppeNr", "M.DuengerGruppeNr"},
          {"NT", "M.N"},
          {"NH4N", "M.N"},
          {"P2O5", "M.P2O5"},
          {"P", "M.P"},
          {"Herkunft_Nr", "M.Herkunft_Nr"}}},
        {5,
         "FROM S_AndereStoffe S WHERE S.BetriebsNr = Dung.BetriebsNr AND S.StoffNr = Dung.DngNummer",
         {{"Dng", "substr(S.Stoff, 1, 100)"},
          {"GruppeNr", "S.StoffGruppeNr"},
          {"NT", "S.N"},
          {"NH4N", "S.NH4"},
          {"P2O5", "S.P2O5"},
          {"P", "S.P"},
          {"TaVerfNr", "S.StoffGruppeNr"},
          {"Herkunft_Nr", "S.Herkunft_Nr"}}}};
    // A farm of 0 or below updates every farm's Dung rows. E.g. farm 3 gives "WHERE BetriebsNr =
    // :f AND Kategorie = 2 AND EXISTS (...)", bound to :f = 3.
    const QString farmCondition = farm > 0 ? QStringLiteral("BetriebsNr = :f AND ") : QString();
    const SqlParams params = farm > 0 ? SqlParams{{QStringLiteral(":f"), farm}} : SqlParams{};
    bool ok = true;
    for (const Source &source : sources) {
        const QString from = QString::fromLatin1(source.from);
        QStringList sets;
        for (const auto &[to, value] : source.columns)
            sets << QStringLiteral("%1 = (SELECT %2 %3 LIMIT 1)").arg(QLatin1String(to), QLatin1String(value), from);
        // ExecSQL stands left of the &&, so each source still runs after an earlier failure while
        // ok stays false.
        ok = connection.ExecSQL(QStringLiteral("UPDATE Dung SET %1 WHERE %2Kategorie = %3 AND EXISTS (SELECT 1 %4)")
                                    .arg(sets.join(QStringLiteral(", ")), farmCondition)
                                    .arg(source.kategorie)
                                    .arg(from),
                                params) &&
             ok;
    }
    // True only if all three updates succeeded.
    return ok;
}

} // namespace FarmMasterData
