#include "store/ReferenceData.h"

#include "store/DatabaseError.h"
#include "store/FilterExpression.h"
#include "store/Schema.h"
#include "store/SqlStatement.h"
#include "store/TADOModConnection.h"

#include <QFile>
#include <map>

// Case-insensitive linear search; with duplicate names the first one wins, and -1 marks an unknown
// column.
int ReferenceTable::column(const QString &columnName) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(columnName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString ReferenceTable::cell(int row, const QString &columnName) const
{
    const int c = column(columnName);
    // rows.value gives an empty list for a row out of range, so a bad row and an unknown column
    // both give "", the same text as a column default.
    return c < 0 ? QString() : rows.value(row).value(c);
}

QStringList ReferenceTableNames()
{
    return {QStringLiteral("S_OD_AusbringVerluste"),
            QStringLiteral("S_KulturenNP"),
            QStringLiteral("S_MinDung"),
            QStringLiteral("S_OrgDung"),
            QStringLiteral("S_PBilanzwerteNeu"),
            QStringLiteral("S_Tiere"),
            QStringLiteral("DBA_Daten"),
            QStringLiteral("S_Zwifru"),
            QStringLiteral("S_Orte")};
}

// quoted marks being inside a quoted field; any records that the current line has seen content, a
// quote or a separator, so a line holding only "," still becomes a row while a blank line is
// dropped. Example: a,"b""c" LF LF , gives the rows [a, b"c] and ["", ""].
QList<QStringList> ParseCsv(const QString &text, QChar separator)
{
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // Inside quotes a doubled quote is a literal quote and a single one ends the quoting;
            // line breaks inside quotes stay in the cell, and text after the closing quote is
            // appended to the same cell.
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    cell += QLatin1Char('"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cell += c;
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            quoted = true;
            any = true;
        } else if (c == separator) {
            row << cell;
            cell.clear();
            any = true;
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            // CR LF counts as one line break; a lone CR also ends a line.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            if (any || !cell.isEmpty()) {
                row << cell;
                rows << row;
            }
            row.clear();
            cell.clear();
            any = false;
        } else {
            cell += c;
            any = true;
        }
    }
    // The last line may lack a trailing line break.
    if (any || !cell.isEmpty()) {
        row << cell;
        rows << row;
    }
    return rows;
}

ReferenceTable LoadReferenceTable(const QString &name)
{
    QFile f(QStringLiteral(":/refdata/") + name + QStringLiteral(".csv"));
    if (!f.open(QIODevice::ReadOnly))
        throw EDatabaseError(QStringLiteral("Die Referenzdaten \"%1\" fehlen im Programm.").arg(name));
    QList<QStringList> rows = ParseCsv(QString::fromUtf8(f.readAll()));
    if (rows.isEmpty())
        throw EDatabaseError(QStringLiteral("Die Referenzdaten \"%1\" sind leer.").arg(name));
    ReferenceTable table;
    table.name = name;
    // The header row is removed first; every data row must then have exactly its column count,
    // otherwise the whole load throws.
    table.columns = rows.takeFirst();
    for (const QStringList &r : rows)
        if (r.size() != table.columns.size())
            throw EDatabaseError(QStringLiteral("Die Referenzdaten \"%1\" sind fehlerhaft (Spaltenzahl).").arg(name));
    table.rows = std::move(rows);
    return table;
}

