// The database connection: file name, password, exclusive opening and the shared statement helpers.
#pragma once

#include "store/SqlStatement.h"
#include "store/TableChangeNotifier.h"

#include <QString>
#include <QVariant>

struct sqlite3;

// Order of names as a German reader expects it: umlauts with their base letter (Ä as A, ß as ss),
// case ignored; negative, 0 or positive. The connection offers it to SQL as "collate DE".
int GermanNameCompare(const QString &a, const QString &b);

class TADOModConnection
{
public:
    TADOModConnection() = default;
    ~TADOModConnection();
    TADOModConnection(const TADOModConnection &) = delete;
    TADOModConnection &operator=(const TADOModConnection &) = delete;

    QString DatenbankName() const { return m_file; }
    void setDatenbankName(const QString &file) { m_file = file; }
    QString PWD() const { return m_password; }
    void setPWD(const QString &password) { m_password = password; }
    // Share mode: an exclusive connection holds the file locked until it is closed.
    bool exclusive() const { return m_exclusive; }
    void setExclusive(bool on) { m_exclusive = on; }
    // The working connection of the program: commits go to a write-ahead log, each one synced there
    // (one sync per commit, on the log only), so that entering record after record stays quick and
    // neither an interrupted program nor a power cut loses a commit. SyncCommitted (or a growing log,
    // or closing) writes the log into the file. Needs an exclusive connection. On closing the file
    // returns to its plain journal, so copies and other openers see an ordinary file.
    void setWriteAheadLog(bool on) { m_writeAheadLog = on; }
    bool writeAheadLog() const { return m_writeAheadLog; }
    // Writes every commit since the last call from the log into the file; a no-op without the
    // write-ahead log or without new commits. Throws EDatabaseError when the disk refuses.
    void SyncCommitted();
    bool hasUnsyncedCommits() const { return m_unsynced; }

    // Opens the file; throws EDatabaseError with a German text when that is not possible
    // (missing file, wrong password or damaged file, file held by another program).
    void Open();
    // Creates a new file (the name must not exist yet) and opens it.
    void OpenNew();
    void Close();
    // Goes on with the file other has open (opened on another thread, say), with its settings; other
    // is closed afterwards without the file being touched. This connection is closed first.
    void Adopt(TADOModConnection &other);
    bool Connected() const { return m_db != nullptr; }
    sqlite3 *handle() const { return m_db; }

    // Runs one or several statements separated by ";"; throws EDatabaseError.
    // Answers the number of rows changed by the last statement.
    int Execute(const QString &sql, const SqlParams &params = {});
    // First column of the first row, or an invalid QVariant; throws EDatabaseError.
    QVariant ScalarValue(const QString &sql, const SqlParams &params = {});

    // Does nothing for a blank statement; a failure is shown with ShowInfo. Answers true when the
    // statement ran: a caller whose work depends on the statement passes a false on in its own result.
    [[nodiscard]] bool ExecSQL(const QString &sql, const SqlParams &params = {});
    // The same without any message on failure.
    bool ExecSQLQuiet(const QString &sql, const SqlParams &params = {});
    // max(column) of table [where condition] as float; 0 for no rows or a failing query.
    double MaxOf(const QString &table, const QString &column, const QString &condition, const SqlParams &params = {});
    // true when "select columns from table [where condition]" has a row; false on failure.
    bool RecordExists(const QString &table, const QString &columns, const QString &condition,
                      const SqlParams &params = {});

    // A core function that wrote rows of a table says so here; the open datasets of this connection
    // on that table re-read (those with a pending edit keep it).
    void NotifyTableChanged(const QString &table) { m_changes.NotifyTableChanged(table); }
    TableChangeNotifier &Changes() { return m_changes; }

    void BeginTrans();
    void CommitTrans();
    void RollbackTrans();
    bool InTransaction() const;
    // Rows changed by the last statement.
    int changes() const;
    qint64 lastInsertRowId() const;

private:
    void openFile(bool create);

    QString m_file;
    QString m_password;
    bool m_exclusive = false;
    bool m_writeAheadLog = false;
    bool m_unsynced = false;
    sqlite3 *m_db = nullptr;
    TableChangeNotifier m_changes;
};

// The message when another running program holds the database file.
QString DatabaseInUseText(const QString &file);

// Begin/commit for changes that must be all-or-nothing; rolls back when not committed.
class TransactionScope
{
public:
    explicit TransactionScope(TADOModConnection &connection);
    ~TransactionScope();
    void commit();

private:
    TADOModConnection &m_connection;
    QString m_name;
    bool m_done = false;
};
