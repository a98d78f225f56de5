// Rows of a table kept aside before a farm-year run of rule commands and written back after it, so that the
// rows the run must not change keep what they had. Shared by the nitrogen and the phosphate requirement.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TADOModConnection;

// "1, 2, 3" for an IN list of row IDs.
QString IdList(const QList<int> &ids);

class RowsSetAside
{
public:
    // `table` has the key columns ID, BetriebsNr, Jahr and Parzelle; the copy lives in temp.<table>Beiseite.
    RowsSetAside(TADOModConnection &connection, const QString &table);
    ~RowsSetAside();
    RowsSetAside(const RowsSetAside &) = delete;
    RowsSetAside &operator=(const RowsSetAside &) = delete;

    // Copies the rows as they are now (each row once).
    void keep(const QList<int> &ids);
    // Writes every kept row back over its original (all columns but the keys).
    void restore();

private:
    TADOModConnection &m_c;
    QString m_table;
    QString m_copy;
    QStringList m_columns; // read when the first row is kept
    bool m_created = false;
};
