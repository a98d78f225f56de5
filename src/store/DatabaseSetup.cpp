/*
 * Creates new database files and runs the statements that bring an existing file up to date at
 * each start. CreateNewDatabase builds the schema under a temporary name and renames it over the
 * target only when it is complete. RunStartupStatements applies its changes in a fixed order: it
 * migrates the old crop table, fills values, adds columns, adds the catch-all crop, copies
 * reference crops into every farm and finally writes dry-matter values. Most of its statements go
 * through ExecSQLQuiet, and its boolean result decides whether a follow-up statement runs.
 */
#include "DatabaseSetup.h"

#include "DatabaseError.h"
#include "DatabaseFile.h"
#include "DatabaseSettings.h"
#include "Dialogs.h"
#include "Schema.h"
#include "TADOModConnection.h"

#include <QFile>
#include <QFileInfo>

namespace DatabaseSetup {

void BuildNewDatabase(TADOModConnection &connection)
{
    Schema::CreateFullSchema(connection);
}

void CreateNewDatabase(const QString &file)
{
    // Any leftover file of that working name from an earlier failed run is removed first, so
    // OpenNew starts from an empty file.
    const QString temp = file + QStringLiteral(".neu");
    QFile::remove(temp);
    {
        TADOModConnection c;
        c.setDatenbankName(temp);
        c.setPWD(DatabasePassword());
        c.setExclusive(true);
        c.OpenNew();
        try {
            BuildNewDatabase(c);
        } catch (...) {
            // The connection is closed before the working file is removed, so a failed build
            // leaves neither the working file nor an open handle, and the target stays untouched.
            c.Close();
            QFile::remove(temp);
            throw;
        }
        // Closing before the rename lets the connection finish writing the file, so the renamed
        // file is complete.
        c.Close();
    }
    // ReplaceFile renames in one step, so an existing target is either fully replaced or stays as
    // it was; on failure only the working file is deleted.
    if (!ReplaceFile(temp, file)) {
        QFile::remove(temp);
        throw EDatabaseError(QStringLiteral("Die neue Datenbank kann nicht unter \"%1\" abgelegt werden.").arg(file));
    }
}

QStringList FarmCropCopyColumns()
{
    QStringList cols;
    // Takes the column list from the schema definition rather than from the file. Any column added
    // to S_KulturenNP in Schema is therefore copied without a change here.
    for (const ColumnDef &c : Schema::FindTable(QStringLiteral("S_KulturenNP"))->columns)
        if (c.name != QLatin1String("ID") && c.name != QLatin1String("BetriebsNr") && c.name != QLatin1String("Auswahl"))
            cols << c.name;
    return cols;
}

void InsertMissingReferenceCrops(TADOModConnection &connection, int farm)
{
    // The same list serves as the INSERT target and the SELECT list, so every value lands in the
    // column of the same name.
    const QString cols = FarmCropCopyColumns().join(QStringLiteral(", "));
    // Copies each reference-farm row (BetriebsNr 1) whose FA_NR the farm lacks, with the farm's
    // number and Auswahl 0. Example: farm 5 already holds 160301 but not 999202, so only 999202 is
    // inserted. A second run inserts nothing, because NOT EXISTS then finds every key.
    connection.Execute(QStringLiteral("INSERT INTO S_KulturenNP (BetriebsNr, Auswahl, %1) "
                                      "SELECT :farm, 0, %1 FROM S_KulturenNP R WHERE R.BetriebsNr = 1 AND NOT EXISTS "
                                      "(SELECT 1 FROM S_KulturenNP F WHERE F.BetriebsNr = :farm AND F.FA_NR = R.FA_NR)")
                           .arg(cols),
                       {{QStringLiteral(":farm"), farm}});
}

namespace {
// One row of the dry-matter table: a TS value, the crop keys it applies to and an optional P2O5
// value.
struct DryMatter
{
    int ts;
    // Comma-separated FA_NR keys that are pasted verbatim into an SQL IN (...) list, so they must
    // stay plain numbers separated by commas.
    const char *keys;
    // 0 leaves P2O5_HP and P2O5_HPO untouched; a positive value overwrites both columns as well as
    // TS.
    double p2o5;
};

// Dry-matter contents in % by crop key; a key that stands twice keeps the later value.
const DryMatter kDryMatter[] = {
    {0, "392201, 393201, 394101, 395101, 396101, 396201, 397101, 398101, 999202", 0},
    {6, "160301, 173301, 195301", 0},
    {8, "153301, 162301, 187301, 188301, 189301, 190301, 191301, 192301, 199301, 207301", 0},
    {9, "149301, 156301, 157301", 0},
    {10, "152301, 154301, 155301, 163301, 168301, 174301, 175301, 176301, 177301, 178301, 179301, 180301, 181301, "
         "182301, 183301, 193301, 194301, 196301, 197301, 198301, 200301, 201301, 202301, 203301, 208301, 209301, "
         "210301, 211301, 212301, 213301, 214301, 220301, 222301, 288301, 290301, 291301, 292301, 830101",
     0},
    {11, "150301, 172301", 0},
    {12, "151301, 215301, 217301, 218301, 219301, 223301, 732101, 795101, 831101", 0},
    {13, "166301, 167301, 186301", 0},
    {15, "158301, 159301, 161301, 165301, 169301, 170301, 171301, 185301, 204301, 205301, 206301, 221301, 722101, "
         "723101, 724101, 725101, 731101, 768101, 769101, 770101, 772101, 776101, 778101, 779101, 780101, 781101, "
         "818101, 819101, 820101, 822101, 823101, 824101, 825101, 832101",
     0},
    {16, "787101, 788101", 0},
    {18, "775101, 782101, 783101, 784101", 0},
    {19, "785101, 786101", 0},
    {20, "164301, 184301, 216301, 248201, 249201, 250201, 251201, 252201, 253201, 255201, 256201, 257201, 258201, "
         "259201, 260201, 261201, 397201, 398201, 399201, 400201, 401201, 402201, 403201, 404201, 405201, 406201, "
         "702101, 703101, 704101, 705101, 706101, 707101, 708101, 714101, 717101, 718101, 719101, 720101, 721101, "
         "726101, 742101, 743101, 773101, 821101, 826101, 827101",
     0},
    {22, "242101, 243101, 728101, 797101, 814101, 815101", 0},
    {23, "240101, 241101, 801101", 0},
    {25, "771101, 774101", 0},
    {26, "789101, 790101", 0},
    {28, "244101, 715101, 716101, 729101, 817101", 0},
    {30, "798101, 799101", 0},
    {20, "709101, 710101", 0.14},
    {40, "711101", 0},
    {60, "690101, 816101", 0},
    {78, "727101", 0},
    {80, "713101, 812101, 813101", 0},
    {86, "224101, 225101, 226101, 227101, 228101, 229101, 230101, 231101, 232101, 233101, 234101, 235101, 245101, "
         "246101, 247101, 262101, 263101, 264101, 265101, 267101, 302101, 366101, 691101, 692101, 694101, 695101, "
         "699101, 700101, 701101, 712101, 741101, 761101, 762101, 763101, 764101, 765101, 766101, 767101, 802101, "
         "803101, 808101, 809101, 810101",
     0},
    {90, "829101", 0},
    {91, "236101, 237101, 238101, 239101, 736101, 737101, 738101, 739101, 740101, 777101, 793101, 794101, 796101, "
         "800101, 811101, 833101, 834101, 835101",
     0},
    {23, "293301", 0},
};

// Copies yield and choice from the old table S_Kulturen into the matching S_KulturenNP row, with
// the one yield written to all three yield columns. Only farms above 1 are touched. The EXISTS
// guard keeps rows without a partner unchanged, where the subqueries would otherwise write NULL.
const char *const kCropsFromOldTable =
    "UPDATE S_KulturenNP SET "
    "TatsErtrag = (SELECT K.TatsErtrag FROM S_Kulturen K WHERE K.BetriebsNr = S_KulturenNP.BetriebsNr AND K.FA_NR = S_KulturenNP.FA_NR), "
    "TatsErtrag_19 = (SELECT K.TatsErtrag FROM S_Kulturen K WHERE K.BetriebsNr = S_KulturenNP.BetriebsNr AND K.FA_NR = S_KulturenNP.FA_NR), "
    "TatsErtrag_20 = (SELECT K.TatsErtrag FROM S_Kulturen K WHERE K.BetriebsNr = S_KulturenNP.BetriebsNr AND K.FA_NR = S_KulturenNP.FA_NR), "
    "Auswahl = (SELECT K.Auswahl FROM S_Kulturen K WHERE K.BetriebsNr = S_KulturenNP.BetriebsNr AND K.FA_NR = S_KulturenNP.FA_NR) "
    "WHERE BetriebsNr > 1 AND EXISTS (SELECT 1 FROM S_Kulturen K WHERE K.BetriebsNr = S_KulturenNP.BetriebsNr "
    "AND K.FA_NR = S_KulturenNP.FA_NR)";
} // namespace

// Each step is written so that a repeated run changes nothing further. Its order matters: the
// catch-all crop is inserted before the farm copies so that it reaches every farm in the same
// start, and the Auswahl update follows the copies.
void RunStartupStatements(TADOModConnection &c)
{
    // Crop choices and yields of the previous generation's crop table, which then goes.
    if (c.ExecSQLQuiet(QString::fromLatin1(kCropsFromOldTable)))
        c.ExecSQLQuiet(QStringLiteral("DROP TABLE S_Kulturen"));
    // Writes the local time of this start into every Merk row.
    c.ExecSQLQuiet(QStringLiteral("UPDATE Merk SET Geoeffnet = datetime('now', 'localtime')"));
    c.ExecSQLQuiet(QStringLiteral("UPDATE Betriebe SET Bundesland = 12"));
    // Fills DuengeMittelNr from ID only where it is NULL or 0, so numbers already set are kept.
    c.ExecSQLQuiet(QStringLiteral("UPDATE S_MinDung SET DuengeMittelNr = ID WHERE IFNULL(DuengeMittelNr, 0) = 0"));
    // Links a field record to its cultivation row by farm, year, parcel and trimmed crop name.
    // When several rows match, the highest FruchtNr wins, then the highest ID. Only rows with no
    // link (NULL or 0) and at least one match are changed.
    c.ExecSQLQuiet(QStringLiteral(
        "UPDATE Schlag SET Kultur_ID = (SELECT A.ID FROM Anbau A WHERE A.BetriebsNr = Schlag.BetriebsNr "
        "AND A.Jahr = Schlag.Jahr AND A.Parzelle = Schlag.Parzelle AND trim(A.Kultur) = trim(Schlag.Kultur) "
        "ORDER BY A.FruchtNr DESC, A.ID DESC LIMIT 1) "
        "WHERE IFNULL(Kultur_ID, 0) = 0 AND EXISTS (SELECT 1 FROM Anbau A WHERE A.BetriebsNr = Schlag.BetriebsNr "
        "AND A.Jahr = Schlag.Jahr AND A.Parzelle = Schlag.Parzelle AND trim(A.Kultur) = trim(Schlag.Kultur))"));
    c.ExecSQLQuiet(QStringLiteral("UPDATE S_KulturenNP SET Rohprotein = 0, ZuschlagRohprotein = 0 WHERE FA_NR = 833101"));
    c.ExecSQLQuiet(QStringLiteral("UPDATE Merk SET VersionUnterNummer = 6"));

    // Columns of later versions. The values are filled once, when the column is new.
    c.ExecSQLQuiet(QStringLiteral("ALTER TABLE S_KulturenNP ADD COLUMN TS SMALLINT DEFAULT 0"));
    // ADD COLUMN fails when the column already exists, so ExecSQLQuiet answers false and the fill
    // below runs only at the start that creates the column. TS above needs no such fill, because
    // the dry-matter loop sets it at every start.
    if (c.ExecSQLQuiet(QStringLiteral("ALTER TABLE Dung ADD COLUMN TM FLOAT DEFAULT 0")))
        c.ExecSQLQuiet(QStringLiteral(
            "UPDATE Dung SET TM = (SELECT O.TM FROM S_OrgDung O WHERE O.BetriebsNr = Dung.BetriebsNr "
            "AND O.OrgDngNummer = Dung.DngNummer LIMIT 1) WHERE Kategorie = 2 AND EXISTS (SELECT 1 FROM S_OrgDung O "
            "WHERE O.BetriebsNr = Dung.BetriebsNr AND O.OrgDngNummer = Dung.DngNummer)"));
    // Stores 100 minus the S_Tiere value for Kategorie 4 rows; for example, 30 there gives 70
    // here. A NULL value gives 100 through IFNULL.
    if (c.ExecSQLQuiet(QStringLiteral("ALTER TABLE Dung ADD COLUMN VERLUST_WEIDE FLOAT DEFAULT 0")))
        c.ExecSQLQuiet(QStringLiteral(
            "UPDATE Dung SET VERLUST_WEIDE = 100.0 - IFNULL((SELECT T.VERLUST_WEIDE FROM S_Tiere T WHERE "
            "T.BetriebsNr = Dung.BetriebsNr AND T.TA_NR = Dung.DngNummer LIMIT 1), 0) WHERE Kategorie = 4 AND EXISTS "
            "(SELECT 1 FROM S_Tiere T WHERE T.BetriebsNr = Dung.BetriebsNr AND T.TA_NR = Dung.DngNummer)"));
    c.ExecSQLQuiet(QStringLiteral("ALTER TABLE KalmoNMin ADD COLUMN Richtwert VARCHAR(255) DEFAULT ''"));

    // The crop for crops that the ordinance does not list.
    if (!c.RecordExists(QStringLiteral("S_KulturenNP"), QString(), QStringLiteral("FA_NR = 999202")))
        c.ExecSQL(QStringLiteral(
            "INSERT INTO S_KulturenNP (BetriebsNr, FRU_ART_NR, FA_NR, FRUCHTART, Kultur, FRU_ARTGRNR, FRU_ARTGR, "
            "Kulturgruppe, Nutzungsart, Ertragsniveau, TatsErtrag, Stickstoffbedarfswert, ZuschlagErtrag, "
            "AbschlagErtrag, ALoderGL, P2O5_HP, AlGlSonst, HP_TM_Umr, IsEinzelErtrag, P2O5_HPO, Auswahl) VALUES "
            "(1, 9999, 999202, '_nicht aufgeführte Kultur', '_nicht aufgeführte Kultur', 310, 'Ackerfutter', 2, "
            "'Grünland', 1, 0, 1, 10, 100, 2, 2.2914, 1, 0.2, 1, 2.2914, 1)"));

    // Every farm has every reference crop.
    QList<int> farms;
    // Farm IDs are collected first and the statement is closed at the end of this block before any
    // insert runs. A read error is swallowed, and the farms read up to then are still handled.
    try {
        SqlStatement stmt(c.handle(), QStringLiteral("SELECT ID FROM Betriebe WHERE ID > 1 ORDER BY ID"));
        while (stmt.step())
            farms << stmt.value(0).toInt();
    } catch (const EDatabaseError &) {
    }
    // A failing farm is reported and skipped, so one damaged farm does not stop the others from
    // receiving their crops.
    for (int farm : farms) {
        try {
            InsertMissingReferenceCrops(c, farm);
        } catch (const EDatabaseError &e) {
            ShowInfo(e.message());
        }
    }
    // The copies were inserted with Auswahl 0, and this marks every row of the catch-all crop
    // (FRU_ART_NR 9999) as chosen again on every farm.
    c.ExecSQLQuiet(QStringLiteral("UPDATE S_KulturenNP SET Auswahl = 1 WHERE FRU_ART_NR = 9999"));

    // Rows run in array order, so for a key listed twice the later UPDATE overwrites the earlier
    // one. The loop runs at every start, so TS values edited in the table are reset each time.
    for (const DryMatter &d : kDryMatter) {
        const QString keys = QString::fromLatin1(d.keys);
        // Example for the row with 0.14: the statement becomes "UPDATE S_KulturenNP SET TS = 20,
        // P2O5_HP = 0.14, P2O5_HPO = 0.14 WHERE FA_NR IN (709101, 710101)"; the two-argument arg
        // fills %2 in both places and %3 with the keys.
        if (d.p2o5 > 0)
            c.ExecSQLQuiet(QStringLiteral("UPDATE S_KulturenNP SET TS = %1, P2O5_HP = %2, P2O5_HPO = %2 WHERE FA_NR IN (%3)")
                               .arg(d.ts)
                               .arg(QString::number(d.p2o5, 'f', 2), keys));
        else
            c.ExecSQLQuiet(QStringLiteral("UPDATE S_KulturenNP SET TS = %1 WHERE FA_NR IN (%2)").arg(d.ts).arg(keys));
    }
}

} // namespace DatabaseSetup
