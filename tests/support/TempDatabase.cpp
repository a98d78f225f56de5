/*
 * Builds each of two template files once per test binary, in temporary folders that last until the
 * program exits. Each TempDatabase copies one template into its own folder and opens the copy with
 * the program's key.
 */
#include "TempDatabase.h"

#include "setup/DatabaseSetup.h"
#include "store/DatabaseSettings.h"
#include "store/Schema.h"

#include <QCryptographicHash>
#include <QFile>

QString TemplateDatabaseFile()
{
    static QTemporaryDir dir;
    static QString file;
    // An empty name means the template has not been built yet; later calls reuse the file.
    if (file.isEmpty()) {
        file = dir.path() + QStringLiteral("/template.mdb");
        TADOModConnection c;
        c.setDatenbankName(file);
        c.setPWD(DatabasePassword());
        c.OpenNew();
        Schema::CreateFullSchema(c);
        c.Close();
    }
    return file;
}

QString NewDatabaseTemplateFile()
{
    static QTemporaryDir dir;
    static QString file;
    if (file.isEmpty()) {
        file = dir.path() + QStringLiteral("/Nivaro2021.mdb");
        DatabaseSetup::CreateNewDatabase(file);
    }
    return file;
}

TempDatabase::TempDatabase(Content content)
{
    m_file = m_dir.path() + QStringLiteral("/Nivaro2021.mdb");
    // Each test gets the same file name inside its own temporary folder.
    QFile::copy(content == NewDatabase ? NewDatabaseTemplateFile() : TemplateDatabaseFile(), m_file);
    OpenDatabaseFile(m_connection, m_file);
}

void OpenDatabaseFile(TADOModConnection &c, const QString &file)
{
    c.setDatenbankName(file);
    c.setPWD(DatabasePassword());
    c.Open();
}

QByteArray FileHash(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // The whole file is read into memory before hashing.
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}
