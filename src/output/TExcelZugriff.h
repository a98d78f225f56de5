// Filling a workbook copied from a template: cells are written into the .xlsx file itself, which is
// then opened in the desktop's spreadsheet program for the user to review and save.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>

namespace pugi {
class xml_document;
class xml_node;
} // namespace pugi

class TExcelZugriff
{
public:
    TExcelZugriff();
    // Writes what was filled in and opens the workbook (see Show).
    ~TExcelZugriff();
    TExcelZugriff(const TExcelZugriff &) = delete;
    TExcelZugriff &operator=(const TExcelZugriff &) = delete;

    // A missing file is reported with ShowFileLocation and leaves no workbook open.
    bool OpenWorkbook(const QString &fileName);
    // Fills a copy of source that is written as fileName on saving; until then an earlier file of
    // that name stays as it was.
    bool OpenWorkbookAs(const QString &source, const QString &fileName);
    // Nothing happens for an empty column or a row below 1. A sheet that does not exist throws EDatabaseError.
    // The text stays text, whatever it begins with: a farm or field name "=..." must not become a formula.
    void SetCellText(const QString &sheet, const QString &column, const QString &text, int row);
    // A formula, with or without its leading "=" ("= K9-M9" computes K9-M9); the spreadsheet program
    // computes it on opening.
    void SetCellFormula(const QString &sheet, const QString &column, const QString &formula, int row);
    void SetCellNumber(const QString &sheet, const QString &column, double value, int row);
    void SetCellInteger(const QString &sheet, const QString &column, qint64 value, int row);
    // The value of a cell as written (text or number; invalid when empty or a formula).
    QVariant CellValue(const QString &sheet, const QString &column, int row) const;
    // The formula of a cell with its "=" ("=K9-M9"); empty when the cell holds none.
    QString CellFormula(const QString &sheet, const QString &column, int row) const;
    // The last cell reference written ("A9").
    QString LastCell() const { return m_lastCell; }

    // Writes the workbook file; throws EDatabaseError when it cannot be written.
    void Save();
    // Saves and hands the file to the desktop's spreadsheet program (once).
    void Show();
    // Saves without handing the file on (command line); releasing the object then shows nothing.
    void SaveOnly();
    // What showing does: the desktop program installs the spreadsheet program (InstallWorkbookViewer in
    // ReportPreview.h), tests record the file instead; without a handler the file is only written.
    static void setShowHandler(std::function<void(const QString &)> handler);

private:
    pugi::xml_document &sheetDocument(const QString &sheet) const;
    pugi::xml_node findCell(const QString &sheet, const QString &column, int row) const;
    QString sharedString(int index) const;
    void setCell(const QString &sheet, const QString &column, int row,
                 const std::function<void(pugi::xml_node &cell)> &fill);

    QString m_file;
    QString m_source;                        // what the cells were read from: the template until the first save
    std::map<QString, QString> m_sheetPaths; // sheet name → entry in the file
    mutable std::map<QString, std::unique_ptr<pugi::xml_document>> m_documents;
    std::map<QString, bool> m_changed;
    mutable std::unique_ptr<QStringList> m_sharedStrings; // read when first needed
    QString m_lastCell;
    bool m_shown = false;
};

// Column letters → 1-based column number ("A" 1, "Z" 26, "AA" 27); 0 for anything else.
int ColumnNumber(const QString &letters);
