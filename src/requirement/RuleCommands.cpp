/*
 * Builds the shipped rule commands, stores them in Befehle, and runs stored groups against one row
 * or one farm-year. Each command has two SQL forms made by filling "{W}" with a one-row condition
 * (B_1) or a farm-year condition (B_2). RunCommandGroups reads each group in B_Nr order and
 * executes the matching form with its parameters. A failure is counted and shown, and the
 * remaining commands still run. RunCommandGroupsForRow wraps this for a dataset's current record
 * and reloads it afterwards.
 */
#include "requirement/RuleCommands.h"

#include "store/DatabaseError.h"
#include "store/Dialogs.h"
#include "store/Schema.h"
#include "store/SqlStatement.h"
#include "store/TADODataSetMod.h"
#include "store/TADOModConnection.h"

#include <algorithm>

namespace RuleCommands {

Command MakeCommand(int group, int nr, const QString &groupText, const char *text, const QString &sql,
                    const QString &oneRow, const QString &farmYear)
{
    // Each form replaces "{W}" in its own copy of sql, because replace changes the string it is
    // called on.
    return Command{group,
                   nr,
                   groupText,
                   QString::fromUtf8(text),
                   QString(sql).replace(QStringLiteral("{W}"), oneRow),
                   QString(sql).replace(QStringLiteral("{W}"), farmYear)};
}

QList<Command> ShippedCommands()
{
    QList<Command> all = NitrogenCommands() + PhosphateCommands();
    // Orders by group, then by number; stable_sort keeps list order for equal pairs, so group 20
    // number 3 precedes group 25 number 1.
    std::stable_sort(all.begin(), all.end(), [](const Command &a, const Command &b) {
        return a.group != b.group ? a.group < b.group : a.nr < b.nr;
    });
    return all;
}

int Install(TADOModConnection &c)
{
    // The commands look crops up by their identity and sum the records of a field over the years.
    Schema::CreateIndexes(c, QStringLiteral("Anbau"));
    Schema::CreateIndexes(c, QStringLiteral("Dung"));
    Schema::CreateIndexes(c, QStringLiteral("Schlag"));
    int stored = 0;
    int running = 0;
    for (const Command &cmd : ShippedCommands()) {
        // Nr numbers every command 1, 2, 3… in sorted order, including ones whose insert fails.
        ++running;
        // Only inserts that ExecSQL reports as successful raise the returned count.
        if (c.ExecSQL(QStringLiteral("INSERT INTO Befehle (B_GruppeNr, B_Nr, B_GruppenText, B_Text, B_1, B_2, Nr) "
                                     "VALUES (:g, :n, :gt, :t, :b1, :b2, :nr)"),
                      {{QStringLiteral(":g"), cmd.group},
                       {QStringLiteral(":n"), cmd.nr},
                       {QStringLiteral(":gt"), cmd.groupText},
                       {QStringLiteral(":t"), cmd.text},
                       {QStringLiteral(":b1"), cmd.b1},
                       {QStringLiteral(":b2"), cmd.b2},
                       {QStringLiteral(":nr"), running}}))
            ++stored;
    }
    return stored;
}

namespace {
struct StoredCommand
{
    int group;
    int nr;
    QString sql;
};

QList<StoredCommand> commandsOf(TADOModConnection &c, int group, bool row)
{
    QList<StoredCommand> out;
    try {
        // A row target reads B_1, otherwise B_2. Equal B_Nr values run in ID order.
        SqlStatement stmt(c.handle(), QStringLiteral("SELECT B_GruppeNr, B_Nr, %1 FROM Befehle WHERE B_GruppeNr = :g "
                                                     "ORDER BY B_Nr, ID")
                                          .arg(row ? QStringLiteral("B_1") : QStringLiteral("B_2")));
        stmt.bind({{QStringLiteral(":g"), group}});
        while (stmt.step())
            out << StoredCommand{stmt.value(0).toInt(), stmt.value(1).toInt(), stmt.value(2).toString()};
    } catch (const EDatabaseError &e) {
        ShowInfo(e.message());
    }
    return out;
}
} // namespace

int RunCommandGroups(TADOModConnection &c, const QList<int> &groups, const Target &target)
{
    // A row target binds only :ID. A farm-year target binds :Jahr and :BetriebsNr.
    const SqlParams params = target.isRow() ? SqlParams{{QStringLiteral(":ID"), target.id}}
                                            : SqlParams{{QStringLiteral(":Jahr"), target.year},
                                                        {QStringLiteral(":BetriebsNr"), target.farm}};
    int failed = 0;
    for (int group : groups) {
        // Read before running: a command may not change which commands follow it.
        const QList<StoredCommand> commands = commandsOf(c, group, target.isRow());
        for (const StoredCommand &cmd : commands) {
            // Blank commands are skipped and are not counted as failures.
            if (cmd.sql.trimmed().isEmpty())
                continue;
            try {
                c.Execute(cmd.sql, params);
            } catch (const EDatabaseError &e) {
                ++failed;
                // The group and number in the message identify the failing command in Befehle.
                ShowInfo(QStringLiteral("%1\nBefehl: %2/%3").arg(e.message()).arg(cmd.group).arg(cmd.nr));
            }
        }
    }
    return failed;
}

QString FailuresMessage(int failures)
{
    // One failure gets the singular sentence. Any other count is inserted, e.g. "3
    // Rechenschritte".
    return failures == 1 ? QStringLiteral("Bei der Berechnung ist ein Rechenschritt fehlgeschlagen; die Ergebnisse "
                                          "sind nicht verlässlich.")
                         : QStringLiteral("Bei der Berechnung sind %1 Rechenschritte fehlgeschlagen; die Ergebnisse "
                                          "sind nicht verlässlich.")
                               .arg(failures);
}

int RunCommandGroupsForRow(TADODataSetMod &ds, TADOModConnection &c, const QList<int> &groups)
{
    // An inactive or empty dataset runs nothing and reports 0 failures.
    if (!ds.Active() || ds.IsEmpty())
        return 0;
    // The editing state is taken before the post, so editing can be resumed afterwards.
    const bool wasEditing = ds.State() == DataSetState::Edit || ds.State() == DataSetState::Insert;
    PostIfEditing(ds);
    const int id = ds.FieldByName(QStringLiteral("ID"))->AsInteger();
    ds.DisableControls();
    int failed = 0;
    try {
        failed = RunCommandGroups(c, groups, Target::Row(id));
        // Requery shows the values the commands wrote, and Locate returns to the same ID.
        ds.Requery();
        ds.Locate(QStringLiteral("ID"), {id});
    } catch (...) {
        ds.EnableControls();
        throw;
    }
    ds.EnableControls();
    // Editing is resumed only if the record was being edited or inserted on entry.
    if (wasEditing)
        ds.Edit();
    return failed;
}

} // namespace RuleCommands
