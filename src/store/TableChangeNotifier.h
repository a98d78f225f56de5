// Tells the open datasets of a connection that a statement wrote rows of a table, so that they
// re-read instead of every window re-reading its lists by hand after calling the core.
#pragma once

#include <QObject>
#include <QString>

class TableChangeNotifier : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    void NotifyTableChanged(const QString &table) { emit tableChanged(table); }

signals:
    void tableChanged(const QString &table);
};
