/*
 * Builds the databases the benchmarks measure and keeps each as a file in a cache folder. cached()
 * creates a new database under a temporary ".neu" name, runs a fill function on an exclusive
 * connection, stamps Merk as closed and only then moves the file to its final name, so an
 * interrupted build never leaves a file under the cached name. NewDatabaseFile, FarmYearDatabase
 * and ReportingDatabase each pass their own name and fill function, and the field count is part of
 * the name. BenchFolder copies a cached file into a program folder of its own and opens it through
 * the start-up sequence. The rusage helpers report processor time and peak memory.
 */
#include "BenchDatabases.h"

#include "ReportingFarm.h"
#include "masterdata/FarmMasterData.h"
#include "setup/DatabaseSetup.h"
#include "shell/Startup.h"
#include "store/DatabaseFile.h"
#include "store/DatabaseSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <stdexcept>
#include <sys/resource.h>

namespace {
// Uses NIVARO_BENCH_CACHE when it is set, otherwise a folder in the system temporary folder. It
// creates the folder on each call and does not check the result of mkpath.
QString cacheFolder()
{
    const QByteArray env = qgetenv("NIVARO_BENCH_CACHE");
    const QString path =
        env.isEmpty() ? QDir::temp().filePath(QStringLiteral("nivaro-bench-cache")) : QString::fromLocal8Bit(env);
    QDir().mkpath(path);
    return path;
}

// The cached file `name`, built by `fill` on a new database when it is missing. The generation number
// in the name changes whenever a generator changes, so that no stale file is measured.
QString cached(const QString &name, const std::function<void(TADOModConnection &)> &fill)
{
    // FarmYearDatabase(1000) gives "farmyear-1000.g1.mdb". An existing file is returned as it
    // stands, without checking its content.
    const QString file = QDir(cacheFolder()).filePath(name + QStringLiteral(".g1.mdb"));
    if (QFileInfo::exists(file))
        return file;
    // The build happens under a work name, and anything left there by an earlier interrupted build
    // is removed first.
    const QString work = file + QStringLiteral(".neu");
    RemoveDatabaseFile(work);
    DatabaseSetup::CreateNewDatabase(work);
    {
        // The connection lives in its own block, so it is closed and destroyed before the file is
        // moved.
        TADOModConnection c;
        c.setDatenbankName(work);
        c.setPWD(DatabasePassword());
        c.setExclusive(true);
        c.Open();
        fill(c);
        // Stamped as closed after an opening, as a program run leaves it.
        c.Execute(QStringLiteral("UPDATE Merk SET Geoeffnet = datetime('now', 'localtime', '-1 minute'), "
                                 "Geschlossen = datetime('now', 'localtime')"));
        c.Close();
    }
    // The finished file gets the cached name only here; a failure throws and leaves the work file
    // behind.
    if (!ReplaceFile(work, file))
        throw std::runtime_error("cannot store the generated database");
    return file;
}

// A recursive series p = 1 … :fields. The WITH is already here, so callers add further CTEs after
// ", " and then the INSERT.
const char *const kSeries = "WITH RECURSIVE n(p) AS (SELECT 1 UNION ALL SELECT p + 1 FROM n WHERE p < :fields) ";
// Crop of position i (0-7); positions 4 and 7 are grassland.
const char *const kCrops =
    "k(i, fa) AS (SELECT 0, 224101 UNION ALL SELECT 1, 225101 UNION ALL SELECT 2, 236101 UNION ALL "
    "SELECT 3, 149301 UNION ALL SELECT 4, 256201 UNION ALL SELECT 5, 262101 UNION ALL "
    "SELECT 6, 153301 UNION ALL SELECT 7, 252201) ";
} // namespace

QString NewDatabaseFile()
{
    // The empty fill leaves the database exactly as creation made it.
    return cached(QStringLiteral("neu"), [](TADOModConnection &) {});
}

