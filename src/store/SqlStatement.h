// Thin RAII wrapper of one prepared statement of the engine.
#pragma once

#include <QString>
#include <QVariant>
#include <map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// A bound parameter: by name (":Jahr" or "Jahr") or, with an empty name, by position.
struct SqlParam
{
    QString name;
    QVariant value;
};
using SqlParams = std::vector<SqlParam>;

// Column names compare without case, as the engine compares them ("Kulturgruppe" = "KulturGruppe").
struct ColumnNameLess
{
    bool operator()(const QString &a, const QString &b) const { return a.compare(b, Qt::CaseInsensitive) < 0; }
};
// One result row by column name.
using SqlRow = std::map<QString, QVariant, ColumnNameLess>;
// The value of a column; invalid (null) when the row has no such column.
inline QVariant ColumnValue(const SqlRow &row, const QString &column)
{
    const auto it = row.find(column);
    return it == row.end() ? QVariant() : it->second;
}

class SqlStatement
{
public:
    // Prepares the first statement of sql; *tail receives the position after it.
    SqlStatement(sqlite3 *db, const QString &sql, int *tail = nullptr);
    ~SqlStatement();
    SqlStatement(const SqlStatement &) = delete;
    SqlStatement &operator=(const SqlStatement &) = delete;

    bool isEmpty() const { return m_stmt == nullptr; } // only blanks or comments
    // Binds the parameters the statement contains; parameters it does not use are ignored.
    void bind(const SqlParams &params);
    // Steps once; true when a row is available. Throws EDatabaseError on failure.
    bool step();
    void reset();
    int columnCount() const;
    QString columnName(int i) const;
    QString declaredType(int i) const;
    QString tableName(int i) const;
    QVariant value(int i) const;
    // A column read without a QVariant, for loops over many rows: its value as a number as the engine
    // converts it (0 for null).
    double doubleValue(int i) const;
    qint64 intValue(int i) const;
    // The current row by column name; an absent column reads as an invalid QVariant.
    SqlRow row() const;
    sqlite3_stmt *handle() const { return m_stmt; }

    // Prepared statements of a single complete statement are kept per connection and handed out again
    // for the same text (reset, without bindings), which spares parsing the same SQL over and over.
    // A connection drops its statements before it closes.
    static void ReleaseCached(sqlite3 *db);

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
    QString m_cacheKey; // set when the statement goes back to the cache
};

// German text for an engine error (with the engine's own text where no translation exists).
QString EngineErrorText(sqlite3 *db, int rc);
