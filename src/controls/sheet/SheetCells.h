// Cell store of the sheet control: only filled cells are kept, addressed by column and row from 1.
#pragma once

#include <QString>
#include <utility>
#include <vector>

inline constexpr int kSheetCols = 256;
inline constexpr int kSheetRows = 16384;

class SheetCells
{
public:
    SheetCells();

    // Raw text as stored (untrimmed); empty outside the sheet.
    QString RawCell(int col, int row) const;
    // The text with surrounding blanks removed.
    QString ReadCell(int col, int row) const;
    // An empty text removes the cell; a non-empty one extends the used range. Outside the sheet: ignored.
    void WriteCell(int col, int row, const QString &text);
    // Either decimal separator is accepted; 0 when the text is no number.
    double ReadCellNumber(int col, int row) const;
    void WriteCellNumber(int col, int row, double value);
    int ReadCellInteger(int col, int row) const;
    void WriteCellInteger(int col, int row, int value);

    int LastUsedCol() const { return m_lastCol; }
    int LastUsedRow() const { return m_lastRow; }
    // Shrinks the used range to the cells holding more than blanks, searching down from the given
    // column and row (the sheet's end by default); never below 1 x 1.
    void RecalcUsedRange(int fromCol = kSheetCols, int fromRow = kSheetRows);
    // The last column of the row whose trimmed text is not empty; 0 for a row without such a cell.
    int LastFilledColInRow(int row) const;
    // Number of stored cells.
    qsizetype CellCount() const;

    void Clear();

    // Cells of a row in column order, for fast walks over a row.
    const std::vector<std::pair<int, QString>> &RowCells(int row) const;

private:
    using Row = std::vector<std::pair<int, QString>>;
    std::vector<Row> m_rows; // index row - 1
    int m_lastCol = 1;
    int m_lastRow = 1;
};

// Shortest general form with "," as decimal separator (15 significant digits).
QString FormatGeneralNumber(double value);
