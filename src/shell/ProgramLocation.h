// Where the program folder lies, and the read-only files of an installed program.
#pragma once

#include <QString>
#include <QStringList>

struct ProgramLocationInputs
{
    QString dataDirOption;      // --datadir, empty when not given
    QString dataDirEnvironment; // NIVARO_DATADIR
    QString xdgDataHome;        // XDG_DATA_HOME
    QString home;               // the user's home folder
    QString executableDir;      // folder of the running executable
    QString installedShareDir;  // read-only files of an installed program; empty in a build tree
};

// The program folder: --datadir, else NIVARO_DATADIR, else for an installed program the user's data
// folder "Nivaro" ($XDG_DATA_HOME when it is an absolute path, else ~/.local/share), else (build tree)
// the folder of the executable.
QString ChooseProgramFolder(const ProgramLocationInputs &in);

// The same with the values of the running process.
ProgramLocationInputs CurrentProgramLocation(const QString &dataDirOption);

// The read-only files of an installed program beside the executable's folder ("../share/nivaro"),
// empty when the executable does not run from an installation.
QString InstalledShareDir(const QString &executableDir);

// Copies the template workbooks ("src/*.src", "src/*.srcx") of the installation into the program
// folder's "src" where they are missing; a template already there is never replaced. Returns a German
// message per file that could not be copied.
QStringList CopyMissingTemplates(const QString &installedShareDir, const QString &programFolder);
