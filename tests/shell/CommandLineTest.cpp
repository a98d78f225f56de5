#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
struct CliResult
{
    int code;
    QString out, err;
};

CliResult cli(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(NIVARO_CLI), args);
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}
} // namespace

TEST(CommandLine, initCreatesTheDatabaseAndBackupRotates)
{
    QTemporaryDir dir;
    const CliResult init = cli({QStringLiteral("--datadir"), dir.path(), QStringLiteral("init")});
    EXPECT_EQ(init.code, 0) << init.err.toStdString();
    EXPECT_TRUE(init.out.contains(QStringLiteral("VersionNummer: 6")));
    EXPECT_TRUE(init.out.contains(QStringLiteral("S_Zwifru              9")));
    EXPECT_TRUE(init.out.contains(QStringLiteral("Betriebe              0"))) << "the reference farm is no farm of the user";
    const CliResult backup = cli({QStringLiteral("--datadir"), dir.path(), QStringLiteral("backup")});
    EXPECT_EQ(backup.code, 0) << backup.err.toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("SIC/Nivaro2021.01"))));
    const QString pdf = dir.filePath(QStringLiteral("liste.pdf"));
    const CliResult list = cli({QStringLiteral("--datadir"), dir.path(), QStringLiteral("betriebsliste"), pdf});
    EXPECT_EQ(list.code, 0) << list.err.toStdString();
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(4) == "%PDF");
    EXPECT_TRUE(list.out.contains(QStringLiteral("(1 Seite)"))) << list.out.toStdString();
    EXPECT_EQ(cli({QStringLiteral("--datadir"), dir.path(), QStringLiteral("betriebsliste")}).code, 2);
    const CliResult unknown = cli({QStringLiteral("--datadir"), dir.path(), QStringLiteral("zaubern")});
    EXPECT_EQ(unknown.code, 2);
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("Unbekannter Befehl")));
}

TEST(CommandLine, aQuestionNeedsYes)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("Nivaro2021.mdb")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'q'));
    f.close();
    const CliResult refused = cli({QStringLiteral("--datadir"), dir.path(), QStringLiteral("init")});
    EXPECT_EQ(refused.code, 3);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("--yes")));
    EXPECT_EQ(QFileInfo(f).size(), 4096);
    const CliResult accepted = cli({QStringLiteral("--datadir"), dir.path(), QStringLiteral("--yes"), QStringLiteral("init")});
    EXPECT_EQ(accepted.code, 0) << accepted.err.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("Nivaro2021.unlesbar-*")}).size(), 1);
}

TEST(CommandLine, usageHelpVersionAndRefusedCalls)
{
    QTemporaryDir dir;
    const CliResult bare = cli({});
    EXPECT_EQ(bare.code, 2);
    for (const char *line : {"Aufruf: nivaro-cli", "init", "backup", "betriebsliste DATEI.pdf", "--datadir ORDNER", "--yes"})
        EXPECT_TRUE(bare.err.contains(QString::fromUtf8(line))) << line;
    const CliResult help = cli({QStringLiteral("--help")});
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.out, bare.err);
    for (const char *english : {"Usage", "Options", "Arguments", "Displays", "help on", "version information"})
        EXPECT_FALSE(help.out.contains(QString::fromUtf8(english), Qt::CaseInsensitive)) << english;
    const CliResult version = cli({QStringLiteral("--version")});
    EXPECT_EQ(version.code, 0);
    EXPECT_TRUE(version.out.startsWith(QStringLiteral("nivaro-cli Nivaro2026 Version 4"))) << version.out.toStdString();

    const CliResult extra = cli({QStringLiteral("--datadir"), dir.path(), QStringLiteral("init"), QStringLiteral("jetzt")});
    EXPECT_EQ(extra.code, 2);
    EXPECT_TRUE(extra.err.contains(QStringLiteral("Zu viele Argumente für \"init\": jetzt")));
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
    EXPECT_FALSE(unwritable.err.contains(QLatin1Char('Q'), Qt::CaseSensitive) && unwritable.err.contains(QStringLiteral("::")))
        << unwritable.err.toStdString();
    EXPECT_EQ(unwritable.err.count(QLatin1Char('\n')), 1) << unwritable.err.toStdString();
}
