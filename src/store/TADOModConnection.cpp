#include "store/TADOModConnection.h"

#include "store/CloseStamp.h"
#include "store/DatabaseError.h"
#include "store/DatabaseFile.h"
#include "store/Dialogs.h"

#include <QFileInfo>
#include <algorithm>
#include <set>
#include <sqlite3.h>
#include <utility>

QString DatabaseInUseText(const QString &file)
{
    return QStringLiteral("Die Datenbank \"%1\" ist bereits von einem anderen Programm geöffnet "
                          "(läuft das Programm schon?). Bitte schließen Sie es zuerst.")
        .arg(file);
}

namespace {
// The page sizes an existing file may have, the likelier first (from the file's length).
QList<int> pageSizeCandidates(const QString &file)
{
    const qint64 size = QFileInfo(file).size();
    if (size % kPageSize != 0)
        return {kOldPageSize};
    return {kPageSize, kOldPageSize};
}

// Working connections whose normal close is stamped in Merk.Geschlossen.
std::set<const TADOModConnection *> &stampedOnClose()
{
    static std::set<const TADOModConnection *> connections;
    return connections;
}
} // namespace

void StampWhenClosed(TADOModConnection &connection)
{
    stampedOnClose().insert(&connection);
}

TADOModConnection::~TADOModConnection()
{
    Close();
    stampedOnClose().erase(this);
}

namespace {
int noteCommit(void *unsynced)
{
    *static_cast<bool *>(unsynced) = true;
    return 0; // the commit goes ahead
}

// The write-ahead log of the working connection (see setWriteAheadLog).
const char *const kWriteAheadLogSetup = "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;";

// Names are compared in place as GermanNameCompare compares them (folded: umlauts to their base
// letter, "ß" to "ss", lower case; then the unfolded text), without building strings: sorting a list
// of places compares each name many times. Text outside the basic plane or not valid UTF-8 takes the
// general way.
class FoldedReader
{
public:
    FoldedReader(int length, const unsigned char *text) : m_text(text), m_end(text + length) {}
    bool failed() const { return m_failed; }
    // The next folded UTF-16 unit, -1 at the end.
    int next()
    {
        if (m_pending) {
            const int c = m_pending;
            m_pending = 0;
            return c;
        }
        if (m_text == m_end)
            return -1;
        const char32_t c = decode();
        switch (c) {
        case 0x00E4:
        case 0x00C4:
            return 'a';
        case 0x00F6:
        case 0x00D6:
            return 'o';
        case 0x00FC:
        case 0x00DC:
            return 'u';
        case 0x00DF:
            m_pending = 's';
            return 's';
        default:
            return int(QChar::toLower(char16_t(c)));
        }
    }

private:
    char32_t decode()
    {
        const unsigned char b = *m_text++;
        if (b < 0x80)
            return b;
        int more = 0;
        char32_t c = 0;
        if ((b & 0xE0) == 0xC0) {
            more = 1;
            c = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            more = 2;
            c = b & 0x0F;
        } else {
            m_failed = true;
            return 0;
        }
        for (; more > 0; --more) {
            if (m_text == m_end || (*m_text & 0xC0) != 0x80) {
                m_failed = true;
                return 0;
            }
            c = (c << 6) | (*m_text++ & 0x3F);
        }
        // Overlong forms and surrogates are not valid UTF-8.
        if (c < 0x80 || (c >= 0xD800 && c <= 0xDFFF) || (b >= 0xE0 && c < 0x800))
            m_failed = true;
        return c;
    }

    const unsigned char *m_text;
    const unsigned char *m_end;
    int m_pending = 0;
    bool m_failed = false;
};

// Answers false when the text needs the general way.
bool compareInPlace(int length1, const unsigned char *a, int length2, const unsigned char *b, int &result)
{
    FoldedReader ra(length1, a), rb(length2, b);
    for (;;) {
        const int ca = ra.next();
        const int cb = rb.next();
        if (ra.failed() || rb.failed())
            return false;
        if (ca != cb) {
            result = ca - cb; // the end (-1) comes first
            return true;
        }
        if (ca < 0)
            break;
    }
    // Equal when folded: UTF-8 bytes of the basic plane order as its UTF-16 units.
    const int common = std::min(length1, length2);
    for (int i = 0; i < common; ++i)
        if (a[i] != b[i]) {
            result = int(a[i]) - int(b[i]);
            return true;
        }
    result = length1 - length2;
    return true;
}

int compareGerman(void *, int length1, const void *text1, int length2, const void *text2)
{
    int result = 0;
    if (compareInPlace(length1, static_cast<const unsigned char *>(text1), length2,
                       static_cast<const unsigned char *>(text2), result))
        return result;
    return GermanNameCompare(QString::fromUtf8(static_cast<const char *>(text1), length1),
                             QString::fromUtf8(static_cast<const char *>(text2), length2));
}
} // namespace

