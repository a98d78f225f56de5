// A list staged in sheet cells and written as a semicolon-separated Windows-1252 file with CR LF.
#pragma once

#include "controls/sheet/SheetCells.h"
#include "output/ExportSheet.h"

#include <memory>

class CsvExportSheet : public ExportSheet
{
public:
    CsvExportSheet();
    bool IsCsv() const override { return true; }
    // Cells are kept trimmed; a TAB or line break inside becomes a blank, so that each row stays one line.
    void Text(int col, int row, const QString &text) override;
    void Formula(int col, int row, const QString &formula) override;
    // Shortest general form with "," (15 significant digits), integers as digits.
    void Number(int col, int row, double value) override;
    void Integer(int col, int row, qint64 value) override;

    const SheetCells &Cells() const { return *m_cells; }
    // The file name as given; ".CSV" is added only when it has no extension.
    static QString CsvFileName(const QString &fileName);
    // Writes the cells: a cell holding ";" or a double quote is quoted with inner quotes doubled.
    // Throws ESheetFileError when the file cannot be written. Answers the name written.
    QString Save(const QString &fileName) const;

private:
    std::unique_ptr<SheetCells> m_cells;
};
