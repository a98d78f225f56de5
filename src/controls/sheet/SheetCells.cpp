/*
 * Stores the sheet as one vector of (column, text) pairs per row, sorted by column. All 16384 rows
 * are allocated up front, and a cell is found by binary search on the column. Writes keep each row
 * sorted and remove the cell on empty text. Writes only ever grow the cached used range;
 * RecalcUsedRange is what shrinks it again. Numbers are written with "," as decimal separator, and
 * reads accept either separator.
 */
#include "controls/sheet/SheetCells.h"

#include <algorithm>
#include <cmath>

namespace {
const std::vector<std::pair<int, QString>> kEmptyRow;

bool IsBlank(const QString &text)
{
    for (QChar c : text)
        if (c != QLatin1Char(' '))
            return false;
    return true;
}

bool Inside(int col, int row)
{
    return col >= 1 && col <= kSheetCols && row >= 1 && row <= kSheetRows;
}
} // namespace

QString FormatGeneralNumber(double value)
{
    // Zero is handled here, so -0.0 is also written as "0".
    if (value == 0)
        return QStringLiteral("0");
    // 15 significant digits, so 0.1 + 0.2 becomes "0,3" rather than "0,30000000000000004".
    QString s = QString::number(value, 'g', 15);
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    return s;
}

SheetCells::SheetCells() : m_rows(kSheetRows)
{
}

QString SheetCells::RawCell(int col, int row) const
{
    if (!Inside(col, row))
        return QString();
    const Row &r = m_rows[row - 1];
    auto it = std::lower_bound(r.begin(), r.end(), col, [](const auto &cell, int c) { return cell.first < c; });
    return it != r.end() && it->first == col ? it->second : QString();
}

QString SheetCells::ReadCell(int col, int row) const
{
    return RawCell(col, row).trimmed();
}

void SheetCells::WriteCell(int col, int row, const QString &text)
{
    if (!Inside(col, row))
        return;
    Row &r = m_rows[row - 1];
    // The row is sorted by column, so lower_bound finds either the cell or the place where it
    // belongs.
    auto it = std::lower_bound(r.begin(), r.end(), col, [](const auto &cell, int c) { return cell.first < c; });
    const bool found = it != r.end() && it->first == col;
    if (text.isEmpty()) {
        if (found)
            r.erase(it);
        return;
    }
    if (found)
        it->second = text;
    else
        r.insert(it, {col, text});
    // The range only grows here. A cleared cell does not shrink it, so LastUsedCol/Row can exceed
    // the filled area until RecalcUsedRange runs.
    m_lastCol = std::max(m_lastCol, col);
    m_lastRow = std::max(m_lastRow, row);
}

double SheetCells::ReadCellNumber(int col, int row) const
{
    QString text = ReadCell(col, row);
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = text.toDouble(&ok);
    // "1,5" reads as 1.5; text that is no number, and any infinite or NaN result, give 0.
    return ok && std::isfinite(v) ? v : 0.0;
}

void SheetCells::WriteCellNumber(int col, int row, double value)
{
    WriteCell(col, row, FormatGeneralNumber(value));
}

int SheetCells::ReadCellInteger(int col, int row) const
{
    bool ok = false;
    // There is no "," handling here, so "3,0" is no integer and gives 0.
    const int v = ReadCell(col, row).toInt(&ok);
    return ok ? v : 0;
}

void SheetCells::WriteCellInteger(int col, int row, int value)
{
    WriteCell(col, row, QString::number(value));
}

void SheetCells::RecalcUsedRange(int fromCol, int fromRow)
{
    fromCol = std::clamp(fromCol, 1, kSheetCols);
    fromRow = std::clamp(fromRow, 1, kSheetRows);
    int lastCol = 1;
    int lastRow = 1;
    // Only rows up to fromRow and columns up to fromCol count. Cells holding only blanks are
    // ignored, although WriteCell counted them.
    for (int row = 1; row <= fromRow; ++row) {
        for (const auto &[col, text] : m_rows[row - 1]) {
            if (col > fromCol)
                break;
            if (!IsBlank(text)) {
                lastRow = row;
                lastCol = std::max(lastCol, col);
            }
        }
    }
    m_lastCol = lastCol;
    m_lastRow = lastRow;
}

int SheetCells::LastFilledColInRow(int row) const
{
    if (row < 1 || row > kSheetRows)
        return 0;
    const Row &r = m_rows[row - 1];
    // Walks from the row's right end and skips cells that hold only blanks.
    for (auto it = r.rbegin(); it != r.rend(); ++it)
        if (!it->second.trimmed().isEmpty())
            return it->first;
    return 0;
}

qsizetype SheetCells::CellCount() const
{
    qsizetype n = 0;
    for (const Row &r : m_rows)
        n += qsizetype(r.size());
    return n;
}

void SheetCells::Clear()
{
    for (Row &r : m_rows)
        Row().swap(r);
    m_lastCol = 1;
    m_lastRow = 1;
}

const std::vector<std::pair<int, QString>> &SheetCells::RowCells(int row) const
{
    if (row < 1 || row > kSheetRows)
        return kEmptyRow;
    return m_rows[row - 1];
}
