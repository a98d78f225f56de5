// dBASE attribute tables (shape files) read through shapelib, texts decoded by the table's code page.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

struct DbfTable
{
    QStringList fieldNames; // trimmed
    QList<char> fieldTypes; // 'C', 'N', 'F', 'D', 'L', …
    QString codePage;       // as the file tells it ("LDID/87", the .cpg text), may be empty
    // One entry per record that is not marked deleted: numeric fields as double (invalid when
    // empty), other fields as decoded text.
    std::vector<QVariantList> records;
};

// Reads the whole table; throws EDatabaseError with a German text when the file cannot be read.
// progress(done, total) is called per record.
DbfTable ReadDbfTable(const QString &fileName, const std::function<void(int, int)> &progress = {});
