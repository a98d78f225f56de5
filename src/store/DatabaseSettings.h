// The database password setting. Its value is never written to a log or shown.
#pragma once

#include <QString>

// The password in effect: set by SetDatabasePassword (command-line option --db-password-file),
// else the environment variable NIVARO_DB_PASSWORD, else the program's default.
QString DatabasePassword();
void SetDatabasePassword(const QString &password);
// Reads the password from the first line of a file (so that it never shows in a process list).
bool LoadDatabasePasswordFile(const QString &fileName);
