// Creating a new database, taking over a previous-generation file, upgrading within the generation,
// and the statements that bring a file up to date at every start.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class TADOModConnection;

namespace DatabaseSetup {

// Each of the three operations below works on a copy beside the target and moves it into place
// only when it is complete: an interruption leaves the previous files as they were.
// They throw EDatabaseError when the copy cannot be made or moved.

// Builds "Nivaro2021.mdb" (file) from nothing; an existing file of that name is replaced.
void CreateNewDatabase(const QString &file);
// Takes the data of the previous generation (previous, never changed) over into file.
void TakeOverPreviousGeneration(const QString &previous, const QString &file);
// Brings a file of the current generation with an older sub-version up to date.
void UpgradeInGeneration(const QString &file);

// The building blocks, on an open connection.
void CreateCoreTables(TADOModConnection &connection);
void RebuildListTables(TADOModConnection &connection);
void ReloadReferenceData(TADOModConnection &connection);
// Throws EDatabaseError when its row cannot be stored (as the two take-over steps below do).
void InsertHorseradish(TADOModConnection &connection);
// Creates the missing webKALMO code and working tables; a code table gets its shipped rows only
// when it is created here, so codes the user imported stay.
void InstallKalmoTables(TADOModConnection &connection);
void PrepareOldTables(TADOModConnection &connection);
void ConvertOldTables(TADOModConnection &connection);

// The statements run at every start (idempotent: a second run changes nothing).
void RunStartupStatements(TADOModConnection &connection);

// Columns of the previous generation's field and crop table that the take-over reads.
QStringList PreviousGenerationProbenColumns();

// Called with the name of each step before it runs (tests use it to interrupt the work).
void SetStepHook(std::function<void(const QString &step)> hook);

} // namespace DatabaseSetup