void TADOModConnection::Open()
{
    openFile(false);
}

void TADOModConnection::OpenNew()
{
    openFile(true);
}

void TADOModConnection::openFile(bool create)
{
    if (m_db) {
        // Opening an open connection turns on the write-ahead log when it was asked for since.
        if (m_exclusive && m_writeAheadLog && !create && !sqlite3_commit_hook(m_db, &noteCommit, &m_unsynced)) {
            char *err = nullptr;
            const int rc = sqlite3_exec(m_db, kWriteAheadLogSetup, nullptr, nullptr, &err);
            sqlite3_free(err);
            if (rc != SQLITE_OK) {
                sqlite3_commit_hook(m_db, nullptr, nullptr);
                throw EDatabaseError(EngineErrorText(m_db, rc), rc);
            }
            m_unsynced = false;
        }
        return;
    }
    if (m_file.isEmpty())
        throw EDatabaseError(QStringLiteral("Es ist keine Datenbankdatei angegeben."));
    if (!create && !QFileInfo::exists(m_file))
        throw EDatabaseError(QStringLiteral("Die Datenbankdatei \"%1\" wurde nicht gefunden.").arg(m_file));
    if (create && QFileInfo::exists(m_file))
        throw EDatabaseError(QStringLiteral("Die Datei \"%1\" ist bereits vorhanden.").arg(m_file));

    sqlite3 *db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    int rc = sqlite3_open_v2(QFile::encodeName(m_file).constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString text = EngineErrorText(db, rc);
        sqlite3_close(db);
        throw EDatabaseError(QStringLiteral("Die Datenbank \"%1\" kann nicht geöffnet werden: %2").arg(m_file, text),
                             rc);
    }
    auto fail = [&](int code) {
        QString text;
        const int primary = code & 0xFF;
        if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
            text = DatabaseInUseText(m_file);
        else if (primary == SQLITE_NOTADB)
            text = QStringLiteral("Die Datenbank \"%1\" konnte mit dem eingestellten Kennwort nicht geöffnet "
                                  "werden (falsches Kennwort oder beschädigte Datei).")
                       .arg(m_file);
        else
            text = QStringLiteral("Die Datenbank \"%1\" kann nicht geöffnet werden: %2")
                       .arg(m_file, EngineErrorText(db, code));
        sqlite3_close(db);
        throw EDatabaseError(text, code);
    };
    if (!m_password.isEmpty()) {
        const QByteArray key = m_password.toUtf8();
        rc = sqlite3_key(db, key.constData(), int(key.size()));
        if (rc != SQLITE_OK)
            fail(rc);
    }
    sqlite3_busy_timeout(db, 0);
    auto run = [&](const char *sql) {
        char *err = nullptr;
        const int code = sqlite3_exec(db, sql, nullptr, nullptr, &err);
        sqlite3_free(err);
        if (code != SQLITE_OK)
            fail(code);
    };
    // Reading the schema proves the password; a new file gets its first (encrypted) page. The page
    // size of an encrypted file can only be learnt by reading it: files of this program have 4 KB
    // pages, older ones 1 KB. A file whose length fits both is tried with 4 KB first; a failed try
    // has read nothing else, and the second one reuses the key already derived.
    const QList<int> pageSizes = create ? QList<int>{kPageSize} : pageSizeCandidates(m_file);
    for (qsizetype i = 0;; ++i) {
        rc =
            sqlite3_exec(db, QByteArray("PRAGMA cipher_page_size = " + QByteArray::number(pageSizes.at(i))).constData(),
                         nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(db, create ? "PRAGMA user_version = 1;" : "SELECT count(*) FROM sqlite_master;", nullptr,
                              nullptr, nullptr);
        if (rc == SQLITE_OK)
            break;
        if ((rc & 0xFF) != SQLITE_NOTADB || i + 1 == pageSizes.size())
            fail(rc);
    }
    // Room for the pages of a year's work, so that rule statements over all crops of a year do not
    // read and decrypt the file again for every statement; pages are only taken as they are read.
    run("PRAGMA cache_size = -65536;");
    if (m_exclusive)
        run("PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT;");
    // Set after the exclusive lock: the log's index then lives in memory and no shared-memory file exists.
    // Every commit is synced in the log (one sync, on the log only), so a record shown as saved
    // survives a power cut.
    if (m_exclusive && m_writeAheadLog)
        run(kWriteAheadLogSetup);
    run("PRAGMA foreign_keys = ON; PRAGMA temp_store = MEMORY;");
    sqlite3_create_collation(db, "DE", SQLITE_UTF8, nullptr, &compareGerman);
    m_db = db;
    m_unsynced = false;
    if (m_exclusive && m_writeAheadLog)
        sqlite3_commit_hook(db, &noteCommit, &m_unsynced);
}

void TADOModConnection::Adopt(TADOModConnection &other)
{
    if (&other == this)
        return;
    Close();
    m_file = other.m_file;
    m_password = other.m_password;
    m_exclusive = other.m_exclusive;
    m_writeAheadLog = other.m_writeAheadLog;
    m_unsynced = other.m_unsynced;
    m_db = std::exchange(other.m_db, nullptr);
    other.m_unsynced = false;
    // The commit hook notes into the connection object, so it moves along.
    if (m_db && sqlite3_commit_hook(m_db, nullptr, nullptr))
        sqlite3_commit_hook(m_db, &noteCommit, &m_unsynced);
    if (stampedOnClose().erase(&other) > 0)
        stampedOnClose().insert(this);
}

void TADOModConnection::SyncCommitted()
{
    if (!m_db || !m_unsynced || InTransaction())
        return;
    // A full checkpoint writes the log into the file and syncs both.
    int logFrames = 0, copied = 0;
    const int rc = sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_FULL, &logFrames, &copied);
    if (rc != SQLITE_OK)
        throw EDatabaseError(EngineErrorText(m_db, rc), rc);
    m_unsynced = false;
}

