// export stickstoff|phosphor|herbst|herbst-nitratgebiet through the command-line program.
#include "TempDatabase.h"
#include "output/TExcelZugriff.h"
#include "store/DatabaseSettings.h"
#include "store/TADOModConnection.h"
#include "store/Win1252.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Runs the program at NIVARO_CLI on the data folder dir and waits up to 120 s. It returns the exit
// code and, when err is given, fills it with standard error for failure output.
int cli(const QString &dir, const QStringList &args, QString *err = nullptr)
{
    QProcess p;
    p.start(QStringLiteral(NIVARO_CLI), QStringList{QStringLiteral("--datadir"), dir} + args);
    p.waitForFinished(120000);
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitCode();
}

// Builds the nine arguments of one export call, with the target file last. Cutting them with
// mid(0, 8) leaves a call without a file.
QStringList exportArgs(const char *kind, const char *format, const QString &file, const char *farm = "2")
{
    return {QStringLiteral("export"),   QString::fromLatin1(kind),   QStringLiteral("--betrieb"),
            QString::fromLatin1(farm),  QStringLiteral("--jahr"),    QStringLiteral("2024"),
            QStringLiteral("--format"), QString::fromLatin1(format), file};
}
} // namespace

TEST(RequirementExportsCommandLine, writesTheFilesOfThePages)
{
    QTemporaryDir dir;
    // The name holds quotes, a semicolon and a tab, so the CSV quoting can be checked.
    const QString name = QStringLiteral("Hof \"Süd\"; Nord\tWest");
    // The program itself creates the farm and the year used below as 2 and 2024.
    ASSERT_EQ(cli(dir.path(), {QStringLiteral("betrieb-neu"), QStringLiteral("Hof")}), 0);
    ASSERT_EQ(cli(dir.path(), {QStringLiteral("jahr-neu"), QStringLiteral("--betrieb"), QStringLiteral("2"),
                               QStringLiteral("--jahr"), QStringLiteral("2024")}),
              0);
    {
        // The connection lives in its own block, so it is gone before the program opens the file
        // again.
        TADOModConnection c;
        OpenDatabaseFile(c, dir.filePath(QStringLiteral("Nivaro2021.mdb")));
        // A name with a tab, as an older program stored it: the list flattens it.
        c.Execute(QStringLiteral("UPDATE Betriebe SET Betriebsname = :n WHERE ID = 2"), {{QStringLiteral(":n"), name}});
        c.Execute(QStringLiteral("INSERT INTO Schlag (BetriebsNr, Jahr, Parzelle, SchlagNr, SchlagName, Groesse, "
                                 "BewirtschaftungsAuflagen, HD_FA, HD_VF, HD_LOD, HD_DNG) VALUES "
                                 "(2, 2024, 1, 4, 'Am Weg', 3.5, 1, 2, 8, 1, 60)"));
    }
    const QString csv = dir.filePath(QStringLiteral("herbst.txt"));
    QString err;
    ASSERT_EQ(cli(dir.path(), exportArgs("herbst", "csv", csv), &err), 0) << err.toStdString();
    QFile f(csv); // the name as given
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // In the CSV the name is quoted, its quotes doubled and the tab turned into a space. Datum
    // follows 7 separators, in the eighth column. Both sides are compared as Windows-1252 bytes.
    EXPECT_TRUE(bytes.startsWith(ToWin1252(QStringLiteral("\"Hof \"\"Süd\"\"; Nord West\";;;;;;;Datum\r\n"))));
    // The crop text contains '; ', so only that value is quoted. The replace call builds the
    // quoted form from the plain one.
    EXPECT_TRUE(bytes.endsWith(ToWin1252(QStringLiteral("4;Am Weg;3,5;alle anderen Vorfrüchte;"
                                                        "Winterraps nach Getreide; Aussaat bis 15.09.;Ja;60;30\r\n"))
                                   .replace("Winterraps nach Getreide; Aussaat bis 15.09.",
                                            "\"Winterraps nach Getreide; Aussaat bis 15.09.\"")));

    const QString book = dir.filePath(QStringLiteral("phosphor.xlsx"));
    ASSERT_EQ(cli(dir.path(), exportArgs("phosphor", "xlsx", book), &err), 0) << err.toStdString();
    TExcelZugriff excel;
    ASSERT_TRUE(excel.OpenWorkbook(book));
    // The workbook keeps the name unchanged, tab included. The first field row is spreadsheet row
    // 9, and column P holds L minus O.
    EXPECT_EQ(excel.CellValue(QStringLiteral("Tabelle1"), QStringLiteral("A"), 1).toString(), name);
    EXPECT_EQ(excel.CellValue(QStringLiteral("Tabelle1"), QStringLiteral("B"), 9).toString(), QStringLiteral("Am Weg"));
    EXPECT_EQ(excel.CellFormula(QStringLiteral("Tabelle1"), QStringLiteral("P"), 9), QStringLiteral("=L9-O9"));
    excel.SaveOnly();

    // No field in the nitrate-area list: nothing is written.
    const QString none = dir.filePath(QStringLiteral("rot.csv"));
    // Exit code 1 marks an empty list, apart from the code 2 of a wrong call.
    EXPECT_EQ(cli(dir.path(), exportArgs("herbst-nitratgebiet", "csv", none)), 1);
    EXPECT_FALSE(QFile::exists(none));

    struct Wrong
    {
        QStringList args;
        int code;
    };
    // Each of these calls must exit with 2: an unknown list, an unknown format, a farm number with
    // no farm behind it, and a call without a file.
    const Wrong wrong[] = {
        {exportArgs("duengung", "csv", csv), 2},
        {exportArgs("herbst", "ods", csv), 2},
        {exportArgs("herbst", "csv", csv, "9"), 2},
        {exportArgs("herbst", "csv", csv).mid(0, 8), 2},
    };
    for (const Wrong &w : wrong)
        EXPECT_EQ(cli(dir.path(), w.args), w.code) << w.args.join(QLatin1Char(' ')).toStdString();
}
