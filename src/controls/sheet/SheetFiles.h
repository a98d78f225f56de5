// File and clipboard exchange of the sheet's cells: TAB text, CSV, dBASE and the clipboard text.
#pragma once

#include "controls/sheet/SheetCells.h"

#include <QString>
#include <functional>
#include <stdexcept>

// done / total of a long load or save, for the progress bar.
using SheetProgress = std::function<void(qint64 done, qint64 total)>;

// A text or CSV file that cannot be read or written; carries the German message.
class ESheetFileError : public std::runtime_error
{
public:
    explicit ESheetFileError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// File bytes to text: a UTF-8 byte-order mark is dropped; valid UTF-8 is read as such, anything
// else as Windows-1252 (what other spreadsheet programs write here).
QString DecodeSheetFileBytes(const QByteArray &bytes);

// Rows 1 … last used row, each the trimmed cells up to the row's last filled one, joined by TAB.
QString SheetTextContent(const SheetCells &cells, const SheetProgress &progress = {});
// The same joined by ";", quoted where a cell holds a double quote or a semicolon.
QString SheetCsvContent(const SheetCells &cells, const SheetProgress &progress = {});
// Rows 1 … last used row and columns 1 … last used column, joined by TAB, each row ended by CR LF.
QString SheetClipboardText(const SheetCells &cells);

// Clears the cells and fills them from TAB-separated text (TAB next column, LF next row, CR and
// byte-order marks dropped); cells beyond the sheet are dropped. Recomputes the used range.
void FillSheetFromTabText(SheetCells &cells, const QString &text, const SheetProgress &progress = {});
// Clears the cells and fills them from CSV text (";" separated, double-quoted texts).
void FillSheetFromCsvText(SheetCells &cells, const QString &text, const SheetProgress &progress = {});

// Files are written in Windows-1252 with CR LF; failures throw ESheetFileError. Answers the number of
// characters that Windows-1252 lacks and that were written as "?".
int SaveSheetTextFile(const SheetCells &cells, const QString &fileName, const SheetProgress &progress = {});
int SaveSheetCsvFile(const SheetCells &cells, const QString &fileName, const SheetProgress &progress = {});
void LoadSheetTextFile(SheetCells &cells, const QString &fileName, const SheetProgress &progress = {});
void LoadSheetCsvFile(SheetCells &cells, const QString &fileName, const SheetProgress &progress = {});
// The same for data that is to be stored: a file that cannot be read as a whole is refused with
// ESheetFileError naming the reason (empty, not a text file, lines ended by CR alone, more rows
// than the sheet holds) and nothing is loaded.
void LoadSheetCsvInputFile(SheetCells &cells, const QString &fileName);
// Row 1 the field names, one row per record that is not deleted from row 2; numbers in the general
// form. Throws EDatabaseError when the file cannot be read.
void LoadSheetDbfFile(SheetCells &cells, const QString &fileName, const SheetProgress &progress = {});
