// The manual page nivaro-cli(1), made from the command table and the options of the help, and the
// command table of README.md, made from the same table.
#pragma once

#include <QList>
#include <QString>

// A line of README.md's command table: a call (shown as code) and what it does, in English. A command may
// have several lines, one for each form of its call.
struct ReadmeLine
{
    const char *call;
    const char *text;
};

struct ManualCommand
{
    QString name;
    QString arguments;
    QString description;
    QList<ReadmeLine> readme;
};

// The page in roff (German, UTF-8).
QString ManualPage(const QList<ManualCommand> &commands);
// Writes the page; false (with a message on standard error) when the file cannot be written.
bool WriteManualPage(const QString &file, const QList<ManualCommand> &commands);
// README.md's command table in Markdown, its header included: the README lines of the commands in order.
QString ReadmeTable(const QList<ManualCommand> &commands);
// Replaces the command table in the Markdown file (from its header line to the last row after it) with
// ReadmeTable; false (with a message on standard error) when the file has no such table or cannot be written.
bool UpdateReadmeTable(const QString &file, const QList<ManualCommand> &commands);
