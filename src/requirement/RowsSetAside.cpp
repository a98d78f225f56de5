/*
 * Copies chosen rows of a table into a temporary table and later writes their non-key columns back
 * over the originals. The first non-empty keep creates the copy and reads the column list. Later
 * keeps add rows to it. restore updates every original whose ID is in the copy. The destructor
 * drops the copy only if keep created it.
 */
#include "requirement/RowsSetAside.h"

#include "store/SqlStatement.h"
#include "store/TADOModConnection.h"

QString IdList(const QList<int> &ids)
{
    QStringList parts;
    for (int id : ids)
        parts << QString::number(id);
    return parts.join(QStringLiteral(", "));
}

RowsSetAside::RowsSetAside(TADOModConnection &c, const QString &table)
    : m_c(c), m_table(table), m_copy(table + QStringLiteral("Beiseite"))
{
}

RowsSetAside::~RowsSetAside()
{
    // An empty keep never creates the copy, so there is then nothing to drop.
    if (m_created)
        m_c.ExecSQLQuiet(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(m_copy));
}

void RowsSetAside::keep(const QList<int> &ids)
{
    if (ids.isEmpty())
        return;
    if (!m_created) {
        m_c.Execute(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(m_copy));
        // "WHERE 0" gives the copy the table's columns but no rows.
        m_c.Execute(QStringLiteral("CREATE TEMP TABLE %1 AS SELECT * FROM %2 WHERE 0").arg(m_copy, m_table));
        m_created = true;
        SqlStatement stmt(m_c.handle(), QStringLiteral("PRAGMA table_info(%1)").arg(m_table));
        while (stmt.step()) {
            const QString col = stmt.value(1).toString();
            bool key = false;
            // The key columns are matched case-insensitively and left out of the list, so restore
            // never rewrites a row's identity.
            for (const char *k : {"ID", "BetriebsNr", "Jahr", "Parzelle"})
                key = key || col.compare(QLatin1String(k), Qt::CaseInsensitive) == 0;
            if (!key)
                m_columns << col;
        }
    }
    m_c.Execute(QStringLiteral("INSERT INTO %1 SELECT * FROM %2 WHERE ID IN (%3)").arg(m_copy, m_table, IdList(ids)));
}

void RowsSetAside::restore()
{
    if (!m_created)
        return;
    // The index lets each correlated lookup of K.ID find its copied row directly.
    m_c.Execute(QStringLiteral("CREATE INDEX IF NOT EXISTS temp.%1_ID ON %1 (ID)").arg(m_copy));
    // With columns A and B this reads "UPDATE T SET (A, B) = (SELECT A, B FROM TBeiseite K WHERE
    // K.ID = T.ID) WHERE ID IN (SELECT ID FROM TBeiseite)". Rows never kept stay untouched.
    m_c.Execute(QStringLiteral("UPDATE %1 SET (%2) = (SELECT %2 FROM %3 K WHERE K.ID = %1.ID) "
                               "WHERE ID IN (SELECT ID FROM %3)")
                    .arg(m_table, m_columns.join(QStringLiteral(", ")), m_copy));
}
