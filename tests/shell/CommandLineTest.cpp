/*
 * Runs the nivaro-cli executable as a child process through cli() and checks its exit codes, its
 * standard output and error, and the files it leaves in a temporary program folder. Across the
 * tests, 0 means success, 1 a failed operation, 2 a call with wrong arguments and 3 a database
 * that cannot be opened. The tests cover init, backups and their restore, the farm list as PDF,
 * the help and version texts, the choice of folder and the stamp of a clean close. Some reopen the
 * database file in-process with OpenDatabaseFile to check its content. Others keep the manual page
 * and the README command table in step with the help, using small text parsers and a line diff for
 * the failure message.
 */
#include "TempDatabase.h"
#include "shell/Startup.h"
#include "store/DatabaseSettings.h"
#include "store/TADOModConnection.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

namespace {
struct CliResult
{
    int code;
    QString out, err;
};

// Each call starts a fresh process with the inherited environment. The password and data folder
// are added only when given, so an empty argument leaves any inherited value in place.
CliResult cli(const QStringList &args, const QString &password = QString(), const QString &dataDir = QString())
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!password.isEmpty())
        env.insert(QStringLiteral("NIVARO_DB_PASSWORD"), password);
    if (!dataDir.isEmpty())
        env.insert(QStringLiteral("NIVARO_DATADIR"), dataDir);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(NIVARO_CLI), args);
    // Waits up to 60 seconds; the output is read only after the process has ended.
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}
} // namespace

TEST(CommandLine, initCreatesTheDatabaseAndBackupRotates)
{
    QTemporaryDir dir;
    // The commands share one folder, so each step sees what the previous one left: init creates
    // the database, the first backup lands in SIC/Nivaro2021.01, and the farm list reads the new
    // database.
    const CliResult init = cli({QStringLiteral("--datadir"), dir.path(), QStringLiteral("init")});
    EXPECT_EQ(init.code, 0) << init.err.toStdString();
    EXPECT_TRUE(init.out.contains(QStringLiteral("VersionNummer: 6")));
    EXPECT_TRUE(init.out.contains(QStringLiteral("S_Zwifru              9")));
    EXPECT_TRUE(init.out.contains(QStringLiteral("Betriebe              0")))
        << "the reference farm is no farm of the user";
    const CliResult backup = cli({QStringLiteral("--datadir"), dir.path(), QStringLiteral("backup")});
    EXPECT_EQ(backup.code, 0) << backup.err.toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("SIC/Nivaro2021.01"))));
    const QString pdf = dir.filePath(QStringLiteral("liste.pdf"));
    const CliResult list = cli({QStringLiteral("--datadir"), dir.path(), QStringLiteral("betriebsliste"), pdf});
    EXPECT_EQ(list.code, 0) << list.err.toStdString();
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Every PDF file begins with the four bytes %PDF.
    EXPECT_TRUE(file.read(4) == "%PDF");
    EXPECT_TRUE(list.out.contains(QStringLiteral("(1 Seite)"))) << list.out.toStdString();
    // betriebsliste without its file argument is a usage error.
    EXPECT_EQ(cli({QStringLiteral("--datadir"), dir.path(), QStringLiteral("betriebsliste")}).code, 2);
    const CliResult unknown = cli({QStringLiteral("--datadir"), dir.path(), QStringLiteral("zaubern")});
    EXPECT_EQ(unknown.code, 2);
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("Unbekannter Befehl")));
}

