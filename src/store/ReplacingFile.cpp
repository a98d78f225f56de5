/*
 * Writes a file by building the new content beside the target and renaming it over the target only
 * on commit, so the target holds either its old content or the complete new one. open prefers an
 * unnamed O_TMPFILE in the target's folder and falls back to a hidden working file named after the
 * process. commit flushes and fsyncs, gives an unnamed file a working name, renames it onto the
 * target and syncs the folder. discard, run by the destructor and by every failure, closes the
 * descriptor and removes a named working file; the free functions check paths and word the write
 * problems.
 */
#include "store/ReplacingFile.h"

#include "store/DatabaseError.h"
#include "store/DatabaseFile.h"
#include "store/TextHelpers.h"
#include "store/Win1252.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {
QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

// ".<name>.<process>-<n>.neu" beside the target: hidden, and named after the run that made it.
QString workingName(const QFileInfo &target)
{
    // The pid separates processes and the counter separates files of one process, e.g.
    // ".plan.csv.4711-2.neu".
    static int counter = 0;
    return target.absolutePath() + QStringLiteral("/.") + target.fileName() +
           QStringLiteral(".%1-%2.neu").arg(QCoreApplication::applicationPid()).arg(++counter);
}

// Working files of earlier runs for this target whose process is gone (it was killed between giving
// the file its working name and renaming it).
void removeDeadWorkingFiles(const QFileInfo &target)
{
    const QDir dir(target.absolutePath());
    const QString prefix = QLatin1Char('.') + target.fileName() + QLatin1Char('.');
    for (const QString &name :
         dir.entryList({prefix + QStringLiteral("*.neu")}, QDir::Files | QDir::Hidden | QDir::System)) {
        // The text between the prefix and the first '-' is the pid; signal 0 only probes, and only
        // ESRCH (no such process) removes the file, so files of running or unprobeable processes
        // stay.
        const QString run = name.mid(prefix.size()).section(QLatin1Char('-'), 0, 0);
        bool ok = false;
        const qint64 pid = run.toLongLong(&ok);
        if (ok && pid > 0 && pid != QCoreApplication::applicationPid() && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            QFile::remove(dir.filePath(name));
    }
}
} // namespace

QString OutputPathProblem(const QString &file)
{
    const QFileInfo info(file);
    if (file.trimmed().isEmpty())
        return QStringLiteral("Es ist kein Dateiname angegeben.");
    if (!info.absoluteDir().exists())
        return QStringLiteral("Der Ordner \"%1\" existiert nicht.").arg(QDir::toNativeSeparators(info.absolutePath()));
    if (info.isDir())
        return QStringLiteral("\"%1\" ist ein Ordner; bitte einen Dateinamen angeben.")
            .arg(QDir::toNativeSeparators(file));
    return QString();
}

QString OutputFolderProblem(const QString &folder)
{
    const QFileInfo info(folder);
    if (folder.trimmed().isEmpty())
        return QStringLiteral("Es ist kein Ordner angegeben.");
    if (!info.exists())
        return QStringLiteral("Der Ordner \"%1\" existiert nicht.").arg(QDir::toNativeSeparators(folder));
    if (!info.isDir())
        return QStringLiteral("\"%1\" ist kein Ordner.").arg(QDir::toNativeSeparators(folder));
    return QString();
}

QString WithDefaultExtension(const QString &file, const QString &extension)
{
    // The extension is appended as given, so it carries its own dot: ("plan", ".csv") gives
    // "plan.csv", while "plan.txt" stays as it is.
    return QFileInfo(file).suffix().isEmpty() ? file + extension : file;
}

ReplacingFile::ReplacingFile(const QString &target) : m_target(target)
{
}

ReplacingFile::~ReplacingFile()
{
    discard();
}

// Records the text, cleans up and answers false, so callers can write return fail(errno).
bool ReplacingFile::fail(int error)
{
    m_error = QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden: %2")
                  .arg(QDir::toNativeSeparators(m_target), FileErrorText(error));
    discard();
    return false;
}

