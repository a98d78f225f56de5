/*
 * Wraps the default SQLite VFS in a pass-through VFS that becomes the new default, for crash and
 * disk-full tests. Every write, truncate, sync and delete counts as a point, and so does every
 * file step reported through SetFileStepHook. A test can read the count with Points, have the
 * process killed with SIGKILL at a chosen point, or make writes fail with SQLITE_FULL once a byte
 * budget is used up. Install must run before the database is opened; Reset clears the counter,
 * kill point and budget but leaves the VFS in place.
 */
#include "FaultInjection.h"

#include "store/DatabaseFile.h"

#include <csignal>
#include <cstring>
#include <sqlite3.h>

namespace FaultInjection {
namespace {

// Points counted since the last Reset.
long g_points = 0;
// Zero disables killing; otherwise the point number at which the process dies.
long g_killAt = 0;
// Bytes still allowed to be written; -1 means unlimited.
qint64 g_writeBudget = -1;
// The VFS that was the default at Install; every call is forwarded to it.
sqlite3_vfs *g_real = nullptr;
sqlite3_vfs g_vfs;

void point()
{
    ++g_points;
    // SIGKILL cannot be caught, so no destructor or flush runs and the files are left as after a
    // real crash.
    if (g_killAt > 0 && g_points == g_killAt)
        raise(SIGKILL);
}

// SQLite allocates szOsFile bytes per open file and passes them as sqlite3_file; base must stay
// first so that pointer can be cast to ShimFile.
struct ShimFile
{
    sqlite3_file base;
    sqlite3_file *real;
};

sqlite3_file *real(sqlite3_file *f)
{
    return reinterpret_cast<ShimFile *>(f)->real;
}

int xClose(sqlite3_file *f)
{
    // The real file is closed only if its VFS set methods on it; the allocation is freed either
    // way.
    const int rc = real(f)->pMethods ? real(f)->pMethods->xClose(real(f)) : SQLITE_OK;
    sqlite3_free(real(f));
    return rc;
}
int xRead(sqlite3_file *f, void *p, int n, sqlite3_int64 off)
{
    return real(f)->pMethods->xRead(real(f), p, n, off);
}
int xWrite(sqlite3_file *f, const void *p, int n, sqlite3_int64 off)
{
    // The point is counted before the budget check, so a refused write still counts.
    point();
    if (g_writeBudget >= 0) {
        // A write larger than what remains fails whole and writes nothing; with 4096 left, a
        // 4096-byte write succeeds and every later write fails.
        if (g_writeBudget < n)
            return SQLITE_FULL;
        g_writeBudget -= n;
    }
    return real(f)->pMethods->xWrite(real(f), p, n, off);
}
int xTruncate(sqlite3_file *f, sqlite3_int64 size)
{
    point();
    return real(f)->pMethods->xTruncate(real(f), size);
}
int xSync(sqlite3_file *f, int flags)
{
    point();
    return real(f)->pMethods->xSync(real(f), flags);
}
int xFileSize(sqlite3_file *f, sqlite3_int64 *size)
{
    return real(f)->pMethods->xFileSize(real(f), size);
}
int xLock(sqlite3_file *f, int l)
{
    return real(f)->pMethods->xLock(real(f), l);
}
int xUnlock(sqlite3_file *f, int l)
{
    return real(f)->pMethods->xUnlock(real(f), l);
}
int xCheckReservedLock(sqlite3_file *f, int *out)
{
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int xFileControl(sqlite3_file *f, int op, void *arg)
{
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int xSectorSize(sqlite3_file *f)
{
    return real(f)->pMethods->xSectorSize(real(f));
}
int xDeviceCharacteristics(sqlite3_file *f)
{
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}

// Version 1, so SQLite never calls the shared-memory and mapping entries left null.
const sqlite3_io_methods kMethods = {1,
                                     xClose,
                                     xRead,
                                     xWrite,
                                     xTruncate,
                                     xSync,
                                     xFileSize,
                                     xLock,
                                     xUnlock,
                                     xCheckReservedLock,
                                     xFileControl,
                                     xSectorSize,
                                     xDeviceCharacteristics,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr};

int vOpen(sqlite3_vfs *, const char *name, sqlite3_file *f, int flags, int *outFlags)
{
    auto *shim = reinterpret_cast<ShimFile *>(f);
    // Null methods tell SQLite there is nothing to close if this open fails.
    shim->base.pMethods = nullptr;
    shim->real = static_cast<sqlite3_file *>(sqlite3_malloc(g_real->szOsFile));
    if (!shim->real)
        return SQLITE_NOMEM;
    // Zeroing lets the failure path see whether the real open set methods before it failed.
    std::memset(shim->real, 0, size_t(g_real->szOsFile));
    const int rc = g_real->xOpen(g_real, name, shim->real, flags, outFlags);
    if (rc != SQLITE_OK) {
        if (shim->real->pMethods)
            shim->real->pMethods->xClose(shim->real);
        sqlite3_free(shim->real);
        shim->real = nullptr;
        return rc;
    }
    shim->base.pMethods = &kMethods;
    return SQLITE_OK;
}
int vDelete(sqlite3_vfs *, const char *name, int syncDir)
{
    // Deleting a file, such as a journal, is also a point where a kill can land.
    point();
    return g_real->xDelete(g_real, name, syncDir);
}
int vAccess(sqlite3_vfs *, const char *name, int flags, int *out)
{
    return g_real->xAccess(g_real, name, flags, out);
}
int vFullPathname(sqlite3_vfs *, const char *name, int n, char *out)
{
    return g_real->xFullPathname(g_real, name, n, out);
}
void *vDlOpen(sqlite3_vfs *, const char *name)
{
    return g_real->xDlOpen(g_real, name);
}
void vDlError(sqlite3_vfs *, int n, char *msg)
{
    g_real->xDlError(g_real, n, msg);
}
void (*vDlSym(sqlite3_vfs *, void *h, const char *sym))(void)
{
    return g_real->xDlSym(g_real, h, sym);
}
void vDlClose(sqlite3_vfs *, void *h)
{
    g_real->xDlClose(g_real, h);
}
int vRandomness(sqlite3_vfs *, int n, char *out)
{
    return g_real->xRandomness(g_real, n, out);
}
int vSleep(sqlite3_vfs *, int us)
{
    return g_real->xSleep(g_real, us);
}
int vCurrentTime(sqlite3_vfs *, double *t)
{
    return g_real->xCurrentTime(g_real, t);
}
int vGetLastError(sqlite3_vfs *, int n, char *out)
{
    // The forwarded call is guarded because the real VFS may leave it unset.
    return g_real->xGetLastError ? g_real->xGetLastError(g_real, n, out) : 0;
}
int vCurrentTimeInt64(sqlite3_vfs *, sqlite3_int64 *t)
{
    return g_real->xCurrentTimeInt64(g_real, t);
}
} // namespace

void Install()
{
    // A second Install does nothing; the wrapper stays registered once.
    if (g_real)
        return;
    // The library must be initialized before the default VFS can be looked up.
    sqlite3_initialize();
    g_real = sqlite3_vfs_find(nullptr);
    std::memset(&g_vfs, 0, sizeof g_vfs);
    // Version 2 makes SQLite use xCurrentTimeInt64 but none of the system-call hooks of later
    // versions, which stay zero.
    g_vfs.iVersion = 2;
    g_vfs.szOsFile = int(sizeof(ShimFile));
    g_vfs.mxPathname = g_real->mxPathname;
    g_vfs.zName = "nivaro-fault";
    g_vfs.xOpen = vOpen;
    g_vfs.xDelete = vDelete;
    g_vfs.xAccess = vAccess;
    g_vfs.xFullPathname = vFullPathname;
    g_vfs.xDlOpen = vDlOpen;
    g_vfs.xDlError = vDlError;
    g_vfs.xDlSym = vDlSym;
    g_vfs.xDlClose = vDlClose;
    g_vfs.xRandomness = vRandomness;
    g_vfs.xSleep = vSleep;
    g_vfs.xCurrentTime = vCurrentTime;
    g_vfs.xGetLastError = vGetLastError;
    g_vfs.xCurrentTimeInt64 = vCurrentTimeInt64;
    // Registered as the default, so only connections opened after this call go through the
    // wrapper.
    sqlite3_vfs_register(&g_vfs, 1);
    // Each file step reported by the program also counts as a point; the hook always returns true.
    SetFileStepHook([](const char *) {
        point();
        return true;
    });
}

void Reset()
{
    g_points = 0;
    g_killAt = 0;
    // The wrapper stays installed; only the counter, kill point and budget return to their idle
    // values.
    g_writeBudget = -1;
}

long Points()
{
    return g_points;
}

void KillAt(long n)
{
    g_killAt = n;
}

void FailWritesAfter(qint64 bytes)
{
    g_writeBudget = bytes;
}

} // namespace FaultInjection
