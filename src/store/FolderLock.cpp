/*
 * Takes an exclusive flock on a folder's own directory descriptor and shares it among the
 * FolderLock objects of one process by a reference count. A process-wide table, keyed by the
 * folder's path, holds the descriptor and the count. acquire opens and locks the folder only for
 * the first holder, and later holders just raise the count. release closes the descriptor when the
 * count falls to zero, and a recursive mutex guards the table throughout.
 */
#include "store/FolderLock.h"

#include "store/DatabaseError.h"
#include "store/TADOModConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>

namespace {
// Table entry: the directory descriptor that carries the flock, and the number of FolderLock
// objects sharing it.
struct Held
{
    int fd = -1;
    int count = 0;
};

// The start-up takes its lock on a worker thread: the table of held locks is guarded.
std::recursive_mutex &locksGuard()
{
    static std::recursive_mutex guard;
    return guard;
}

std::map<QString, Held> &heldLocks()
{
    static std::map<QString, Held> locks;
    return locks;
}

// The canonical path makes different spellings of one folder share an entry; a folder without a
// canonical path (not existing) falls back to its cleaned absolute path.
QString key(const QString &folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) : canonical;
}
} // namespace

FolderLock::FolderLock(const QString &folder) : m_folder(key(folder))
{
}

FolderLock::~FolderLock()
{
    release();
}

bool FolderLock::acquire(int waitMs)
{
    const std::lock_guard<std::recursive_mutex> guard(locksGuard());
    if (m_held)
        return true;
    // operator[] creates an empty entry (count 0) for a new folder; each failure path below erases
    // it again, so no entry with fd -1 remains.
    Held &held = heldLocks()[m_folder];
    if (held.count > 0) {
        ++held.count;
        m_held = true;
        return true;
    }
    const int fd = ::open(QFile::encodeName(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        heldLocks().erase(m_folder);
        return false;
    }
    // Polls without blocking in 50 ms steps: waitMs 0 tries once, while waitMs 120 tries at 0, 50,
    // 100 and 150 ms before giving up.
    for (int waited = 0;; waited += 50) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            break;
        if (waited >= waitMs) {
            ::close(fd);
            heldLocks().erase(m_folder);
            return false;
        }
        QThread::msleep(50);
    }
    held.fd = fd;
    held.count = 1;
    m_held = true;
    return true;
}

void FolderLock::release()
{
    const std::lock_guard<std::recursive_mutex> guard(locksGuard());
    if (!m_held)
        return;
    // Cleared before the lookup, so a second release on this object does nothing.
    m_held = false;
    auto it = heldLocks().find(m_folder);
    if (it == heldLocks().end())
        return;
    // Only the last holder in the process closes the descriptor.
    if (--it->second.count <= 0) {
        ::close(it->second.fd); // closing drops the lock
        heldLocks().erase(it);
    }
}

void FolderLock::acquireFor(const QString &databaseFile)
{
    if (!acquire(10000))
        throw EDatabaseError(DatabaseInUseText(databaseFile));
}
