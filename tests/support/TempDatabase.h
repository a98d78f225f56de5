// Throwaway database files for tests: the schema is built once per test binary and copied per test.
#pragma once

#include "QtPrinters.h"
#include "store/TADOModConnection.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

class TempDatabase
{
public:
    enum Content { EmptySchema, NewDatabase };
    // A copy of an empty database with the full schema (or a new database with every reference
    // row, as the program creates it), opened.
    explicit TempDatabase(Content content = EmptySchema);
    QString fileName() const { return m_file; }
    QString dir() const { return m_dir.path(); }
    TADOModConnection &connection() { return m_connection; }

private:
    QTemporaryDir m_dir;
    QString m_file;
    TADOModConnection m_connection;
};

// Opens the database file with the program's key, as the program opens it.
void OpenDatabaseFile(TADOModConnection &c, const QString &file);

// SHA-256 of a file's bytes, to show that a database file stayed as it was; empty when the file cannot
// be read.
QByteArray FileHash(const QString &file);

// Paths of the shared template databases (created on first use).
QString TemplateDatabaseFile();
QString NewDatabaseTemplateFile();
