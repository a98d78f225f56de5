// Page layout and printing of a sheet: columns and rows assigned to pages across and down,
// header and footer texts with their placeholders, and the drawing of the chosen pages.
#pragma once

#include "controls/sheet/SheetCells.h"

#include <QDateTime>
#include <QMarginsF>
#include <QString>
#include <vector>

class QPrinter;

// Page choice of the print window, in the order of its items.
enum TDruckseitenAuswahl { dsNurErstes = 0, dsOebersteReihe = 1, dsLinkeSpalte = 2, dsVonBis = 3, dsAlle = 4 };

// Print settings; one set lives for the program run.
struct SheetPrintSettings
{
    int kopfAbstand = 13; // mm
    int oben = 25;
    int links = 20;
    int unten = 25;
    int fussAbstand = 13;
    int rechts = 20;
    bool horizontal = false;
    int groesse = 2; // index into SheetSizeFactor
    bool ueberschriften = true;
    bool wiederholungszeile = false;
    int seitenAuswahl = dsAlle;
    int vonBlatt = 0;
    int bisBlatt = 0;
};
SheetPrintSettings &CurrentSheetPrintSettings();

QStringList SheetSizeCaptions();
double SheetSizeFactor(int index);

// What the layout needs to know of the sheet's geometry, in screen pixels.
struct SheetGeometry
{
    std::vector<int> colWidths;  // columns 1 … last used
    std::vector<int> rowHeights; // rows 1 … last used
    int titleColWidth = 34;
    int titleRowHeight = 17;
};

struct SheetPageLayout
{
    std::vector<int> colPage; // page across of column c at index c - 1
    std::vector<int> rowPage; // page down of row r at index r - 1
    int across = 1;
    int down = 1;
    int total() const { return across * down; }
};

// Assigns columns and rows to pages. Sizes in printer dots; scale = printer dpi / screen dpi.
SheetPageLayout ComputeSheetPages(const SheetGeometry &geometry, double scaleX, double scaleY, double factor,
                                  double printableWidth, double printableHeight, bool titles, bool repeatFirstRow);

// The pages (across, down) the page choice prints, in printing order.
std::vector<std::pair<int, int>> ChosenPages(const SheetPageLayout &layout, int choice, int von, int bis);
// The number "&N" stands for under the page choice.
int ChosenPageCount(const SheetPageLayout &layout, int choice, int von, int bis);

// "&D" date, "&T" time, "&P" page counter, "&N" page count.
QString ExpandPageText(const QString &text, const QDateTime &now, int page, int count);

struct SheetPrintJob
{
    const SheetCells *cells = nullptr;
    SheetGeometry geometry;
    QString headerText;
    QString footerText;
    int precision = 2;
    QString fontFamily = QStringLiteral("Arial");
    double fontPointSize = 8;
};

struct PrintedPage
{
    int across = 0;
    int down = 0;
    QString header;
    QString footer;
    int firstRow = 0; // first data row of the page (below a repeated row 1)
    bool repeatedFirstRow = false;
};

// The margins the printer cannot print on, in mm.
QMarginsF UnprintableBorderMm(const QPrinter &printer);

// Layout for the printer's current page and settings.
SheetPageLayout LayoutForPrinter(const SheetPrintJob &job, QPrinter &printer, const SheetPrintSettings &settings);

// Prints the chosen pages; answers what was printed on each page.
std::vector<PrintedPage> PrintSheet(const SheetPrintJob &job, QPrinter &printer, const SheetPrintSettings &settings);
