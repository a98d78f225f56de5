/*
 * Brings the database into a usable state at start and opens it. StartupProbe can run on a worker
 * thread while the caller does other work: it takes the folder lock, removes leftovers and probes
 * the version over a connection that it keeps open. StartupSequence::Run then calls
 * PrepareDatabase, OpenDatabase and CheckDisclaimer in that order. PrepareDatabase takes over the
 * probe's lock and, when no action is needed, its open connection, then turns the probe's status
 * and version into creating, taking over, upgrading or replacing the file. The folder lock is held
 * from the probe until OpenDatabase has the exclusive connection.
 */
#include "shell/Startup.h"

#include "rules/OrdinanceRules.h"
#include "setup/DatabaseSetup.h"
#include "shell/BackupSet.h"
#include "store/CloseStamp.h"
#include "store/DatabaseError.h"
#include "store/DatabaseFile.h"
#include "store/DatabaseSettings.h"
#include "store/Dialogs.h"
#include "store/FolderLock.h"
#include "store/ReplacingFile.h"
#include "store/TADODataSetMod.h"
#include "store/TADOModConnection.h"
#include "store/TextHelpers.h"
#include "store/Win1252.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <sqlite3.h>
#include <utility>

namespace {
// Reads the version numbers over c, which opens the file the start-up would use.
VersionProbe probeWith(const ProgramFolder &folder, TADOModConnection &c, bool exclusive)
{
    // The current file comes before the previous generation; when neither exists, the probe
    // returns at once without opening anything.
    VersionProbe probe;
    if (QFileInfo::exists(folder.database())) {
        probe.file = folder.database();
    } else if (QFileInfo::exists(folder.previousDatabase())) {
        probe.file = folder.previousDatabase();
        probe.previousGeneration = true;
    } else {
        return probe;
    }
    auto failed = [&probe](const EDatabaseError &e, VersionProbe::Status other) {
        probe.error = e.message();
        // Only the low byte of the engine code is compared, which is the primary SQLite result
        // code, so extended codes such as a busy-recovery variant still count as SQLITE_BUSY.
        const int code = e.engineCode() & 0xFF;
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED) {
            probe.status = VersionProbe::Status::InUse;
            probe.error = DatabaseInUseText(probe.file);
        } else if (code == SQLITE_CORRUPT) {
            probe.status = VersionProbe::Status::Damaged;
        } else if (code == SQLITE_NOTADB) {
            probe.status = VersionProbe::Status::Unreadable;
        } else {
            probe.status = other;
        }
        return probe;
    };
    c.setDatenbankName(probe.file);
    c.setPWD(DatabasePassword());
    // The previous-generation file is only read, so it is never opened exclusively; the current
    // file is exclusive only for the probe whose connection is kept.
    c.setExclusive(exclusive && !probe.previousGeneration);
    c.setWriteAheadLog(false); // nothing is written before the file is known to be sound
    try {
        c.Open();
    } catch (const EDatabaseError &e) {
        return failed(e, VersionProbe::Status::Failed);
    }
    try {
        // A failure here comes after a successful open, so an unclassified code counts as
        // NoVersion rather than Failed.
        probe.version = c.ScalarValue(QStringLiteral("select VersionNummer as ID from Merk")).toInt();
        probe.status = VersionProbe::Status::Opened;
    } catch (const EDatabaseError &e) {
        return failed(e, VersionProbe::Status::NoVersion);
    }
    try {
        probe.subVersion = c.ScalarValue(QStringLiteral("select VersionUnterNummer as ID from Merk")).toInt();
    } catch (const EDatabaseError &) {
        // A file without VersionUnterNummer counts as sub-version 0; for version 6 that leads to
        // no action.
        probe.subVersion = 0;
    }
    if (probe.previousGeneration)
        return probe; // it is only read, and the copy taken over is checked
    try {
        // Every start stamps the opening and every regular close the closing.
        probe.uncleanShutdown =
            c.ScalarValue(QStringLiteral("select count(*) from Merk where Geoeffnet is not null and "
                                         "(Geschlossen is null or Geschlossen < Geoeffnet)"))
                .toInt() > 0;
    } catch (const EDatabaseError &) {
        // If the stamps cannot be read, the start counts as unclean, so the full check below runs.
        probe.uncleanShutdown = true;
    }
    // A run that ended normally left a sound file (every close also writes a checked backup copy), so
    // a clean start reads only what it needs and its time does not grow with the file. After a run
    // that did not end normally the whole file is checked before anything writes to it.
    if (!probe.uncleanShutdown)
        return probe;
    try {
        // A non-empty problem text marks the file Damaged; the message quotes the file and the
        // problems.
        const QString problems = CheckOpenDatabase(c, true);
        if (!problems.isEmpty()) {
            probe.status = VersionProbe::Status::Damaged;
            probe.error = QStringLiteral("Die Datenbank \"%1\" ist beschädigt (%2).").arg(probe.file, problems);
        }
    } catch (const EDatabaseError &e) {
        // The file opened with this password, so a page that cannot be read is damage.
        failed(e, VersionProbe::Status::Damaged);
        // failed() sets the status from the code, and anything but InUse is then forced to
        // Damaged, so a failure during the check never ends as Failed or NoVersion.
        if (probe.status != VersionProbe::Status::InUse)
            probe.status = VersionProbe::Status::Damaged;
    }
    return probe;
}
} // namespace

