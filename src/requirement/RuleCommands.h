// The stored rule commands (table Befehle): the shipped rows, their installation and running them by group.
#pragma once

#include "rules/OrdinanceRules.h"

#include <QList>
#include <QString>

class TADODataSetMod;
class TADOModConnection;

namespace RuleCommands {

// One row of Befehle. b1 works on one crop row (:ID), b2 on all rows of a farm and year (:Jahr, :BetriebsNr).
struct Command
{
    int group = 0;
    int nr = 0;
    QString groupText;
    QString text;
    QString b1;
    QString b2;
};

// The groups the nitrogen requirement runs.
constexpr int GroupAfterSaving = OrdinanceRules::RuleGroup::AfterSaving;
constexpr int GroupRequirement = OrdinanceRules::RuleGroup::Requirement;
constexpr int GroupOrganicResidual = OrdinanceRules::RuleGroup::OrganicResidual;
// The phosphate requirement of a field runs this one.
constexpr int GroupPhosphate = OrdinanceRules::RuleGroup::Phosphate;

// A shipped command written once with the placeholder {W} for the rows it updates: B_1 gets `oneRow`
// (the single-row condition), B_2 `farmYear`.
Command MakeCommand(int group, int nr, const QString &groupText, const char *text, const QString &sql,
                    const QString &oneRow, const QString &farmYear);

// The rows the program ships, in group and number order.
QList<Command> ShippedCommands();
// The nitrogen groups 20, 25 and 35 (NitrogenCommands.cpp).
QList<Command> NitrogenCommands();
// The phosphate group 45 (PhosphateCommands.cpp); its single-row form works on a field (:ID of Schlag).
QList<Command> PhosphateCommands();

// Fills the (emptied) table Befehle with the shipped rows and makes sure the indexes the commands
// rely on exist. Answers the rows stored; a row that cannot be stored is shown and skipped.
int Install(TADOModConnection &connection);

// Which rows a run works on: one crop row, or every crop (and field) of a farm and year.
struct Target
{
    static Target Row(int id) { return Target{id, 0, 0}; }
    static Target FarmYear(int farm, int year) { return Target{0, farm, year}; }
    bool isRow() const { return id > 0; }
    int id = 0;
    int farm = 0;
    int year = 0;
};

// Runs every command of each group, groups in list order and commands in B_Nr order; an empty command
// is skipped. A failing command is shown ("<Fehlertext>\nBefehl: <Gruppe>/<Nr>") and the run goes on.
// Answers the number of failed commands.
[[nodiscard]] int RunCommandGroups(TADOModConnection &connection, const QList<int> &groups, const Target &target);

// The message after a calculation whose statements or rule commands failed (`failures` > 0); the failures
// themselves were shown when they happened.
QString FailuresMessage(int failures);

// The same for the current row of a window's dataset: the row is posted, the groups run for its ID,
// the dataset is re-read, positioned on that ID again and put back into edit state if it was editing.
[[nodiscard]] int RunCommandGroupsForRow(TADODataSetMod &dataSet, TADOModConnection &connection,
                                         const QList<int> &groups);

} // namespace RuleCommands
