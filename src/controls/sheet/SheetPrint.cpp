/*
 * Lays a sheet out on printer pages and draws the chosen pages. Column widths and row heights come
 * in screen pixels and are scaled by printer dpi over 96 and by the size factor. AssignPages then
 * gives each column a page across and each row a page down. ChosenPages turns the page choice into
 * (across, down) pairs, and PrintSheet draws them in that order with header, footer, titles and
 * framed cells. FrameOf sets orientation and full-page mode on the printer before reading its
 * geometry, so it runs before both the layout and the drawing.
 */
#include "controls/sheet/SheetPrint.h"

#include "controls/sheet/SheetFormat.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPrinter>
#include <cmath>

namespace {
// Geometry is measured at this resolution, so printer dpi divided by it turns pixels into printer
// dots: 600 dpi gives a scale of 6.25.
constexpr double kScreenDpi = 96.0;

struct Factor
{
    const char *caption;
    double factor;
};
// The size setting indexes this table; SheetSizeFactor falls back to factor 1.0 for any index
// outside its five entries.
const Factor kSizes[] = {{"150 % (12 Punkte)", 1.5},
                         {"125 % (10 Punkte)", 1.25},
                         {"Originalgröße (8 Punkte)", 1.0},
                         {"75 % (6 Punkte)", 0.75},
                         {"50 % (4 Punkte)", 0.5}};

// Returns the 1-based page of each size in order and stores the last page number in *pages; an
// empty list yields no entries and one page. start is the room the title column or row takes, and
// repeatedExtra the room a repeated first row needs on every page after the first.
std::vector<int> AssignPages(const std::vector<int> &sizes, double scale, double factor, double printable, double start,
                             double repeatedExtra, int *pages)
{
    std::vector<int> page(sizes.size());
    int current = 1;
    double pos = start;
    for (size_t i = 0; i < sizes.size(); ++i) {
        const double size = std::round(sizes[i] * scale * factor);
        // An entry fits while its end stays strictly before printable, or when nothing has been
        // placed on the page yet. Example: printable 1000, start 50 and sizes of 400 each: the
        // first two end at 450 and 850, and the third would end at 1250, so it opens page 2 at
        // 450.
        if (pos + size < printable || pos <= start + (current > 1 ? repeatedExtra : 0)) {
            // A single column wider than the page still gets a page of its own.
            pos += size;
        } else {
            ++current;
            pos = size + start + repeatedExtra;
        }
        page[i] = current;
    }
    *pages = current;
    return page;
}
} // namespace

SheetPrintSettings &CurrentSheetPrintSettings()
{
    static SheetPrintSettings settings;
    return settings;
}

QStringList SheetSizeCaptions()
{
    QStringList list;
    for (const Factor &f : kSizes)
        list << QString::fromUtf8(f.caption);
    return list;
}

double SheetSizeFactor(int index)
{
    return index >= 0 && index < 5 ? kSizes[index].factor : 1.0;
}

SheetPageLayout ComputeSheetPages(const SheetGeometry &geometry, double scaleX, double scaleY, double factor,
                                  double printableWidth, double printableHeight, bool titles, bool repeatFirstRow)
{
    SheetPageLayout layout;
    const double x0 = titles ? std::round(geometry.titleColWidth * scaleX * factor) : 0;
    const double y0 = titles ? std::round(geometry.titleRowHeight * scaleY * factor) : 0;
    layout.colPage = AssignPages(geometry.colWidths, scaleX, factor, printableWidth, x0, 0, &layout.across);
    // Only rows reserve room for a repeated row; columns are laid out with no extra room.
    const double firstRow =
        repeatFirstRow && !geometry.rowHeights.empty() ? std::round(geometry.rowHeights.front() * scaleY * factor) : 0;
    layout.rowPage = AssignPages(geometry.rowHeights, scaleY, factor, printableHeight, y0, firstRow, &layout.down);
    return layout;
}

