// Files of the previous program generation for the take-over tests.
#pragma once

#include <QString>

class TADOModConnection;

// Creates an encrypted file with the tables the previous generation had (version 5), including the
// old field/crop table Proben and the organic record table OrgDng, and opens it on connection.
void CreatePreviousGenerationFile(TADOModConnection &connection, const QString &file, int version = 5,
                                  int subVersion = 0);

// Rewrites a database file with the 1 KB pages of the files written before the page size changed.
void MoveToOldPageSize(const QString &file);