VersionProbe ProbeDatabaseVersion(const ProgramFolder &folder)
{
    TADOModConnection c;
    // Probes without the exclusive flag over a temporary connection; replaceUnusable uses this to
    // check a restored backup.
    return probeWith(folder, c, false);
}

VersionProbe ProbeDatabaseVersion(const ProgramFolder &folder, TADOModConnection &keep)
{
    const VersionProbe probe = probeWith(folder, keep, true);
    // Only a current-generation file that opened soundly stays open on keep, so the caller never
    // adopts a damaged or previous-generation file.
    if (probe.status != VersionProbe::Status::Opened || probe.previousGeneration)
        keep.Close();
    return probe;
}

VersionAction ActionForVersion(int version, int subVersion)
{
    // A version of 0 leads to creating; for example, (6, 3) upgrades, while (6, 1), (6, 6) and any
    // version from 7 on need nothing.
    if (version == 0)
        return VersionAction::Create;
    if (version >= 1 && version <= 4)
        return VersionAction::TooOld;
    if (version == 5)
        return VersionAction::TakeOver;
    if (version == 6 && subVersion >= 2 && subVersion <= 5)
        return VersionAction::Upgrade;
    return VersionAction::None;
}

StartupProbe::StartupProbe(const ProgramFolder &folder)
    : m_folder(folder), m_connection(std::make_unique<TADOModConnection>())
{
}

StartupProbe::~StartupProbe()
{
    if (m_worker.joinable())
        m_worker.join();
}

void StartupProbe::Begin()
{
    // Starts the worker only once: not while one is joinable and not after finish(); calling
    // finish() alone also works, and it then runs the probe on the calling thread.
    if (!m_worker.joinable() && !m_finished)
        m_worker = std::thread([this] { run(); });
}

void StartupProbe::run()
{
    // Any exception from the lock or the probe is stored and rethrown by finish() on the caller's
    // thread, because an exception leaving a std::thread function ends the program.
    try {
        QDir().mkpath(m_folder.path);
        auto lock = std::make_unique<FolderLock>(m_folder.path);
        // When the lock is not gained within 5000 ms, m_lock stays empty, the cleanup and the
        // probe are skipped, and PrepareDatabase reports the database as in use.
        if (lock->acquire(5000)) {
            m_lock = std::move(lock);
            RemoveLeftovers(m_folder, &m_keptLogs);
            // The probe opens the file on the connection the program goes on with when nothing is
            // to be done, so that the key is derived once per start.
            m_probe = ProbeDatabaseVersion(m_folder, *m_connection);
        }
    } catch (...) {
        m_error = std::current_exception();
    }
}

void StartupProbe::finish()
{
    // Joining first makes the worker's writes to m_lock, m_probe and the other members visible
    // before they are read here.
    if (m_worker.joinable())
        m_worker.join();
    else if (!m_finished)
        run();
    m_finished = true;
    if (m_error)
        std::rethrow_exception(std::exchange(m_error, nullptr));
}

StartupSequence::StartupSequence(const ProgramFolder &folder, TADOModConnection &connection, StartupHooks hooks,
                                 std::unique_ptr<StartupProbe> ahead)
    : m_folder(folder), m_connection(connection), m_hooks(std::move(hooks)), m_ahead(std::move(ahead))
{
}

StartupSequence::~StartupSequence() = default;

