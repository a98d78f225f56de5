// The manual page nivaro-cli(1), made from the command table and the options of the help.
#pragma once

#include <QList>
#include <QString>

struct ManualCommand
{
    QString name;
    QString arguments;
    QString description;
};

// The page in roff (German, UTF-8).
QString ManualPage(const QList<ManualCommand> &commands);
// Writes the page; false (with a message on standard error) when the file cannot be written.
bool WriteManualPage(const QString &file, const QList<ManualCommand> &commands);
