/*
 * Reads a whole dBASE table through shapelib into field names, field types and one value list per
 * record. CharsetOf maps the table's code-page text to one of a few decodings once, and
 * DbfTextDecoder applies it to every field name and text value. shapelib reports read errors
 * through its error hook, which sets a thread-local flag. ReadDbfTable checks that flag after each
 * record and at the end, and throws EDatabaseError when it is set. The unique_ptr closes the file
 * handle whether the read returns or throws.
 */
#include "controls/sheet/DbfReader.h"

#include "store/DatabaseError.h"
#include "store/TextHelpers.h"
#include "store/Win1252.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <memory>
#include <shapefil.h>

namespace {
enum class Charset { Oem, Win1252, Utf8, Latin1, Other };

// Classifies a code-page text regardless of case. An empty text means the DOS code page. "LDID/n"
// takes n as a decimal driver number, so "LDID/87" gives 0x57 and thus Windows-1252. Other names
// are compared after blanks, hyphens and underscores are removed, so "Windows-1252" and "CP 1252"
// both match. An unknown name is kept in otherName for QStringDecoder, trimmed but not
// upper-cased.
Charset CharsetOf(const QString &codePage, QByteArray *otherName)
{
    const QString cp = codePage.trimmed().toUpper();
    if (cp.isEmpty())
        return Charset::Oem;
    if (cp.startsWith(QLatin1String("LDID/"))) {
        switch (cp.mid(5).toInt()) {
        case 0x03:
        case 0x57:
        case 0x58:
        case 0x59:
            return Charset::Win1252;
        default:
            return Charset::Oem; // 0x01 (437), 0x02 (850), 0 and DOS code pages of other countries
        }
    }
    QString name = cp;
    name.remove(QLatin1Char(' '));
    name.remove(QLatin1Char('-'));
    name.remove(QLatin1Char('_'));
    if (name == QLatin1String("UTF8") || name == QLatin1String("65001"))
        return Charset::Utf8;
    if (name == QLatin1String("1252") || name == QLatin1String("ANSI1252") || name == QLatin1String("CP1252") ||
        name == QLatin1String("WINDOWS1252") || name == QLatin1String("ANSI"))
        return Charset::Win1252;
    if (name == QLatin1String("88591") || name == QLatin1String("ISO88591") || name == QLatin1String("LATIN1"))
        return Charset::Latin1;
    if (name == QLatin1String("437") || name == QLatin1String("850") || name == QLatin1String("CP437") ||
        name == QLatin1String("CP850") || name == QLatin1String("OEM"))
        return Charset::Oem;
    *otherName = codePage.trimmed().toLatin1();
    return Charset::Other;
}
// Decodes the texts of one table by its code page, read once for the table; without a code page (or
// with an unknown one) the DOS code page is assumed, as older attribute tables carry it.
class DbfTextDecoder
{
public:
    explicit DbfTextDecoder(const QString &codePage) : m_charset(CharsetOf(codePage, &m_otherName)) {}

    QString operator()(const QByteArray &bytes) const
    {
        switch (m_charset) {
        case Charset::Win1252:
            return FromWin1252(bytes);
        case Charset::Utf8:
            return QString::fromUtf8(bytes);
        case Charset::Latin1:
            return QString::fromLatin1(bytes);
        case Charset::Other: {
            QStringDecoder decoder(m_otherName.constData());
            // A name that QStringDecoder does not know falls through to the DOS decoding below.
            if (decoder.isValid())
                return decoder.decode(bytes);
            break;
        }
        case Charset::Oem:
            break;
        }
        return OemToAnsiText(bytes);
    }

private:
    QByteArray m_otherName;
    Charset m_charset;
};
} // namespace

namespace {
// shapelib reports read failures through its error hook (by default on stderr); a failure while
// reading makes the whole table unusable.
thread_local bool t_readFailed = false;
// Only notes the failure, so shapelib's message text is dropped.
void NoteDbfError(const char *)
{
    t_readFailed = true;
}

struct DbfCloser
{
    void operator()(DBFInfo *dbf) const { DBFClose(dbf); }
};
} // namespace

DbfTable ReadDbfTable(const QString &fileName, const std::function<void(int, int)> &progress)
{
    SAHooks hooks;
    SASetupDefaultHooks(&hooks);
    hooks.Error = NoteDbfError;
    // Reset on each call, since the flag outlives earlier reads on the same thread.
    t_readFailed = false;
    std::unique_ptr<DBFInfo, DbfCloser> handle(DBFOpenLL(QFile::encodeName(fileName).constData(), "rb", &hooks));
    DBFHandle dbf = handle.get();
    if (!dbf)
        throw EDatabaseError(QStringLiteral("Die dBase-Datei \"%1\" kann nicht gelesen werden.").arg(fileName));
    const QString damaged =
        QStringLiteral("Die dBase-Datei \"%1\" ist unvollständig oder beschädigt und kann nicht gelesen werden.")
            .arg(fileName);
    // The header's record count must fit the file: a cut-off or damaged header would otherwise make
    // the reader walk (and keep) millions of records that do not exist.
    const qint64 size = QFileInfo(fileName).size();
    const int records = DBFGetRecordCount(dbf);
    // Example: a header of 322 bytes and 1000 records of 50 bytes need at least 50322 bytes. A
    // shorter file is refused before any record is read.
    if (records < 0 || dbf->nRecordLength <= 0 || dbf->nHeaderLength <= 0 ||
        qint64(dbf->nHeaderLength) + qint64(records) * dbf->nRecordLength > size)
        throw EDatabaseError(damaged);
    DbfTable table;
    table.codePage = QString::fromLatin1(DBFGetCodePage(dbf));
    const DbfTextDecoder decode(table.codePage);
    const int fields = DBFGetFieldCount(dbf);
    for (int f = 0; f < fields; ++f) {
        // Zero-filled and one char longer than the name length limit, leaving room for the
        // terminator.
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        DBFGetFieldInfo(dbf, f, name, nullptr, nullptr);
        table.fieldNames << decode(QByteArray(name)).trimmed();
        table.fieldTypes << DBFGetNativeFieldType(dbf, f);
    }
    for (int r = 0; r < records; ++r) {
        // Deleted records are counted as well, so done reaches total.
        if (progress)
            progress(r + 1, records);
        if (DBFIsRecordDeleted(dbf, r))
            continue;
        QVariantList values;
        values.reserve(fields);
        for (int f = 0; f < fields; ++f) {
            const char type = table.fieldTypes.at(f);
            if (type == 'N' || type == 'F') {
                // An empty numeric field becomes an invalid QVariant rather than 0.
                if (DBFIsAttributeNULL(dbf, r, f))
                    values << QVariant();
                else
                    values << DBFReadDoubleAttribute(dbf, r, f);
            } else {
                const char *raw = DBFReadStringAttribute(dbf, r, f);
                values << decode(QByteArray(raw ? raw : ""));
            }
        }
        // Checked per record, so a damaged file stops at the first record that fails instead of
        // reading on.
        if (t_readFailed)
            throw EDatabaseError(damaged);
        table.records.push_back(std::move(values));
    }
    if (t_readFailed)
        throw EDatabaseError(damaged);
    return table;
}
