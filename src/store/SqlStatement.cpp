/*
 * Wraps one prepared statement of the SQLite engine: it prepares UTF-16 SQL text, binds
 * parameters, steps through rows, reads columns, and turns engine error codes into German
 * messages. When a wrapper is destroyed, its prepared statement is parked in a per-connection list
 * shared by the whole process, but only if that statement was the whole text. The next constructor
 * given the same text takes it back out, so each parked statement is in use by one wrapper at a
 * time. ReleaseCached finalizes a connection's parked statements, which still belong to that
 * connection.
 */
#include "store/SqlStatement.h"

#include "store/DatabaseError.h"
#include "store/SqlValue.h"

#include <cerrno>
#include <list>
#include <mutex>
#include <sqlite3.h>
#include <unordered_map>

// The extended result code is masked to its primary class, so subcodes of one class get the same
// text. The errno of the last system call decides between disk-full, read-only, access and
// missing-file texts within the I/O classes.
QString EngineErrorText(sqlite3 *db, int rc)
{
    // The engine's own texts are English; the classes a user can meet get a German text with the
    // engine's code for support, only the program's own faults keep the engine's text.
    const int primary = rc & 0xFF;
    // Without a connection, only the generic text of the code is available.
    const QString engine = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    const int system = db ? sqlite3_system_errno(db) : 0;
    const QString code = QStringLiteral(" (Fehlercode %1)").arg(rc);
    // A full disk is checked before the switch because it can arrive as SQLITE_FULL, or as an I/O
    // or open failure whose errno is ENOSPC or EDQUOT.
    if (primary == SQLITE_FULL ||
        ((primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN) && (system == ENOSPC || system == EDQUOT)))
        return QStringLiteral("Der Datenträger ist voll.") + code;
    switch (primary) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("Die Datei wird von einem anderen Programm verwendet.") + code;
    case SQLITE_NOTADB:
        return QStringLiteral("Die Datei ist keine lesbare Datenbank oder das Kennwort passt nicht.") + code;
    case SQLITE_CORRUPT:
        return QStringLiteral("Die Datenbankdatei ist beschädigt.") + code;
    case SQLITE_READONLY:
        return QStringLiteral("Der Ordner oder die Datei ist schreibgeschützt.") + code;
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
        if (system == EROFS)
            return QStringLiteral("Der Datenträger ist schreibgeschützt.") + code;
        if (system == EACCES || system == EPERM)
            return QStringLiteral("Der Ordner oder die Datei ist schreibgeschützt.") + code;
        if (system == ENOENT)
            return QStringLiteral("Die Datei oder ihr Ordner wurde nicht gefunden.") + code;
        if (primary == SQLITE_IOERR)
            return QStringLiteral("Die Datei kann nicht gelesen oder geschrieben werden.") + code;
        return QStringLiteral("Auf die Datenbankdatei kann nicht zugegriffen werden.") + code;
    case SQLITE_CONSTRAINT: {
        // The length of the prefix "CHECK constraint failed: " is 25, so mid(25) keeps only the
        // name of the violated check.
        if (engine.startsWith(QStringLiteral("CHECK constraint failed: ")))
            return QStringLiteral("Ungültiger Wert: %1.").arg(engine.mid(25));
        if (engine.contains(QStringLiteral("FOREIGN KEY")))
            return QStringLiteral("Der Datensatz verweist auf einen Datensatz, der nicht existiert, oder wird "
                                  "noch von anderen Datensätzen benötigt.") +
                   code;
        if (engine.contains(QStringLiteral("UNIQUE")) || engine.contains(QStringLiteral("PRIMARY KEY")))
            return QStringLiteral("Der Schlüsselwert ist bereits vergeben.") + code;
        if (engine.contains(QStringLiteral("NOT NULL")))
            return QStringLiteral("Ein Pflichtwert fehlt (%1).").arg(engine.section(QLatin1Char(':'), 1).trimmed());
        return QStringLiteral("Der Datensatz verletzt eine Regel der Datenbank.") + code;
    }
    default:
        return QStringLiteral("Datenbankfehler: %1").arg(engine);
    }
}

