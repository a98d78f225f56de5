// One list written cell by cell, either into a workbook made from a template or into a CSV file: the
// exports write their rows once and the target decides the cell form. Also the farm block at the top
// of every list and where the template workbooks are found.
#pragma once

#include <QDate>
#include <QString>

class TADOModConnection;

class ExportSheet
{
public:
    virtual ~ExportSheet() = default;
    // The CSV variant writes titles and headings that the workbook's template carries itself.
    virtual bool IsCsv() const = 0;
    // Columns and rows from 1. A text beginning with "=" is a formula in a workbook.
    virtual void Text(int col, int row, const QString &text) = 0;
    virtual void Number(int col, int row, double value) = 0;
    virtual void Integer(int col, int row, qint64 value) = 0;
};

// The farm rows of the list head (Betriebe).
struct FarmBlock
{
    QString name, street, postcode, place, district;
    // The farm's row; empty texts for a farm that does not exist.
    static FarmBlock Read(TADOModConnection &connection, int farm);
};

// Rows 1 to 3 and 6: name, street, postcode + place + " Ortsteil " + district, "Datum" and today's
// date in the list's last column, "Jahr " + year.
void WriteFarmBlock(ExportSheet &sheet, const FarmBlock &farm, int lastCol, int year, const QDate &today);

// The template workbook `baseName` ("ListeN") for a target file: ".src" when the target's extension is
// ".xls" (any case), ".srcx" otherwise. It is sought in the program folder's "src", then beside the
// program and then in the build's template folder; when found nowhere the program folder's path is
// answered, so that opening it reports the missing file.
QString TemplateWorkbook(const QString &programFolder, const QString &baseName, const QString &targetFile);

// The program folder of a connection: the folder of its database file.
QString ProgramFolderOf(const TADOModConnection &connection);

// The message when a target file cannot be replaced.
QString TargetLockedMessage(const QString &file);
