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
    QStringList positional;
};

AppOptions ParseAppOptions(QCoreApplication &app, bool commandLine);