QString FarmYearDatabase(int fields)
{
    return cached(QStringLiteral("farmyear-%1").arg(fields), [fields](TADOModConnection &c) {
        const SqlParams n{{QStringLiteral(":fields"), fields}};
        c.Execute(
            QStringLiteral("INSERT INTO Betriebe (ID, Betriebsname, BKR, Bundesland) VALUES (2, 'Hof', 104, 12)"));
        // Runs before the UPDATE of S_KulturenNP below, which sets yields on farm 2's rows
        // (Ertragsniveau 80 becomes TatsErtrag 85).
        FarmMasterData::SyncFarmMasterData(c, 2);
        c.Execute(QStringLiteral("UPDATE S_KulturenNP SET TatsErtrag = Ertragsniveau + 5 WHERE BetriebsNr = 2"));
        // One transaction covers both years and all Dung rows and is committed once at the end of
        // the fill.
        TransactionScope tx(c);
        for (int year : {2023, 2024}) {
            const SqlParams ny{{QStringLiteral(":fields"), fields}, {QStringLiteral(":y"), year}};
            // Betriebsgroesse and Flaeche170kg are five per field, matching Groesse 5 in Schlag:
            // 1,000 fields give 5,000.
            c.Execute(QStringLiteral("INSERT INTO DuengeJahr (BetriebsNr, Duengejahr, Bundesland, Betriebsgroesse, "
                                     "Flaeche170kg) VALUES (2, :y, 12, :fields * 5, :fields * 5)"),
                      ny);
            // Per field p: every fifth field gets BewirtschaftungsAuflagen 2, and p % 8 of 4 or 7
            // gives NutzungsForm 2 with GL_Bodenart p % 5 + 1. BG cycles through 1 to 6 and
            // SteingehaltKrume through 0 to 39.
            c.Execute(
                QString::fromLatin1(kSeries) +
                    QStringLiteral(
                        "INSERT INTO Schlag (BetriebsNr, Jahr, Parzelle, SchlagNr, SchlagName, Feldblock, Groesse, "
                        "BewirtschaftungsAuflagen, Phosphatgebiet, NutzungsForm, BKR, AZ, BG, SteingehaltKrume, "
                        "Durchwurzelungstiefe, GL_Bodenart, HD_DNG, HD_DNG_RG, P_DuengeBedarf, P2O5_DuengeBedarf) "
                        "SELECT 2, :y, p, p, 'Schlag ' || p, 'DEBBLI0000000001', 5, CASE WHEN p % 5 = 0 THEN 2 "
                        "ELSE 1 END, 1, CASE WHEN p % 8 IN (4, 7) THEN 2 ELSE 1 END, 104, 50, p % 6 + 1, p % 40, "
                        "90, CASE WHEN p % 8 IN (4, 7) THEN p % 5 + 1 ELSE 0 END, 30, 20, 10, 22.9 FROM n"),
                ny);
            // 2023 gets one crop per field and 2024 two. The kCrops position is (p + nr) % 8, so p
            // = 3, nr = 1 gives position 4, a grassland crop. The inner join with S_KulturenNP
            // supplies group, sampling depth and name, and a crop missing there leaves that field
            // without an Anbau row.
            for (int nr = 1; nr <= (year == 2024 ? 2 : 1); ++nr)
                c.Execute(
                    QString::fromLatin1(kSeries) + QStringLiteral(", ") + QString::fromLatin1(kCrops) +
                        QStringLiteral(
                            "INSERT INTO Anbau (BetriebsNr, Jahr, Parzelle, FruchtNr, HauptfruchtNummer, "
                            "KulturGruppe, Probenahmetiefe, Kultur, Zwischenfrucht, Vorfrucht, Nmin_0_30, "
                            "Nmin_30_60, Nmin_60_90, Quelle_0_30, Quelle_60_90, Nmin, BerechnungsDatum) SELECT 2, "
                            ":y, p, :nr, K.FA_NR, K.Kulturgruppe, K.Probenahmetiefe, K.Kultur, 14, 224101, 20, 15, "
                            "5, CASE WHEN p % 3 = 0 THEN 4 ELSE 1 END, CASE WHEN p % 4 = 0 THEN 3 ELSE 1 END, 40, "
                            ":y || '-03-01 00:00:00' FROM n INNER JOIN k ON k.i = (p + :nr) % 8 INNER JOIN "
                            "S_KulturenNP K ON K.BetriebsNr = 2 AND K.FA_NR = k.fa ORDER BY p"),
                    {{QStringLiteral(":fields"), fields}, {QStringLiteral(":y"), year}, {QStringLiteral(":nr"), nr}});
        }
        // Links every field to its FruchtNr 1 crop of the same year. This runs after both years
        // exist, because it needs their Anbau IDs.
        c.Execute(QStringLiteral("UPDATE Schlag SET Kultur_ID = (SELECT A.ID FROM Anbau A WHERE A.BetriebsNr = 2 AND "
                                 "A.Jahr = Schlag.Jahr AND A.Parzelle = Schlag.Parzelle AND A.FruchtNr = 1)"));
        // Two organic applications per crop in the year before.
        c.Execute(QStringLiteral(
            "INSERT INTO Dung (BetriebsNr, Jahr, Parzelle, ProbenID, Datum, Kategorie, DngGrpNummer, TaVerfNr, "
            "Menge, NT, NH4N) SELECT BetriebsNr, Jahr, Parzelle, ID, '2023-04-01 00:00:00', 2, 1, 1, 20, 4, 2 "
            "FROM Anbau WHERE Jahr = 2023"));
        // A second 2023 application for each crop. The selects read 2023 Anbau only, so each crop
        // gets exactly two applications.
        c.Execute(QStringLiteral(
            "INSERT INTO Dung (BetriebsNr, Jahr, Parzelle, ProbenID, Datum, Kategorie, DngGrpNummer, TaVerfNr, "
            "Menge, NT, NH4N) SELECT BetriebsNr, Jahr, Parzelle, ID, '2023-06-01 00:00:00', 2, 5, 0, 10, 8, 0 "
            "FROM Anbau WHERE Jahr = 2023"));
        // Ten records of every kind per field in 2024.
        c.Execute(QString::fromLatin1(kSeries) +
                      QStringLiteral(
                          ", j(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM j WHERE k < 9), "
                          "r(p, i) AS (SELECT p, (p - 1) + k * :fields FROM n, j) "
                          "INSERT INTO Dung (BetriebsNr, Jahr, Parzelle, ProbenID, Datum, Kategorie, TaVerfNr, "
                          "DngGrpNummer, Menge, NT, NH4N, P, Nges, Nverf, Pges) SELECT 2, 2024, r.p, A.ID, "
                          "CASE WHEN 1 + i % 5 = 3 THEN NULL WHEN i % 10 = 9 THEN '2025-01-15 00:00:00' "
                          "WHEN i % 97 = 0 THEN NULL ELSE '2024-' || printf('%02d', 1 + i % 12) || '-10 00:00:00' END, "
                          "1 + i % 5, 1 + i % 26, 1 + i % 6, 10, 4, 2, 1, 40, 20, 10 FROM r INNER JOIN Anbau A ON "
                          "A.BetriebsNr = 2 AND A.Jahr = 2024 AND A.Parzelle = r.p AND A.FruchtNr = 1 ORDER BY i"),
                  n);
        tx.commit();
    });
}

