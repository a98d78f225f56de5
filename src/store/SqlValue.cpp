/*
 * Converts between Qt values and SQLite's storage classes, and fixes the text form in which dates
 * are stored and written into SQL. BindValue maps a QVariant to the matching sqlite3_bind call.
 * ColumnValue builds a QVariant from the column's runtime storage class rather than its declared
 * type.
 */
#include "store/SqlValue.h"

#include <sqlite3.h>

QString SqlDateText(const QDateTime &dt)
{
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QDateTime ParseSqlDate(const QString &text)
{
    // Three forms are tried in turn: with a space, with a 'T', and the first ten characters as a
    // date at midnight. For example, "2024-01-31 12:00" lacks seconds and fails the first two, so
    // it becomes 2024-01-31 00:00:00. Empty or unparseable text gives an invalid QDateTime.
    const QString t = text.trimmed();
    QDateTime dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid())
        dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
        if (d.isValid())
            dt = QDateTime(d, QTime(0, 0));
    }
    return dt;
}

QString SqlDateLiteral(const QDateTime &dt)
{
    return QLatin1Char('\'') + SqlDateText(dt) + QLatin1Char('\'');
}

QString SqlQuote(const QString &text)
{
    QString t = text;
    // Each single quote is doubled, so O'Brien becomes 'O''Brien'.
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

void BindValue(sqlite3_stmt *stmt, int index, const QVariant &value)
{
    // Both an invalid and a null QVariant bind SQL NULL.
    if (!value.isValid() || value.isNull()) {
        sqlite3_bind_null(stmt, index);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        sqlite3_bind_int(stmt, index, value.toBool() ? 1 : 0);
        break;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        sqlite3_bind_int64(stmt, index, value.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(stmt, index, value.toDouble());
        break;
    case QMetaType::QDateTime:
        // SQLITE_TRANSIENT makes the engine copy the text, because the temporary QString dies at
        // the end of the statement. The length -1 reads up to the terminator that utf16()
        // provides.
        sqlite3_bind_text16(stmt, index, SqlDateText(value.toDateTime()).utf16(), -1, SQLITE_TRANSIENT);
        break;
    case QMetaType::QDate:
        sqlite3_bind_text16(stmt, index, SqlDateText(QDateTime(value.toDate(), QTime(0, 0))).utf16(), -1,
                            SQLITE_TRANSIENT);
        break;
    case QMetaType::QByteArray: {
        const QByteArray b = value.toByteArray();
        sqlite3_bind_blob(stmt, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        break;
    }
    default: {
        const QString s = value.toString();
        // The length is in bytes, two per UTF-16 unit.
        sqlite3_bind_text16(stmt, index, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
        break;
    }
    }
}

QVariant ColumnValue(sqlite3_stmt *stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER: {
        const qint64 v = sqlite3_column_int64(stmt, column);
        // Values that fit in 32 bits come back as int and larger ones as qint64. For example,
        // 3000000000 arrives as qint64.
        if (v >= INT32_MIN && v <= INT32_MAX)
            return QVariant(int(v));
        return QVariant(v);
    }
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, column));
    case SQLITE_TEXT: {
        const auto *p = static_cast<const char16_t *>(sqlite3_column_text16(stmt, column));
        const int bytes = sqlite3_column_bytes16(stmt, column);
        // The byte count is halved to get the number of UTF-16 characters.
        return QVariant(QString(reinterpret_cast<const QChar *>(p), bytes / 2));
    }
    case SQLITE_BLOB: {
        const void *p = sqlite3_column_blob(stmt, column);
        return QVariant(QByteArray(static_cast<const char *>(p), sqlite3_column_bytes(stmt, column)));
    }
    default:
        // This covers SQL NULL, which gives an invalid QVariant.
        return QVariant();
    }
}
