#include "CodeLists.h"

#include "DatabaseError.h"
#include "Dialogs.h"
#include "ReferenceData.h"
#include "ReplacingFile.h"
#include "Schema.h"
#include "SqlStatement.h"
#include "TADOModConnection.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <limits>

namespace CodeLists {

namespace {

struct ListInfo
{
    const char *name;
    const char *key;       // one row per key
    const char *code;      // the webKALMO code column (empty: nothing refers to it)
    const char *usedCodes; // the codes the working rows hold
};

const ListInfo kLists[] = {
    {"AlleKalmoKulturen", "FA_NR", "Code_in_webKALMO",
     "SELECT Fruchtart FROM KalmoAnbau UNION SELECT Vorfrucht FROM KalmoAnbau UNION SELECT KalmoNrFrucht FROM "
     "KalmoNMin "
     "UNION SELECT KalmoNrFrucht FROM KalmoOrgDung UNION SELECT KalmoNrFrucht FROM KalmoMinDung"},
    {"KalmoFA", "Fruchtartencode", "", ""},
    {"KalmoMD", "DuengeMittelNr", "Min_Code", "SELECT DngNummerKalmo FROM KalmoMinDung"},
    // Shipped fertilizers carry PARKOR "*", own ones "n" with the code of their origin.
    {"KalmoOD", "OrgDngNummer", "org_code", "SELECT KalmoDngNummer FROM KalmoOrgDung WHERE IFNULL(PARKOR, '') <> 'n'"},
    {"S_OD_VerlusteEigen", "TaVerfNr", "Code_webKALMO", "SELECT KalmoDngNummer FROM KalmoOrgDung WHERE PARKOR = 'n'"},
};

// The four-digit crop codes of webKALMO ("0102"); empty where a crop has none.
const QSet<QString> kCropCodeColumns{QStringLiteral("Fruchtcode_in_Nivaro"), QStringLiteral("Code_in_webKALMO"),
                                     QStringLiteral("Fruchtartencode")};

bool isCropCode(const QString &text)
{
    if (text.size() != 4)
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// The catch-crop codes are the program's own, not taken from the list.
const QSet<QString> kFixedCodes{QStringLiteral("2000"), QStringLiteral("2002")};

const ListInfo *find(const QString &name)
{
    for (const ListInfo &l : kLists)
        if (name.compare(QLatin1String(l.name), Qt::CaseInsensitive) == 0)
            return &l;
    return nullptr;
}

bool isNumber(const ColumnDef &c)
{
    return c.type == ColType::Integer || c.type == ColType::SmallInt || c.type == ColType::Float ||
           c.type == ColType::Bit;
}

// A whole number as its digits, so that "1010" and "1010.0" are the same code.
QString normalCode(const QVariant &v)
{
    if (v.typeId() == QMetaType::Double && v.toDouble() == qint64(v.toDouble()))
        return QString::number(qint64(v.toDouble()));
    return v.toString().trimmed();
}

QString csvCell(const QString &text)
{
    if (!text.contains(QLatin1Char(';')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')) &&
        !text.contains(QLatin1Char('\r')))
        return text;
    QString out = text;
    out.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

struct ParsedFile
{
    QStringList header;
    QList<QStringList> rows;
    QList<QVariantList> values; // converted to the column types
};

ParsedFile parse(const TableDef &def, const ListInfo &info, const QString &file, QStringList &problems)
{
    ParsedFile out;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        problems << QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden.").arg(file);
        return out;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(f.readAll());
    if (utf8.hasError()) {
        problems << QStringLiteral("Die Datei \"%1\" ist keine UTF-8-Textdatei (sie enthält ungültige Zeichen); "
                                   "bitte als CSV in UTF-8 speichern.")
                        .arg(file);
        return out;
    }
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QList<QStringList> rows = ParseCsv(text, QLatin1Char(';'));
    if (rows.isEmpty()) {
        problems << QStringLiteral("Die Datei ist leer.");
        return out;
    }
    out.header = rows.takeFirst();
    std::vector<const ColumnDef *> cols;
    QSet<QString> seen;
    for (QString &name : out.header) {
        name = name.trimmed();
        const ColumnDef *c = def.column(name);
        if (!c || c->type == ColType::Counter)
            problems << QStringLiteral("Unbekannte Spalte \"%1\".").arg(name);
        else if (seen.contains(c->name.toLower()))
            problems << QStringLiteral("Die Spalte \"%1\" steht doppelt in der Kopfzeile.").arg(name);
        else
            name = c->name;
        seen.insert(name.toLower());
        cols.push_back(c);
    }
    const int keyIndex = out.header.indexOf(QString::fromLatin1(info.key));
    if (keyIndex < 0)
        problems << QStringLiteral("Die Schlüsselspalte \"%1\" fehlt.").arg(QString::fromLatin1(info.key));
    if (!problems.isEmpty())
        return out;

    QHash<QString, int> keys;
    for (int r = 0; r < rows.size(); ++r) {
        const int line = r + 2;
        const QStringList &row = rows[r];
        if (row.size() != out.header.size()) {
            problems
                << QStringLiteral("Zeile %1: %2 statt %3 Felder.").arg(line).arg(row.size()).arg(out.header.size());
            continue;
        }
        QVariantList values;
        for (int i = 0; i < row.size(); ++i) {
            const ColumnDef &c = *cols[size_t(i)];
            const QString cell = row[i].trimmed();
            if (!isNumber(c)) {
                if (c.type == ColType::VarChar && cell.size() > c.length)
                    problems << QStringLiteral("Zeile %1, Spalte %2: mehr als %3 Zeichen.")
                                    .arg(line)
                                    .arg(c.name)
                                    .arg(c.length);
                else if (kCropCodeColumns.contains(c.name) && !cell.isEmpty() && !isCropCode(cell))
                    problems << QStringLiteral("Zeile %1, Spalte %2: \"%3\" ist kein vierstelliger Fruchtartencode "
                                               "(vier Ziffern, z. B. 0102).")
                                    .arg(line)
                                    .arg(c.name, cell);
                values << cell;
                continue;
            }
            if (cell.isEmpty()) {
                values << QVariant();
                continue;
            }
            bool ok = false;
            const double x = QString(cell).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
            if (!ok) {
                problems << QStringLiteral("Zeile %1, Spalte %2: \"%3\" ist keine Zahl.").arg(line).arg(c.name, cell);
            } else if (c.type != ColType::Float && x != qint64(x)) {
                problems
                    << QStringLiteral("Zeile %1, Spalte %2: \"%3\" ist keine ganze Zahl.").arg(line).arg(c.name, cell);
            } else if (c.type == ColType::SmallInt && (x < -32768 || x > 32767)) {
                problems << QStringLiteral("Zeile %1, Spalte %2: %3 liegt außerhalb von -32768 bis 32767.")
                                .arg(line)
                                .arg(c.name, cell);
            }
            values << (c.type == ColType::Float ? QVariant(x) : QVariant(qint64(x)));
        }
        const QString key = normalCode(values.value(keyIndex));
        if (key.isEmpty())
            problems << QStringLiteral("Zeile %1: die Schlüsselspalte \"%2\" ist leer.")
                            .arg(line)
                            .arg(QString::fromLatin1(info.key));
        else if (keys.contains(key))
            problems << QStringLiteral("Zeile %1: der Schlüssel %2 = %3 steht schon in Zeile %4.")
                            .arg(line)
                            .arg(QString::fromLatin1(info.key), key)
                            .arg(keys.value(key));
        else
            keys.insert(key, line);
        out.rows << row;
        out.values << values;
    }
    return out;
}

QStringList stillUsed(TADOModConnection &c, const ListInfo &info, const ParsedFile &parsed)
{
    QStringList problems;
    if (!*info.code)
        return problems;
    QSet<QString> offered;
    const int codeIndex = parsed.header.indexOf(QString::fromLatin1(info.code));
    if (codeIndex >= 0)
        for (const QVariantList &v : parsed.values)
            offered.insert(normalCode(v.value(codeIndex)));
    QStringList missing;
    try {
        SqlStatement used(c.handle(), QString::fromLatin1(info.usedCodes));
        while (used.step()) {
            const QString code = normalCode(used.value(0));
            if (code.isEmpty() || code == QLatin1String("0") || kFixedCodes.contains(code) || offered.contains(code))
                continue;
            missing << code;
        }
    } catch (const EDatabaseError &) {
        // Without working tables nothing uses a code.
    }
    missing.sort();
    for (const QString &code : missing)
        problems << QStringLiteral(
                        "Der Code \"%1\" wird in den Arbeitsdaten des Exports noch verwendet, fehlt aber in der Datei.")
                        .arg(code);
    return problems;
}

QString unknownListText(const QString &name)
{
    return QStringLiteral("Unbekannte Codeliste \"%1\". Codelisten: %2").arg(name, Names().join(QStringLiteral(", ")));
}

// A code list's file read and checked against its table and the working rows.
struct CheckedFile
{
    const TableDef *def = nullptr;
    ParsedFile parsed;
    QStringList problems;
};

CheckedFile checkFile(TADOModConnection &c, const QString &name, const QString &file)
{
    CheckedFile out;
    const ListInfo *info = find(name);
    out.def = info ? Schema::FindTable(QString::fromLatin1(info->name)) : nullptr;
    if (!out.def) {
        out.problems << unknownListText(name);
        return out;
    }
    out.parsed = parse(*out.def, *info, file, out.problems);
    if (out.problems.isEmpty())
        out.problems << stillUsed(c, *info, out.parsed);
    return out;
}

} // namespace

QStringList Names()
{
    QStringList out;
    for (const ListInfo &l : kLists)
        out << QString::fromLatin1(l.name);
    return out;
}

QString Export(TADOModConnection &c, const QString &name, const QString &file)
{
    const ListInfo *info = find(name);
    const TableDef *def = info ? Schema::FindTable(QString::fromLatin1(info->name)) : nullptr;
    if (!def)
        return unknownListText(name);
    QStringList cols;
    for (const ColumnDef &col : def->columns)
        cols << col.name;
    QByteArray out = cols.join(QLatin1Char(';')).toUtf8() + "\r\n";
    try {
        SqlStatement s(
            c.handle(),
            QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(cols.join(QStringLiteral(", ")), def->name));
        while (s.step()) {
            QStringList cells;
            for (int i = 0; i < cols.size(); ++i) {
                const QVariant v = s.value(i);
                cells << (v.isNull()                        ? QString()
                          : v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 15)
                                                            : csvCell(v.toString()));
            }
            out += cells.join(QLatin1Char(';')).toUtf8() + "\r\n";
        }
    } catch (const EDatabaseError &e) {
        return e.message();
    }
    QString error;
    if (!ReplacingFile::write(file, out, &error))
        return error;
    return QString();
}

QStringList Check(TADOModConnection &c, const QString &name, const QString &file)
{
    return checkFile(c, name, file).problems;
}

QStringList Import(TADOModConnection &c, const QString &name, const QString &file, int *rows)
{
    if (rows)
        *rows = 0;
    const CheckedFile checked = checkFile(c, name, file);
    if (!checked.problems.isEmpty())
        return checked.problems;
    const TableDef *def = checked.def;
    const ParsedFile &parsed = checked.parsed;
    if (parsed.values.isEmpty()) {
        const int present = c.ScalarValue(QStringLiteral("SELECT count(*) FROM ") + def->name).toInt();
        if (present > 0 &&
            !AskYesNo(QStringLiteral("Die Datei enthält nur die Kopfzeile. Soll die Codeliste %1 mit ihren %2 Zeilen "
                                     "wirklich geleert werden?")
                          .arg(def->name)
                          .arg(present)))
            return {QStringLiteral("Die Datei enthält keine Zeilen; die Codeliste %1 wurde nicht geleert.").arg(def->name)};
    }
    try {
        TransactionScope tx(c);
        c.Execute(QStringLiteral("DELETE FROM ") + def->name);
        QStringList marks;
        for (int i = 0; i < parsed.header.size(); ++i)
            marks << QStringLiteral("?");
        const QString sql =
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(def->name, parsed.header.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        for (const QVariantList &values : parsed.values) {
            SqlParams params;
            for (const QVariant &v : values)
                params.push_back({QString(), v});
            c.Execute(sql, params);
        }
        tx.commit();
    } catch (const EDatabaseError &e) {
        return {e.message()};
    }
    if (rows)
        *rows = int(parsed.values.size());
    return {};
}

} // namespace CodeLists
