/*
 * Moves sheet contents into a database table and back. For export, each column's type starts at
 * Leer and is widened along the NextExportFieldType ladder until each cell passes
 * CellPassesFieldType, which uses German date, number and truth readings. ProposeExportFields
 * builds the field list; ExportSheetToTable runs CreateTableStatement and then an INSERT with
 * quoted names for every row from firstRow on, inside one transaction, with ConvertCellForField
 * turning each cell into its bound value through the same readings. For import, LoadSheetFromTable
 * clears the sheet, writes the column names to row 1 and the data below, limited to the sheet's
 * size. Database errors arrive as EDatabaseError and are shown with ShowInfo.
 */
#include "controls/sheet/SheetTableExport.h"

#include "controls/sheet/SheetFormat.h"
#include "store/DatabaseError.h"
#include "store/Dialogs.h"
#include "store/SqlStatement.h"
#include "store/TADOModConnection.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace {
bool ParseGermanDateTime(const QString &text, QDateTime *result)
{
    // Date-only and date-with-time forms are tried, four-digit years first; simplified collapses
    // runs of blanks, so one blank before the time is enough.
    static const QStringList dateFormats = {QStringLiteral("d.M.yyyy"), QStringLiteral("d.M.yy")};
    static const QStringList timeFormats = {QString(), QStringLiteral(" H:mm"), QStringLiteral(" H:mm:ss")};
    const QString t = text.simplified();
    for (const QString &d : dateFormats) {
        for (const QString &tf : timeFormats) {
            QDateTime dt = QDateTime::fromString(t, d + tf);
            if (dt.isValid()) {
                if (d.endsWith(QLatin1String(".yy")) && dt.date().year() < 1950)
                    dt = dt.addYears(100); // two-digit years: 50..99 last century, 00..49 this one
                *result = dt;
                return true;
            }
        }
    }
    // A time alone is also accepted and attached to a fixed base date.
    for (const QString &tf : {QStringLiteral("H:mm"), QStringLiteral("H:mm:ss")}) {
        const QTime time = QTime::fromString(t, tf);
        if (time.isValid()) {
            *result = QDateTime(QDate(1899, 12, 30), time);
            return true;
        }
    }
    return false;
}

// Thousands dots removed, commas turned into points, read as a number.
bool ReadPreparedNumber(const QString &trimmed, double *value)
{
    return ReadDecimal(RemoveThousandsDots(trimmed), value);
}

bool ReadTruthValue(const QString &trimmed, bool *value)
{
    double number = 0;
    // Any number counts, nonzero as true, before the German and English words are compared in
    // lower case.
    if (ReadDecimal(trimmed, &number)) {
        *value = number != 0;
        return true;
    }
    const QString lower = trimmed.toLower();
    static const QStringList yes = {QStringLiteral("true"), QStringLiteral("j"),    QStringLiteral("ja"),
                                    QStringLiteral("w"),    QStringLiteral("wahr"), QStringLiteral("t")};
    static const QStringList no = {QStringLiteral("false"), QStringLiteral("n"), QStringLiteral("nein"),
                                   QStringLiteral("f"), QStringLiteral("falsch")};
    if (yes.contains(lower)) {
        *value = true;
        return true;
    }
    if (no.contains(lower)) {
        *value = false;
        return true;
    }
    return false;
}

bool ReadCurrency(const QString &trimmed, double *value)
{
    // An optional sign, then digits with up to four decimals after a comma, or a comma and one to
    // four decimals. A point decimal such as "1.5" fails, while thousands dots are removed first,
    // so "1.234,50" passes.
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+(,\\d{0,4})?|,\\d{1,4})$"));
    const QString t = RemoveThousandsDots(trimmed);
    if (!re.match(t).hasMatch())
        return false;
    return ReadDecimal(t, value) && std::fabs(*value) < 922337203685477.0;
}

// Counts digits anywhere in the text, including those of an exponent.
int DigitCount(const QString &text)
{
    int n = 0;
    for (QChar c : text)
        if (c.isDigit())
            ++n;
    return n;
}
} // namespace

QString ExportFieldTypeCaption(int type)
{
    static const char *const captions[kExportFieldTypeCount] = {"Leer (1 Zeichen)",
                                                                "Zeichen",
                                                                "Gleitkomma (kurz)",
                                                                "Gleitkomma (lang)",
                                                                "Währung (BCD)",
                                                                "Ganzzahl (kurz)",
                                                                "Ganzzahl (lang)",
                                                                "Datum/Zeit",
                                                                "Memo",
                                                                "Logisch"};
    return type >= 0 && type < kExportFieldTypeCount ? QString::fromUtf8(captions[type]) : QString();
}