TEST(CommandLine, anUnreadableFileIsSetAsideOnlyWithItsOwnOption)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("Nivaro2021.mdb")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A file of 4096 bytes of q stands where the database is expected, and the program cannot open
    // it.
    f.write(QByteArray(4096, 'q'));
    f.close();
    // With or without --yes, the call is refused with code 3. The message names the option and the
    // password, and the file stays the only file in the folder, at its full size.
    for (const QStringList &extra : {QStringList{}, QStringList{QStringLiteral("--yes")}}) {
        const CliResult refused =
            cli(QStringList{QStringLiteral("--datadir"), dir.path()} + extra + QStringList{QStringLiteral("init")});
        EXPECT_EQ(refused.code, 3) << extra.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(refused.err.contains(QStringLiteral("--unlesbare-datei-beiseitelegen")))
            << refused.err.toStdString();
        EXPECT_TRUE(refused.err.contains(QStringLiteral("Kennwort"))) << refused.err.toStdString();
        EXPECT_EQ(QFileInfo(f).size(), 4096);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Nivaro2021.mdb")});
    }
    const CliResult accepted = cli({QStringLiteral("--datadir"), dir.path(),
                                    QStringLiteral("--unlesbare-datei-beiseitelegen"), QStringLiteral("init")});
    // With the option, init succeeds, and the old content survives byte for byte under a name
    // matching Nivaro2021.unlesbar-*.
    EXPECT_EQ(accepted.code, 0) << accepted.err.toStdString();
    const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("Nivaro2021.unlesbar-*")});
    ASSERT_EQ(aside.size(), 1);
    QFile kept(dir.filePath(aside[0]));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray(4096, 'q'));
}

namespace {
// Opens the database file in-process and adds one farm through a named parameter, so that later
// backups differ in content.
void addFarm(const QString &file, const QString &name)
{
    TADOModConnection c;
    OpenDatabaseFile(c, file);
    c.Execute(QStringLiteral("insert into Betriebe (Betriebsname) values (:n)"), {{QStringLiteral(":n"), name}});
}
} // namespace

// With a wrong password the good file is neither set aside nor replaced, whatever --yes says.
TEST(CommandLine, wrongPasswordWithYesChangesNothing)
{
    QTemporaryDir dir;
    const QStringList folder{QStringLiteral("--datadir"), dir.path()};
    // Creates the database without a password argument. The hash and the file list record the
    // state that the wrong password must leave unchanged.
    ASSERT_EQ(cli(folder + QStringList{QStringLiteral("init")}).code, 0);
    const QString db = dir.filePath(QStringLiteral("Nivaro2021.mdb"));
    const QByteArray before = FileHash(db);
    const QStringList filesBefore = QDir(dir.path()).entryList(QDir::Files);
    const CliResult wrong =
        cli(folder + QStringList{QStringLiteral("--yes"), QStringLiteral("init")}, QStringLiteral("falsch"));
    EXPECT_EQ(wrong.code, 3);
    EXPECT_TRUE(wrong.err.contains(QStringLiteral("Kennwort falsch"))) << wrong.err.toStdString();
    EXPECT_EQ(FileHash(db), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), filesBefore);
    EXPECT_EQ(cli(folder + QStringList{QStringLiteral("init")}).code, 0) << "the right password still opens it";
}

