#include "Startup.h"

#include "DatabaseError.h"
#include "DatabaseSettings.h"
#include "DatabaseSetup.h"
#include "Dialogs.h"
#include "TADODataSetMod.h"
#include "TADOModConnection.h"
#include "TextHelpers.h"
#include "Win1252.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <sqlite3.h>

VersionProbe ProbeDatabaseVersion(const ProgramFolder &folder)
{
    VersionProbe probe;
    if (QFileInfo::exists(folder.database())) {
        probe.file = folder.database();
    } else if (QFileInfo::exists(folder.previousDatabase())) {
        probe.file = folder.previousDatabase();
        probe.previousGeneration = true;
    } else {
        return probe;
    }
    TADOModConnection c;
    c.setDatenbankName(probe.file);
    c.setPWD(DatabasePassword());
    try {
        c.Open();
    } catch (const EDatabaseError &e) {
        probe.error = e.message();
        const int code = e.engineCode() & 0xFF;
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
            probe.status = VersionProbe::Status::InUse;
        else if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT)
            probe.status = VersionProbe::Status::Unreadable;
        else
            probe.status = VersionProbe::Status::Failed;
        return probe;
    }
    try {
        probe.version = c.ScalarValue(QStringLiteral("select VersionNummer as ID from Merk")).toInt();
        probe.status = VersionProbe::Status::Opened;
    } catch (const EDatabaseError &e) {
        const int code = e.engineCode() & 0xFF;
        probe.error = e.message();
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED) {
            probe.status = VersionProbe::Status::InUse;
            probe.error = DatabaseInUseText(probe.file);
        } else {
            probe.status = VersionProbe::Status::NoVersion;
        }
        return probe;
    }
    try {
        probe.subVersion = c.ScalarValue(QStringLiteral("select VersionUnterNummer as ID from Merk")).toInt();
    } catch (const EDatabaseError &) {
        probe.subVersion = 0;
    }
    return probe;
}

VersionAction ActionForVersion(int version, int subVersion)
{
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

StartupSequence::StartupSequence(const ProgramFolder &folder, TADOModConnection &connection, StartupHooks hooks)
    : m_folder(folder), m_connection(connection), m_hooks(std::move(hooks))
{
}

bool StartupSequence::keepAside(const QString &file, const QString &reason)
{
    const QFileInfo info(file);
    const QString aside = info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".unlesbar-")
                          + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")) + QLatin1Char('.')
                          + info.suffix();
    if (!QFile::rename(file, aside)) {
        ShowInfo(QStringLiteral("%1\nDie Datei \"%2\" konnte nicht beiseitegelegt werden. Das Programm wird beendet, "
                                "damit keine Daten verloren gehen.")
                     .arg(reason, file));
        return false;
    }
    m_keptAside = aside;
    ShowInfo(QStringLiteral("%1\nDie Datei wurde unverändert unter \"%2\" aufbewahrt. Es wird jetzt eine neue, leere "
                            "Datenbank angelegt.")
                 .arg(reason, aside));
    return true;
}

