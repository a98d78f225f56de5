// Throwaway database files for tests: the schema is built once per test binary and copied per test.
#pragma once

#include "QtPrinters.h"
#include "TADOModConnection.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

class TempDatabase
{
public:
    // A copy of an empty database with the full schema, opened.
    TempDatabase();
    QString fileName() const { return m_file; }
    QString dir() const { return m_dir.path(); }
    TADOModConnection &connection() { return m_connection; }

private:
    QTemporaryDir m_dir;
    QString m_file;
    TADOModConnection m_connection;
};

// Path of the shared template database (created on first use).
QString TemplateDatabaseFile();
