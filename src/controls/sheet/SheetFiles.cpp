/*
 * Converts the sheet's cells to and from TAB text, semicolon CSV and dBASE tables, and builds the
 * clipboard text. A load reads the whole file into memory, decodes it with DecodeSheetFileBytes
 * and hands the text to a character-by-character parser. That parser clears the cells first and
 * recomputes the used range at the end. A save builds the whole text with JoinRows and writes it
 * in Windows-1252 through a ReplacingFile, which is committed only after the writer reports no
 * error. Failures surface as ESheetFileError, or as EDatabaseError from the dBASE reader.
 */
#include "controls/sheet/SheetFiles.h"

#include "controls/sheet/DbfReader.h"
#include "store/DatabaseFile.h"
#include "store/ReplacingFile.h"
#include "store/Win1252.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <cerrno>

namespace {
const QChar kBom(0xFEFF);

QByteArray ReadAll(const QString &fileName)
{
    QFile file(fileName);
    // The reason in the message is found after the failed open: a missing file, a directory, or
    // otherwise a lack of read permission.
    if (!file.open(QIODevice::ReadOnly))
        throw ESheetFileError(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: %2")
                                  .arg(fileName, !QFileInfo::exists(fileName) ? FileErrorText(ENOENT)
                                                 : QFileInfo(fileName).isDir()
                                                     ? FileErrorText(EISDIR)
                                                     : QStringLiteral("Keine Leseberechtigung.")));
    return file.readAll();
}

int WriteAll(const QString &fileName, const QString &content)
{
    ReplacingFile file(fileName);
    if (!file.open())
        throw ESheetFileError(file.errorText());
    Win1252Writer writer(file.device());
    writer.write(content);
    // A write error throws before commit, so the ReplacingFile is not committed with partial
    // content.
    if (!writer.ok())
        throw ESheetFileError(
            QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden: %2").arg(fileName, FileErrorText(errno)));
    if (!file.commit())
        throw ESheetFileError(file.errorText());
    return writer.replacedCharacters();
}

// One line per row up to the last used row, cells joined by the separator up to the row's end column.
template <typename CellText, typename RowEnd>
QString JoinRows(const SheetCells &cells, QChar separator, CellText cellText, RowEnd rowEnd,
                 const SheetProgress &progress = {})
{
    QString out;
    const int last = cells.LastUsedRow();
    for (int row = 1; row <= last; ++row) {
        // rowEnd decides where the row stops, and skipped columns become separators. Cells "a" at
        // column 1 and "c" at column 3 with rowEnd 4 give "a\t\tc\t\r\n". A row whose end is 0
        // yields just CR LF.
        const int lastCol = rowEnd(row);
        int col = 1;
        for (const auto &[c, text] : cells.RowCells(row)) {
            if (c > lastCol)
                break;
            for (; col < c; ++col)
                out += separator;
            out += cellText(text);
        }
        for (; col < lastCol; ++col)
            out += separator;
        out += QLatin1String("\r\n");
        if (progress && row % 1000 == 0)
            progress(row, last);
    }
    return out;
}

} // namespace

// Splits on TAB and LF; used by text loads and by the clipboard paste.
void FillSheetFromTabText(SheetCells &cells, const QString &text, const SheetProgress &progress)
{
    cells.Clear();
    int row = 1;
    int col = 1;
    QString cell;
    auto flush = [&] {
        if (!cell.isEmpty())
            cells.WriteCell(col, row, cell);
        cell.clear();
    };
    const qsizetype n = text.size();
    // Text past row 16384 is dropped by the loop condition; cells past column 256 are dropped by
    // WriteCell.
    for (qsizetype i = 0; i < n && row <= kSheetRows; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\t')) {
            flush();
            ++col;
        } else if (c == QLatin1Char('\n')) {
            flush();
            ++row;
            col = 1;
        } else if (c != QLatin1Char('\r') && c != kBom) {
            cell += c;
        }
        if (progress && i % 1000 == 0)
            progress(i, n);
    }
    // The last cell is kept even when the text has no closing LF.
    flush();
    cells.RecalcUsedRange();
}

QString DecodeSheetFileBytes(const QByteArray &bytes)
{
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(view);
    // Decoding is stateless with error tracking, so a single invalid UTF-8 sequence switches the
    // whole file to Windows-1252. An example is an "ä" saved by a Windows-1252 program.
    if (utf8.hasError())
        text = FromWin1252(view.toByteArray());
    // Byte-order marks inside the text are removed as well.
    text.remove(kBom);
    return text;
}

// Files end each row at its last filled cell; column 256 counts as well, a cell there must not be lost.
QString SheetTextContent(const SheetCells &cells, const SheetProgress &progress)
{
    return JoinRows(
        cells, QLatin1Char('\t'), [](const QString &t) { return t.trimmed(); },
        [&](int row) { return cells.LastFilledColInRow(row); }, progress);
}

QString SheetCsvContent(const SheetCells &cells, const SheetProgress &progress)
{
    return JoinRows(
        cells, QLatin1Char(';'),
        [](const QString &t) {
            QString s = t;
            s.replace(QLatin1Char('\t'), QLatin1Char(' '));
            // Quotes are added only where needed: a;b becomes "a;b" and a"b becomes "a""b". TABs
            // were turned into blanks beforehand.
            if (s.contains(QLatin1Char('"')) || s.contains(QLatin1Char(';'))) {
                s.replace(QLatin1String("\""), QLatin1String("\"\""));
                s = QLatin1Char('"') + s + QLatin1Char('"');
            }
            return s;
        },
        [&](int row) { return cells.LastFilledColInRow(row); }, progress);
}