bool StartupSequence::runWork(bool takeOver, const std::function<void()> &work)
{
    BusyCursor busy;
    if (m_hooks.creationWindow)
        m_hooks.creationWindow(true, takeOver);
    bool ok = true;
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

bool StartupSequence::PrepareDatabase()
{
    if (m_connection.Connected()) {
        ShowInfo(QStringLiteral("Fehler: Datenbank ist connected"));
        return false;
    }
    const VersionProbe probe = ProbeDatabaseVersion(m_folder);
    switch (probe.status) {
    case VersionProbe::Status::InUse:
    case VersionProbe::Status::Failed:
        ShowInfo(probe.error);
        return false;
    case VersionProbe::Status::Unreadable: {
        const QString reason = probe.error;
        if (!AskYesNo(reason + QStringLiteral("\n\nIst das eingestellte Kennwort richtig, ist die Datei beschädigt. "
                                              "Soll sie beiseitegelegt und eine neue, leere Datenbank angelegt werden?")))
            return false;
        if (!keepAside(probe.file, reason))
            return false;
        if (!createNew())
            return false;
        break;
    }
    case VersionProbe::Status::NoVersion:
        if (!keepAside(probe.file, QStringLiteral("Die Datenbank \"%1\" enthält keine lesbare Versionsangabe.").arg(probe.file)))
            return false;
        if (!createNew())
            return false;
        break;
    case VersionProbe::Status::NoFile:
    case VersionProbe::Status::Opened:
        switch (ActionForVersion(probe.version, probe.subVersion)) {
        case VersionAction::Create:
            if (probe.status == VersionProbe::Status::Opened
                && !keepAside(probe.file, QStringLiteral("Die Datenbank \"%1\" hat keine gültige Version.").arg(probe.file)))
                return false;
            if (!createNew())
                return false;
            break;
        case VersionAction::TooOld:
            ShowInfo(QStringLiteral("Zu alte Version, bitte führen Sie vor der Datenübernahme alle vorigen "
                                    "Aktualisierungsschritte durch."));
            return false;
        case VersionAction::TakeOver:
            if (!runWork(true, [this, probe] {
                    DatabaseSetup::TakeOverPreviousGeneration(probe.file, m_folder.database());
                }))
                return false;
            m_tookOver = true;
            break;
        case VersionAction::Upgrade:
            if (!runWork(false, [this] { DatabaseSetup::UpgradeInGeneration(m_folder.database()); }))
                return false;
            break;
        case VersionAction::None:
            break;
        }
        break;
    }
    QDir().mkpath(m_folder.ecFolder());
    return true;
}

bool StartupSequence::OpenDatabase()
{
    m_connection.Close();
    m_connection.setDatenbankName(m_folder.database());
    m_connection.setPWD(DatabasePassword());
    m_connection.setExclusive(true);
    try {
        m_connection.Open();
    } catch (const EDatabaseError &e) {
        ShowInfo(e.message());
        return false;
    }
    DatabaseSetup::RunStartupStatements(m_connection);
    return true;
}

bool StartupSequence::CheckDisclaimer()
{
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
    if (!PrepareDatabase() || !OpenDatabase() || !CheckDisclaimer())
        return false;
    if (m_tookOver)
        ShowInfo(ConsistencyCheck(m_connection, m_folder));
    return true;
}

int WorkstationNumber()
{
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
        return fn == WorkstationNumber() && fc == CheckCode(QString::number(fn));
    } catch (const EDatabaseError &) {
        return false;
    }
}

void AcceptDisclaimer(TADOModConnection &connection)
{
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
    const QStringList fieldBlocks = farmList(QStringLiteral(
        "select distinct BetriebsNr from Schlag where BetriebsNr > 1 and Jahr >= 2021 and "
        "(Feldblock is null or length(Feldblock) < 16) order by BetriebsNr"));
    if (!fieldBlocks.isEmpty())
        text += QStringLiteral("Feldblocknummer in den Betrieben mit folgender Betriebsnummer unvollständig "
                               "(16-stellig einschließlich DEBBLI):\n")
                + fieldBlocks.join(QStringLiteral(", ")) + QLatin1Char('\n');
    const QStringList origins = farmList(QStringLiteral(
        "select distinct BetriebsNr from S_OrgDung where BetriebsNr > 1 and TaVerfNr is null order by BetriebsNr"));
    if (!origins.isEmpty())
        text += QStringLiteral("Tierart/Verfahren der eigenen organischen Dünger in den Betrieben mit folgender "
                               "Betriebsnummer unvollständig zugewiesen:\n")
                + origins.join(QStringLiteral(", "));
    QString message = text;
    if (!text.isEmpty()) {
        QFile f(folder.errorProtocol());
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            Win1252Writer w(f);
            QString crlf = text;
            crlf.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
            w.write(crlf);
        }
        message += QStringLiteral("\nDas Fehlerprotokoll finden Sie in der Datei Fehler.txt.");
    }
    message += QStringLiteral("\nBitte ergänzen Sie bei allen eigenen organischen Düngemitteln noch den Nverf-Gehalt "
                              "und die Herkunft.");
    return message;
}
