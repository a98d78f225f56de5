// A list written into the sheet "Tabelle1" of a copy of a template workbook.
#pragma once

#include "controls/sheet/SheetFormat.h" // ColumnLetters
#include "output/ExportSheet.h"
#include "output/TExcelZugriff.h"

class WorkbookExportSheet : public ExportSheet
{
public:
    bool IsCsv() const override { return false; }
    // Copies the template to the target and opens the copy. An existing target is deleted first; when it
    // stays (still open elsewhere) the message is shown and false answered. A missing template is
    // reported when the copy is opened, and the first cell written then throws.
    bool Open(const QString &templateFile, const QString &targetFile);
    // Cell failures throw EDatabaseError (sheet missing, no workbook opened).
    void Text(int col, int row, const QString &text) override;
    void Formula(int col, int row, const QString &formula) override;
    void Number(int col, int row, double value) override;
    void Integer(int col, int row, qint64 value) override;
    // Writes the workbook and hands it to the spreadsheet program, or only writes it.
    void Finish(bool show);

    TExcelZugriff &Excel() { return m_excel; }

private:
    TExcelZugriff m_excel;
};
