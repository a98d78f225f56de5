/*
 * Decides where the program folder lies and fills it from an installation. CurrentProgramLocation
 * gathers the option, the environment, the home folder and the executable's folder of the running
 * process, and ChooseProgramFolder picks one of them by a fixed priority. CopyMissingTemplates
 * then seeds the chosen folder's src with the installed templates.
 */
#include "shell/ProgramLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

QString ChooseProgramFolder(const ProgramLocationInputs &in)
{
    if (!in.dataDirOption.isEmpty())
        return in.dataDirOption;
    if (!in.dataDirEnvironment.isEmpty())
        return in.dataDirEnvironment;
    // Without an installed share folder the program runs from a build tree, and its data sits
    // beside the executable.
    if (in.installedShareDir.isEmpty())
        return in.executableDir;
    // A relative XDG_DATA_HOME is ignored: with home /home/a and XDG_DATA_HOME "data", the folder
    // becomes /home/a/.local/share/Nivaro.
    const QString dataHome =
        QDir::isAbsolutePath(in.xdgDataHome) ? in.xdgDataHome : QDir(in.home).filePath(QStringLiteral(".local/share"));
    return QDir::cleanPath(QDir(dataHome).filePath(QStringLiteral("Nivaro")));
}

ProgramLocationInputs CurrentProgramLocation(const QString &dataDirOption)
{
    const QString exeDir = QCoreApplication::applicationDirPath();
    return {dataDirOption,
            qEnvironmentVariable("NIVARO_DATADIR"),
            qEnvironmentVariable("XDG_DATA_HOME"),
            QDir::homePath(),
            exeDir,
            InstalledShareDir(exeDir)};
}

QString InstalledShareDir(const QString &executableDir)
{
    // NIVARO_SHARE_FROM_BIN holds a relative path; cleanPath folds its ".." so the result is an
    // ordinary folder path.
    const QString dir = QDir::cleanPath(QDir(executableDir).filePath(QStringLiteral(NIVARO_SHARE_FROM_BIN)));
    return QFileInfo(dir).isDir() ? dir : QString();
}

QStringList CopyMissingTemplates(const QString &installedShareDir, const QString &programFolder)
{
    QStringList problems;
    const QDir from(QDir(installedShareDir).filePath(QStringLiteral("src")));
    const QStringList names =
        from.entryList({QStringLiteral("*.src"), QStringLiteral("*.srcx")}, QDir::Files, QDir::Name);
    // When no templates are installed, nothing is reported and the target folder is not created.
    if (names.isEmpty())
        return problems;
    const QDir to(QDir(programFolder).filePath(QStringLiteral("src")));
    if (!QDir().mkpath(to.path()))
        return {QStringLiteral("Der Ordner \"%1\" für die Vorlagen kann nicht angelegt werden.").arg(to.path())};
    for (const QString &name : names) {
        const QString target = to.filePath(name);
        // A file that is already there is left as the user has it, even when it is older.
        if (QFileInfo::exists(target))
            continue;
        if (!QFile::copy(from.filePath(name), target)) {
            problems << QStringLiteral("Die Vorlage \"%1\" kann nicht nach \"%2\" kopiert werden.")
                            .arg(from.filePath(name), target);
            // A failed copy is reported, and the remaining templates are still tried.
            continue;
        }
        // The installed copy is read-only; the user's copy is the user's to change.
        QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner | QFile::ReadOwner);
    }
    return problems;
}