namespace {
// Idle prepared statements by connection, most recently used first. The program works on one thread;
// the lock keeps a benchmark or test with its own thread honest all the same.
using IdleList = std::list<std::pair<QString, sqlite3_stmt *>>;
// The lock guards only the map and its lists. Finalizing always happens after the guard is
// released.
struct StatementCache
{
    std::mutex lock;
    std::unordered_map<sqlite3 *, IdleList> idle;
};
StatementCache &cache()
{
    static StatementCache c;
    return c;
}
constexpr std::size_t kCachedPerConnection = 256;
// Texts longer than this (lists of thousands of row numbers) are made for one use; kept, each would hold
// megabytes of compiled list until others push it out.
constexpr qsizetype kLongestCachedText = 16384;

// The first entry with equal text is removed from the list and returned, so it cannot be handed to
// a second wrapper while the first one still uses it. Two wrappers of the same text alive at once
// means the second one prepares its own statement. Both may later be parked side by side.
sqlite3_stmt *takeCached(sqlite3 *db, const QString &sql)
{
    StatementCache &c = cache();
    std::lock_guard<std::mutex> guard(c.lock);
    const auto perDb = c.idle.find(db);
    if (perDb == c.idle.end())
        return nullptr;
    for (auto it = perDb->second.begin(); it != perDb->second.end(); ++it) {
        if (it->first == sql) {
            sqlite3_stmt *stmt = it->second;
            perDb->second.erase(it);
            return stmt;
        }
    }
    return nullptr;
}

// Keeps the statement; a one-off text drops out once enough others were used after it. Answers the
// statement that dropped out, for the caller to finalize (or nullptr).
sqlite3_stmt *putCached(sqlite3 *db, const QString &sql, sqlite3_stmt *stmt)
{
    StatementCache &c = cache();
    std::lock_guard<std::mutex> guard(c.lock);
    // A returned statement goes to the front. Once the list holds more than 256, the entry at the
    // back, which was returned longest ago, is pushed out.
    IdleList &perDb = c.idle[db];
    perDb.emplace_front(sql, stmt);
    if (perDb.size() <= kCachedPerConnection)
        return nullptr;
    sqlite3_stmt *dropped = perDb.back().second;
    perDb.pop_back();
    return dropped;
}

// Semicolons count as blanks, so "SELECT 1; " still counts as a single whole statement. Any other
// trailing text, including a comment, does not.
bool onlyBlanksFrom(const QString &sql, int from)
{
    for (int i = from; i < sql.size(); ++i)
        if (!sql.at(i).isSpace() && sql.at(i) != QLatin1Char(';'))
            return false;
    return true;
}
} // namespace

void SqlStatement::ReleaseCached(sqlite3 *db)
{
    // The list is moved out under the lock and finalized after the lock is released. The
    // connection's map entry is removed, so later returns start a new list.
    IdleList statements;
    {
        StatementCache &c = cache();
        std::lock_guard<std::mutex> guard(c.lock);
        const auto perDb = c.idle.find(db);
        if (perDb == c.idle.end())
            return;
        statements.swap(perDb->second);
        c.idle.erase(perDb);
    }
    for (auto &entry : statements)
        sqlite3_finalize(entry.second);
}

