// Lock of a program folder, held while database files in it are created, replaced or rotated.
#pragma once

#include <QString>

// Two running programs never create, upgrade, restore, compact or rotate the files of one folder at
// the same time. The lock is a kernel lock on the folder itself: it leaves no file behind and is
// dropped when the process ends, however it ends. Locks of one process on the same folder nest.
class FolderLock
{
public:
    explicit FolderLock(const QString &folder);
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    // Tries for up to waitMs milliseconds; false when another program holds the folder.
    bool acquire(int waitMs = 0);
    // Waits up to 10 seconds; otherwise throws EDatabaseError saying that the database file is in use.
    void acquireFor(const QString &databaseFile);
    void release();
    bool held() const { return m_held; }

private:
    QString m_folder;
    bool m_held = false;
};