// In the default case the across pages vary fastest, and a page's number is a + across * (b - 1):
// with 3 pages across, page (2, 2) is number 5. dsVonBis keeps the numbers within von … bis; every
// choice other than the first three takes this path.
std::vector<std::pair<int, int>> ChosenPages(const SheetPageLayout &layout, int choice, int von, int bis)
{
    std::vector<std::pair<int, int>> pages;
    switch (choice) {
    case dsNurErstes:
        pages.push_back({1, 1});
        break;
    case dsOebersteReihe:
        for (int a = 1; a <= layout.across; ++a)
            pages.push_back({a, 1});
        break;
    case dsLinkeSpalte:
        for (int b = 1; b <= layout.down; ++b)
            pages.push_back({1, b});
        break;
    default:
        for (int b = 1; b <= layout.down; ++b)
            for (int a = 1; a <= layout.across; ++a) {
                const int number = a + layout.across * (b - 1);
                if (choice == dsAlle || (number >= von && number <= bis))
                    pages.push_back({a, b});
            }
        break;
    }
    return pages;
}

int ChosenPageCount(const SheetPageLayout &layout, int choice, int von, int bis)
{
    switch (choice) {
    case dsNurErstes:
        return 1;
    case dsOebersteReihe:
        return layout.across;
    case dsLinkeSpalte:
        return layout.down;
    case dsVonBis:
        // Counted from the bounds alone, not from the pages the layout has.
        return bis - von + 1;
    default:
        return layout.total();
    }
}

QString ExpandPageText(const QString &text, const QDateTime &now, int page, int count)
{
    QString s = text;
    // The inserted date and time contain no '&', so the later replacements cannot match inside
    // them.
    s.replace(QLatin1String("&D"), now.date().toString(QStringLiteral("dd.MM.yyyy")));
    s.replace(QLatin1String("&T"), now.time().toString(QStringLiteral("HH:mm:ss")));
    s.replace(QLatin1String("&P"), QString::number(page));
    s.replace(QLatin1String("&N"), QString::number(count));
    return s;
}

QMarginsF UnprintableBorderMm(const QPrinter &printer)
{
    const QPageLayout layout = printer.pageLayout();
    // minimumMargins come in the layout's units; each case multiplies them by millimetres per
    // unit, e.g. 25.4 / 72 for points.
    const QMarginsF m = layout.minimumMargins();
    double toMm = 1.0;
    switch (layout.units()) {
    case QPageLayout::Millimeter:
        toMm = 1.0;
        break;
    case QPageLayout::Point:
        toMm = 25.4 / 72.0;
        break;
    case QPageLayout::Inch:
        toMm = 25.4;
        break;
    case QPageLayout::Pica:
        toMm = 25.4 / 6.0;
        break;
    case QPageLayout::Didot:
        toMm = 0.376;
        break;
    case QPageLayout::Cicero:
        toMm = 4.512;
        break;
    }
    return m * toMm;
}

