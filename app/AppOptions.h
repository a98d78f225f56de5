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
    int farm = 0; // --betrieb
    int year = 0; // --jahr
    QStringList positional;
};

AppOptions ParseAppOptions(QCoreApplication &app, bool commandLine);
