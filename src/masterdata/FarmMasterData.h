// A farm's copies of the master data (crops, organic and mineral fertilizers, animals).
#pragma once

#include <QString>
#include <QStringList>

class TADOModConnection;

namespace FarmMasterData {

// The eight statements that bring the farm's copies up to date with the reference farm (1), in order.
QStringList SyncStatements();
// Runs them for the farm, each on its own: a failing statement is reported and the next one runs.
// Answers the number of statements that failed.
int SyncFarmMasterData(TADOModConnection &connection, int farm);
// Only the first statement: the reference crops the farm does not have yet. Throws EDatabaseError.
void InsertMissingReferenceCrops(TADOModConnection &connection, int farm);
// Runs SyncFarmMasterData for every farm with ID > 1.
void SyncAllFarms(TADOModConnection &connection);

// The application records take the current values of their fertilizers and substances from their farm's
// master data (organic, mineral, other substances); farm 0 means every farm. Errors are shown; false then.
bool RefreshRecordsFromMasterData(TADOModConnection &connection, int farm = 0);

} // namespace FarmMasterData