QString ReportingDatabase(int fields)
{
    // The whole reporting farm is written in one transaction.
    return cached(QStringLiteral("reporting-%1").arg(fields), [fields](TADOModConnection &c) {
        TransactionScope tx(c);
        CreateReportingFarm(c, 2, fields);
        tx.commit();
    });
}

// QFile::copy fails when the target already exists or the source is missing; either case throws
// here.
BenchFolder::BenchFolder(const QString &database)
{
    if (!QFile::copy(database, folder.database()))
        throw std::runtime_error("cannot copy the database");
}

// OpenDatabase is tried only when PrepareDatabase succeeded. The returned connection is the member
// one, so it stays usable after the start-up object is gone and as long as the BenchFolder lives.
TADOModConnection &BenchFolder::open()
{
    StartupSequence startup(folder, connection);
    if (!startup.PrepareDatabase() || !startup.OpenDatabase())
        throw std::runtime_error("the database does not open");
    return connection;
}

// Seconds plus microseconds over 1e6: 2 s 300,000 µs user and 0 s 200,000 µs system give 2.5.
double ProcessCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// RUSAGE_CHILDREN counts only children that have been waited for, which InChild does with waitpid.
double ChildCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double PeakResidentMB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // ru_maxrss is taken as kilobytes, as Linux reports it, so 204,800 gives 200 MB.
    return double(u.ru_maxrss) / 1024.0;
}
