#include "AppOptions.h"

#include "DatabaseSettings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

AppOptions ParseAppOptions(QCoreApplication &app, bool commandLine)
{
    AppOptions options;
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption dataDir(QStringLiteral("datadir"), QStringLiteral("Programmordner mit der Datenbank"),
                               QStringLiteral("ordner"), QCoreApplication::applicationDirPath());
    QCommandLineOption passwordFile(QStringLiteral("db-password-file"),
                                    QStringLiteral("Datei, deren erste Zeile das Datenbankkennwort ist"),
                                    QStringLiteral("datei"));
    QCommandLineOption yes(QStringLiteral("yes"), QStringLiteral("Rückfragen mit \"Ja\" beantworten"));
    QCommandLineOption farm(QStringLiteral("betrieb"), QStringLiteral("Betriebsnummer (ID)"), QStringLiteral("nr"));
    QCommandLineOption year(QStringLiteral("jahr"), QStringLiteral("Düngejahr"), QStringLiteral("jahr"));
    parser.addOption(dataDir);
    parser.addOption(passwordFile);
    if (commandLine) {
        parser.addOption(yes);
        parser.addOption(farm);
        parser.addOption(year);
        parser.addPositionalArgument(QStringLiteral("befehl"), QStringLiteral("init | backup | betriebsliste DATEI.pdf"));
    }
    parser.process(app);
    if (parser.isSet(passwordFile) && !LoadDatabasePasswordFile(parser.value(passwordFile))) {
        std::fprintf(stderr, "Die Kennwortdatei \"%s\" kann nicht gelesen werden.\n",
                     parser.value(passwordFile).toUtf8().constData());
        return options;
    }
    const QString dir = QFileInfo(parser.value(dataDir)).absoluteFilePath();
    if (!QDir().mkpath(dir)) {
        std::fprintf(stderr, "Der Programmordner \"%s\" kann nicht angelegt werden.\n", dir.toUtf8().constData());
        return options;
    }
    options.folder.path = dir;
    options.assumeYes = commandLine && parser.isSet(yes);
    if (commandLine) {
        options.farm = parser.value(farm).toInt();
        options.year = parser.value(year).toInt();
    }
    options.positional = parser.positionalArguments();
    options.ok = true;
    return options;
}