TEST(CommandLine, backupsAreListedCheckedAndRestoredWithoutOverwriting)
{
    QTemporaryDir dir;
    const QStringList folder{QStringLiteral("--datadir"), dir.path()};
    const QString db = dir.filePath(QStringLiteral("Nivaro2021.mdb"));
    // Two backups with a farm added between them; Neu is added only to the live file.
    ASSERT_EQ(cli(folder + QStringList{QStringLiteral("init")}).code, 0);
    ASSERT_EQ(cli(folder + QStringList{QStringLiteral("backup")}).code, 0);
    addFarm(db, QStringLiteral("Hof"));
    ASSERT_EQ(cli(folder + QStringList{QStringLiteral("backup")}).code, 0);
    addFarm(db, QStringLiteral("Neu"));
    {
        // Overwrites six bytes in the middle of backup .02. The block closes the file, so the
        // damage is on disk before the next run.
        QFile second(dir.filePath(QStringLiteral("SIC/Nivaro2021.02")));
        ASSERT_TRUE(second.open(QIODevice::ReadWrite));
        second.seek(second.size() / 2);
        second.write("kaputt");
    }
    const CliResult list = cli(folder + QStringList{QStringLiteral("sicherungen")});
    EXPECT_EQ(list.code, 0);
    const QStringList lines = list.out.trimmed().split(QLatin1Char('\n'));
    // The output is a header plus one semicolon-separated line per backup; the damaged file is
    // number 2 and fails the check.
    ASSERT_EQ(lines.size(), 3) << list.out.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Nr;Datei;Datum;Größe;Prüfung"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("1;"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(";bestanden"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("2;")));
    EXPECT_TRUE(lines[2].contains(QStringLiteral(";nicht bestanden: "))) << lines[2].toStdString();

    const QByteArray current = FileHash(db);
    // Restoring the damaged backup fails with code 1 and leaves the live file as it was; a number
    // that is not numeric is a usage error.
    const CliResult broken = cli(folder + QStringList{QStringLiteral("wiederherstellen"), QStringLiteral("2")});
    EXPECT_EQ(broken.code, 1);
    EXPECT_EQ(FileHash(db), current);
    EXPECT_EQ(cli(folder + QStringList{QStringLiteral("wiederherstellen"), QStringLiteral("zwölf")}).code, 2);

    // Restoring number 1 moves the live file aside, with its hash unchanged, before the backup
    // takes its place.
    const CliResult restored = cli(folder + QStringList{QStringLiteral("wiederherstellen"), QStringLiteral("1")});
    EXPECT_EQ(restored.code, 0) << restored.err.toStdString();
    const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("Nivaro2021.unlesbar-*")});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(FileHash(dir.filePath(aside[0])), current) << "the current file is kept, not overwritten";
    TADOModConnection c;
    OpenDatabaseFile(c, db);
    // Hof comes back but not Neu, so number 1 is the backup taken after Hof was added: the newer
    // backup sits in .01 and the older one in .02.
    EXPECT_EQ(c.ScalarValue(QStringLiteral("select group_concat(Betriebsname) from Betriebe where ID > 1")).toString(),
              QStringLiteral("Hof"));
}

// The command line runs without windows: no widget or print-dialog library is loaded into it.
TEST(CommandLine, loadsNoWidgetLibrary)
{
    QProcess ldd;
    // ldd lists the shared libraries the executable is linked against.
    ldd.start(QStringLiteral("ldd"), {QStringLiteral(NIVARO_CLI)});
    ASSERT_TRUE(ldd.waitForFinished(30000));
    const QString libraries = QString::fromUtf8(ldd.readAllStandardOutput());
    // Requiring libQt6Gui first makes sure ldd produced a real list, so the two absence checks
    // cannot pass on empty output.
    ASSERT_TRUE(libraries.contains(QStringLiteral("libQt6Gui"))) << libraries.toStdString();
    EXPECT_FALSE(libraries.contains(QStringLiteral("libQt6Widgets"))) << libraries.toStdString();
    EXPECT_FALSE(libraries.contains(QStringLiteral("libQt6PrintSupport"))) << libraries.toStdString();
}

