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
    QCommandLineOption setAside(QStringLiteral("unlesbare-datei-beiseitelegen"),
                                QStringLiteral("Eine unlesbare oder beschädigte Datenbank beiseitelegen (statt abzubrechen)"));
    parser.addOption(dataDir);
    parser.addOption(passwordFile);
    if (commandLine) {
        parser.addOption(yes);
        parser.addOption(setAside);
        parser.addPositionalArgument(QStringLiteral("befehl"), QStringLiteral("init | backup | betriebsliste DATEI.pdf"));
        // A command's own options (such as --betrieb) follow the command and belong to it.
        parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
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
    options.setAsideUnreadable = commandLine && parser.isSet(setAside);
    // --betrieb and --jahr stand after the command; commands that take them read them from here.
    const QStringList args = parser.positionalArguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        for (const auto &[name, target] : {std::pair{QStringLiteral("--betrieb"), &options.farm}, std::pair{QStringLiteral("--jahr"), &options.year}}) {
            if (args.at(i) == name && i + 1 < args.size())
                *target = args.at(i + 1).toInt();
            else if (args.at(i).startsWith(name + QLatin1Char('=')))
                *target = args.at(i).mid(name.size() + 1).toInt();
        }
    }
    options.positional = parser.positionalArguments();
    options.ok = true;
    return options;
}

QStringList PlainArguments(const QStringList &positional)
{
    QStringList out;
    for (qsizetype i = 0; i < positional.size(); ++i) {
        const QString &a = positional.at(i);
        if (a == QLatin1String("--betrieb") || a == QLatin1String("--jahr")) {
            ++i;
            continue;
        }
        if (a.startsWith(QLatin1String("--betrieb=")) || a.startsWith(QLatin1String("--jahr=")))
            continue;
        out << a;
    }
    return out;
}