int NextExportFieldType(int type)
{
    // By caption index the ladder runs Leer, Ganzzahl (kurz), Ganzzahl (lang), Gleitkomma (kurz),
    // Gleitkomma (lang), Logisch, Datum/Zeit, Zeichen, Memo, and Memo points to itself; Währung
    // leads to Gleitkomma (lang). Out-of-range types go to ftMemo.
    static const int next[kExportFieldTypeCount] = {5, 8, 3, 9, 3, 6, 2, 1, 8, 7};
    return type >= 0 && type < kExportFieldTypeCount ? next[type] : ftMemo;
}

bool CellPassesFieldType(const QString &text, int type)
{
    const QString t = text.trimmed();
    // Memo takes any text, and Zeichen takes any text under 256 characters, empty or not. For
    // every other type an empty cell passes, so Leer passes nothing but empty cells.
    if (type == ftMemo)
        return true;
    if (type == ftZeichen)
        return t.size() < 256;
    if (t.isEmpty())
        return true;
    double number = 0;
    bool ok = false;
    switch (type) {
    case ftLeer:
        return false;
    case ftGleitkommaKurz:
        // The short float also needs fewer than 8 digits: "1234,567" passes, "12345,678" does not.
        return ReadPreparedNumber(t, &number) && DigitCount(t) < 8;
    case ftGleitkommaLang:
        return ReadPreparedNumber(t, &number);
    case ftWaehrung:
        return ReadCurrency(t, &number);
    case ftGanzzahlKurz: {
        // Integers are read by toInt without removing thousands dots, so "1.234" fails both
        // integer types.
        const int v = t.toInt(&ok);
        return ok && v >= -32768 && v <= 32767;
    }
    case ftGanzzahlLang:
        t.toInt(&ok);
        return ok;
    case ftDatumZeit: {
        QDateTime dt;
        return ParseGermanDateTime(t, &dt);
    }
    case ftLogisch: {
        bool b = false;
        return ReadTruthValue(t, &b);
    }
    default:
        return false;
    }
}

QString ApplyFieldNameRule(const QString &name)
{
    QString in = name.trimmed();
    if (in.isEmpty())
        return QStringLiteral("_");
    // Only an ASCII digit at the start gets a leading underscore.
    if (in.at(0).isDigit() && in.at(0).unicode() < 128)
        in.prepend(QLatin1Char('_'));
    QString out;
    for (QChar c : in) {
        // German umlauts and ß become two letters, and every other character outside A–Z, a–z, 0–9
        // and '_' becomes '_'. The result is cut to 64 characters: " Größe 1" gives "Groesse_1".
        switch (c.unicode()) {
        case 0xC4:
            out += QLatin1String("Ae");
            continue;
        case 0xD6:
            out += QLatin1String("Oe");
            continue;
        case 0xDC:
            out += QLatin1String("Ue");
            continue;
        case 0xE4:
            out += QLatin1String("ae");
            continue;
        case 0xF6:
            out += QLatin1String("oe");
            continue;
        case 0xFC:
            out += QLatin1String("ue");
            continue;
        case 0xDF:
            out += QLatin1String("ss");
            continue;
        default:
            break;
        }
        const char16_t u = c.unicode();
        const bool plain = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_';
        out += plain ? c : QLatin1Char('_');
    }
    return out.left(64);
}

int FindColumnFieldType(const SheetCells &cells, int col, int firstRow)
{
    int type = ftLeer;
    // The type is widened for each cell in turn and never narrowed back, so a column with no text
    // stays Leer.
    for (int row = firstRow; row <= cells.LastUsedRow(); ++row) {
        const QString text = cells.RawCell(col, row);
        while (!CellPassesFieldType(text, type))
            type = NextExportFieldType(type);
    }
    return type;
}

int FirstFailingRow(const SheetCells &cells, int col, int firstRow, int type)
{
    // Returns 0 when every row passes, since rows start at 1.
    for (int row = firstRow; row <= cells.LastUsedRow(); ++row)
        if (!CellPassesFieldType(cells.RawCell(col, row), type))
            return row;
    return 0;
}