TEST(CommandLine, usageHelpVersionAndRefusedCalls)
{
    QTemporaryDir dir;
    // With no arguments at all, the usage text goes to standard error with code 2.
    const CliResult bare = cli({});
    EXPECT_EQ(bare.code, 2);
    for (const char *line :
         {"Aufruf: nivaro-cli", "init", "backup", "betriebsliste DATEI.pdf", "--datadir ORDNER", "--yes"})
        EXPECT_TRUE(bare.err.contains(QString::fromUtf8(line))) << line;
    const CliResult help = cli({QStringLiteral("--help")});
    EXPECT_EQ(help.code, 0);
    // --help prints the same text, but to standard output and with code 0.
    EXPECT_EQ(help.out, bare.err);
    // A call longer than its column puts the description on its own line instead of running into it.
    EXPECT_TRUE(help.out.contains(QStringLiteral("[--gruenland HA]\n") + QString(30, QLatin1Char(' ')) +
                                  QStringLiteral("ein Düngejahr anhängen")))
        << help.out.toStdString();
    // None of these English words may appear in the help, compared without regard to case.
    for (const char *english : {"Usage", "Options", "Arguments", "Displays", "help on", "version information"})
        EXPECT_FALSE(help.out.contains(QString::fromUtf8(english), Qt::CaseInsensitive)) << english;
    const CliResult version = cli({QStringLiteral("--version")});
    EXPECT_EQ(version.code, 0);
    // NIVARO_VERSION is a string-literal macro that adjacent literals join into one text.
    EXPECT_EQ(version.out, QStringLiteral("nivaro-cli " NIVARO_VERSION
                                          " – Nivaro2026 Version 4 Datenbankversion 7.0 (Stand: Dezember 2025)\n"));

    const CliResult extra =
        cli({QStringLiteral("--datadir"), dir.path(), QStringLiteral("init"), QStringLiteral("jetzt")});
    EXPECT_EQ(extra.code, 2);
    EXPECT_TRUE(extra.err.contains(QStringLiteral("Zu viele Argumente für \"init\": jetzt")));
    // The refused call must not have created the database file.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Nivaro2021.mdb")))) << "a refused call does nothing";
    const CliResult option = cli({QStringLiteral("--gibtsnicht")});
    EXPECT_EQ(option.code, 2);
    EXPECT_TRUE(option.err.contains(QStringLiteral("Unbekannte Option \"--gibtsnicht\"")));

    // A file that cannot be written: a German message, no warnings of the libraries.
    const CliResult unwritable = cli({QStringLiteral("--datadir"), dir.path(), QStringLiteral("betriebsliste"),
                                      dir.filePath(QStringLiteral("fehlt/liste.pdf"))});
    EXPECT_EQ(unwritable.code, 1);
    EXPECT_TRUE(unwritable.err.startsWith(QStringLiteral("Die Datei"))) << unwritable.err.toStdString();
    EXPECT_TRUE(unwritable.err.contains(QStringLiteral("existiert nicht")));
    // Only a message containing both a capital Q and "::" counts as a library warning; either one
    // alone is allowed.
    EXPECT_FALSE(unwritable.err.contains(QLatin1Char('Q'), Qt::CaseSensitive) &&
                 unwritable.err.contains(QStringLiteral("::")))
        << unwritable.err.toStdString();
    // The whole error is exactly one line.
    EXPECT_EQ(unwritable.err.count(QLatin1Char('\n')), 1) << unwritable.err.toStdString();
}

namespace {
// The calls of the help, or of the manual page's command section, in their order.
QStringList helpCalls(const QString &help)
{
    QStringList calls;
    // Takes the text after the first "Befehle" up to the next blank line and drops its first line,
    // which is the rest of the heading. A line indented by exactly two spaces starts a call, and
    // the call ends at the first run of two spaces, so "  init   text" gives "init". Lines
    // indented further, such as the 30-space continuations, are skipped.
    const QStringList lines =
        help.section(QStringLiteral("Befehle"), 1).section(QStringLiteral("\n\n"), 0, 0).split(QLatin1Char('\n'));
    for (const QString &line : lines.mid(1))
        if (line.startsWith(QStringLiteral("  ")) && line.at(2) != QLatin1Char(' '))
            calls << line.trimmed().section(QStringLiteral("  "), 0, 0).trimmed();
    return calls;
}

QStringList manualCalls(const QString &page)
{
    QStringList calls;
    // Reads from .SH BEFEHLE to the next .SH and takes the line after each .TP. It strips the roff
    // escapes \fB, \fR and \: and turns \- into -, so \fBinit\fR gives init.
    const QStringList lines = page.section(QStringLiteral(".SH BEFEHLE\n"), 1)
                                  .section(QStringLiteral("\n.SH "), 0, 0)
                                  .split(QLatin1Char('\n'));
    // The bound i + 1 < size keeps lines[i + 1] in range when .TP is the last line.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        if (lines[i] == QLatin1String(".TP"))
            calls << QString(lines[i + 1])
                         .remove(QStringLiteral("\\fB"))
                         .remove(QStringLiteral("\\fR"))
                         .remove(QStringLiteral("\\:"))
                         .replace(QStringLiteral("\\-"), QStringLiteral("-"));
    return calls;
}
} // namespace