bool StartupSequence::keepAside(const QString &file, const QString &reason)
{
    try {
        m_keptAside = KeepDatabaseAside(file);
    } catch (const EDatabaseError &e) {
        ShowInfo(QStringLiteral("%1\n%2\nDas Programm wird beendet, damit keine Daten verloren gehen.")
                     .arg(reason, e.message()));
        // Without the file kept aside the start ends, so nothing is created while the unusable
        // file is still in place.
        return false;
    }
    ShowInfo(QStringLiteral("%1\nDie Datei wurde unverändert unter \"%2\" aufbewahrt. Es wird jetzt eine neue, leere "
                            "Datenbank angelegt.")
                 .arg(reason, m_keptAside));
    return true;
}

bool StartupSequence::runWork(bool takeOver, const std::function<void()> &work)
{
    BusyCursor busy;
    if (m_hooks.creationWindow)
        m_hooks.creationWindow(true, takeOver);
    bool ok = true;
    // A database error is shown and answered as false; the creation window is closed again in that
    // case too.
    try {
        work();
    } catch (const EDatabaseError &e) {
        ShowInfo(QStringLiteral("Die Datenbank konnte nicht angelegt bzw. aktualisiert werden: %1").arg(e.message()));
        ok = false;
    }
    if (m_hooks.creationWindow)
        m_hooks.creationWindow(false, takeOver);
    return ok;
}

bool StartupSequence::createNew()
{
    return runWork(false, [this] { DatabaseSetup::CreateNewDatabase(m_folder.database()); });
}

// A file that cannot be used is never changed: the user chooses between ending the program and
// keeping the file aside, after which the newest sound backup comes back, or a new database.
bool StartupSequence::replaceUnusable(const VersionProbe &probe)
{
    // Backups are offered only for a current-generation file; a previous-generation file gets an
    // empty BackupInfo, which leaves keeping it aside and creating a new database as the only
    // choice.
    const BackupInfo backup = probe.previousGeneration ? BackupInfo{} : NewestSoundBackup(m_folder);
    QString text = probe.error + QStringLiteral("\n\n");
    // Damaged points at the file; otherwise a backup that opens with the same password points at
    // damage, and with no backup both causes stay open.
    if (probe.status == VersionProbe::Status::Damaged)
        text += QStringLiteral("Die Datei ist beschädigt.");
    else if (backup.number > 0)
        text += QStringLiteral("Vielleicht ist das eingestellte Kennwort falsch. Die Sicherungen lassen sich mit "
                               "diesem Kennwort öffnen, die Datei ist also wahrscheinlich beschädigt.");
    else
        text += QStringLiteral("Wahrscheinlich ist das eingestellte Kennwort falsch (Einstellung --db-password-file "
                               "oder NIVARO_DB_PASSWORD); sonst ist die Datei beschädigt.");
    text += QStringLiteral(" Die Datei selbst wird in keinem Fall verändert.\n\n");
    if (backup.number > 0)
        text += QStringLiteral("Ja: Die Datei wird unter neuem Namen beiseitegelegt und die Sicherung Nr. %1 vom %2 "
                               "wird wiederhergestellt.")
                    .arg(backup.number)
                    .arg(backup.written.toString(QStringLiteral("dd.MM.yyyy HH:mm")));
    else
        text += QStringLiteral("Ja: Die Datei wird unter neuem Namen beiseitegelegt und eine neue, leere Datenbank "
                               "angelegt.");
    text += QStringLiteral("\nNein: Das Programm wird beendet; prüfen Sie das Kennwort und starten Sie erneut.");
    if (!AskSetAside(text))
        return false;
    // Without a backup, keeping the file aside and creating the new database must both succeed.
    if (backup.number == 0)
        return keepAside(probe.file, probe.error) && createNew();
    try {
        RestoreBackup(m_folder, backup.number, &m_keptAside);
    } catch (const EDatabaseError &e) {
        ShowInfo(QStringLiteral("Die Sicherung konnte nicht wiederhergestellt werden: %1").arg(e.message()));
        return false;
    }
    ShowInfo(QStringLiteral("Die Datei wurde unverändert unter \"%1\" aufbewahrt. Die Sicherung Nr. %2 wurde "
                            "wiederhergestellt; Änderungen seit dieser Sicherung fehlen.")
                 .arg(m_keptAside)
                 .arg(backup.number));
    // The restored file is probed again and dispatched like a normal start, so a restored older
    // version is still taken over or upgraded.
    const VersionProbe restored = ProbeDatabaseVersion(m_folder);
    if (restored.status != VersionProbe::Status::Opened) {
        ShowInfo(restored.error);
        return false;
    }
    return dispatch(restored);
}

