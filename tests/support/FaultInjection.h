// Fault injection below the database engine and in the file steps of the maintenance code:
// counts every write, truncate, sync and delete, kills the process at a chosen one, or makes
// writes fail as on a full disk.
#pragma once

#include <QtGlobal>

namespace FaultInjection {

// Puts a counting file layer under the engine (as its default) and hooks the file steps of the
// maintenance code. Idempotent.
void Install();
// Starts counting again from 0 and clears the kill point and the write limit.
void Reset();
// Points passed since the last Reset.
long Points();
// Kills the process with SIGKILL when point n (1-based) is reached; 0 = never.
void KillAt(long n);
// Writes fail with "disk full" once bytes have been written since the call; -1 = never.
void FailWritesAfter(qint64 bytes);

} // namespace FaultInjection