namespace {
struct PrinterFrame
{
    double dpiX = 600, dpiY = 600;
    QRectF paper;     // in dots, paper coordinates
    QRectF printable; // in dots, paper coordinates
    // Converts millimetres to dots: 20 mm at 600 dpi is about 472 dots.
    double mmX(double mm) const { return mm * dpiX / 25.4; }
    double mmY(double mm) const { return mm * dpiY / 25.4; }
};

PrinterFrame FrameOf(QPrinter &printer, const SheetPrintSettings &s)
{
    // Orientation must be set before paperRect is read, since it swaps the paper's width and
    // height; full-page mode puts painter coordinates at the paper corner, so margins are applied
    // by hand.
    printer.setPageOrientation(s.horizontal ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setFullPage(true);
    PrinterFrame f;
    f.dpiX = printer.logicalDpiX();
    f.dpiY = printer.logicalDpiY();
    f.paper = printer.paperRect(QPrinter::DevicePixel);
    // With the full page in use the printable area is what the printer's minimum margins leave.
    const QMarginsF m = UnprintableBorderMm(printer);
    f.printable = f.paper.adjusted(f.mmX(m.left()), f.mmY(m.top()), -f.mmX(m.right()), -f.mmY(m.bottom()));
    return f;
}
} // namespace

SheetPageLayout LayoutForPrinter(const SheetPrintJob &job, QPrinter &printer, const SheetPrintSettings &settings)
{
    const PrinterFrame f = FrameOf(printer, settings);
    // The width given to the layout is the paper less the margins from the settings, not less the
    // printer's own minimum margins.
    const double width = f.paper.width() - f.mmX(settings.links) - f.mmX(settings.rechts);
    const double height = f.paper.height() - f.mmY(settings.oben) - f.mmY(settings.unten);
    return ComputeSheetPages(job.geometry, f.dpiX / kScreenDpi, f.dpiY / kScreenDpi, SheetSizeFactor(settings.groesse),
                             width, height, settings.ueberschriften, settings.wiederholungszeile);
}

std::vector<PrintedPage> PrintSheet(const SheetPrintJob &job, QPrinter &printer, const SheetPrintSettings &settings)
{
    std::vector<PrintedPage> printed;
    const SheetPageLayout layout = LayoutForPrinter(job, printer, settings);
    const PrinterFrame f = FrameOf(printer, settings);
    const auto pages = ChosenPages(layout, settings.seitenAuswahl, settings.vonBlatt, settings.bisBlatt);
    // Nothing is drawn and an empty list is returned when the choice selects no page, as when von
    // … bis lies beyond the last page.
    if (pages.empty())
        return printed;
    // &N shows this count, while &P counts the pages actually printed.
    const int count = ChosenPageCount(layout, settings.seitenAuswahl, settings.vonBlatt, settings.bisBlatt);
    const double factor = SheetSizeFactor(settings.groesse);
    const double sx = f.dpiX / kScreenDpi * factor;
    const double sy = f.dpiY / kScreenDpi * factor;
    const QDateTime now = QDateTime::currentDateTime();

    QPainter painter;
    if (!painter.begin(&printer))
        return printed;
    QFont font(job.fontFamily);
    // The font follows the same size factor as the cells; metrics are taken on the printer so that
    // heights come out in dots.
    font.setPointSizeF(job.fontPointSize * factor);
    painter.setFont(font);
    const QFontMetricsF metrics(font, &printer);
    const double pad = 2 * f.dpiX / kScreenDpi;
    QPen thin(Qt::black, 2);
    QPen thick(Qt::black, 4);

    const double titleW = std::round(job.geometry.titleColWidth * sx);
    const double titleH = std::round(job.geometry.titleRowHeight * sy);
    // Columns and rows are 1-based; sizes are rounded the same way as in AssignPages, so the
    // drawing matches the layout.
    auto colWidth = [&](int c) { return std::round(job.geometry.colWidths[c - 1] * sx); };
    auto rowHeight = [&](int r) { return std::round(job.geometry.rowHeights[r - 1] * sy); };
    const int lastCol = int(job.geometry.colWidths.size());
    const int lastRow = int(job.geometry.rowHeights.size());

    // Frames every cell with a thin or thick pen. Right-aligned text is padded and clipped to its
    // cell, with save/restore so the clip does not reach later cells. Centered text is not
    // clipped, and left text starts at the baseline below the top padding and may run past the
    // cell.
    auto drawCell = [&](const QRectF &rect, const QString &text, bool framedThick, Qt::Alignment align) {
        painter.setPen(framedThick ? thick : thin);
        painter.drawRect(rect);
        if (text.isEmpty())
            return;
        painter.setPen(Qt::black);
        if (align & Qt::AlignRight) {
            const QRectF inner = rect.adjusted(pad, 0, -pad, 0);
            painter.save();
            painter.setClipRect(rect);
            painter.drawText(inner, Qt::AlignRight | Qt::AlignVCenter, text);
            painter.restore();
        } else if (align & Qt::AlignHCenter) {
            painter.drawText(rect, Qt::AlignCenter, text);
        } else {
            painter.drawText(QPointF(rect.left() + pad, rect.top() + pad + metrics.ascent()), text);
        }
    };

    int counter = 1;
    for (const auto &[a, b] : pages) {
        if (counter > 1)
            printer.newPage();
        std::vector<int> cols;
        std::vector<int> rows;
        // The page's columns and rows are those the layout assigned to this across and down
        // number.
        for (int c = 1; c <= lastCol; ++c)
            if (layout.colPage[c - 1] == a)
                cols.push_back(c);
        for (int r = 1; r <= lastRow; ++r)
            if (layout.rowPage[r - 1] == b)
                rows.push_back(r);
        PrintedPage page;
        page.across = a;
        page.down = b;
        page.firstRow = rows.empty() ? 0 : rows.front();
        page.header = ExpandPageText(job.headerText, now, counter, count);
        page.footer = ExpandPageText(job.footerText, now, counter, count);

        painter.setPen(Qt::black);
        // The header sits at the header distance, but never inside the printer's unprintable top
        // border; likewise the footer ends at the footer distance from the bottom, but no lower
        // than the printable area allows.
        const double headerTop = std::max(f.mmY(settings.kopfAbstand), f.printable.top() - f.paper.top());
        painter.drawText(QRectF(0, headerTop, f.paper.width(), metrics.height()), Qt::AlignHCenter | Qt::AlignTop,
                         page.header);
        const double footerTop = std::min(f.paper.height() - f.mmY(settings.fussAbstand) - metrics.height(),
                                          f.printable.bottom() - f.paper.top() - metrics.height() - 1);
        painter.drawText(QRectF(0, footerTop, f.paper.width(), metrics.height()), Qt::AlignHCenter | Qt::AlignTop,
                         page.footer);

        // Row 1 is repeated only on pages whose first row lies below it, because on the top pages
        // it is already there; it is drawn first, with thick frames.
        const bool repeat = settings.wiederholungszeile && !rows.empty() && rows.front() > 1;
        page.repeatedFirstRow = repeat;
        std::vector<int> drawnRows = rows;
        if (repeat)
            drawnRows.insert(drawnRows.begin(), 1);
        const double left = f.mmX(settings.links);
        const double top = f.mmY(settings.oben);
        double x0 = left;
        double y0 = top;
        // Title area: an empty corner cell, column letters centered and row numbers right-aligned,
        // all with thick frames; the cells then start past it.
        if (settings.ueberschriften) {
            drawCell(QRectF(left, top, titleW, titleH), QString(), true, Qt::AlignLeft);
            double x = left + titleW;
            for (int c : cols) {
                drawCell(QRectF(x, top, colWidth(c), titleH), ColumnLetters(c), true, Qt::AlignHCenter);
                x += colWidth(c);
            }
            double y = top + titleH;
            for (int r : drawnRows) {
                drawCell(QRectF(left, y, titleW, rowHeight(r)), QString::number(r), true, Qt::AlignRight);
                y += rowHeight(r);
            }
            x0 += titleW;
            y0 += titleH;
        }
        double x = x0;
        for (int c : cols) {
            double y = y0;
            for (size_t i = 0; i < drawnRows.size(); ++i) {
                const int r = drawnRows[i];
                const QRectF rect(x, y, colWidth(c), rowHeight(r));
                bool right = false;
                // job.cells must point to the sheet; numbers come out right-aligned as
                // CellDisplayText reports.
                const QString text = CellDisplayText(job.cells->ReadCell(c, r), job.precision, &right);
                drawCell(rect, text, repeat && i == 0, right ? Qt::AlignRight : Qt::AlignLeft);
                y += rowHeight(r);
            }
            x += colWidth(c);
        }
        printed.push_back(page);
        ++counter;
    }
    painter.end();
    return printed;
}
