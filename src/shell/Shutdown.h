// Closing the program: remembering the selection, stamping the database, rotating the backups.
#pragma once

#include "ProgramFolder.h"

class TADOModConnection;

// Stores the current farm and year in Merk, stamps the closing time and closes the connection.
// Failures are ignored.
void StampAndClose(TADOModConnection &connection, int farm, int year);
// Rotates "SIC/Nivaro2021.01" … ".11" and writes a consistent copy of the database as ".01".
// Every file step is independent; answers the number of steps that failed.
int RotateBackups(const ProgramFolder &folder);
// Deletes the stray files of earlier versions.
void RemoveStrayFiles(const ProgramFolder &folder);