TEST(CommandLine, theManualPageListsTheCommandsOfTheHelp)
{
    QFile page(QStringLiteral(NIVARO_MANPAGE));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString manual = QString::fromUtf8(page.readAll());
    const QStringList help = helpCalls(cli({QStringLiteral("--help")}).out);
    // Requiring one known call stops the comparison from passing when both parsers find nothing.
    ASSERT_TRUE(help.contains(QStringLiteral("betriebsliste DATEI.pdf"))) << help.join(QLatin1Char('\n')).toStdString();
    // The two lists must match in order, not only in content.
    EXPECT_EQ(manualCalls(manual), help);
    EXPECT_TRUE(manual.contains(QStringLiteral("\"Nivaro " NIVARO_VERSION "\""))) << "the version in the title line";
    EXPECT_TRUE(manual.contains(QStringLiteral("\\fB\\-\\-datadir ORDNER\\fR"))) << "the options follow the help";
}

namespace {
// The Markdown table that starts with the line `header`: that line and the rows after it.
QStringList markdownTable(const QString &text, const QString &header)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    QStringList table;
    // indexOf returns -1 when the header is absent, so the loop never runs and the table is empty.
    // Otherwise the loop stops at the first line that does not start with |.
    for (qsizetype i = lines.indexOf(header); i >= 0 && i < lines.size() && lines[i].startsWith(QLatin1Char('|')); ++i)
        table << lines[i];
    return table;
}

// The lines only in `from` ("- ") and only in `to` ("+ "), around their longest common sequence.
QString lineDiff(const QStringList &from, const QStringList &to)
{
    const qsizetype n = from.size(), m = to.size();
    // common[i][j] is the length of the longest common sequence of from[i..] and to[j..], filled
    // backward from the ends. The extra row and column of zeros stand for empty tails.
    std::vector<std::vector<int>> common(n + 1, std::vector<int>(m + 1, 0));
    for (qsizetype i = n - 1; i >= 0; --i)
        for (qsizetype j = m - 1; j >= 0; --j)
            common[i][j] = from[i] == to[j] ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);
    QString diff;
    qsizetype i = 0, j = 0;
    // Walks both lists from the front. Equal lines are skipped; otherwise the side whose removal
    // keeps the common length is emitted, with "- " preferred on a tie. For from {a, b} and to {a,
    // c}: a is shared, both options then keep 0, so "- b" comes first, and "+ c" follows once from
    // is used up.
    while (i < n || j < m) {
        if (i < n && j < m && from[i] == to[j]) {
            ++i;
            ++j;
        } else if (j == m || (i < n && common[i + 1][j] >= common[i][j + 1])) {
            diff += QStringLiteral("- ") + from[i++] + QLatin1Char('\n');
        } else {
            diff += QStringLiteral("+ ") + to[j++] + QLatin1Char('\n');
        }
    }
    return diff;
}
} // namespace

// README.md's command table is the one the command line makes from its command table, which covers every
// command of the help.
TEST(CommandLine, theReadmeListsTheCommandsOfTheCommandTable)
{
    const CliResult generated = cli({QStringLiteral("--readme-table")});
    ASSERT_EQ(generated.code, 0) << generated.err.toStdString();
    // Rows 0 and 1 are the header and the separator. Each later row holds a call in backticks, and
    // the first word of that call is the command name.
    const QStringList table = generated.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GT(table.size(), 2);
    QStringList documented;
    for (const QString &row : table.mid(2))
        documented << row.section(QLatin1Char('`'), 1, 1).section(QLatin1Char(' '), 0, 0);
    for (const QString &call : helpCalls(cli({QStringLiteral("--help")}).out))
        EXPECT_TRUE(documented.contains(call.section(QLatin1Char(' '), 0, 0))) << call.toStdString();

    QFile file(QStringLiteral(NIVARO_README));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The first line of the generated table locates the matching table in README.md.
    const QStringList readme = markdownTable(QString::fromUtf8(file.readAll()), table.first());
    EXPECT_TRUE(readme == table)
        << "The command table in README.md differs from the table of nivaro-cli "
           "(- README.md, + generated):\n"
        << lineDiff(readme, table).toStdString()
        << "Write the generated table into README.md with: build/app/nivaro-cli --readme-table README.md";

    // Writing it replaces the old table and keeps the text around it; a file without the table stays as it was.
    QTemporaryDir dir;
    const QString stale = dir.filePath(QStringLiteral("README.md")), plain = dir.filePath(QStringLiteral("plain.md"));
    // Each QFile closes at the end of its loop pass, so both files are on disk before nivaro-cli
    // reads them.
    for (const auto &[path, text] :
         {std::pair{stale, "# Text\n\n| Command | What it does |\n| --- | --- |\n| `alt` | old |\n\nEnde\n"},
          std::pair{plain, "# Text\n| Spalte |\n"}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // The old table is replaced by the generated output, and the lines before and after it stay.
    EXPECT_EQ(cli({QStringLiteral("--readme-table"), stale}).code, 0);
    QFile updated(stale);
    ASSERT_TRUE(updated.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(updated.readAll()),
              QStringLiteral("# Text\n\n") + generated.out + QStringLiteral("\nEnde\n"));
    // plain.md has a table but not the command table, so nothing is written and the call ends with
    // code 1.
    const CliResult refused = cli({QStringLiteral("--readme-table"), plain});
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("keine Befehlstabelle"))) << refused.err.toStdString();
    QFile untouched(plain);
    ASSERT_TRUE(untouched.open(QIODevice::ReadOnly));
    EXPECT_EQ(untouched.readAll(), QByteArray("# Text\n| Spalte |\n"));
}

