/*
 * Moves the webKALMO code tables between the database and semicolon-separated UTF-8 files. The
 * kLists table names, for each list, its table, its key column and its code column, plus two
 * queries: the codes the working rows hold, and the farm's items the list gives no code. Export
 * writes the rows in rowid order. Check and Import both go through checkFile, which parses the
 * file against the table's schema and, only when that finds nothing, looks for codes still in use
 * that the file lacks. Import then replaces every row in one transaction and records the file and
 * time, which Show reads back with the row count and the uncoded items.
 */
#include "exchange/CodeLists.h"

#include "store/DatabaseError.h"
#include "store/Dialogs.h"
#include "store/ReferenceData.h"
#include "store/ReplacingFile.h"
#include "store/Schema.h"
#include "store/SqlStatement.h"
#include "store/SqlValue.h"
#include "store/TADOModConnection.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <limits>

namespace CodeLists {

namespace {

// One entry per code list. An empty code, usedCodes or missing string switches off the still-used
// check and the uncoded-items list for that list, as the KalmoFA entry shows.
struct ListInfo
{
    // The table name and also the name the user gives; find matches it case-insensitively.
    const char *name;
    const char *key;       // one row per key
    const char *code;      // the webKALMO code column (empty: nothing refers to it)
    const char *usedCodes; // the codes the working rows hold
    // The caption Show passes on; it is decoded as UTF-8 because it holds umlauts.
    const char *missingKind;
    // Number and name of the farm's items (":f"; %1 the farm condition on BetriebsNr) the list gives no code.
    const char *missing;
};

// The order here is the order in which Names and the unknown-list message present the lists.
const ListInfo kLists[] = {
    {"AlleKalmoKulturen", "FA_NR", "Code_in_webKALMO",
     "SELECT Fruchtart FROM KalmoAnbau UNION SELECT Vorfrucht FROM KalmoAnbau UNION SELECT KalmoNrFrucht FROM "
     "KalmoNMin "
     "UNION SELECT KalmoNrFrucht FROM KalmoOrgDung UNION SELECT KalmoNrFrucht FROM KalmoMinDung",
     "Kulturen",
     // The rotational fallows take the program's own fallow codes.
     "SELECT K.FA_NR, MIN(K.Kultur) FROM S_KulturenNP K WHERE %1 AND K.FA_NR NOT IN (392201, 393201, 394101, "
     "395101) AND (K.Auswahl <> 0 OR EXISTS (SELECT 1 FROM Anbau A WHERE A.BetriebsNr = K.BetriebsNr AND "
     "(A.HauptfruchtNummer = K.FA_NR OR A.Vorfrucht = K.FA_NR))) AND NOT EXISTS (SELECT 1 FROM AlleKalmoKulturen L "
     "WHERE L.FA_NR = K.FA_NR AND TRIM(IFNULL(L.Code_in_webKALMO, '')) <> '') GROUP BY K.FA_NR ORDER BY K.FA_NR"},
    {"KalmoFA", "Fruchtartencode", "", "", "", ""},
    {"KalmoMD", "DuengeMittelNr", "Min_Code", "SELECT DngNummerKalmo FROM KalmoMinDung", "mitgelieferte Mineraldünger",
     "SELECT M.DuengeMittelNr, MIN(M.Duengemittel) FROM S_MinDung M WHERE %1 AND IFNULL(M.IstEigen, 0) = 0 AND "
     "(M.Auswahl <> 0 OR EXISTS (SELECT 1 FROM Dung D WHERE D.BetriebsNr = M.BetriebsNr AND D.Kategorie = 1 AND "
     "D.DngNummer = M.DuengeMittelNr)) AND NOT EXISTS (SELECT 1 FROM KalmoMD L WHERE L.DuengeMittelNr = "
     "M.DuengeMittelNr AND IFNULL(L.Min_Code, 0) <> 0) GROUP BY M.DuengeMittelNr ORDER BY M.DuengeMittelNr"},
    // Shipped fertilizers carry PARKOR "*", own ones "n" with the code of their origin.
    {"KalmoOD", "OrgDngNummer", "org_code", "SELECT KalmoDngNummer FROM KalmoOrgDung WHERE IFNULL(PARKOR, '') <> 'n'",
     "mitgelieferte organische Dünger",
     "SELECT O.OrgDngNummer, MIN(O.OrgDng) FROM S_OrgDung O WHERE %1 AND IFNULL(O.IstEigen, 0) <> 1 AND "
     "(O.Auswahl <> 0 OR EXISTS (SELECT 1 FROM Dung D WHERE D.BetriebsNr = O.BetriebsNr AND D.Kategorie = 2 AND "
     "D.DngNummer = O.OrgDngNummer)) AND NOT EXISTS (SELECT 1 FROM KalmoOD L WHERE L.OrgDngNummer = O.OrgDngNummer "
     "AND TRIM(IFNULL(L.org_code, '')) <> '') GROUP BY O.OrgDngNummer ORDER BY O.OrgDngNummer"},
    {"S_OD_VerlusteEigen", "TaVerfNr", "Code_webKALMO", "SELECT KalmoDngNummer FROM KalmoOrgDung WHERE PARKOR = 'n'",
     "eigene organische Dünger (Code ihrer Herkunft)",
     "SELECT O.OrgDngNummer, MIN(O.OrgDng) || ' (Herkunft ' || IFNULL(O.TaVerfNr, '') || ')' FROM S_OrgDung O "
     "WHERE %1 AND O.IstEigen = 1 AND (O.Auswahl <> 0 OR EXISTS (SELECT 1 FROM Dung D WHERE D.BetriebsNr = "
     "O.BetriebsNr AND D.Kategorie = 2 AND D.DngNummer = O.OrgDngNummer)) AND NOT EXISTS (SELECT 1 FROM "
     "S_OD_VerlusteEigen E WHERE E.TaVerfNr = O.TaVerfNr AND TRIM(IFNULL(E.Code_webKALMO, '')) <> '') "
     "GROUP BY O.OrgDngNummer ORDER BY O.OrgDngNummer"},
};

// The four-digit crop codes of webKALMO ("0102"); empty where a crop has none.
const QSet<QString> kCropCodeColumns{QStringLiteral("Fruchtcode_in_Nivaro"), QStringLiteral("Code_in_webKALMO"),
                                     QStringLiteral("Fruchtartencode")};

// Accepts exactly four ASCII digits: "0102" passes, while "102" and "01a2" fail.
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

// A linear search that answers nullptr for an unknown name; every caller turns that into the
// unknown-list message or an empty Overview.
const ListInfo *find(const QString &name)
{
    for (const ListInfo &l : kLists)
        if (name.compare(QLatin1String(l.name), Qt::CaseInsensitive) == 0)
            return &l;
    return nullptr;
}

// Bit counts as numeric, so truth values in a file are parsed like integers and must be whole.
bool isNumber(const ColumnDef &c)
{
    return c.type == ColType::Integer || c.type == ColType::SmallInt || c.type == ColType::Float ||
           c.type == ColType::Bit;
}

// A whole number as its digits, so that "1010" and "1010.0" are the same code.
QString normalCode(const QVariant &v)
{
    // A double is reduced to digits only when it equals its truncation: 1010.0 gives "1010", while
    // 1010.5 falls through to its text form. Integers and strings give their trimmed text.
    if (v.typeId() == QMetaType::Double && v.toDouble() == qint64(v.toDouble()))
        return QString::number(qint64(v.toDouble()));
    return v.toString().trimmed();
}

// A cell is quoted only when it holds the separator, a quote or a line break, and inner quotes are
// doubled, so a"b is written as "a""b". Other text is written bare.
QString csvCell(const QString &text)
{
    if (!text.contains(QLatin1Char(';')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')) &&
        !text.contains(QLatin1Char('\r')))
        return text;
    QString out = text;
    out.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

// rows and values grow together. A row with problems in its cells is still added to both, while a
// row with the wrong field count is added to neither.
struct ParsedFile
{
    QStringList header;
    QList<QStringList> rows;
    QList<QVariantList> values; // converted to the column types
};

// Reads the whole file, maps the header names to the table's columns (adopting the schema's
// spelling), then converts each row cell by cell into values. Problems are appended to the
// caller's list. When the header already has problems, no data row is examined.
ParsedFile parse(const TableDef &def, const ListInfo &info, const QString &file, QStringList &problems)
{
    ParsedFile out;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        problems << QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden.").arg(file);
        return out;
    }
    // The whole content is decoded in one call, so hasError covers every byte, and one invalid
    // sequence rejects the file.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(f.readAll());
    if (utf8.hasError()) {
        problems << QStringLiteral("Die Datei \"%1\" ist keine UTF-8-Textdatei (sie enthält ungültige Zeichen); "
                                   "bitte als CSV in UTF-8 speichern.")
                        .arg(file);
        return out;
    }
    // Removing a leading byte order mark lets the first header name match its column.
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
        // A Counter column is refused like an unknown one, so the file cannot supply it.
        if (!c || c->type == ColType::Counter)
            problems << QStringLiteral("Unbekannte Spalte \"%1\".").arg(name);
        else if (seen.contains(c->name.toLower()))
            problems << QStringLiteral("Die Spalte \"%1\" steht doppelt in der Kopfzeile.").arg(name);
        else
            name = c->name;
        // cols receives a null pointer for a refused name; the return after the header check keeps
        // the row loop from dereferencing it.
        seen.insert(name.toLower());
        cols.push_back(c);
    }
    // The search runs on the corrected spelling, so a key written as "fa_nr" in the file is still
    // found as FA_NR.
    const int keyIndex = out.header.indexOf(QString::fromLatin1(info.key));
    if (keyIndex < 0)
        problems << QStringLiteral("Die Schlüsselspalte \"%1\" fehlt.").arg(QString::fromLatin1(info.key));
    if (!problems.isEmpty())
        return out;

    // Maps each normalized key to the file line that first held it, for the duplicate message.
    QHash<QString, int> keys;
    for (int r = 0; r < rows.size(); ++r) {
        const int line = r + 2;
        const QStringList &row = rows[r];
        // A row with the wrong field count is reported and skipped, which keeps values aligned
        // with the header.
        if (row.size() != out.header.size()) {
            problems
                << QStringLiteral("Zeile %1: %2 statt %3 Felder.").arg(line).arg(row.size()).arg(out.header.size());
            continue;
        }
        QVariantList values;
        for (int i = 0; i < row.size(); ++i) {
            const ColumnDef &c = *cols[size_t(i)];
            const QString cell = row[i].trimmed();
            // A text cell keeps its trimmed text, empty included, and is stored even when it is
            // too long or not a crop code. An over-long cell is not also tested as a crop code.
            // Any problem stops Import anyway.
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
            // An empty numeric cell becomes NULL rather than 0.
            if (cell.isEmpty()) {
                values << QVariant();
                continue;
            }
            bool ok = false;
            // A decimal comma is accepted, so "2,5" reads as 2.5.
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
            // A value is appended even after a problem (0 when unparsable), so every values list
            // keeps one entry per header column.
            values << (c.type == ColType::Float ? QVariant(x) : QVariant(qint64(x)));
        }
        // The key is normalized so that "1010" and "1010.0" collide, while a text key such as
        // "0102" keeps its leading zero. keyIndex is valid here because the header passed without
        // problems.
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

// Lists the codes that the list's usedCodes query returns but that no file row offers in the code
// column. Lists without a code column are skipped. Empty codes, "0" and the fixed catch-crop codes
// are never demanded. If the file lacks the code column, offered stays empty and every used code
// counts as missing.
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
    // A failing query ends the scan, but codes gathered up to that point are still reported.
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
    // The sort compares text, so "10" comes before "9".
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

// The list must be in kLists and have a schema table. stillUsed runs only when parsing found
// nothing, so a file with problems never reaches that query.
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

// The imported list's file and time, shown as its origin.
void recordOrigin(TADOModConnection &c, const QString &list, const QString &file)
{
    // Deleting before inserting keeps one origin row per list. Import calls this before its
    // commit, so the origin changes together with the rows. right(255) keeps the end of a long
    // path, where the file name is.
    const SqlParams l{{QStringLiteral(":l"), list}};
    c.Execute(QStringLiteral("DELETE FROM KalmoCodeHerkunft WHERE Liste = :l"), l);
    c.Execute(QStringLiteral("INSERT INTO KalmoCodeHerkunft (Liste, Datei, Eingelesen) VALUES (:l, :d, :t)"),
              {l.front(),
               {QStringLiteral(":d"), QFileInfo(file).absoluteFilePath().right(255)},
               {QStringLiteral(":t"), QDateTime::currentDateTime()}});
}

} // namespace

QStringList Names()
{
    QStringList out;
    for (const ListInfo &l : kLists)
        out << QString::fromLatin1(l.name);
    return out;
}

// Writes every schema column in schema order, rows in rowid order, with CRLF line ends. NULL
// becomes an empty cell, and other values go through csvCell. Nothing reaches the file until every
// row has been read, so a query failure writes no file.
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
                // 'g' with 15 digits drops a zero fraction, so 1010.0 is written as "1010" and 2.5
                // stays "2.5".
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

// An unknown list gives an Overview with an empty name. The origin stays "mitgeliefert" when no
// origin row exists or the origin table cannot be read.
Overview Show(TADOModConnection &c, const QString &name, int farm)
{
    Overview out;
    const ListInfo *info = find(name);
    if (!info)
        return out;
    out.name = QString::fromLatin1(info->name);
    out.missingKind = QString::fromUtf8(info->missingKind);
    out.origin = QStringLiteral("mitgeliefert");
    try {
        SqlStatement origin(c.handle(),
                            QStringLiteral("SELECT Datei, Eingelesen FROM KalmoCodeHerkunft WHERE Liste = :l"));
        origin.bind({{QStringLiteral(":l"), out.name}});
        if (origin.step())
            out.origin = QStringLiteral("eingelesen am %1 aus %2")
                             .arg(ParseSqlDate(origin.value(1).toString()).toString(QStringLiteral("dd.MM.yyyy HH:mm")),
                                  origin.value(0).toString());
    } catch (const EDatabaseError &) {
        // A file without the origin table holds the shipped lists.
    }
    out.rows = c.ScalarValue(QStringLiteral("SELECT COUNT(*) FROM ") + out.name).toInt();
    // Lists without a missing query stop after the row count.
    if (!*info->missing)
        return out;
    // A farm above 1 restricts the query to that farm. A farm of 0 or 1 selects every farm
    // numbered above 1.
    SqlStatement missing(c.handle(),
                         QString::fromUtf8(info->missing)
                             .arg(farm > 1 ? QStringLiteral("BetriebsNr = :f") : QStringLiteral("BetriebsNr > 1")));
    missing.bind({{QStringLiteral(":f"), farm}});
    while (missing.step())
        out.missing.emplace_back(missing.value(0).toInt(), missing.value(1).toString().trimmed());
    return out;
}

QStringList Check(TADOModConnection &c, const QString &name, const QString &file)
{
    return checkFile(c, name, file).problems;
}

// *rows is zeroed first, so it reads 0 after any failure.
QStringList Import(TADOModConnection &c, const QString &name, const QString &file, int *rows)
{
    if (rows)
        *rows = 0;
    const CheckedFile checked = checkFile(c, name, file);
    if (!checked.problems.isEmpty())
        return checked.problems;
    const TableDef *def = checked.def;
    const ParsedFile &parsed = checked.parsed;
    // A header-only file would empty the table, so a non-empty table is emptied only after a yes.
    // An already empty table proceeds without asking.
    if (parsed.values.isEmpty()) {
        const int present = c.ScalarValue(QStringLiteral("SELECT count(*) FROM ") + def->name).toInt();
        if (present > 0 &&
            !AskYesNo(QStringLiteral("Die Datei enthält nur die Kopfzeile. Soll die Codeliste %1 mit ihren %2 Zeilen "
                                     "wirklich geleert werden?")
                          .arg(def->name)
                          .arg(present)))
            return {
                QStringLiteral("Die Datei enthält keine Zeilen; die Codeliste %1 wurde nicht geleert.").arg(def->name)};
    }
    try {
        // commit runs only after all inserts and the origin row have succeeded. An exception skips
        // it and returns the database message.
        TransactionScope tx(c);
        c.Execute(QStringLiteral("DELETE FROM ") + def->name);
        QStringList marks;
        for (int i = 0; i < parsed.header.size(); ++i)
            marks << QStringLiteral("?");
        // The columns come from the file's header, not the schema, so a column the file omits gets
        // no value from this statement.
        const QString sql =
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(def->name, parsed.header.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        for (const QVariantList &values : parsed.values) {
            SqlParams params;
            // Parameters are positional (empty names) in header order, matching the "?" marks.
            for (const QVariant &v : values)
                params.push_back({QString(), v});
            c.Execute(sql, params);
        }
        recordOrigin(c, def->name, file);
        tx.commit();
    } catch (const EDatabaseError &e) {
        return {e.message()};
    }
    if (rows)
        *rows = int(parsed.values.size());
    return {};
}

} // namespace CodeLists