void TADOModConnection::Close()
{
    if (!m_db)
        return;
    // A working connection that ends normally says so; a program that ends without it leaves the stamp
    // older than the opening, and the next start checks the whole file.
    if (stampedOnClose().erase(this) > 0 && !InTransaction())
        sqlite3_exec(m_db, "UPDATE Merk SET Geschlossen = datetime('now', 'localtime');", nullptr, nullptr, nullptr);
    if (m_exclusive && m_writeAheadLog) {
        // Back to the plain journal: the log is written into the file, synced and removed. Should that
        // fail, closing still writes the log back, and the next opening replays whatever remains.
        sqlite3_exec(m_db, "PRAGMA journal_mode = DELETE;", nullptr, nullptr, nullptr);
        sqlite3_commit_hook(m_db, nullptr, nullptr);
    }
    // Kept statements would hold the file open past closing.
    SqlStatement::ReleaseCached(m_db);
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_unsynced = false;
}

int TADOModConnection::Execute(const QString &sql, const SqlParams &params)
{
    if (!m_db)
        throw EDatabaseError(QStringLiteral("Die Datenbank ist nicht geöffnet."));
    QString rest = sql;
    int changed = 0;
    while (!rest.trimmed().isEmpty()) {
        int tail = 0;
        SqlStatement stmt(m_db, rest, &tail);
        if (!stmt.isEmpty()) {
            stmt.bind(params);
            while (stmt.step()) {
            }
            changed = sqlite3_changes(m_db);
        }
        if (tail <= 0)
            break;
        rest = rest.mid(tail);
    }
    return changed;
}

QVariant TADOModConnection::ScalarValue(const QString &sql, const SqlParams &params)
{
    SqlStatement stmt(m_db, sql);
    stmt.bind(params);
    if (stmt.step() && stmt.columnCount() > 0)
        return stmt.value(0);
    return QVariant();
}

