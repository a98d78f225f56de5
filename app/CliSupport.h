// Shared pieces of the command-line commands: named arguments, opening the database, farm and year
// checks, and the number and text forms of the semicolon tables.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

struct AppOptions;
class TADOModConnection;

namespace CliSupport {

void err(const QString &text);

// "--name value" or "--name=value" pairs after the command; the words without a name.
struct Arguments
{
    QMap<QString, QString> named;
    QStringList words;
    QString unknown;
};
Arguments parse(const QStringList &positional, const QStringList &known);
std::optional<int> integer(const Arguments &a, const QString &name);
// Hectares with "." or ","; 0 when not given; nullopt after the German reason when not a number.
// The caller checks the range.
std::optional<double> hectares(const Arguments &a, const QString &name);

bool open(const AppOptions &options, TADOModConnection &c);
bool farmExists(TADOModConnection &c, int farm);
bool yearExists(TADOModConnection &c, int farm, int year);
// Opens the database and checks that the farm exists; 0 when it does, otherwise the exit code (1 the
// database did not open, 2 unknown farm) after the message.
int openFarm(const AppOptions &options, TADOModConnection &c, int farm);
// Opens the database and checks that the farm has the year; 0 when it has, otherwise the exit code
// (1 the database did not open, 2 unknown farm or year) after the message.
int openFarmYear(const AppOptions &options, TADOModConnection &c, int farm, int year);
// For commands called with "--betrieb F --jahr Y" and nothing else: reads both (otherwise "Aufruf: " + usage,
// exit 2) and opens the farm year; the exit code when that fails.
std::optional<int> openCalledFarmYear(const AppOptions &options, const QStringList &positional, const QString &usage,
                                      TADOModConnection &c, int &farm, int &year);

// Every path an output command is given: the file is written exactly under the given name, with
// defaultExtension (".CSV") appended only when the name has none. A missing folder, or a folder given
// as the file name, is refused with the German reason (nullopt; exit 1).
std::optional<QString> outputFile(const QString &given, const QString &defaultExtension = QString());
// A folder given for output files must exist; false after the German reason.
bool outputFolder(const QString &folder);

// Numbers for scripts: "." as decimal separator, no needless digits; empty stays empty.
QString number(const QVariant &v);
QString csvText(const QString &text);
void printLine(const QString &line);

} // namespace CliSupport
