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
    const CliResult backup = cli({QStringLiteral("--datadir"), dir.path(), QStringLiteral("backup")});
    EXPECT_EQ(backup.code, 0) << backup.err.toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("SIC/Nivaro2021.01"))));
    const QString pdf = dir.filePath(QStringLiteral("liste.pdf"));
    const CliResult list = cli({QStringLiteral("--datadir"), dir.path(), QStringLiteral("betriebsliste"), pdf});
    EXPECT_EQ(list.code, 0) << list.err.toStdString();
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(4) == "%PDF");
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

// The command line runs without windows: no widget or print-dialog library is loaded into it.
TEST(CommandLine, loadsNoWidgetLibrary)
{
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {QStringLiteral(NIVARO_CLI)});
    ASSERT_TRUE(ldd.waitForFinished(30000));
    const QString libraries = QString::fromUtf8(ldd.readAllStandardOutput());
    ASSERT_TRUE(libraries.contains(QStringLiteral("libQt6Gui"))) << libraries.toStdString();
    EXPECT_FALSE(libraries.contains(QStringLiteral("libQt6Widgets"))) << libraries.toStdString();
    EXPECT_FALSE(libraries.contains(QStringLiteral("libQt6PrintSupport"))) << libraries.toStdString();
}