bool StartupSequence::dispatch(const VersionProbe &probe)
{
    switch (ActionForVersion(probe.version, probe.subVersion)) {
    case VersionAction::Create:
        // Version 0 on a file that opened means a file without a valid version, which is kept
        // aside first; with no file at all, a new database is created at once.
        if (probe.status == VersionProbe::Status::Opened &&
            !keepAside(probe.file, QStringLiteral("Die Datenbank \"%1\" hat keine gültige Version.").arg(probe.file)))
            return false;
        return createNew();
    case VersionAction::TooOld:
        ShowInfo(QStringLiteral("Zu alte Version, bitte führen Sie vor der Datenübernahme alle vorigen "
                                "Aktualisierungsschritte durch."));
        return false;
    case VersionAction::TakeOver:
        // The previous generation is copied to the current database name; m_tookOver makes Run
        // show the consistency check later.
        if (!runWork(true,
                     [this, probe] { DatabaseSetup::TakeOverPreviousGeneration(probe.file, m_folder.database()); }))
            return false;
        m_tookOver = true;
        return true;
    case VersionAction::Upgrade:
        return runWork(false, [this] { DatabaseSetup::UpgradeInGeneration(m_folder.database()); });
    case VersionAction::None:
        return true;
    }
    return true;
}

bool StartupSequence::PrepareDatabase()
{
    // PrepareDatabase may adopt the probe's connection or replace the file, so it requires a
    // closed connection.
    if (m_connection.Connected()) {
        ShowInfo(QStringLiteral("Fehler: Datenbank ist connected"));
        return false;
    }
    // Uses the probe started ahead when there is one, otherwise runs one now on this thread;
    // moving it out means a second call probes afresh.
    const std::unique_ptr<StartupProbe> ahead = m_ahead ? std::move(m_ahead) : std::make_unique<StartupProbe>(m_folder);
    ahead->finish();
    if (!ahead->m_lock) {
        ShowInfo(DatabaseInUseText(m_folder.database()));
        return false;
    }
    // The folder lock passes to the sequence and is held until OpenDatabase has the file open
    // exclusively.
    m_lock = std::move(ahead->m_lock);
    if (!ahead->m_keptLogs.isEmpty())
        ShowInfo(KeptLogsText(ahead->m_keptLogs));
    const VersionProbe probe = ahead->m_probe;
    // The working connection goes on with the file the probe left open when nothing is to be done.
    if (ahead->m_connection->Connected() && ActionForVersion(probe.version, probe.subVersion) == VersionAction::None)
        m_connection.Adopt(*ahead->m_connection);
    ahead->m_connection->Close();
    bool ok = false;
    // In use and failed opens only report; unreadable or damaged files go to the set-aside choice;
    // a missing version is kept aside and replaced; any other status is dispatched by version.
    switch (probe.status) {
    case VersionProbe::Status::InUse:
    case VersionProbe::Status::Failed:
        ShowInfo(probe.error);
        return false;
    case VersionProbe::Status::Unreadable:
    case VersionProbe::Status::Damaged:
        ok = replaceUnusable(probe);
        break;
    case VersionProbe::Status::NoVersion:
        ok = keepAside(probe.file,
                       QStringLiteral("Die Datenbank \"%1\" enthält keine lesbare Versionsangabe.").arg(probe.file)) &&
             createNew();
        break;
    case VersionProbe::Status::NoFile:
    case VersionProbe::Status::Opened:
        ok = dispatch(probe);
        break;
    }
    if (!ok)
        return false;
    // The ec folder is created only after the database is prepared successfully.
    QDir().mkpath(m_folder.ecFolder());
    return true;
}

bool StartupSequence::OpenDatabase()
{
    // The probe left the file open when nothing had to change; opening it again then only turns on the
    // write-ahead log.
    if (!m_connection.Connected() || !m_connection.exclusive() || m_connection.DatenbankName() != m_folder.database()) {
        m_connection.Close();
        m_connection.setDatenbankName(m_folder.database());
        m_connection.setPWD(DatabasePassword());
        m_connection.setExclusive(true);
    }
    m_connection.setWriteAheadLog(true);
    try {
        m_connection.Open();
    } catch (const EDatabaseError &e) {
        // A failed open leaves the connection closed and ends the start with the engine's message.
        m_connection.Close();
        ShowInfo(e.message());
        return false;
    }
    DatabaseSetup::RunStartupStatements(m_connection);
    StampWhenClosed(m_connection);
    m_lock.reset(); // from here on the exclusive connection keeps other programs out
    return true;
}