bool ReplacingFile::open()
{
    // open may be called again; a previous unfinished file is dropped first.
    discard();
    m_error.clear();
    const QString problem = OutputPathProblem(m_target);
    if (!problem.isEmpty()) {
        m_error = QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden. %2")
                      .arg(QDir::toNativeSeparators(m_target), problem);
        return false;
    }
    const QFileInfo info(m_target);
    // A file the user protected is not replaced behind his back.
    if (info.exists() && ::access(encoded(info.absoluteFilePath()).constData(), W_OK) != 0)
        return fail(errno);
    if (!PassFileStep("anlegen"))
        return fail(errno);
    removeDeadWorkingFiles(info);
    // O_TMPFILE makes an unnamed file that vanishes if the process dies before commit; a file
    // system without support answers EOPNOTSUPP, EISDIR or EINVAL, and a named working file is
    // then created with O_EXCL.
    m_fd = ::open(encoded(info.absolutePath()).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (m_fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        m_named = workingName(info);
        m_fd = ::open(encoded(m_named).constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666);
        // Cleared so that discard never unlinks a name this call did not create.
        if (m_fd < 0)
            m_named.clear();
    }
    if (m_fd < 0)
        return fail(errno);
    // QFile works on the descriptor without owning it, so it stays open for fsync and linkat after
    // m_file is closed.
    if (!m_file.open(m_fd, QIODevice::ReadWrite, QFileDevice::DontCloseHandle))
        return fail(EIO);
    return true;
}

bool ReplacingFile::commit()
{
    if (m_fd < 0)
        return false;
    // errno may be 0 after a failure inside Qt, so EIO is used then.
    if (!m_file.flush() || m_file.error() != QFileDevice::NoError)
        return fail(errno ? errno : EIO);
    m_file.close();
    // fsync before the rename, so the name never points to content not yet written.
    if (!PassFileStep("schreiben") || ::fsync(m_fd) != 0)
        return fail(errno);
    const QFileInfo info(m_target);
    if (m_named.isEmpty()) {
        const QString name = workingName(info);
        // An unnamed O_TMPFILE file gets a name by linking its /proc/self/fd entry with
        // AT_SYMLINK_FOLLOW.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
        if (!PassFileStep("umbenennen") ||
            ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, encoded(name).constData(), AT_SYMLINK_FOLLOW) != 0)
            return fail(errno);
        m_named = name;
    }
    // rename replaces the target in one step; on failure fail removes the working file and the
    // target stays as it was.
    if (!PassFileStep("umbenennen") ||
        std::rename(encoded(m_named).constData(), encoded(info.absoluteFilePath()).constData()) != 0)
        return fail(errno);
    // Cleared first, so that a later discard (the destructor) does not unlink the new target.
    m_named.clear();
    ::close(m_fd);
    m_fd = -1;
    SyncToDisk(info.absolutePath());
    return true;
}

void ReplacingFile::discard()
{
    if (m_file.isOpen())
        m_file.close();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_named.isEmpty()) {
        ::unlink(encoded(m_named).constData());
        m_named.clear();
    }
}

bool ReplacingFile::write(const QString &target, const QByteArray &data, QString *error)
{
    ReplacingFile file(target);
    bool ok = file.open();
    // A short write counts as a failure; fail discards the file, so nothing reaches the target.
    if (ok && file.device().write(data) != data.size())
        ok = file.fail(errno ? errno : EIO);
    ok = ok && file.commit();
    if (!ok && error)
        *error = file.errorText().isEmpty() ? QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden.")
                                                  .arg(QDir::toNativeSeparators(target))
                                            : file.errorText();
    return ok;
}

ReplaceProblem ReplaceProblemOf(const QString &target)
{
    if (!OutputPathProblem(target).isEmpty())
        return ReplaceProblem::Path;
    const QFileInfo info(target);
    // In a read-only folder neither the working file nor the rename can be made, even if the
    // target itself is writable.
    if (::access(encoded(info.absolutePath()).constData(), W_OK) != 0)
        return ReplaceProblem::FolderLocked;
    if (info.exists() && ::access(encoded(info.absoluteFilePath()).constData(), W_OK) != 0)
        return ReplaceProblem::FileLocked;
    return ReplaceProblem::None;
}

QString WriteProblemText(const QString &target)
{
    const QString start =
        QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden").arg(QDir::toNativeSeparators(target));
    switch (ReplaceProblemOf(target)) {
    case ReplaceProblem::None:
        return QString();
    case ReplaceProblem::Path:
        return start + QStringLiteral(". ") + OutputPathProblem(target);
    case ReplaceProblem::FolderLocked:
        return start + QStringLiteral(": Der Ordner \"%1\" ist schreibgeschützt.")
                           .arg(QDir::toNativeSeparators(QFileInfo(target).absolutePath()));
    case ReplaceProblem::FileLocked:
        return start + QStringLiteral(": Die Datei ist schreibgeschützt.");
    }
    return QString();
}

// Any failure of the writer, the device or the check line throws before commit, so the target is
// left as it was.
void FinishTextFile(ReplacingFile &out, const Win1252Writer &writer, const QString &shownName, bool withCheckLine)
{
    if (!writer.ok() || out.device().error() != QFileDevice::NoError ||
        (withCheckLine && !AppendCheckLine(out.device())))
        throw EDatabaseError(
            QStringLiteral("Die Datei \"%1\" konnte nicht vollständig geschrieben werden.").arg(shownName));
    if (!out.commit())
        throw EDatabaseError(out.errorText());
}
