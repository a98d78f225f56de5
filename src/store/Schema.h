// Table and view definitions of the database, declared once; DDL is generated from them.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

class TADOModConnection;

enum class ColType { Counter, Integer, SmallInt, Float, VarChar, Text, DateTime, Bit };

struct ColumnDef
{
    QString name;
    ColType type;
    int length = 0;           // VARCHAR only
    bool nullDefault = false; // the column defaults to NULL instead of 0/""/False
    bool noDefault = false;   // key columns and dates: no default at all
};

struct ForeignKeyDef
{
    QStringList columns;
    QString parentTable;
    QStringList parentColumns;
};

struct TableDef
{
    QString name;
    std::vector<ColumnDef> columns;
    QStringList primaryKey;
    std::vector<ForeignKeyDef> foreignKeys;

    const ColumnDef *column(const QString &columnName) const;
    // The COUNTER column, or nullptr.
    const ColumnDef *counterColumn() const;
};

namespace Schema {

// Every table a new database holds, in creation order.
const std::vector<TableDef> &Tables();
// The webKALMO code tables (shipped rows) and working tables; installed by DatabaseSetup::InstallKalmoTables.
const std::vector<TableDef> &ExchangeTables();
const TableDef *FindTable(const QString &name);

// The table that keeps the counter values of the COUNTER columns (never reused after a delete).
inline const char *const kCounterTable = "Zaehler";

// CREATE TABLE statement (with keys, defaults, length and range checks).
QString CreateTableSql(const TableDef &table);
// Statements that attach the counter to a table (triggers); empty without COUNTER column.
QStringList CounterTriggerSql(const TableDef &table);

// Creates the counter table when missing (quiet).
void EnsureCounterTable(TADOModConnection &connection);
// Creates a table with its counter; false (and nothing changed) when it exists or fails.
bool CreateTable(TADOModConnection &connection, const QString &name);
// Drops a table and its counter; false when the table was not there.
bool DropTable(TADOModConnection &connection, const QString &name);

// Lookup indexes of the per-farm master tables (created with the table; quiet when present).
void CreateIndexes(TADOModConnection &connection, const QString &table);
// Gives a table whose COUNTER column came from an ALTER TABLE (older files) its counter: missing
// identities are numbered after the highest one and new rows get theirs from the counter.
void RepairCounter(TADOModConnection &connection, const QString &table);

// The eight views, in creation order.
QStringList ViewNames();
QString CreateViewSql(const QString &view);
void DropViews(TADOModConnection &connection);
void CreateViews(TADOModConnection &connection);

// The fixed rows of GLBoden, S_Bewaufl and S_BewauflP (the table must be empty).
void InsertFixedRows(TADOModConnection &connection, const QString &table);
// The reference farm and the bookkeeping row of a new database.
void InsertReferenceFarm(TADOModConnection &connection);
void InsertMerkRow(TADOModConnection &connection);

// A complete empty database: every table, the fixed rows, the reference farm, Merk and the views.
void CreateFullSchema(TADOModConnection &connection);

} // namespace Schema