std::vector<TExportField> ProposeExportFields(const SheetCells &cells, bool namesInFirstRow)
{
    std::vector<TExportField> fields;
    // Columns past kMaxExportFields are not proposed.
    const int cols = std::min(cells.LastUsedCol(), kMaxExportFields);
    const int firstRow = namesInFirstRow ? 2 : 1;
    for (int c = 1; c <= cols; ++c) {
        TExportField f;
        f.sheetCol = c;
        const QString title = cells.ReadCell(c, 1);
        int sizeFrom = 1;
        // An empty name cell falls back to Feld_<column>, and then row 1 also counts toward the
        // size.
        if (namesInFirstRow && !title.isEmpty()) {
            f.name = ApplyFieldNameRule(title);
            sizeFrom = 2;
        } else {
            f.name = QStringLiteral("Feld_") + QString::number(c);
        }
        int size = 1;
        // The size is the longest raw text, at least 1, and it also becomes the minimum size.
        for (int row = sizeFrom; row <= cells.LastUsedRow(); ++row)
            size = std::max(size, int(cells.RawCell(c, row).size()));
        f.type = FindColumnFieldType(cells, c, firstRow);
        f.minSize = size;
        f.size = size;
        fields.push_back(f);
    }
    return fields;
}

QString DuplicateFieldNameMessage(const std::vector<TExportField> &fields)
{
    // Names are compared trimmed and case-insensitively. The first later field with an earlier
    // match is reported with both 1-based positions, e.g. "Name", "x", "NAME" gives 1 and 3; an
    // empty string means there are no duplicates.
    for (size_t later = 1; later < fields.size(); ++later) {
        const QString name = fields[later].name.trimmed().toUpper();
        for (size_t earlier = 0; earlier < later; ++earlier)
            if (fields[earlier].name.trimmed().toUpper() == name)
                return QStringLiteral("Spaltennamen in Zeile %1 und Zeile %2 sind identisch, Datei kann nicht "
                                      "konvertiert werden!")
                    .arg(earlier + 1)
                    .arg(later + 1);
    }
    return QString();
}

QString QuoteIdentifier(const QString &name)
{
    QString q = name;
    // Embedded double quotes are doubled: a"b becomes "a""b".
    q.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString CreateTableStatement(const QString &tableName, const std::vector<TExportField> &fields)
{
    QStringList defs;
    for (const TExportField &f : fields) {
        QString type;
        switch (f.type) {
        case ftLeer:
        case ftZeichen:
            // Leer and Zeichen become fixed-width text of the field's size; Memo and unknown types
            // fall to TEXT.
            type = QStringLiteral("CHARACTER(%1)").arg(f.size);
            break;
        case ftGleitkommaKurz:
            type = QStringLiteral("REAL");
            break;
        case ftGleitkommaLang:
            type = QStringLiteral("FLOAT");
            break;
        case ftWaehrung:
            type = QStringLiteral("MONEY");
            break;
        case ftGanzzahlKurz:
            type = QStringLiteral("SMALLINT");
            break;
        case ftGanzzahlLang:
            type = QStringLiteral("INTEGER");
            break;
        case ftDatumZeit:
            type = QStringLiteral("DATETIME");
            break;
        case ftLogisch:
            type = QStringLiteral("BIT");
            break;
        default:
            type = QStringLiteral("TEXT");
            break;
        }
        defs << QuoteIdentifier(f.name) + QLatin1Char(' ') + type;
    }
    return QStringLiteral("CREATE TABLE ") + QuoteIdentifier(tableName) + QStringLiteral(" ( ") +
           defs.join(QStringLiteral(", ")) + QStringLiteral(" );");
}

QVariant ConvertCellForField(const QString &text, int type)
{
    const QString t = text.trimmed();
    // Empty cells are stored as null for every type.
    if (t.isEmpty())
        return QVariant();
    double number = 0;
    bool ok = false;
    switch (type) {
    case ftGleitkommaKurz:
    case ftGleitkommaLang:
    case ftWaehrung:
        // The same reading as the type test, so that a cell that passed never arrives empty.
        return ReadPreparedNumber(t, &number) ? QVariant(number) : QVariant();
    case ftGanzzahlKurz:
    case ftGanzzahlLang: {
        const int v = t.toInt(&ok);
        if (!ok || (type == ftGanzzahlKurz && (v < -32768 || v > 32767)))
            return QVariant();
        return QVariant(v);
    }
    case ftDatumZeit: {
        QDateTime dt;
        // Dates are stored as text in year-month-day order, the form LoadSheetFromTable reads
        // back.
        return ParseGermanDateTime(t, &dt) ? QVariant(dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))) : QVariant();
    }
    case ftLogisch: {
        bool b = false;
        ReadTruthValue(t, &b); // everything that is no truth value counts as false
        return QVariant(b ? 1 : 0);
    }
    case ftLeer:
    case ftZeichen:
    case ftMemo:
    default:
        // Text types store the trimmed text.
        return QVariant(t);
    }
}

