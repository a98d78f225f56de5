// The reporting-obligation export ("Meldepflichten"): checks, export folder, the requirement file "DBE_" and the
// run that writes the whole set of reporting files of a farm and year.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TADOModConnection;

namespace ReportingExport {

// The checks before the run, in their order: the message of the first that fails, or an empty text.
QString CheckProblem(TADOModConnection &connection, int farm, int year);

// "<base folder>/Meldepflichten_<year>/B_<EU number, digits only, zero-padded to 12>"
QString FarmFolder(const QString &baseFolder, int year, const QString &euNumber);
// The text shown after the run (no closing quote after the folder).
QString FinishedText(const QString &baseFolder, int year);

// "DBE_<KreisNr to 3>_<EU number to 12>_<year>.TXT"
QString RequirementFileName(int kreisNr, const QString &euNumber, int year);
// The column names of the requirement file, in file order.
const QStringList &RequirementColumns();
// Text of an Nmin source code (1 … 4), empty for any other value.
QString NminSourceText(int quelle);
// Writes the requirement file of the farm and year into folder (overwriting it). Answers the file
// written, or an empty text after showing why it could not be written.
QString WriteRequirementFile(TADOModConnection &connection, int farm, int year, const QString &folder);

// One file of the set: writes it into folder and answers the file, or an empty text after its message.
using FileWriter = std::function<QString(TADOModConnection &, int farm, int year, const QString &folder)>;
struct Step
{
    QString name; // what the step writes, for messages
    FileWriter write;
};
// The files of the set in the order they are written.
std::vector<Step> Steps();

struct Result
{
    bool ok = false;
    QString folder;    // the farm's export folder
    QStringList files; // the files in place after a run that succeeded
    QString problem;   // why nothing was written (a failed check or a file that could not be written)
};
// Called after each file was written to its temporary place; false stops the run as a failure would.
using StepGuard = std::function<bool(const QString &file)>;

// The checks, then every file of the set. The files are written under a temporary folder and moved to
// their names only when all of them were written; a failure on the way leaves the files of an earlier
// run as they were and none of this run. Shows no message of its own (the writers report their faults).
Result Run(TADOModConnection &connection, int farm, int year, const QString &baseFolder,
           const StepGuard &afterFile = {});
// Run with the messages of the window: the failed check, or the folder at the end.
Result Export(TADOModConnection &connection, int farm, int year, const QString &baseFolder);

} // namespace ReportingExport
