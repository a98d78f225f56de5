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

TEST(CommandLine, anUnreadableFileIsSetAsideOnlyWithItsOwnOption)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("Nivaro2021.mdb")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'q'));
    f.close();
    for (const QStringList &extra : {QStringList{}, QStringList{QStringLiteral("--yes")}}) {
        const CliResult refused = cli(QStringList{QStringLiteral("--datadir"), dir.path()} + extra + QStringList{QStringLiteral("init")});
        EXPECT_EQ(refused.code, 3) << extra.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(refused.err.contains(QStringLiteral("--unlesbare-datei-beiseitelegen"))) << refused.err.toStdString();
        EXPECT_TRUE(refused.err.contains(QStringLiteral("Kennwort"))) << refused.err.toStdString();
        EXPECT_EQ(QFileInfo(f).size(), 4096);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Nivaro2021.mdb")});
    }
    const CliResult accepted = cli({QStringLiteral("--datadir"), dir.path(), QStringLiteral("--unlesbare-datei-beiseitelegen"),
                                    QStringLiteral("init")});
    EXPECT_EQ(accepted.code, 0) << accepted.err.toStdString();
    const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("Nivaro2021.unlesbar-*")});
    ASSERT_EQ(aside.size(), 1);
    QFile kept(dir.filePath(aside[0]));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray(4096, 'q'));
}
