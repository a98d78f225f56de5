/*
 * Prints the farm list. Draw reads every farm row of the farm list query, with nulls turned into
 * empty text, and hands the rows to drawPage in slices of FarmsPerPage, starting a new report page
 * before each slice after the first. drawPage lays out one landscape page in millimetres: title
 * with date, logo, grey header band, ruled table and footer, and places each cell from the
 * kColumns table.
 */
#include "shell/FarmListReport.h"

#include "output/ReportFooter.h"
#include "output/TPDFDruckausgabe.h"
#include "shell/FarmYear.h"
#include "store/SqlStatement.h"
#include "store/TADOModConnection.h"

#include <QDir>
#include <QLocale>

namespace FarmListReport {

namespace {
struct Column
{
    const char *field;
    double x;
};
// Columns with their left edge in mm; a text ends 2 mm before the next column.
constexpr Column kColumns[] = {{"Betriebsname", 22.5}, {"EU_NUMMER", 76},    {"SitzStrasse", 108}, {"SitzPLZ", 136},
                               {"SitzOrt", 152},       {"SitzTelefon", 186}, {"SitzEmail", 214}};
// Table geometry in mm: the header band runs from kHeadTop 62 down to kFirstRow - 2 = 74, and row
// i prints at 76 + 10 * i.
constexpr double kTableLeft = 20, kTableRight = 287, kHeadTop = 62, kFirstRow = 76, kRowStep = 10;

// Cells must not run into their neighbours.
QString fitted(TPDFDruckausgabe &r, const QString &text, double width)
{
    return r.FittedText(text.simplified(), width);
}

void drawPage(TPDFDruckausgabe &r, const QList<QStringList> &rows, int page, const QString &programFolder,
              const QDate &today)
{
    r.SetFont(16, 1, Qt::black, QStringLiteral("Arial"), 0, 0);
    r.TextCentered(QStringLiteral("Betriebsübersicht Nivaro am ") +
                       QLocale(QLocale::German).toString(today, QStringLiteral("dd.MM.yyyy")),
                   0, 30);
    r.DrawBitmapFile(LogoFile(programFolder), 30, 8, 255);

    // With nine farms to a page: 76 - 2 + 10 * 9 = 164 is the lowest rule. The frame and lines are
    // drawn for all nine rows even when the page holds fewer farms.
    const double tableBottom = kFirstRow - 2 + kRowStep * FarmsPerPage;
    r.SetPen(Qt::black, Qt::SolidLine, 0.2);
    r.SetBrush(QColor(220, 220, 220), Qt::SolidPattern);
    r.FilledRectangle(kFirstRow - 2 - kHeadTop, kTableRight - kTableLeft, kHeadTop, kTableLeft);
    r.SetFont(8, 1, Qt::black, QStringLiteral("Arial"), 0, 0);
    r.TextAt(QStringLiteral("Betriebsname"), 0, 0, 67, 22.5);
    r.TextAt(QStringLiteral("EU-"), 0, 0, 64, 76);
    r.TextAt(QStringLiteral("Betriebsnummer"), 0, 0, 69, 76);
    r.TextSameLine(QStringLiteral("Straße/Nr."), 108);
    r.TextAt(QStringLiteral("PLZ"), 0, 0, 67, 136);
    r.TextSameLine(QStringLiteral("Ort"), 152);
    r.TextSameLine(QStringLiteral("Telefon/Fax"), 186);
    r.TextSameLine(QStringLiteral("E-Mail"), 214);
    // Rules: the outer frame, a line under every row, a line left of every column.
    r.Rectangle(tableBottom - kHeadTop, kTableRight - kTableLeft, kHeadTop, kTableLeft);
    for (int i = 1; i <= FarmsPerPage; ++i)
        r.HLine(kTableRight - kTableLeft, kFirstRow - 2 + kRowStep * i, kTableLeft);
    // Column 0 starts at the frame, so only columns 1 to 6 get a line, 2 mm left of their edge.
    for (size_t c = 1; c < std::size(kColumns); ++c)
        r.VLine(tableBottom - kHeadTop, kHeadTop, kColumns[c].x - 2);

    r.SetFont(10, 0, Qt::black, QStringLiteral("Arial"), 0, 0);
    for (int i = 0; i < rows.size(); ++i) {
        const double y = kFirstRow + kRowStep * i;
        for (size_t c = 0; c < std::size(kColumns); ++c) {
            // A cell ends at the next column's line, or at the table's right edge for the last
            // column, with one more mm kept free. Example: Betriebsname gets 74 - 22.5 - 1 = 50.5
            // mm, E-Mail gets 287 - 214 - 1 = 72 mm.
            const double right = c + 1 < std::size(kColumns) ? kColumns[c + 1].x - 2 : kTableRight;
            r.TextAt(fitted(r, rows[i].value(int(c)), right - kColumns[c].x - 1), 0, 0, y, kColumns[c].x);
        }
    }

    ReportFooter::DrawVersionLine(r, 198, 10);
    r.TextRightAt(QStringLiteral("Seite %1").arg(page), 0, 0, 198, 287);
}
} // namespace

QString LogoFile(const QString &programFolder)
{
    return ReportFooter::LogoFile(programFolder);
}

void Draw(TADOModConnection &connection, TPDFDruckausgabe &report, const QString &programFolder, const QDate &today)
{
    QStringList fields;
    for (const Column &c : kColumns)
        fields << QStringLiteral("IFNULL(%1, '')").arg(QLatin1String(c.field));
    // Each column is wrapped in IFNULL so a null prints as empty text. The select runs over the
    // farm list query, so the order and the farms left out are those of that query.
    SqlStatement stmt(connection.handle(),
                      QStringLiteral("SELECT %1 FROM (%2)").arg(fields.join(QStringLiteral(", ")), FarmListQuery()));
    QList<QStringList> rows;
    while (stmt.step()) {
        QStringList row;
        for (int i = 0; i < int(std::size(kColumns)); ++i)
            row << stmt.value(i).toString();
        rows << row;
    }
    int page = 1;
    // The start == 0 test draws one page even when there is no farm: an empty table with header
    // and page number. With 20 farms the pages hold 9, 9 and 2 rows.
    for (qsizetype start = 0; start == 0 || start < rows.size(); start += FarmsPerPage, ++page) {
        if (page > 1)
            report.NewPage();
        drawPage(report, rows.mid(start, FarmsPerPage), page, programFolder, today);
    }
}

} // namespace FarmListReport
