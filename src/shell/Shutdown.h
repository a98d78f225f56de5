// Closing the program: remembering the selection, stamping the database, rotating the backups.
#pragma once

#include "shell/ProgramFolder.h"

#include <QString>

class TADOModConnection;

// Stores the current farm and year in Merk, stamps the closing time and closes the connection.
// Failures are ignored.
void StampAndClose(TADOModConnection &connection, int farm, int year);
// Writes a consistent, checked copy of the database and only then rotates "SIC/Nivaro2021.01" …
// ".11" with the new copy as ".01". Answers an empty text on success, otherwise the German message
// with the cause; a failure leaves the backup set as it was.
QString RotateBackups(const ProgramFolder &folder);
// Deletes the stray files of earlier versions.
void RemoveStrayFiles(const ProgramFolder &folder);
