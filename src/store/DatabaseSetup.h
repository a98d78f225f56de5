// Creating a new database file and the statements that bring a file up to date at every start.
#pragma once

#include <QString>
#include <QStringList>

class TADOModConnection;

namespace DatabaseSetup {

// Builds a complete new database under a temporary name beside file and moves it into place only
// when it is complete; an existing file of that name is replaced. Throws EDatabaseError.
void CreateNewDatabase(const QString &file);

// Fills the tables of a new database: tables, fixed rows, reference farm, Merk row, views and the
// reference data shipped with the program.
void BuildNewDatabase(TADOModConnection &connection);

// The statements run at every start (idempotent: a second run changes nothing).
void RunStartupStatements(TADOModConnection &connection);

// Columns of S_KulturenNP copied from the reference farm into a farm (all but ID, BetriebsNr, Auswahl).
QStringList FarmCropCopyColumns();
// Inserts the reference crops a farm lacks (Auswahl False). Throws EDatabaseError.
void InsertMissingReferenceCrops(TADOModConnection &connection, int farm);

} // namespace DatabaseSetup
