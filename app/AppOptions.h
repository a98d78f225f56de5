// Command-line options shared by the program and the command-line front end.
#pragma once

#include "shell/ProgramFolder.h"

#include <QList>
#include <QPair>
#include <QStringList>

class QCoreApplication;

// The package version (the project version of the build) and the edition line after it, as
// "--version" shows them: "nivaro-cli 4.0 – Nivaro2026 Version 4 …".
QString ProgramVersion();
QString VersionLine(const QString &program);

struct AppOptions
{
    bool ok = false;
    // "--help" or "--version" was given: the caller prints and ends.
    bool helpRequested = false;
    bool versionRequested = false;
    ProgramFolder folder;
    bool assumeYes = false;
    // Consent to keep an unreadable or damaged database aside (never given by --yes).
    bool setAsideUnreadable = false;
    int farm = 0; // --betrieb
    int year = 0; // --jahr
    QStringList positional;
};

// Parses the options; German messages on standard error for what is refused (ok false).
AppOptions ParseAppOptions(QCoreApplication &app, bool commandLine);

// The command and its plain arguments, without the --betrieb/--jahr options and their values.
QStringList PlainArguments(const QStringList &positional);
// The German lines describing the options (for the usage text).
// One line of the help: the call or option, then its description in the column after it.
QString HelpLine(const QString &left, const QString &description);
QString OptionsHelp(bool commandLine);
// The options of the help as pairs of call and description (for the manual page).
QList<QPair<QString, QString>> OptionEntries(bool commandLine);