QStringList DatabaseTableNames(TADOModConnection &connection)
{
    QStringList names;
    SqlStatement stmt(connection.handle(),
                      QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                     "'sqlite\\_%' ESCAPE '\\' ORDER BY name"));
    while (stmt.step())
        names << stmt.value(0).toString();
    return names;
}

bool ExportSheetToTable(const SheetCells &cells, TADOModConnection &connection, const QString &tableName,
                        const std::vector<TExportField> &fields, int firstRow)
{
    // No table is created for an empty field list.
    if (fields.empty())
        return false;
    try {
        TransactionScope transaction(connection);
        try {
            connection.Execute(CreateTableStatement(tableName, fields));
        } catch (const EDatabaseError &e) {
            ShowInfo(QStringLiteral("Anlegen der Tabelle ist fehlgeschlagen"));
            ShowInfo(e.message());
            return false;
        }
        QStringList columns;
        QStringList marks;
        for (const TExportField &f : fields) {
            columns << QuoteIdentifier(f.name);
            marks << QStringLiteral("?");
        }
        SqlStatement insert(connection.handle(), QStringLiteral("INSERT INTO ") + QuoteIdentifier(tableName) +
                                                     QStringLiteral(" (") + columns.join(QStringLiteral(", ")) +
                                                     QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) +
                                                     QStringLiteral(")"));
        SqlParams params(fields.size());
        // Every row from firstRow to the last used row is inserted, empty rows included, with
        // nulls where the cells are empty.
        for (int row = firstRow; row <= cells.LastUsedRow(); ++row) {
            for (size_t i = 0; i < fields.size(); ++i)
                params[i].value = ConvertCellForField(cells.RawCell(fields[i].sheetCol, row), fields[i].type);
            // The statement is reset before each row's values are bound.
            insert.reset();
            insert.bind(params);
            insert.step();
        }
        // An error in any insert skips commit and lands in the outer catch.
        transaction.commit();
        return true;
    } catch (const EDatabaseError &e) {
        ShowInfo(e.message());
        return false;
    }
}

bool LoadSheetFromTable(SheetCells &cells, TADOModConnection &connection, const QString &tableName)
{
    // The sheet is cleared even when reading then fails.
    cells.Clear();
    try {
        // The full row count is read first, only to report how many rows did not fit.
        const qint64 total =
            connection.ScalarValue(QStringLiteral("SELECT count(*) FROM ") + QuoteIdentifier(tableName)).toLongLong();
        SqlStatement stmt(connection.handle(), QStringLiteral("SELECT * FROM ") + QuoteIdentifier(tableName));
        // Columns beyond the sheet's width are dropped; row 1 takes the column names, and data
        // starts at row 2.
        const int columns = std::min(stmt.columnCount(), kSheetCols);
        std::vector<bool> isDate(columns);
        for (int c = 0; c < columns; ++c) {
            cells.WriteCell(c + 1, 1, stmt.columnName(c));
            const QString declared = stmt.declaredType(c).toUpper();
            // Columns whose declared type mentions DATE or TIME are shown in German date form.
            isDate[c] = declared.contains(QLatin1String("DATE")) || declared.contains(QLatin1String("TIME"));
        }
        int row = 2;
        while (row <= kSheetRows && stmt.step()) {
            for (int c = 0; c < columns; ++c) {
                const QVariant v = stmt.value(c);
                QString text;
                // Doubles go through FormatGeneralNumber; byte-array values leave their cell
                // empty.
                if (v.typeId() == QMetaType::Double) {
                    text = FormatGeneralNumber(v.toDouble());
                } else if (v.typeId() == QMetaType::QByteArray) {
                    continue;
                } else {
                    text = v.toString();
                    if (isDate[c]) {
                        const QDateTime dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                        // Text in the export's date format is turned into day.month.year, with the
                        // time dropped when it is midnight.
                        if (dt.isValid())
                            text = dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("dd.MM.yyyy"))
                                                            : dt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
                    }
                }
                cells.WriteCell(c + 1, row, text);
            }
            ++row;
        }
        // The used range is recomputed once, after all writes.
        cells.RecalcUsedRange();
        // Row 1 holds the names, so at most kSheetRows - 1 data rows fit.
        if (total > kSheetRows - 1)
            ShowInfo(QStringLiteral("Es konnten nur %1 Zeilen  von %2 Zeilen eingelesen werden (Excel-4-Grenze).")
                         .arg(kSheetRows - 1)
                         .arg(total));
        return true;
    } catch (const EDatabaseError &e) {
        // Rows written before the error stay, so the used range is recomputed here too.
        cells.RecalcUsedRange();
        ShowInfo(e.message());
        return false;
    }
}