QString ReferenceDataReadme()
{
    QFile f(QStringLiteral(":/refdata/README.md"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

int AlleUpdate(TADOModConnection &connection, const ReferenceTable &table, const QString &target, const QString &filter,
               int *skipped)
{
    // Columns of the target and its counter.
    QStringList targetColumns;
    QString counter;
    {
        // table_info yields one row per column, with its name in field 1 and its declared type in
        // field 2; an unknown table yields no rows, hence the check below.
        SqlStatement info(connection.handle(), QStringLiteral("PRAGMA table_info(%1)").arg(target));
        while (info.step()) {
            targetColumns << info.value(1).toString();
            if (info.value(2).toString().compare(QLatin1String("COUNTER"), Qt::CaseInsensitive) == 0)
                counter = info.value(1).toString();
        }
    }
    if (targetColumns.isEmpty())
        throw EDatabaseError(QStringLiteral("Die Tabelle \"%1\" fehlt.").arg(target));
    // Indexes of the CSV columns that the target also has, minus its COUNTER column.
    std::vector<int> copied;
    for (int c = 0; c < table.columns.size(); ++c)
        if (targetColumns.contains(table.columns[c], Qt::CaseInsensitive) &&
            table.columns[c].compare(counter, Qt::CaseInsensitive) != 0)
            copied.push_back(c);

    std::unique_ptr<FilterExpression> expr;
    if (!filter.trimmed().isEmpty())
        expr = FilterExpression::parse(filter, [&table](const QString &n) { return table.column(n); });

    // One prepared statement per set of non-empty cells (an empty cell keeps the column's default).
    std::map<QString, std::unique_ptr<SqlStatement>> statements;
    int stored = 0, failed = 0;
    // The inserts, the trigger changes and the counter update are committed together only at the
    // end.
    TransactionScope tx(connection);
    // Fresh identities are handed out here from the table's counter, which saves the database the
    // work of numbering row by row.
    qint64 nextId = 0;
    const TableDef *def = Schema::FindTable(target);
    // Own numbering needs both a COUNTER-typed column in the target and a counter column in the
    // Schema definition.
    const bool ownNumbering = !counter.isEmpty() && def && def->counterColumn();
    if (ownNumbering) {
        // Each row gets nextId + 1, and nextId only grows on success: with Wert 40 and three
        // stored rows, the ids are 41, 42 and 43, and Wert becomes 43. A missing counter row reads
        // as 0.
        nextId = connection
                     .ScalarValue(QStringLiteral("SELECT Wert FROM %1 WHERE Tabelle = :t")
                                      .arg(QString::fromLatin1(Schema::kCounterTable)),
                                  {{QStringLiteral(":t"), def->name}})
                     .toLongLong();
        // The counter triggers rest during the load; the counter is set once at its end.
        connection.Execute(
            QStringLiteral("DROP TRIGGER IF EXISTS \"%1_Zaehler_neu\"; DROP TRIGGER IF EXISTS \"%1_Zaehler_fest\"")
                .arg(def->name));
    }
    for (const QStringList &row : table.rows) {
        // The filter sees every cell as text; an index beyond the row gives "".
        if (expr && !expr->matches([&row](int c) { return QVariant(row.value(c)); }))
            continue;
        QStringList names;
        SqlParams params;
        if (ownNumbering) {
            names << counter;
            params.push_back({QString(), nextId + 1});
        }
        for (int c : copied) {
            const QString &v = row[c];
            // An empty cell leaves the column to its default; the text NULL binds SQL NULL.
            if (v.isEmpty())
                continue;
            names << table.columns[c];
            params.push_back({QString(), v == QLatin1String("NULL") ? QVariant() : QVariant(v)});
        }
        // Rows with the same non-empty columns, in CSV order, share one prepared statement.
        const QString key = names.join(QLatin1Char(','));
        auto it = statements.find(key);
        if (it == statements.end()) {
            QStringList marks;
            for (int i = 0; i < names.size(); ++i)
                marks << QStringLiteral("?");
            const QString sql =
                names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(target)
                                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                      .arg(target, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
            it = statements.emplace(key, std::make_unique<SqlStatement>(connection.handle(), sql)).first;
        }
        SqlStatement &stmt = *it->second;
        // The statement was stepped for an earlier row, so it must be reset before new values are
        // bound.
        stmt.reset();
        stmt.bind(params);
        // A failing insert undoes only itself; the rows before it stay.
        try {
            stmt.step();
            ++stored;
            ++nextId;
        } catch (const EDatabaseError &) {
            // Reset so that the next row with the same columns can reuse the statement; the failed
            // row's id is given to the next row.
            stmt.reset();
            ++failed;
        }
    }
    if (ownNumbering) {
        connection.Execute(QStringLiteral("UPDATE %1 SET Wert = :w WHERE Tabelle = :t")
                               .arg(QString::fromLatin1(Schema::kCounterTable)),
                           {{QStringLiteral(":w"), nextId}, {QStringLiteral(":t"), def->name}});
        for (const QString &sql : Schema::CounterTriggerSql(*def))
            connection.Execute(sql);
    }
    tx.commit();
    // Only failed inserts are reported here; rows dropped by the filter are not counted.
    if (skipped)
        *skipped = failed;
    return stored;
}
