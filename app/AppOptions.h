// Command-line options shared by the program and the command-line front end.
#pragma once

#include "ProgramFolder.h"

#include <QStringList>

class QCoreApplication;

struct AppOptions
{
    bool ok = false;
    ProgramFolder folder;
    bool assumeYes = false;
    // Consent to keep an unreadable or damaged database aside (never given by --yes).
    bool setAsideUnreadable = false;
    int farm = 0; // --betrieb
    int year = 0; // --jahr
    QStringList positional;
};

AppOptions ParseAppOptions(QCoreApplication &app, bool commandLine);

// The command and its plain arguments, without the --betrieb/--jahr options and their values.
QStringList PlainArguments(const QStringList &positional);
