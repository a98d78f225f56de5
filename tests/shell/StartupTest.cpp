#include "DatabaseSettings.h"
#include "DatabaseSetup.h"
#include "ScriptedDialogs.h"
#include "Shutdown.h"
#include "Startup.h"
#include "TADOModConnection.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
void writeVersionFile(const QString &file, int version, int subVersion)
{
    TADOModConnection c;
    c.setDatenbankName(file);
    c.setPWD(DatabasePassword());
    c.OpenNew();
    c.Execute(QStringLiteral("create table Merk (VersionNummer SMALLINT, VersionUnterNummer SMALLINT)"));
    c.Execute(QStringLiteral("insert into Merk values (%1, %2)").arg(version).arg(subVersion));
}

// Every row of every table as text, for comparing the content of two database files.
QStringList dump(const QString &file)
{
    TADOModConnection c;
    c.setDatenbankName(file);
    c.setPWD(DatabasePassword());
    c.Open();
    QStringList tables, rows;
    SqlStatement list(c.handle(), QStringLiteral("select name from sqlite_master where type = 'table' order by name"));
    while (list.step())
        tables << list.value(0).toString();
    for (const QString &t : tables) {
        SqlStatement s(c.handle(), QStringLiteral("select * from ") + t);
        while (s.step()) {
            QStringList cells;
            for (int i = 0; i < s.columnCount(); ++i)
                cells << s.value(i).toString();
            rows << t + QLatin1Char(':') + cells.join(QLatin1Char('|'));
        }
    }
    return rows;
}
} // namespace

TEST(Startup, versionDecides)
{
    EXPECT_EQ(ActionForVersion(0, 0), VersionAction::Create);
    for (int v : {1, 2, 3, 4})
        EXPECT_EQ(ActionForVersion(v, 6), VersionAction::TooOld);
    EXPECT_EQ(ActionForVersion(5, 0), VersionAction::TakeOver);
    for (int s : {2, 3, 4, 5})
        EXPECT_EQ(ActionForVersion(6, s), VersionAction::Upgrade);
    for (int s : {0, 1, 6, 7})
        EXPECT_EQ(ActionForVersion(6, s), VersionAction::None);
    EXPECT_EQ(ActionForVersion(7, 0), VersionAction::None);
}

TEST(Startup, tooOldFileEndsWithoutCreatingAnything)
{
    QTemporaryDir dir;
    ProgramFolder folder{dir.path()};
    writeVersionFile(folder.previousDatabase(), 3, 0);
    ScriptedDialogsGuard dialogs;
    TADOModConnection c;
    StartupSequence startup(folder, c);
    EXPECT_FALSE(startup.Run());
    EXPECT_EQ(dialogs->texts(), QStringList{QStringLiteral("Zu alte Version, bitte führen Sie vor der Datenübernahme "
                                                           "alle vorigen Aktualisierungsschritte durch.")});
    EXPECT_FALSE(QFile::exists(folder.database()));
}

TEST(Startup, unreadableFileIsKeptAsideBeforeANewDatabaseIsCreated)
{
    QTemporaryDir dir;
    ProgramFolder folder{dir.path()};
    {
        QFile f(folder.database());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(8192, 'z'));
    }
    ScriptedDialogsGuard dialogs;
    dialogs->answer(true); // put it aside
    TADOModConnection c;
    StartupSequence startup(folder, c, {nullptr, [](TADOModConnection &con) { AcceptDisclaimer(con); }});
    ASSERT_TRUE(startup.Run());
    ASSERT_FALSE(startup.keptAside().isEmpty());
    QFile aside(startup.keptAside());
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), QByteArray(8192, 'z'));
    EXPECT_TRUE(dialogs->texts().at(0).contains(QStringLiteral("Kennwort")));
    EXPECT_TRUE(dialogs->texts().at(1).contains(startup.keptAside()));
    EXPECT_EQ(c.ScalarValue(QStringLiteral("select Betriebsname from Betriebe")).toString(), QStringLiteral("Nullbetrieb"));
}

