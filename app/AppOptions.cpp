/*
 * Turns the program's arguments into an AppOptions value and builds the German help and version
 * texts. The kOptionLines table feeds both the help text (OptionsHelp, through HelpLine) and the
 * pairs for the manual page (OptionEntries). ParseAppOptions parses with QCommandLineParser, loads
 * the password file, then chooses, creates and fills the program folder, and last reads --betrieb
 * and --jahr from the words after the command. PlainArguments strips those same two options, so
 * commands can read their remaining words by index.
 */
#include "AppOptions.h"

#include "shell/ProgramLocation.h"
#include "store/DatabaseSettings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace {
// One help entry. Entries with commandLineOnly set are left out when commandLine is false,
// matching ParseAppOptions, which registers --yes and the set-aside option only in that mode.
struct OptionLine
{
    const char *names; // as shown in the help
    const char *description;
    bool commandLineOnly;
};

const OptionLine kOptionLines[] = {
    {"--datadir ORDNER",
     "Programmordner mit der Datenbank (Vorgabe: $NIVARO_DATADIR, sonst beim installierten Programm "
     "~/.local/share/Nivaro, sonst der Ordner des Programms)",
     false},
    {"--db-password-file DATEI", "Datei, deren erste Zeile das Datenbankkennwort ist", false},
    {"--yes", "Rückfragen mit \"Ja\" beantworten", true},
    {"--unlesbare-datei-beiseitelegen", "eine unlesbare oder beschädigte Datenbank beiseitelegen (nie mit --yes)",
     true},
    {"-h, --help", "diese Hilfe zeigen", false},
    {"-v, --version", "die Programmversion zeigen", false},
};

void err(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
}
} // namespace

// The description starts at column 30: two spaces of indent plus a left part padded to 28. "--yes"
// (5 characters) gets 23 spaces. "--unlesbare-datei-beiseitelegen" (31 characters) is too long, so
// its description goes on the next line after 30 spaces.
QString HelpLine(const QString &left, const QString &description)
{
    // A left part too long for its column gets the description on a line of its own.
    const QString gap = left.size() < 28 ? QString(28 - left.size(), QLatin1Char(' '))
                                         : QStringLiteral("\n") + QString(30, QLatin1Char(' '));
    return QStringLiteral("  ") + left + gap + description + QLatin1Char('\n');
}

QString ProgramVersion()
{
    return QStringLiteral(NIVARO_VERSION);
}

QString VersionLine(const QString &program)
{
    return program + QLatin1Char(' ') + ProgramVersion() +
           QStringLiteral(" – Nivaro2026 Version 4 Datenbankversion 7.0 (Stand: Dezember 2025)");
}

QList<QPair<QString, QString>> OptionEntries(bool commandLine)
{
    QList<QPair<QString, QString>> out;
    for (const OptionLine &line : kOptionLines)
        if (commandLine || !line.commandLineOnly)
            out.append({QString::fromUtf8(line.names), QString::fromUtf8(line.description)});
    return out;
}

QString OptionsHelp(bool commandLine)
{
    QString out = QStringLiteral("Optionen:\n");
    for (const auto &[names, description] : OptionEntries(commandLine))
        out += HelpLine(names, description);
    return out;
}

AppOptions ParseAppOptions(QCoreApplication &app, bool commandLine)
{
    AppOptions options;
    QCommandLineParser parser;
    // Help and version are the program's own (German) texts, not the parser's.
    QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QString());
    // The descriptions stay empty because the parser's own help is never shown. "ordner" and
    // "datei" only name the values, which makes the parser expect a value after --datadir and
    // --db-password-file.
    QCommandLineOption dataDir(QStringLiteral("datadir"), QString(), QStringLiteral("ordner"));
    QCommandLineOption passwordFile(QStringLiteral("db-password-file"), QString(), QStringLiteral("datei"));
    QCommandLineOption yes(QStringLiteral("yes"), QString());
    QCommandLineOption setAside(QStringLiteral("unlesbare-datei-beiseitelegen"), QString());
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(dataDir);
    parser.addOption(passwordFile);
    // Without these registrations --yes and --unlesbare-datei-beiseitelegen are unknown options,
    // so the graphical program refuses them.
    if (commandLine) {
        parser.addOption(yes);
        parser.addOption(setAside);
        // A command's own options (such as --betrieb) follow the command and belong to it.
        parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    }
    // On failure ok stays false. Only the first unknown name is reported, with one dash for a
    // single letter and two otherwise, e.g. "-x" or "--foo". Any other parse failure is reported
    // as an option missing its value.
    if (!parser.parse(app.arguments())) {
        if (!parser.unknownOptionNames().isEmpty()) {
            const QString name = parser.unknownOptionNames().constFirst();
            err(QStringLiteral("Unbekannte Option \"%1%2\".")
                    .arg(name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), name));
        } else {
            err(QStringLiteral(
                "Die Befehlszeile ist unvollständig: eine Option braucht einen Wert (z. B. --datadir ORDNER)."));
        }
        err(QStringLiteral("Hilfe mit --help."));
        return options;
    }
    // Help wins over version: when both are given, only helpRequested is set. Neither the password
    // file nor the folder is touched on this path.
    if (parser.isSet(help) || parser.isSet(version)) {
        options.helpRequested = parser.isSet(help);
        options.versionRequested = !options.helpRequested;
        options.ok = true;
        return options;
    }
    // The password file is read before any folder is chosen or created, and an unreadable file
    // refuses the whole call.
    if (parser.isSet(passwordFile) && !LoadDatabasePasswordFile(parser.value(passwordFile))) {
        err(QStringLiteral("Die Kennwortdatei \"%1\" kann nicht gelesen werden.").arg(parser.value(passwordFile)));
        return options;
    }
    // Without --datadir the value is empty and the location rules choose the folder. The path is
    // made absolute so that later messages and the folder do not depend on the working directory.
    const ProgramLocationInputs location = CurrentProgramLocation(parser.value(dataDir));
    const QString dir = QFileInfo(ChooseProgramFolder(location)).absoluteFilePath();
    if (!QDir().mkpath(dir)) {
        err(QStringLiteral("Der Programmordner \"%1\" kann nicht angelegt werden.").arg(dir));
        return options;
    }
    // An installed program keeps its templates read-only; the program folder gets its own copies.
    if (!location.installedShareDir.isEmpty())
        for (const QString &problem : CopyMissingTemplates(location.installedShareDir, dir))
            err(problem);
    options.folder.path = dir;
    options.assumeYes = commandLine && parser.isSet(yes);
    options.setAsideUnreadable = commandLine && parser.isSet(setAside);
    options.positional = parser.positionalArguments();
    // --betrieb and --jahr stand after the command; commands that take them read them from here.
    for (qsizetype i = 1; i < options.positional.size(); ++i) {
        const QString &arg = options.positional.at(i);
        for (const auto &[name, target] : {std::pair{QStringLiteral("--betrieb"), &options.farm},
                                           std::pair{QStringLiteral("--jahr"), &options.year}}) {
            if (arg == name && i + 1 < options.positional.size())
                *target = options.positional.at(i + 1).toInt();
            else if (arg.startsWith(name + QLatin1Char('=')))
                *target = arg.mid(name.size() + 1).toInt();
        }
    }
    options.ok = true;
    return options;
}

QStringList PlainArguments(const QStringList &positional)
{
    QStringList out;
    // Removes exactly what ParseAppOptions reads: a spaced option takes its next word with it, and
    // an "=" option goes alone. For example, "webkalmo --betrieb 7 --jahr=2024 out" leaves
    // "webkalmo out".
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
