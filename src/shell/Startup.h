// Start-up of the program without windows: version probe, creation, folders, opening, disclaimer.
#pragma once

#include "shell/ProgramFolder.h"

#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <thread>

class FolderLock;
class TADOModConnection;

struct VersionProbe
{
    enum class Status {
        NoFile,     // neither database file exists
        Opened,     // the version numbers were read
        NoVersion,  // the file opens but its Merk row cannot be read
        Unreadable, // wrong password or damaged file
        Damaged,    // the file opens but fails the check
        InUse,      // held open by another running program
        Failed      // any other failure of the engine
    };
    Status status = Status::NoFile;
    QString file;
    bool previousGeneration = false; // the file is "Nivaro.mdb"
    int version = 0;
    int subVersion = 0;
    QString error;
    bool uncleanShutdown = false; // the last run did not stamp its close: the full check ran
};

// Reads the version numbers; after a run that did not close properly the current database is fully
// checked before anything writes to it.
VersionProbe ProbeDatabaseVersion(const ProgramFolder &folder);
// The same on the program's connection, which keeps the current database open (exclusively) when it
// could be read, and is closed otherwise.
VersionProbe ProbeDatabaseVersion(const ProgramFolder &folder, TADOModConnection &keep);

enum class VersionAction { Create, TooOld, TakeOver, Upgrade, None };
VersionAction ActionForVersion(int version, int subVersion);

// What the windows contribute to the start-up; the command line leaves them empty.
struct StartupHooks
{
    // Shows (true) or hides (false) the creation window while the database is created or brought up to date.
    std::function<void(bool visible, bool takeOver)> creationWindow;
    // Shows the disclaimer window (modal).
    std::function<void(TADOModConnection &)> disclaimer;
};

// The first steps of the start-up: the folder lock, the removal of working files of interrupted runs
// and the version probe. Opening the file (the key derivation) is most of a start's wait, so the
// program begins these steps on a worker thread while it builds its window; StartupSequence takes
// the outcome over and shows what is to be shown. Nothing here shows a message.
class StartupProbe
{
public:
    explicit StartupProbe(const ProgramFolder &folder);
    // Waits for the worker; releases the lock and the file when nobody took them over.
    ~StartupProbe();
    StartupProbe(const StartupProbe &) = delete;
    StartupProbe &operator=(const StartupProbe &) = delete;

    // Runs the steps on a worker thread.
    void Begin();

private:
    friend class StartupSequence;
    void run();
    // Waits for the worker to finish (at once when it was not begun: the steps then run here);
    // passes on what the steps threw.
    void finish();

    ProgramFolder m_folder;
    std::thread m_worker;
    bool m_finished = false;
    std::exception_ptr m_error;
    std::unique_ptr<FolderLock> m_lock;
    QStringList m_keptLogs;
    VersionProbe m_probe;
    std::unique_ptr<TADOModConnection> m_connection;
};

class StartupSequence
{
public:
    // ahead: the first steps begun ahead for the same folder, if they were; otherwise they run in order.
    StartupSequence(const ProgramFolder &folder, TADOModConnection &connection, StartupHooks hooks = {},
                    std::unique_ptr<StartupProbe> ahead = nullptr);
    ~StartupSequence();

    // Steps 4 to 6: probe, create / take over / upgrade, folders. false ends the program (the
    // reason has been shown). Holds the folder lock until the database is open, so that a second
    // program waits or is refused; removes the working files of interrupted runs.
    bool PrepareDatabase();
    // Steps 7 and 8: open the database exclusively and run the start-up statements.
    bool OpenDatabase();
    // Step 9: false when the disclaimer was not accepted (the message has been shown).
    bool CheckDisclaimer();
    // Steps 4 to 10 in order.
    bool Run();

    bool tookOver() const { return m_tookOver; }
    // Where a damaged file was put aside, if it was.
    QString keptAside() const { return m_keptAside; }

private:
    bool createNew();
    bool runWork(bool takeOver, const std::function<void()> &work);
    bool keepAside(const QString &file, const QString &reason);
    bool replaceUnusable(const VersionProbe &probe);
    bool dispatch(const VersionProbe &probe);

    ProgramFolder m_folder;
    TADOModConnection &m_connection;
    StartupHooks m_hooks;
    std::unique_ptr<StartupProbe> m_ahead;
    bool m_tookOver = false;
    QString m_keptAside;
    std::unique_ptr<FolderLock> m_lock;
};

// A stable number of this workstation.
int WorkstationNumber();
bool IsDisclaimerAccepted(TADOModConnection &connection);
// Stores the acceptance marker for this workstation.
void AcceptDisclaimer(TADOModConnection &connection);

// The message of the consistency check after a take-over; writes "Fehler.txt" when it found gaps.
QString ConsistencyCheck(TADOModConnection &connection, const ProgramFolder &folder);
