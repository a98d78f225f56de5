// Runs the command-line program on a data folder, as a user would; for the tests of its commands.
// The test target names the program in NIVARO_CLI.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

struct CliResult
{
    int code;
    QString out, err;
};

inline CliResult cli(const QString &dir, const QStringList &args, int timeoutMs = 120000)
{
    QProcess p;
    p.start(QStringLiteral(NIVARO_CLI), QStringList{QStringLiteral("--datadir"), dir} + args);
    p.waitForFinished(timeoutMs);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// Farm 2 "Hof" with the year 2024 in the data folder, made with the program's own commands; true when
// both commands ended with 0.
inline bool NewFarmYearByCli(const QString &dir)
{
    return cli(dir, {QStringLiteral("betrieb-neu"), QStringLiteral("Hof")}).code == 0 &&
           cli(dir, {QStringLiteral("jahr-neu"), QStringLiteral("--betrieb"), QStringLiteral("2"),
                     QStringLiteral("--jahr"), QStringLiteral("2024")})
                   .code == 0;
}