TEST(Startup, wrongPasswordIsNotTakenForAMissingDatabase)
{
    QTemporaryDir dir;
    ProgramFolder folder{dir.path()};
    DatabaseSetup::CreateNewDatabase(folder.database());
    const QString saved = DatabasePassword();
    SetDatabasePassword(QStringLiteral("anderes"));
    ScriptedDialogsGuard dialogs;
    dialogs->answer(false); // do not put it aside
    TADOModConnection c;
    StartupSequence startup(folder, c);
    EXPECT_FALSE(startup.Run());
    SetDatabasePassword(saved);
    ASSERT_EQ(dialogs->shown().size(), 1u);
    EXPECT_EQ(dialogs->shown()[0].kind, QStringLiteral("yesno"));
    EXPECT_TRUE(dialogs->texts()[0].contains(QStringLiteral("mit dem eingestellten Kennwort nicht geöffnet")));
    EXPECT_TRUE(QFile::exists(folder.database()));
    EXPECT_TRUE(startup.keptAside().isEmpty());
}

TEST(Startup, disclaimerRefusedEndsAndAcceptedIsRemembered)
{
    QTemporaryDir dir;
    ProgramFolder folder{dir.path()};
    {
        ScriptedDialogsGuard dialogs;
        TADOModConnection c;
        int shown = 0;
        StartupSequence startup(folder, c, {nullptr, [&shown](TADOModConnection &) { ++shown; }});
        EXPECT_FALSE(startup.Run());
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(dialogs->texts(), QStringList{QStringLiteral("Programm wegen Nichtzustimmung beendet.")});
    }
    for (int run = 0; run < 2; ++run) {
        ScriptedDialogsGuard dialogs;
        TADOModConnection c;
        int shown = 0;
        StartupSequence startup(folder, c, {nullptr, [&shown](TADOModConnection &con) {
                                                ++shown;
                                                AcceptDisclaimer(con);
                                            }});
        EXPECT_TRUE(startup.Run());
        EXPECT_EQ(shown, run == 0 ? 1 : 0) << "run " << run;
        EXPECT_TRUE(dialogs->shown().empty());
    }
}

TEST(Startup, secondInstanceIsRefusedAndTheFirstKeepsWorking)
{
    QTemporaryDir dir;
    ProgramFolder folder{dir.path()};
    TADOModConnection first;
    StartupSequence startup(folder, first, {nullptr, [](TADOModConnection &con) { AcceptDisclaimer(con); }});
    ASSERT_TRUE(startup.Run());
    const QString messageFile = dir.filePath(QStringLiteral("msg"));
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ScriptedDialogsGuard dialogs;
        TADOModConnection second;
        StartupSequence other(folder, second);
        const bool ran = other.Run();
        QFile f(messageFile);
        if (f.open(QIODevice::WriteOnly))
            f.write(dialogs->texts().join(QLatin1Char('\n')).toUtf8());
        f.close();
        _exit(ran ? 1 : 3);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 3);
    QFile f(messageFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString message = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(message.contains(QStringLiteral("bereits von einem anderen Programm geöffnet"))) << message.toStdString();
    EXPECT_TRUE(first.ExecSQL(QStringLiteral("insert into Betriebe (Betriebsname) values ('Hof')")));
}

TEST(Shutdown, twelfthCloseLeavesElevenBackupsTheNewestEqualToTheDatabase)
{
    QTemporaryDir dir;
    ProgramFolder folder{dir.path()};
    DatabaseSetup::CreateNewDatabase(folder.database());
    for (int close = 1; close <= 12; ++close) {
        TADOModConnection c;
        c.setDatenbankName(folder.database());
        c.setPWD(DatabasePassword());
        c.setExclusive(true);
        c.Open();
        c.Execute(QStringLiteral("insert into Betriebe (Betriebsname) values (:n)"),
                  {{QStringLiteral(":n"), QStringLiteral("Schluss %1").arg(close)}});
        StampAndClose(c, 2, 2024);
        EXPECT_EQ(RotateBackups(folder), QString());
        RemoveStrayFiles(folder);
    }
    for (int n = 1; n <= 11; ++n)
        EXPECT_TRUE(QFile::exists(folder.backup(n))) << n;
    EXPECT_FALSE(QFile::exists(folder.backup(12)));
    EXPECT_EQ(dump(folder.backup(1)), dump(folder.database()));
    const QStringList oldest = dump(folder.backup(11));
    EXPECT_TRUE(oldest.join(QLatin1Char('\n')).contains(QStringLiteral("Schluss 2")));
    EXPECT_FALSE(oldest.join(QLatin1Char('\n')).contains(QStringLiteral("Schluss 3")));
}