TEST(CommandLine, theProgramFolderComesFromTheEnvironmentWithoutOption)
{
    QTemporaryDir dir, other;
    const QString fromEnvironment = dir.filePath(QStringLiteral("neu/ordner"));
    // NIVARO_DATADIR names a folder that does not exist yet; init creates it along with its
    // parent.
    const CliResult init = cli({QStringLiteral("init")}, QString(), fromEnvironment);
    EXPECT_EQ(init.code, 0) << init.err.toStdString();
    EXPECT_TRUE(QFile::exists(fromEnvironment + QStringLiteral("/Nivaro2021.mdb")));
    // The option wins over the environment.
    const CliResult option =
        cli({QStringLiteral("--datadir"), other.path(), QStringLiteral("init")}, QString(), fromEnvironment);
    EXPECT_EQ(option.code, 0) << option.err.toStdString();
    EXPECT_TRUE(QFile::exists(other.filePath(QStringLiteral("Nivaro2021.mdb"))));
    // A build tree copies no templates into a program folder.
    EXPECT_FALSE(QFile::exists(other.filePath(QStringLiteral("src"))));
}

// A command that ends normally stamps the close of the database, so that the next start of the command
// line or the program takes the quick path instead of checking the whole file.
TEST(CommandLine, aCleanRunStampsItsCloseAndTheNextStartTakesTheQuickPath)
{
    QTemporaryDir dir;
    const ProgramFolder folder{dir.path()};
    for (const QStringList &command :
         {QStringList{QStringLiteral("init")},
          QStringList{QStringLiteral("betriebsliste"), dir.filePath(QStringLiteral("liste.pdf"))}}) {
        const CliResult run = cli(QStringList{QStringLiteral("--datadir"), dir.path()} + command);
        EXPECT_EQ(run.code, 0) << command.join(QLatin1Char(' ')).toStdString() << ": " << run.err.toStdString();
        {
            // The connection lives in its own block, so it is destroyed before
            // ProbeDatabaseVersion opens the file.
            TADOModConnection c;
            OpenDatabaseFile(c, folder.database());
            // Merk must hold exactly one row whose Geschlossen is not earlier than its Geoeffnet.
            EXPECT_EQ(c.ScalarValue(QStringLiteral("select count(*) from Merk where Geschlossen >= Geoeffnet")).toInt(),
                      1)
                << command.first().toStdString();
        }
        // The probe runs in-process on the same folder after each command, so both init and
        // betriebsliste must leave the stamp.
        const VersionProbe next = ProbeDatabaseVersion(folder);
        EXPECT_EQ(next.status, VersionProbe::Status::Opened) << command.first().toStdString();
        EXPECT_FALSE(next.uncleanShutdown) << command.first().toStdString();
    }
}