// The clipboard gets the used range as a block: every row padded to the last used column.
QString SheetClipboardText(const SheetCells &cells)
{
    return JoinRows(
        cells, QLatin1Char('\t'), [](const QString &t) { return t.trimmed(); },
        [&](int) { return cells.LastUsedCol(); });
}

void FillSheetFromCsvText(SheetCells &cells, const QString &text, const SheetProgress &progress)
{
    cells.Clear();
    int row = 1;
    int col = 1;
    QString cell;
    bool quoted = false;   // inside a quoted text
    bool cellStart = true; // nothing read for the current cell yet
    auto flush = [&] {
        if (!cell.isEmpty())
            cells.WriteCell(col, row, cell);
        cell.clear();
        cellStart = true;
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n && row <= kSheetRows; ++i) {
        const QChar c = text.at(i);
        if (progress && i % 4096 == 0)
            progress(i, n);
        // CR is skipped even inside quotes, so a CR LF inside a quoted text keeps only the LF in
        // the cell.
        if (c == QLatin1Char('\r') || c == kBom)
            continue;
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // Inside quotes, a doubled quote is one literal quote. A single quote ends the
                // quoting, and what follows is appended unquoted, so "ab"c reads as abc.
                if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                    cell += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cell += c;
            }
            continue;
        }
        if (c == QLatin1Char(';')) {
            flush();
            ++col;
        } else if (c == QLatin1Char('\n')) {
            flush();
            ++row;
            col = 1;
        } else if (c == QLatin1Char('"') && cellStart) {
            quoted = true;
            cellStart = false;
        } else {
            cell += c;
            cellStart = false;
        }
    }
    flush();
    cells.RecalcUsedRange();
}

int SaveSheetTextFile(const SheetCells &cells, const QString &fileName, const SheetProgress &progress)
{
    return WriteAll(fileName, SheetTextContent(cells, progress));
}

int SaveSheetCsvFile(const SheetCells &cells, const QString &fileName, const SheetProgress &progress)
{
    return WriteAll(fileName, SheetCsvContent(cells, progress));
}

void LoadSheetTextFile(SheetCells &cells, const QString &fileName, const SheetProgress &progress)
{
    FillSheetFromTabText(cells, DecodeSheetFileBytes(ReadAll(fileName)), progress);
}

void LoadSheetCsvFile(SheetCells &cells, const QString &fileName, const SheetProgress &progress)
{
    FillSheetFromCsvText(cells, DecodeSheetFileBytes(ReadAll(fileName)), progress);
}

void LoadSheetCsvInputFile(SheetCells &cells, const QString &fileName)
{
    const QByteArray bytes = ReadAll(fileName);
    auto refuse = [&](const QString &why) {
        throw ESheetFileError(
            QStringLiteral("Die Datei \"%1\" kann nicht eingelesen werden: %2 Es wurde nichts übernommen.")
                .arg(fileName, why));
    };
    // All checks come before any cell is touched, so a refused file leaves the cells as they were.
    if (bytes.trimmed().isEmpty())
        refuse(QStringLiteral("Sie ist leer."));
    for (const char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        // Control bytes other than TAB, CR, LF and 0x1A (the DOS end-of-file mark), and DEL, mark
        // the file as binary.
        if ((u < 0x20 && u != '\t' && u != '\r' && u != '\n' && u != 0x1A) || u == 0x7F)
            refuse(QStringLiteral("Sie ist keine Textdatei (CSV)."));
    }
    if (bytes.contains('\r') && !bytes.contains('\n'))
        refuse(QStringLiteral(
            "Ihre Zeilen enden nur mit einem Wagenrücklauf (CR); bitte die Datei mit Windows-Zeilenenden "
            "(CR LF) speichern."));
    const QString text = DecodeSheetFileBytes(bytes);
    // Rows as the CSV reading counts them: line ends inside quoted texts belong to the cell.
    qint64 rows = 0;
    bool quoted = false;
    // Counts rows as the CSV parser does. "a\nb" is one LF plus an unterminated last line, so 2
    // rows; "a\n" is 1 row.
    for (const QChar c : text) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (c == QLatin1Char('\n') && !quoted)
            ++rows;
    }
    if (!text.endsWith(QLatin1Char('\n')))
        ++rows;
    if (rows > kSheetRows)
        refuse(QStringLiteral("Sie hat %1 Zeilen; eingelesen werden können höchstens %2.").arg(rows).arg(kSheetRows));
    FillSheetFromCsvText(cells, text);
}

void LoadSheetDbfFile(SheetCells &cells, const QString &fileName, const SheetProgress &progress)
{
    const DbfTable table = ReadDbfTable(fileName, [&](int done, int total) {
        if (progress)
            progress(done, total);
    });
    cells.Clear();
    // Field names beyond column 256 are dropped, as are records beyond row 16384.
    for (int f = 0; f < table.fieldNames.size() && f < kSheetCols; ++f)
        cells.WriteCell(f + 1, 1, table.fieldNames.at(f));
    int row = 2;
    for (const QVariantList &record : table.records) {
        if (row > kSheetRows)
            break;
        for (int f = 0; f < record.size() && f < kSheetCols; ++f) {
            const QVariant &v = record.at(f);
            // Empty numeric fields stay empty cells. Numbers go through WriteCellNumber, so 2.5 is
            // stored as "2,5".
            if (!v.isValid())
                continue;
            if (v.typeId() == QMetaType::Double)
                cells.WriteCellNumber(f + 1, row, v.toDouble());
            else
                cells.WriteCell(f + 1, row, v.toString());
        }
        ++row;
    }
    // Recomputing leaves cells that hold only blanks at the end outside the used range.
    cells.RecalcUsedRange();
}