bool StartupSequence::CheckDisclaimer()
{
    // Checks, shows the disclaimer hook if there is one, then checks again, so only an acceptance
    // written during the hook lets the program go on.
    if (IsDisclaimerAccepted(m_connection))
        return true;
    if (m_hooks.disclaimer)
        m_hooks.disclaimer(m_connection);
    if (IsDisclaimerAccepted(m_connection))
        return true;
    ShowInfo(QStringLiteral("Programm wegen Nichtzustimmung beendet."));
    return false;
}

bool StartupSequence::Run()
{
    // Each step runs only after the previous one succeeded; every step shows its own message
    // before answering false.
    if (!PrepareDatabase() || !OpenDatabase() || !CheckDisclaimer())
        return false;
    if (m_tookOver)
        ShowInfo(ConsistencyCheck(m_connection, m_folder));
    return true;
}

int WorkstationNumber()
{
    // Falls back to the host name when the platform gives no machine id, so in that case renaming
    // the computer changes the number.
    QByteArray id = QSysInfo::machineUniqueId();
    if (id.isEmpty())
        id = QSysInfo::machineHostName().toUtf8();
    return CheckCodeOfBytes(id);
}

bool IsDisclaimerAccepted(TADOModConnection &connection)
{
    try {
        SqlStatement stmt(connection.handle(), QStringLiteral("select FN, FC from Merk"));
        if (!stmt.step())
            return false;
        const int fn = stmt.value(0).toInt();
        const int fc = stmt.value(1).toInt();
        // The disclaimer counts as accepted only on the workstation that accepted it: FN must
        // equal this machine's number and FC the check code of FN's digits, so a database copied
        // to another computer asks again.
        return fn == WorkstationNumber() && fc == CheckCode(QString::number(fn));
    } catch (const EDatabaseError &) {
        return false;
    }
}

void AcceptDisclaimer(TADOModConnection &connection)
{
    // Writes the same FN and FC pair that IsDisclaimerAccepted compares into the Merk row.
    TADODataSetMod merk(&connection);
    merk.OpenSQL(QStringLiteral("select * from Merk"));
    EnsureEditing(merk);
    const int fn = WorkstationNumber();
    merk.FieldByName(QStringLiteral("FN"))->setAsInteger(fn);
    merk.FieldByName(QStringLiteral("FC"))->setAsInteger(CheckCode(QString::number(fn)));
    merk.Post();
}

QString ConsistencyCheck(TADOModConnection &connection, const ProgramFolder &folder)
{
    // Query errors are swallowed and give an empty list, so a failing query only leaves its
    // paragraph out.
    auto farmList = [&connection](const QString &sql) {
        QStringList farms;
        try {
            SqlStatement stmt(connection.handle(), sql);
            while (stmt.step())
                farms << stmt.value(0).toString();
        } catch (const EDatabaseError &) {
        }
        return farms;
    };
    QString text;
    // Lists farms above number 1 whose fields in years after 2020 have no field block, or one
    // shorter than 16 characters.
    const QStringList fieldBlocks =
        farmList(QStringLiteral("select distinct BetriebsNr from Schlag where BetriebsNr > 1 and %1 and "
                                "(Feldblock is null or length(Feldblock) < 16) order by BetriebsNr")
                     .arg(OrdinanceRules::SqlYearAfter2020(QStringLiteral("Jahr"))));
    if (!fieldBlocks.isEmpty())
        text += QStringLiteral("Feldblocknummer in den Betrieben mit folgender Betriebsnummer unvollständig "
                               "(16-stellig einschließlich DEBBLI):\n") +
                fieldBlocks.join(QStringLiteral(", ")) + QLatin1Char('\n');
    const QStringList origins = farmList(QStringLiteral(
        "select distinct BetriebsNr from S_OrgDung where BetriebsNr > 1 and TaVerfNr is null order by BetriebsNr"));
    if (!origins.isEmpty())
        text += QStringLiteral("Tierart/Verfahren der eigenen organischen Dünger in den Betrieben mit folgender "
                               "Betriebsnummer unvollständig zugewiesen:\n") +
                origins.join(QStringLiteral(", "));
    QString message = text;
    // Fehler.txt is written only when something was found, with CRLF line ends in Windows-1252;
    // the Nverf reminder is added in every case.
    if (!text.isEmpty()) {
        QString crlf = text;
        crlf.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        ReplacingFile::write(folder.errorProtocol(), ToWin1252(crlf));
        message += QStringLiteral("\nDas Fehlerprotokoll finden Sie in der Datei Fehler.txt.");
    }
    message += QStringLiteral("\nBitte ergänzen Sie bei allen eigenen organischen Düngemitteln noch den Nverf-Gehalt "
                              "und die Herkunft.");
    return message;
}
