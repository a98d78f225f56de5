/*
 * Stages an export list in sheet cells and writes them out as a CSV file. Every cell writer first
 * checks the row against the staging sheet's row limit. Text is stored trimmed and flattened to
 * one line. Save adds the default extension to the name before writing the cells.
 */
#include "output/CsvExportSheet.h"

#include "controls/sheet/SheetFiles.h"
#include "store/ReplacingFile.h"
#include "store/TextHelpers.h"

#include <QFileInfo>

namespace {
void checkRow(int row)
{
    // The staging sheet has a fixed number of rows; a longer list must fail rather than lose rows.
    if (row > kSheetRows)
        throw ESheetFileError(
            QStringLiteral("Die Liste hat mehr als %1 Zeilen und kann nicht als CSV-Datei geschrieben werden.")
                .arg(kSheetRows));
}
} // namespace

CsvExportSheet::CsvExportSheet() : m_cells(std::make_unique<SheetCells>())
{
}

void CsvExportSheet::Text(int col, int row, const QString &text)
{
    checkRow(row);
    m_cells->WriteCell(col, row, FlattenLineBreaks(text).trimmed());
}

void CsvExportSheet::Formula(int col, int row, const QString &formula)
{
    // A formula is stored as its plain text, so the CSV cell holds the "=…" string and no computed
    // result.
    Text(col, row, formula);
}

void CsvExportSheet::Number(int col, int row, double value)
{
    checkRow(row);
    m_cells->WriteCellNumber(col, row, value);
}

void CsvExportSheet::Integer(int col, int row, qint64 value)
{
    checkRow(row);
    // Integers go in as digit text through WriteCell, so they never pick up a decimal comma.
    m_cells->WriteCell(col, row, QString::number(value));
}

QString CsvExportSheet::CsvFileName(const QString &fileName)
{
    return WithDefaultExtension(fileName, QStringLiteral(".CSV"));
}

QString CsvExportSheet::Save(const QString &fileName) const
{
    // Save answers the adjusted name: "Liste" is written as "Liste.CSV", while "Liste.txt" is kept
    // as given.
    const QString name = CsvFileName(fileName);
    SaveSheetCsvFile(*m_cells, name);
    return name;
}
