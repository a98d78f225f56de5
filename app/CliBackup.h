// Command-line commands for the backups: "sicherungen" lists them, "wiederherstellen N" restores one.
#pragma once

#include "AppOptions.h"

#include <QString>

// Lists the backups with date, size and the result of the check (semicolon table on stdout).
int ListBackupsCommand(const AppOptions &options);
// Restores backup number (text as typed) after keeping the current database aside.
int RestoreBackupCommand(const AppOptions &options, const QString &number);