bool TADOModConnection::ExecSQL(const QString &sql, const SqlParams &params)
{
    if (sql.trimmed().isEmpty())
        return false;
    try {
        Execute(sql, params);
        return true;
    } catch (const EDatabaseError &e) {
        ShowInfo(e.message());
        return false;
    }
}

bool TADOModConnection::ExecSQLQuiet(const QString &sql, const SqlParams &params)
{
    if (sql.trimmed().isEmpty())
        return false;
    try {
        Execute(sql, params);
        return true;
    } catch (const EDatabaseError &) {
        return false;
    }
}

double TADOModConnection::MaxOf(const QString &table, const QString &column, const QString &condition,
                                const SqlParams &params)
{
    QString sql = QStringLiteral("Select max( ") + column + QStringLiteral(" ) as Ergebnis from ") + table;
    if (!condition.trimmed().isEmpty())
        sql += QStringLiteral(" where ") + condition;
    try {
        return ScalarValue(sql, params).toDouble();
    } catch (const EDatabaseError &) {
        return 0;
    }
}

bool TADOModConnection::RecordExists(const QString &table, const QString &columns, const QString &condition,
                                     const SqlParams &params)
{
    QString sql = columns.trimmed().isEmpty() ? QStringLiteral("Select * from ") + table
                                              : QStringLiteral("Select ") + columns + QStringLiteral(" from ") + table;
    if (!condition.trimmed().isEmpty())
        sql += QStringLiteral(" where ") + condition;
    try {
        SqlStatement stmt(m_db, sql);
        stmt.bind(params);
        return stmt.step();
    } catch (const EDatabaseError &) {
        return false;
    }
}

void TADOModConnection::BeginTrans()
{
    Execute(QStringLiteral("BEGIN"));
}

void TADOModConnection::CommitTrans()
{
    Execute(QStringLiteral("COMMIT"));
}

void TADOModConnection::RollbackTrans()
{
    if (InTransaction())
        Execute(QStringLiteral("ROLLBACK"));
}

bool TADOModConnection::InTransaction() const
{
    return m_db && sqlite3_get_autocommit(m_db) == 0;
}

int TADOModConnection::changes() const
{
    return m_db ? sqlite3_changes(m_db) : 0;
}

qint64 TADOModConnection::lastInsertRowId() const
{
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

namespace {
int g_savepointDepth = 0;
}

// Savepoints nest: a scope inside another scope commits into the outer one. Scopes live on the stack,
// so naming them by their depth keeps the names apart and the statement texts few.
TransactionScope::TransactionScope(TADOModConnection &connection)
    : m_connection(connection), m_name(QStringLiteral("tx%1").arg(g_savepointDepth + 1))
{
    m_connection.Execute(QStringLiteral("SAVEPOINT ") + m_name);
    ++g_savepointDepth;
}

TransactionScope::~TransactionScope()
{
    --g_savepointDepth;
    if (!m_done) {
        try {
            m_connection.Execute(QStringLiteral("ROLLBACK TO ") + m_name);
            m_connection.Execute(QStringLiteral("RELEASE ") + m_name);
        } catch (...) {
        }
    }
}

void TransactionScope::commit()
{
    m_connection.Execute(QStringLiteral("RELEASE ") + m_name);
    m_done = true;
}

int GermanNameCompare(const QString &a, const QString &b)
{
    const auto fold = [](const QString &s) {
        QString out;
        out.reserve(s.size() + 4);
        for (const QChar c : s) {
            switch (c.unicode()) {
            case 0x00E4:
            case 0x00C4:
                out += QLatin1Char('a');
                break; // ä Ä
            case 0x00F6:
            case 0x00D6:
                out += QLatin1Char('o');
                break; // ö Ö
            case 0x00FC:
            case 0x00DC:
                out += QLatin1Char('u');
                break; // ü Ü
            case 0x00DF:
                out += QLatin1String("ss");
                break; // ß
            default:
                out += c.toLower();
            }
        }
        return out;
    };
    const int folded = fold(a).compare(fold(b));
    if (folded != 0)
        return folded;
    return a.compare(b); // equal when folded: a stable order all the same
}