SqlStatement::SqlStatement(sqlite3 *db, const QString &sql, int *tail) : m_db(db)
{
    if (!db)
        throw EDatabaseError(QStringLiteral("Die Datenbank ist nicht geöffnet."));
    // A cached statement always covered the whole text, so the tail is reported as the full
    // length.
    m_stmt = takeCached(db, sql);
    if (m_stmt) {
        m_cacheKey = sql;
        if (tail)
            *tail = int(sql.size());
        return;
    }
    const void *tailPtr = nullptr;
    const auto *begin = reinterpret_cast<const char16_t *>(sql.utf16());
    // The length is given in bytes, which is two per UTF-16 unit. The tail pointer comes back in
    // the same units, so the pointer difference below is a character index.
    const int rc = sqlite3_prepare16_v2(db, begin, int(sql.size() * 2), &m_stmt, &tailPtr);
    if (rc != SQLITE_OK) {
        // The message is read before finalize, so it describes the failed prepare.
        const QString text = EngineErrorText(db, rc);
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw EDatabaseError(text, rc);
    }
    const int end = tailPtr ? int(static_cast<const char16_t *>(tailPtr) - begin) : int(sql.size());
    if (tail)
        *tail = end;
    // Only a statement that is the whole text can stand for it next time.
    if (m_stmt && sql.size() <= kLongestCachedText && onlyBlanksFrom(sql, end))
        m_cacheKey = sql;
}

SqlStatement::~SqlStatement()
{
    if (!m_stmt)
        return;
    if (!m_cacheKey.isEmpty()) {
        // Reset and cleared bindings give the next taker a fresh statement. Without them, stale
        // values would be bound again, and an unfinished read would hold on to its state.
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        // putCached answers the statement it pushed out, if any, and it is finalized here outside
        // the lock.
        sqlite3_finalize(putCached(m_db, m_cacheKey, m_stmt)); // finalizing nullptr does nothing
        return;
    }
    sqlite3_finalize(m_stmt);
}

void SqlStatement::bind(const SqlParams &params)
{
    if (!m_stmt)
        return;
    // Only unnamed parameters advance the position counter. Named ones are looked up by name
    // whatever their order in params.
    int position = 1;
    for (const SqlParam &p : params) {
        int index = 0;
        if (p.name.isEmpty()) {
            index = position++;
        } else {
            // A bare name gets a colon, so "Jahr" binds ":Jahr". Names already carrying ':', '@'
            // or '$' are used as written.
            QString name = p.name.trimmed();
            if (!name.startsWith(QLatin1Char(':')) && !name.startsWith(QLatin1Char('@')) &&
                !name.startsWith(QLatin1Char('$')))
                name.prepend(QLatin1Char(':'));
            index = sqlite3_bind_parameter_index(m_stmt, name.toUtf8().constData());
        }
        // An index of 0 means the statement has no such name. That parameter is silently skipped,
        // as is any position beyond the parameter count.
        if (index > 0 && index <= sqlite3_bind_parameter_count(m_stmt))
            BindValue(m_stmt, index, p.value);
    }
}

bool SqlStatement::step()
{
    if (!m_stmt)
        return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    const QString text = EngineErrorText(m_db, rc);
    throw EDatabaseError(text, rc);
}

void SqlStatement::reset()
{
    if (m_stmt)
        sqlite3_reset(m_stmt);
}

int SqlStatement::columnCount() const
{
    return m_stmt ? sqlite3_column_count(m_stmt) : 0;
}

QString SqlStatement::columnName(int i) const
{
    // The column accessors expect a statement that is not empty and an index below columnCount().
    return QString::fromUtf8(sqlite3_column_name(m_stmt, i));
}

QString SqlStatement::declaredType(int i) const
{
    const char *t = sqlite3_column_decltype(m_stmt, i);
    return t ? QString::fromUtf8(t) : QString();
}

QString SqlStatement::tableName(int i) const
{
    const char *t = sqlite3_column_table_name(m_stmt, i);
    return t ? QString::fromUtf8(t) : QString();
}

QVariant SqlStatement::value(int i) const
{
    return ColumnValue(m_stmt, i);
}

double SqlStatement::doubleValue(int i) const
{
    return sqlite3_column_double(m_stmt, i);
}

qint64 SqlStatement::intValue(int i) const
{
    return sqlite3_column_int64(m_stmt, i);
}

SqlRow SqlStatement::row() const
{
    SqlRow out;
    // SqlRow compares names without case, so a later column whose name equals an earlier one (e.g.
    // "id" and "ID") overwrites its value.
    for (int i = 0; i < columnCount(); ++i)
        out[columnName(i)] = value(i);
    return out;
}
