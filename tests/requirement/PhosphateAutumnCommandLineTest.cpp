// phosphor and herbst through the command-line program.
#include "CliRun.h"
#include "RequirementFarm.h"
#include "TempDatabase.h"
#include "store/DatabaseSettings.h"
#include "store/TADOModConnection.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Builds the argument list for one run of the program: the command, then farm 2 and a year. Farm 2
// is the BetriebsNr of every row this test inserts, and the default year 2024 is the year of those
// rows.
QStringList farmYear(const char *command, const char *year = "2024")
{
    return {QString::fromLatin1(command), QStringLiteral("--betrieb"), QStringLiteral("2"), QStringLiteral("--jahr"),
            QString::fromLatin1(year)};
}
} // namespace

TEST(PhosphateAutumnCommandLine, tablesOfAFarmYear)
{
    QTemporaryDir dir;
    // The database file opened below in dir is expected to exist once this succeeds.
    ASSERT_TRUE(NewFarmYearByCli(dir.path()));
    {
        // The block scopes this connection, which is closed before the command-line runs open the
        // same database file.
        TADOModConnection c;
        OpenDatabaseFile(c, dir.filePath(QStringLiteral("Nivaro2021.mdb")));
        AddTestCrops(c);
        // Field 1 of class C, field 2 without a yield, field 3 in a nitrate area with a CAL content of
        // class A (the saving rules set the class).
        for (int p : {1, 2, 3})
            c.Execute(QStringLiteral(
                          "INSERT INTO Schlag (BetriebsNr, Jahr, Parzelle, SchlagNr, Feldblock, Groesse, "
                          "BewirtschaftungsAuflagen, Phosphatgebiet, NutzungsForm, BKR, AZ, BG, SteingehaltKrume, "
                          "Durchwurzelungstiefe, P_Methode, P_Gehalt, P2O5_Gehalt, P_AnalyseDatum, "
                          "P_BerechnungsDatum, Vorfrucht, NPVFAbgefahren, HauptfruchtNummer, HFEinzelertrag, HD_FA, "
                          "HD_VF, HD_LOD) VALUES (2, 2024, %1, %1, 'DEBBLI0000000001', 5, %2, 1, 1, 104, 50, 3, 1, "
                          "90, 1, %3, %4, '2022-03-01 00:00:00', '2024-03-01 00:00:00', 990301, 1, 990101, %5, %6, "
                          "8, %7)")
                          .arg(p)
                          .arg(p == 3 ? 2 : 1)
                          .arg(p == 3 ? 2.5 : 6)
                          .arg(p == 3 ? 5.7285 : 13.7484)
                          .arg(p == 2 ? 0 : 60)
                          .arg(p == 2 ? 0 : p + 1)
                          .arg(p == 3 ? 1 : 0));
        // Each field gets a wheat crop, so field 2's zero HFEinzelertrag is what the expected stop
        // message names.
        for (int p : {1, 2, 3})
            AddTestWheatCrop(c, p);
        c.Close();
    }
    // The program exits with 1 but still prints a row for every field. Stopped field 2 gets an
    // empty class and zeros. Field 1 gives 48 × 0.4364 = 20.9472. Field 3 adds the class A
    // surcharge: 48 + 57.285 = 105.285, and 105.285 × 0.4364 = 45.946374.
    const CliResult p = cli(dir.path(), farmYear("phosphor"));
    EXPECT_EQ(p.code, 1) << "one field stopped";
    EXPECT_EQ(p.out, QStringLiteral("Parzelle;P_GehaltsKlasse;P_Jahre;P2O5_EGes;P2O5_ZuAbBoden;P2O5_DuengeBedarf;"
                                    "P2O5_DuengeBedarfFachlich;P_DuengeBedarf\n"
                                    "1;C;1;48;0;48;48;20.9472\n"
                                    "2;;0;0;0;0;0;0\n"
                                    "3;A;1;48;57.285;105.285;105.285;45.946374\n"));
    EXPECT_TRUE(p.err.contains(QStringLiteral("Schlag 2: Bitte gültigen Ertrag angeben"))) << p.err.toStdString();

    // herbst echoes the inserted HD_FA, HD_VF and HD_LOD. Only field 1 expects 60 in HD_DNG, and
    // only field 3, with BewirtschaftungsAuflagen 2, expects 40 in HD_DNG_RG.
    const CliResult h = cli(dir.path(), farmYear("herbst"));
    EXPECT_EQ(h.code, 0) << h.err.toStdString();
    EXPECT_EQ(h.out, QStringLiteral("Parzelle;HD_FA;HD_VF;HD_LOD;HD_DNG;HD_DNG_RG\n"
                                    "1;2;8;0;60;0\n"
                                    "2;0;8;0;0;0\n"
                                    "3;4;8;1;0;40\n"));

    // The year 2030 has no fields, so both commands exit with 2, apart from the 1 of a run in
    // which only some fields stopped.
    EXPECT_EQ(cli(dir.path(), farmYear("phosphor", "2030")).code, 2);
    EXPECT_EQ(cli(dir.path(), farmYear("herbst", "2030")).code, 2);
}
