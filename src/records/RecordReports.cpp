/*
 * Draws the record PDFs: one field record per field, the annual nutrient statement, the detail
 * lists in six sections and the compliance report. Query rows from RecordQueries are turned into
 * FieldRecordLine, FieldHead or DetailLine values, which the private page functions lay out at
 * fixed positions in mm. A PageContext built once by ReadContext carries the farm address, the
 * year, the dates and the logo to every page. Multi-page output calls NewPage only before the
 * second and later pages, so the caller must already have the first page open. Sum rows appear
 * only on a list's last page.
 */
#include "records/RecordReports.h"

#include "output/ReportFooter.h"
#include "output/TPDFDruckausgabe.h"
#include "records/RecordQueries.h"
#include "rules/OrdinanceRules.h"
#include "store/SqlStatement.h"
#include "store/SqlValue.h"
#include "store/TADOModConnection.h"
#include "store/TextHelpers.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace RecordReports {

namespace {
// Every SetFont call in this file uses this face, so TextWidthMm measurements in fitted and
// wrapped match what is printed.
const QString kFont = QStringLiteral("Tahoma");
// Used for the year and the nitrate-area title, and for findings of severity Fehler in the
// compliance report.
const QColor kRed(255, 0, 0);

QString dateText(const QDate &d)
{
    // A record without a date has an invalid QDate and prints an empty cell rather than a
    // placeholder.
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

QString whole(double x)
{
    // Sum rows and statement figures print through this, while single list lines use FormatFixed1
    // with one decimal.
    return FormatRounded(x);
}

// A whole number of a value that may be empty (grazing days and animals).
QString wholeOrEmpty(const QVariant &v)
{
    // An unset QVariant also prints as empty. fieldLine leaves the grazing values unset for other
    // categories, so their cells stay blank instead of showing 0.
    return v.isNull() || !v.isValid() ? QString() : FormatRounded(v.toDouble());
}

// The longest beginning of the text that fits the width, so that a long name never runs into the next column.
QString fitted(const TPDFDruckausgabe &r, const QString &text, double width)
{
    // simplified first folds line breaks and runs of blanks into single blanks. Characters are
    // then dropped from the end one at a time until the text fits in the current font. So SetFont
    // must come before this call, and a width too small for even one character gives an empty
    // string.
    QString t = text.simplified();
    while (!t.isEmpty() && r.TextWidthMm(t) > width)
        t.chop(1);
    return t;
}

// The sum row of a field record or a detail list: kg N, available N, P and P2O5 over every line.
struct Sums
{
    // Totals in kg on the field, one per printed nutrient column.
    double n = 0, nh4 = 0, p = 0, p2o5 = 0;
};
// Works for both FieldRecordLine and DetailLine, which share these four member names. It adds
// every line of the list, not only the page's range, so the result is correct only as a grand
// total on the last page.
template <typename Line> Sums sums(const std::vector<Line> &lines)
{
    Sums s;
    for (const Line &l : lines) {
        s.n += l.mengeN;
        s.nh4 += l.mengeNH4N;
        s.p += l.pMenge;
        s.p2o5 += l.p2o5Menge;
    }
    return s;
}

// ---- Field record

void drawFieldPage(TPDFDruckausgabe &r, const PageContext &ctx, const FieldHead &field,
                   const std::vector<FieldRecordLine> &lines, size_t from, size_t to, bool last)
{
    // The whole head is redrawn on every page of a field, so each printed page shows the farm,
    // field and column titles.
    r.SetFont(9, 0, Qt::black, kFont, 0, 0);
    r.SetPen(Qt::black, Qt::SolidLine, 0.4);
    r.Rectangle(10, 180, 10, 20);
    r.TextAt(QStringLiteral("Nachweis der aufgebrachten Nährstoffe nach § 10 (2) DüV (Aufzeichnungspflichten) für "
                            "Stickstoff und Phosphat (P/P2O5) "),
             0, 0, 11, 21);
    r.TextNextLine(QStringLiteral("für das Kalenderjahr ") + QString::number(ctx.year));

    r.TextAt(fitted(r, ctx.farm.name, 180), 0, 0, 25, 20);
    r.TextNextLine(fitted(r, ctx.farm.street, 180));
    r.TextNextLine(fitted(r, ctx.farm.postcodeLine, 180));

    r.TextAt(QStringLiteral("Parzellen-Nr.:"), 0, 0, 42, 20);
    r.TextSameLineRight(field.parzelle, 60);
    r.TextSameLine(QStringLiteral("Feldblock:"), 85);
    r.TextSameLine(fitted(r, field.feldblock, 93), 105);
    r.NextLine();
    // Taken after NextLine, so the Schlagnummer line sits one renderer line below the
    // Parzellen-Nr. line rather than at a fixed offset.
    const double y2 = r.CurrentY();
    r.TextAt(QStringLiteral("Schlagnummer:"), 0, 0, y2, 20);
    // The field number is cut to 20 mm so that, right-aligned at 60, it cannot run left into its
    // label.
    r.TextSameLineRight(fitted(r, field.schlagNr, 20), 60);
    r.TextSameLine(QStringLiteral("Schlagname:"), 85);
    r.TextSameLine(fitted(r, field.schlagName, 58), 105);
    r.TextSameLine(QStringLiteral("Datum:"), 165);
    r.TextSameLineRight(dateText(ctx.today), 196);
    r.SetPen(Qt::black, Qt::SolidLine, 0.3);
    r.HLine(180, 51, 20);

    r.TextAt(QStringLiteral("Schlaggröße (ha):"), 0, 0, 55, 20);
    r.TextSameLineRight(FormatFixed1(field.groesse), 60);
    r.TextSameLine(QStringLiteral("Nitratgebiet:"), 68);
    r.TextSameLineRight(field.nitratgebiet, 94);
    r.TextSameLine(QStringLiteral("Phosphatgebiet:"), 105);
    r.TextSameLine(field.phosphatgebiet, 130);
    r.TextSameLine(QStringLiteral("Sonstige Düngebeschränkung:"), 144);
    r.TextSameLineRight(field.sonstigDuengebeschraenkung, 195);

    // The grey brush fills only the column-head band. It is reset to white after the titles so
    // that later rectangles are not shaded.
    r.SetBrush(QColor(232, 232, 232), Qt::SolidPattern);
    r.FilledRectangle(10, 180, 65, 20);
    // These x positions are the column borders; each column's text below starts or ends half a
    // unit inside them.
    for (double x : {35.0, 65.0, 128.0, 140.0, 150.0, 160.0, 170.0, 180.0, 190.0})
        r.VLine(200, 65, x);
    r.Rectangle(190, 180, 75, 20);
    r.SetFont(8, 0, Qt::black, kFont, 0, 0);
    r.TextAt(QStringLiteral("Datum"), 0, 0, 65.5, 21);
    r.TextSameLine(QStringLiteral("Gedüngte Kultur"), 35.5);
    r.TextSameLine(QStringLiteral("Bezeichnung"), 65.5);
    r.TextCenteredAt(QStringLiteral("Menge"), 0, 65.5, 134);
    r.TextCenteredAt(QStringLiteral("Weide-"), 0, 65.5, 145);
    r.TextCenteredAt(QStringLiteral("Anzahl"), 0, 65.5, 155);
    r.TextCenteredAt(QStringLiteral("Nges."), 0, 65.5, 165);
    r.TextCenteredAt(QStringLiteral("Nverf."), 0, 65.5, 175);
    r.TextCenteredAt(QStringLiteral("P"), 0, 65.5, 185);
    r.TextCenteredAt(QStringLiteral("P2O5"), 0, 65.5, 195);
    r.TextAt(QStringLiteral("Kategorie"), 0, 0, 70, 21);
    r.TextCenteredAt(QStringLiteral("t,m³/ha"), 0, 70, 134);
    r.TextCenteredAt(QStringLiteral("tage*"), 0, 70, 145);
    r.TextCenteredAt(QStringLiteral("Tiere"), 0, 70, 155);
    for (double x : {165.0, 175.0, 185.0, 195.0})
        r.TextCenteredAt(QStringLiteral("kg"), 0, 70, x);
    r.SetBrush(Qt::white, Qt::SolidPattern);

    r.SetFont(7, 0, Qt::black, kFont, 0, 0);
    // The first row is at 79 and each row takes 10. How many rows fit above the footnote at 266 is
    // set by FieldRecordRowsPerPage in DrawFieldRecord.
    double y = 79;
    for (size_t i = from; i < to; ++i, y += 10) {
        const FieldRecordLine &l = lines[i];
        // The date and, one line below it in the same cell, the category label.
        r.TextAt(dateText(l.datum), 0, 0, y, 20.5);
        r.TextNextLine(l.kategorieLabel);
        r.TextBox(l.kultur, 1, 0, 9, 29, y, 35.5);
        r.TextBox(l.dng, 0, 0, 9, 62, y, 65.5);
        // For the field record menge is Menge_t: t per ha for categories 1 and 3, shown with three
        // decimals.
        r.TextRightAt(FormatFixed3(l.menge), 0, 0, y, 139.5);
        r.TextSameLineRight(wholeOrEmpty(l.weideTage), 149.5);
        r.TextSameLineRight(wholeOrEmpty(l.weideTiere), 159.5);
        r.TextSameLineRight(FormatFixed1(l.mengeN), 169.5);
        r.TextSameLineRight(FormatFixed1(l.mengeNH4N), 179.5);
        r.TextSameLineRight(FormatFixed1(l.pMenge), 189.5);
        r.TextSameLineRight(FormatFixed1(l.p2o5Menge), 198.5);
    }
    // Only the last page of a field carries the footnote and the sums, and these cover all of the
    // field's lines.
    if (last) {
        const Sums sum = sums(lines);
        r.TextAt(QStringLiteral("* Weidetag zu je 24 h"), 0, 0, 266, 20);
        r.TextSameLine(QStringLiteral("Summe:"), 152);
        r.TextSameLineRight(whole(sum.n), 169.5);
        r.TextSameLineRight(whole(sum.nh4), 179.5);
        r.TextSameLineRight(whole(sum.p), 189.5);
        r.TextSameLineRight(whole(sum.p2o5), 198.5);
    }

    r.SetFont(8, 0, Qt::black, kFont, 0, 0);
    // The version footer, rule and logo are drawn on every page, after the rows.
    r.TextAt(ReportFooter::VersionText(), 0, 0, 282, 20);
    r.HLine(180, 280, 20);
    r.DrawBitmapFile(ctx.logoFile, 20, 23, 180);
}

// ---- Statement

struct StatementRow
{
    double y;
    const char *number;
    std::vector<const char *> text; // lines
    double textY;                   // top of the first text line
    bool bold = false;
};

// Fills the four value columns of one statement row, each right-aligned to its column's right
// edge; an empty string leaves that cell blank.
void statementValues(TPDFDruckausgabe &r, double y, const QString &nTotal, const QString &nAvailable, const QString &p,
                     const QString &p2o5)
{
    r.TextRightAt(nTotal, 0, 0, y, 132);
    r.TextSameLineRight(nAvailable, 153);
    r.TextSameLineRight(p, 174);
    r.TextSameLineRight(p2o5, 195);
}

void statementPWhole(TPDFDruckausgabe &r, double y, const QString &nTotal, const QString &nAvailable, double p)
{
    // P2O5 is derived from the unrounded P through OrdinanceRules::P2O5OfP, and both are then
    // rounded on their own.
    statementValues(r, y, nTotal, nAvailable, whole(p), whole(OrdinanceRules::P2O5OfP(p)));
}

void statementLabel(TPDFDruckausgabe &r, double y, const QString &number, const QStringList &lines, double textY)
{
    // The row number ends at 31, just left of the label text at 34. The Summe-ohne-Weide row
    // passes no number and gets none.
    if (!number.isEmpty())
        r.TextRightAt(number, 0, 0, y, 31);
    // textY is separate from y so that two- and three-line labels start above the value line. For
    // example row 8 puts its values at 195 and its label at 192.5. value(0) gives an empty string
    // for an empty list.
    r.TextAt(lines.value(0), 0, 0, textY, 34);
    for (qsizetype i = 1; i < lines.size(); ++i)
        r.TextNextLine(lines[i]);
}

// ---- Detail lists

void drawDetailPage(TPDFDruckausgabe &r, const PageContext &ctx, Scope scope, const DetailSection &section, size_t from,
                    size_t to, bool last)
{
    // The scope switches only the title texts here; the rows drawn come from the section passed
    // in.
    const bool nitrate = scope == Scope::Nitratgebiet;
    r.SetFont(10, 0, Qt::black, kFont, 0, 0);
    r.SetPen(Qt::black, Qt::SolidLine, 0.3);
    r.SetBrush(Qt::white, Qt::SolidPattern);
    r.TextAt(nitrate ? QStringLiteral("Nachweis der auf den Flächen im Nitratgebiet aufgebrachten Nährstoffe nach § 10 "
                                      "(2) DüV (Aufzeichnungspflichten) für Stickstoff und Phosphat (P/P2O5) für das")
                     : QStringLiteral("Nachweis der auf der Flächen des Gesamtbetriebes aufgebrachten Nährstoffe nach "
                                      "§ 10 (2) DüV (Aufzeichnungspflichten) für Stickstoff und Phosphat (P/P2O5) für "
                                      "das"),
             0, 0, 15, 15);
    // The calendar year is drawn in red. The scope title is centred on the same line.
    r.SetFont(10, 1, kRed, kFont, 0, 0);
    r.TextAt(QStringLiteral("Kalenderjahr ") + QString::number(ctx.year), 0, 0, 20, 15);
    r.TextCentered(nitrate ? QStringLiteral("Betriebsflächen im Nitratgebiet") : QStringLiteral("Gesamtbetrieb"), 0,
                   20);

    // The address ends before the centred section heading of the same lines.
    r.SetFont(7, 0, Qt::black, kFont, 0, 0);
    // The address is cut at 100 mm. The creation date comes from ReadContext and prints blank when
    // the farm year has none.
    r.TextAt(fitted(r, ctx.farm.name, 100), 0, 0, 26, 15);
    r.TextSameLine(QStringLiteral("Erstellungsdatum:"), 212);
    r.TextSameLineRight(dateText(ctx.creationDate), 246);
    r.NextLine();
    r.TextAt(fitted(r, ctx.farm.street, 100), 0, 0, r.CurrentY(), 15);
    r.NextLine();
    r.TextAt(fitted(r, ctx.farm.postcodeLine, 100), 0, 0, r.CurrentY(), 15);
    r.TextSameLine(QStringLiteral("EU-BetriebsNr:"), 212);
    r.TextSameLineRight(ctx.farm.euNummer, 246);

    r.SetFont(14, 0, Qt::black, kFont, 0, 0);
    // The section heading, for example "Mineralische Düngemittel", centred across the page.
    r.TextCentered(section.heading, 0, 27);
    r.HLine(270, 36, 15);

    r.SetBrush(QColor(226, 226, 226), Qt::SolidPattern);
    r.FilledRectangle(10, 270, 38, 15);
    r.SetFont(8, 1, Qt::black, kFont, 0, 0);
    r.TextAt(QStringLiteral("Feldblock"), 0, 0, 39, 16);
    r.TextSameLine(QStringLiteral("Parzelle"), 38.5);
    r.TextSameLine(QStringLiteral("Schlagname"), 51);
    r.TextSameLine(QStringLiteral("Größe"), 81.5);
    r.TextSameLine(QStringLiteral("NG"), 91.5);
    r.TextSameLine(QStringLiteral("Gedüngte Kultur"), 97.5);
    r.TextSameLine(QStringLiteral("Kategorie"), 128.5);
    r.TextSameLine(QStringLiteral("Bezeichnung"), 156);
    r.TextSameLine(QStringLiteral("Datum"), 219.5);
    r.TextSameLine(QStringLiteral("Menge"), 234);
    r.TextSameLine(QStringLiteral("N ges."), 245.5);
    r.TextSameLine(QStringLiteral("N verf."), 255.5);
    r.TextCenteredAt(QStringLiteral("P"), 0, 39, 270);
    r.TextAt(QStringLiteral("P2O5"), 0, 0, 39, 276);
    r.TextCenteredAt(QStringLiteral("ha"), 0, 43, 86);
    r.TextAt(QStringLiteral("Düngung"), 0, 0, 43, 219.5);
    // The unit comes from the section, which DrawDetailReport takes from the category of its first
    // row.
    r.TextCenteredAt(section.amountUnit, 0, 43, 239);
    for (double x : {250.0, 260.0, 270.0, 280.0})
        r.TextCenteredAt(QStringLiteral("kg"), 0, 43, x);
    r.SetBrush(Qt::white, Qt::SolidPattern);
    r.Rectangle(151, 270, 38, 15);
    // Column borders of the list, from the top of the head down over the row area.
    for (double x : {38.0, 50.0, 81.0, 91.0, 97.0, 128.0, 155.0, 218.5, 233.0, 245.0, 255.0, 265.0, 275.0})
        r.VLine(151, 38, x);
    r.DrawBitmapFile(ctx.logoFile, 20, 20, 268);

    r.SetFont(7, 0, Qt::black, kFont, 0, 0);
    // Rows start at 49, ten apart. DetailRowsPerPage in DrawDetailLists sets how many fall on one
    // page.
    double y = 49;
    for (size_t i = from; i < to; ++i, y += 10) {
        const DetailLine &l = section.lines[i];
        r.TextAt(fitted(r, l.feldblock, 21.5), 0, 0, y, 16);
        r.TextSameLineRight(fitted(r, l.parzelle, 10), 49);
        r.TextBox(l.schlagName, 0, 0, 9, 29.5, y, 51);
        r.TextRightAt(FormatFixed1(l.groesse), 0, 0, y, 90);
        // The NG column is derived from BewirtschaftungsAuflagen through
        // OrdinanceRules::IsNitrateArea, not read from a stored text.
        r.TextSameLine(RecordQueries::YesNo(OrdinanceRules::IsNitrateArea(l.bewirtschaftungsAuflagen)), 91.5);
        r.TextBox(l.kultur, 1, 0, 9, 29.5, y, 98);
        r.TextAt(fitted(r, l.kuerzel, 26), 0, 0, y, 128.5);
        r.TextBox(l.dng, 1, 0, 9, 62, y, 156);
        r.TextRightAt(dateText(l.datum), 0, 0, y, 232);
        // The amount text depends on the category; see DetailAmount.
        r.TextSameLineRight(DetailAmount(l), 244);
        r.TextSameLineRight(FormatFixed1(l.mengeN), 254);
        r.TextSameLineRight(FormatFixed1(l.mengeNH4N), 264);
        r.TextSameLineRight(FormatFixed1(l.pMenge), 274);
        r.TextSameLineRight(FormatFixed1(l.p2o5Menge), 284);
    }
    if (last) {
        // The sums cover every line of the section, not only this page, so they are drawn only
        // when last is set.
        const Sums sum = sums(section.lines);
        r.TextAt(QStringLiteral("Summe:"), 0, 0, 191, 234);
        r.TextSameLineRight(whole(sum.n), 254);
        r.TextSameLineRight(whole(sum.nh4), 264);
        r.TextSameLineRight(whole(sum.p), 274);
        r.TextSameLineRight(whole(sum.p2o5), 284);
    }
}
} // namespace

// Each column is wrapped in IFNULL, so a missing value reads as an empty string. If there is no
// farm row, every line stays empty and the reports print blank address lines.
FarmLines ReadFarm(TADOModConnection &connection, int farm)
{
    SqlStatement q(connection.handle(),
                   QStringLiteral("SELECT IFNULL(Betriebsname, ''), IFNULL(SitzStrasse, ''), IFNULL(SitzPLZ, ''), "
                                  "IFNULL(SitzOrt, ''), IFNULL(Kreis, ''), IFNULL(EU_NUMMER, '') FROM Betriebe "
                                  "WHERE ID = :f"));
    q.bind({{QStringLiteral(":f"), farm}});
    FarmLines f;
    if (q.step()) {
        f.name = q.value(0).toString().trimmed();
        f.street = q.value(1).toString().trimmed();
        // The outer trimmed keeps a lone blank away when either part is missing. For example,
        // postcode "" and town "Ort" give "Ort", not " Ort".
        f.postcodeLine =
            (q.value(2).toString().trimmed() + QLatin1Char(' ') + q.value(3).toString().trimmed()).trimmed();
        // A farm without district keeps its place line free of a lone separator.
        if (const QString district = q.value(4).toString().trimmed(); !district.isEmpty())
            f.postcodeLine += QStringLiteral(" / ") + district;
        f.euNummer = q.value(5).toString().trimmed();
    }
    return f;
}

// Gathers everything the page heads need. The creation date stays an invalid QDate, and so prints
// blank, when no DuengeJahr row exists for the farm and year.
PageContext ReadContext(TADOModConnection &connection, int farm, int year, const QString &programFolder,
                        const QDate &today)
{
    PageContext c;
    c.farmNr = farm;
    c.farm = ReadFarm(connection, farm);
    c.year = year;
    c.logoFile = ReportFooter::LogoFile(programFolder);
    c.today = today;
    SqlStatement q(connection.handle(), QStringLiteral("SELECT ErstellungsdatumAufzeichnungBedarf FROM DuengeJahr "
                                                       "WHERE BetriebsNr = :f AND Duengejahr = :j"));
    q.bind({{QStringLiteral(":f"), farm}, {QStringLiteral(":j"), year}});
    if (q.step())
        c.creationDate = ParseSqlDate(q.value(0).toString()).date();
    return c;
}

// A do-while is used so that an empty list still draws one page with its head and zero sums. With
// a rows-per-page value of 18, for example, 40 lines give pages 0–18, 18–36 and 36–40, and only
// the third gets last set and the sums.
void DrawFieldRecord(TPDFDruckausgabe &report, const PageContext &context, const FieldHead &field,
                     const std::vector<FieldRecordLine> &lines)
{
    size_t from = 0;
    do {
        if (from > 0)
            report.NewPage();
        const size_t to = std::min(lines.size(), from + FieldRecordRowsPerPage);
        drawFieldPage(report, context, field, lines, from, to, to == lines.size());
        from = to;
    } while (from < lines.size());
}

// One page whose layout branches on the scope. The full-farm version shows demand and the 170-kg
// area; the nitrate version shows the nitrate area and the per-area figures.
void DrawStatement(TPDFDruckausgabe &r, const PageContext &ctx, const NutrientStatement::Statement &f)
{
    const bool nitrate = f.scope == Scope::Nitratgebiet;
    r.SetFont(14, 0, Qt::black, kFont, 0, 0);
    r.SetPen(Qt::black, Qt::SolidLine, 0.3);
    const QString year = QString::number(ctx.year);
    if (!nitrate) {
        r.TextAt(QStringLiteral("Jährlicher betrieblicher Nährstoffeinsatz nach Anlage 5 DüV"), 0, 0, 23, 23);
        r.TextNextLine(QStringLiteral("für Stickstoff (N) und Phosphat (P/P2O5) für das"));
        r.SetFont(18, 0, Qt::black, kFont, 0, 0);
        r.TextNextLine(QStringLiteral("Kalenderjahr ") + year);
        r.SetFont(20, 0, Qt::black, kFont, 0, 0);
        r.TextCentered(QStringLiteral("Gesamtbetrieb"), 0, 50);
    } else {
        r.TextAt(QStringLiteral("Jährlicher betrieblicher Nährstoffeinsatz (Grundlage "), 0, 0, 23, 23);
        r.TextNextLine(QStringLiteral("Anlage 5 DüV) für Stickstoff (N) und Phosphat (P/P2O5)"));
        r.SetFont(18, 0, Qt::black, kFont, 0, 0);
        r.TextNextLine(QStringLiteral("für das Kalenderjahr ") + year);
        r.SetFont(20, 0, kRed, kFont, 0, 0);
        r.TextCentered(QStringLiteral("Betriebsflächen im Nitratgebiet"), 0, 50);
    }

    r.SetFont(10, 0, Qt::black, kFont, 0, 0);
    r.TextAt(fitted(r, ctx.farm.name, 174), 0, 0, 63, 23);
    r.TextNextLine(fitted(r, ctx.farm.street, 174));
    r.TextNextLine(fitted(r, ctx.farm.postcodeLine, 110));
    r.TextSameLine(QStringLiteral("Erstellungsdatum:"), 135);
    r.TextSameLineRight(dateText(ctx.creationDate), 197);
    r.HLine(174, 80, 23);

    if (!nitrate) {
        r.TextAt(QStringLiteral("EU-Betriebsnummer:"), 0, 0, 85, 23);
        r.TextSameLineRight(ctx.farm.euNummer, 85);
        r.TextSameLine(QStringLiteral("Gesamtbetrieblicher Düngebedarf (kg N):"), 100);
        r.TextSameLineRight(whole(f.NBedarf), 197);
        r.NextLine();
        r.TextAt(QStringLiteral("Betriebsgröße (ha LF):"), 0, 0, r.CurrentY(), 23);
        r.TextSameLineRight(FormatFixed1(f.Betriebsgroesse), 85);
        r.TextSameLine(QStringLiteral("Gesamtbetrieblicher Düngebedarf (kg P/P2O5):"), 100);
        r.TextSameLineRight(whole(f.PBedarf) + QLatin1Char('/') + whole(OrdinanceRules::P2O5OfP(f.PBedarf)), 197);
        r.NextLine();
        r.TextAt(QStringLiteral("Fläche zur Berechnung der 170-kg-N-Grenze (ha):"), 0, 0, r.CurrentY(), 23);
        r.TextSameLineRight(FormatFixed1(f.Flaeche170kg), 197);
    } else {
        const double area = f.FlaecheRotesGebiet;
        r.TextAt(QStringLiteral("EU-Betriebsnummer:"), 0, 0, 85, 23);
        r.TextSameLineRight(ctx.farm.euNummer, 102);
        r.TextSameLine(QStringLiteral("Düngebedarf im Nitratgebiet (kg P/P2O5):"), 105);
        // Here P2O5 is derived from the rounded P read back from its text. The full-farm line
        // derives it from the unrounded P.
        r.TextSameLineRight(
            whole(f.PBedarf) + QLatin1Char('/') + whole(OrdinanceRules::P2O5OfP(whole(f.PBedarf).toDouble())), 197);
        r.NextLine();
        r.TextAt(QStringLiteral("Düngebedarf im Nitratgebiet (kg N):"), 0, 0, r.CurrentY(), 23);
        r.TextSameLineRight(whole(f.NBedarf), 102);
        r.TextSameLine(QStringLiteral("Mineral-N-Einsatz Nitratgebiet (kg N/kgN/ha):"), 105);
        // Each per-area figure goes through SafeDivide with the nitrate area, so a zero area does
        // not reach a plain division.
        r.TextSameLineRight(whole(f.NMinDung) + QLatin1Char('/') + whole(SafeDivide(area, f.NMinDung)), 197);
        r.NextLine();
        r.TextAt(QStringLiteral("Düngebedarf abzüglich 20% (kg N):"), 0, 0, r.CurrentY(), 23);
        r.TextSameLineRight(whole(f.NBedarfRot), 102);
        r.TextSameLine(QStringLiteral("Gesamt-N-Einsatz Nitratgebiet (kg N/kgN/ha):"), 105);
        r.TextSameLineRight(
            whole(f.NSummeOhneLegumWeide) + QLatin1Char('/') + whole(SafeDivide(area, f.NSummeOhneLegumWeide)), 197);
        r.NextLine();
        r.TextAt(QStringLiteral("Flächen im Nitratgebiet (ha LF):"), 0, 0, r.CurrentY(), 105);
        r.TextSameLineRight(FormatFixed1(area), 197);
    }

    r.SetFont(12, 0, Qt::black, kFont, 0, 0);
    r.TextCentered(QStringLiteral("Erfassung der im Betrieb aufgebrachten Nährstoffe"), 0, 110);

    r.SetBrush(QColor(226, 226, 226), Qt::SolidPattern);
    r.FilledRectangle(16, 174, 120, 23);
    r.FilledRectangle(8, 174, 228, 23);
    r.SetBrush(Qt::white, Qt::SolidPattern);
    r.Rectangle(131, 174, 120, 23);
    // The row rules of the table. The value rows, row 8 and row 12 are taller than the others.
    for (double y : {128.0, 136.0, 144.0, 152.0, 160.0, 168.0, 176.0, 184.0, 192.0, 202.0, 210.0, 218.0, 228.0, 236.0})
        r.HLine(174, y, 23);
    for (double x : {33.0, 113.0, 155.0})
        r.VLine(131, 120, x);
    r.VLine(8, 128, 134);
    r.VLine(107, 144, 134);
    r.VLine(123, 128, 176);
    // Cells that stay empty are struck through.
    r.Line(-8, 21, 160, 134);
    r.Line(-8, 21, 210, 134);
    r.Line(-8, 21, 210, 155);
    r.Line(-8, 21, 210, 176);
    r.SetFont(11, 0, Qt::black, kFont, 0, 0);
    r.TextCenteredAt(QStringLiteral("Stickstoff (kg)"), 0, 122, 135);
    r.TextCenteredAt(QStringLiteral("Phosphat (kg)"), 0, 122, 176);
    r.SetFont(9, 0, Qt::black, kFont, 0, 0);
    r.TextCenteredAt(QStringLiteral("N-Gesamt"), 0, 130, 123.5);
    r.TextCenteredAt(QStringLiteral("N verfügbar*"), 0, 130, 144.5);
    r.TextCenteredAt(QStringLiteral("kg P"), 0, 130, 165.5);
    r.TextCenteredAt(QStringLiteral("kg P2O5"), 0, 130, 186.5);

    r.SetFont(10, 1, Qt::black, kFont, 0, 0);
    // The sum row 11 is drawn first, in bold; the font is reset before the values and the other
    // rows.
    statementLabel(r, 230, QStringLiteral("11."), {QStringLiteral("Summe")}, 230);
    r.SetFont(10, 0, Qt::black, kFont, 0, 0);
    statementPWhole(r, 230, whole(f.NSumme), whole(f.NSumme_Verf), f.PSumme);

    statementLabel(r, 138, QStringLiteral("1."), {QStringLiteral("Mineralische Düngemittel")}, 138);
    // Mineral N is a single value centred across both N columns, because for mineral fertilizer
    // total N equals available N, as the footnote states.
    r.TextCenteredAt(whole(f.NMinDung), 0, 138, 134);
    r.TextRightAt(whole(f.PMinDung), 0, 0, 138, 174);
    r.TextSameLineRight(whole(OrdinanceRules::P2O5OfP(f.PMinDung)), 195);

    statementLabel(r, 146, QStringLiteral("2."), {QStringLiteral("Wirtschaftsdünger tierischer Herkunft")}, 146);
    statementPWhole(r, 146, whole(f.NTierDung), whole(f.NVerfNTier), f.PTierDung);
    statementLabel(r, 154, QStringLiteral("3."), {QStringLiteral("Weidehaltung")}, 154);
    // Grazing has no available-N figure, so that cell is left blank.
    statementPWhole(r, 154, whole(f.NWeide), QString(), f.PWeide);
    statementLabel(r, 162, QStringLiteral("4."), {QStringLiteral("Sonstige organische Düngemittel")}, 162);
    statementPWhole(r, 162, whole(f.NSonstDung), whole(f.NVerfSonstDung), f.PSonstDung);
    statementLabel(r, 170, QStringLiteral("5."), {QStringLiteral("Bodenhilfsstoffe")}, 170);
    statementPWhole(r, 170, whole(f.NBodenHilf), whole(f.NBodenHilfVerf), f.PBodenHilf);
    statementLabel(r, 178, QStringLiteral("6."), {QStringLiteral("Kultursubstrate")}, 178);
    statementPWhole(r, 178, whole(f.NKulturSubstrat), whole(f.NKulturSubstratVerf), f.PKulturSubstrat);
    statementLabel(r, 186, QStringLiteral("7."), {QStringLiteral("Pflanzenhilfsmittel")}, 186);
    statementPWhole(r, 186, whole(f.NPflanzenHilf), whole(f.NPflanzenHilfVerf), f.PPflanzenHilf);
    statementLabel(r, 195, QStringLiteral("8."),
                   {QStringLiteral("Abfälle zur Beseitigung"), QStringLiteral("(§ 28 Absatz2 oder 3 KrWG)")}, 192.5);
    statementPWhole(r, 195, whole(f.NAbfall), whole(f.NAbfallVerf), f.PAbfall);
    statementLabel(r, 204, QStringLiteral("9."), {QStringLiteral("Stickstoffbindung Leguminosen")}, 204);
    // Legume fixation carries only total N; its other three cells stay empty.
    statementValues(r, 204, whole(f.NLegum), QString(), QString(), QString());
    // Row 10 always prints zero, as "0" in the nitrate statement and "0,0" otherwise.
    const QString zero = nitrate ? QStringLiteral("0") : QStringLiteral("0,0");
    statementLabel(r, 212, QStringLiteral("10."), {QStringLiteral("Sonstige")}, 212);
    statementValues(r, 212, zero, zero, zero, zero);
    statementLabel(r, 221, QString(),
                   {QStringLiteral("Summe Düngung ohne Weidehaltung und ohne"), QStringLiteral("Leguminosen")}, 218.5);
    statementPWhole(r, 221, whole(f.NSummeOhneLegumWeide), whole(f.NSummeOhneLegumWeideVerf), f.PSummeOhneWeide);
    if (!nitrate) {
        statementLabel(r, 240.5, QStringLiteral("12."),
                       {QStringLiteral("Summe Gesamtstickstoff/verfügbar in kg N/ha"),
                        QStringLiteral("landwitschaftlich genutzter Fläche"),
                        QStringLiteral("nach § 6 (4) DüV (170 kg-N-Grenze)")},
                       237);
        // The full-farm row 12 shows only N per ha; the two P cells are struck through by the
        // lines that follow.
        statementValues(r, 240.5, whole(f.NSumme_ha), whole(f.NSumme_haVerf), QString(), QString());
        r.Line(-15, 21, 251, 155);
        r.Line(-15, 22, 251, 175);
    } else {
        const double area = f.FlaecheRotesGebiet;
        statementLabel(r, 240.5, QStringLiteral("12."),
                       {QStringLiteral("Summe in kg Nährstoff pro ha landwirtschaftlich"),
                        QStringLiteral("genutzter Fläche im Nitratgebiet")},
                       238.8);
        // In the nitrate statement, row 12 divides each sum through SafeDivide with the nitrate
        // area. P2O5 is again derived from the unrounded P sum.
        statementValues(r, 240.5, whole(SafeDivide(area, f.NSumme)), whole(SafeDivide(area, f.NSumme_Verf)),
                        whole(SafeDivide(area, f.PSumme)), whole(SafeDivide(area, OrdinanceRules::P2O5OfP(f.PSumme))));
    }

    r.HLine(174, 275, 23);
    r.SetFont(8, 0, Qt::black, kFont, 0, 0);
    r.TextAt(QStringLiteral("* verfügbarer Stickstoff oder Ammoniumstickstoff; bei mineralischen Düngemitteln: "
                            "Gesamt-N = verfügbarer N"),
             0, 0, 255, 23);
    // The nitrate statement prints a fixed version line; the full-farm statement uses the common
    // footer text.
    r.TextAt(nitrate ? QStringLiteral("Nivaro Version 3.0; Stand Dezember 2020") : ReportFooter::VersionText(), 0, 0,
             278, 23);
    r.DrawBitmapFile(ctx.logoFile, 40, 23, 158);
}

// Category 3 with a lump-sum legume value has no amount and prints empty; otherwise it falls
// through to the amount printed with one decimal, as for 1, 2 and 5. Grazing prints animals and
// days, for example "12/30". Any other category, or a null amount, prints empty.
QString DetailAmount(const DetailLine &l)
{
    switch (l.kategorie) {
    case 3:
        if (l.isLegumPauschal != 0)
            return QString();
        [[fallthrough]];
    case 1:
    case 2:
    case 5:
        return l.menge.isNull() ? QString() : FormatFixed1(l.menge.toDouble());
    case 4:
        return wholeOrEmpty(l.weideTiere) + QLatin1Char('/') + wholeOrEmpty(l.weideTage);
    default:
        return QString();
    }
}

// Each section starts on its own page, because NewPage is called before every page except the
// first one of the whole report. A section without lines draws no page. Returns false when nothing
// was drawn, so the caller can tell an empty report apart.
bool DrawDetailLists(TPDFDruckausgabe &report, const PageContext &context, Scope scope,
                     const std::vector<DetailSection> &sections)
{
    bool drawn = false;
    for (const DetailSection &section : sections) {
        const size_t count = section.lines.size();
        // Pages of one section advance by DetailRowsPerPage, and only the page whose to reaches
        // count is marked last and gets the sums.
        for (size_t from = 0; from < count; from += DetailRowsPerPage) {
            if (drawn)
                report.NewPage();
            const size_t to = std::min(count, from + DetailRowsPerPage);
            drawDetailPage(report, context, scope, section, from, to, to == count);
            drawn = true;
        }
    }
    return drawn;
}

namespace {
// The head of a field is taken from its first record. A Schlag number of 0 prints blank, and a
// missing size prints as 0.
FieldHead fieldHead(const RecordQueries::RecordRow &r)
{
    FieldHead h;
    h.parzelle = QString::number(r.Parzelle);
    h.feldblock = r.Feldblock;
    h.schlagNr = r.SchlagNr != 0 ? QString::number(r.SchlagNr) : QString();
    h.schlagName = r.SchlagName;
    h.groesse = r.Groesse.value_or(0);
    h.nitratgebiet = r.Nitratgebiet();
    h.phosphatgebiet = r.PhosphatgebietText();
    h.sonstigDuengebeschraenkung = r.SonstigDuengebeschraenkungText();
    return h;
}

// The field record shows Menge_t rather than the stored Menge, and the computed figures rather
// than the stored kg/ha values.
FieldRecordLine fieldLine(const RecordQueries::RecordRow &r)
{
    FieldRecordLine l;
    l.datum = r.Datum;
    l.kategorieLabel = RecordQueries::CategoryLabel(r.Kategorie);
    l.kultur = r.Kultur;
    l.dng = r.Dng;
    l.menge = r.Menge_t;
    // Days and animals belong to grazing only.
    if (r.Kategorie == 4) {
        l.weideTage = r.WeideTage;
        l.weideTiere = r.WeideTiere;
    }
    l.mengeN = r.figures.MengeN;
    l.mengeNH4N = r.figures.MengeNH4N;
    l.pMenge = r.figures.P_Menge;
    l.p2o5Menge = r.figures.P2O5_Menge;
    return l;
}

// Unlike fieldLine, this copies the raw Menge and always copies the grazing values; DetailAmount
// then decides by category what is shown.
DetailLine detailLine(const RecordQueries::RecordRow &r)
{
    DetailLine l;
    l.kategorie = r.Kategorie;
    l.bewirtschaftungsAuflagen = r.BewirtschaftungsAuflagen;
    l.feldblock = r.Feldblock;
    l.parzelle = QString::number(r.Parzelle);
    l.schlagName = r.SchlagName;
    l.groesse = r.Groesse.value_or(0);
    l.kultur = r.Kultur;
    l.kuerzel = RecordQueries::KindCode(r);
    l.dng = r.Dng;
    l.datum = r.Datum;
    l.menge = r.Menge;
    l.isLegumPauschal = r.IsLegumPauschal;
    l.weideTiere = r.WeideTiere;
    l.weideTage = r.WeideTage;
    l.mengeN = r.figures.MengeN;
    l.mengeNH4N = r.figures.MengeNH4N;
    l.pMenge = r.figures.P_Menge;
    l.p2o5Menge = r.figures.P2O5_Menge;
    return l;
}
} // namespace

int DrawFieldRecords(TADOModConnection &connection, TPDFDruckausgabe &report, const PageContext &context,
                     std::optional<int> parzelle)
{
    // The fields in the order of the field list, each with its records in the order of the query.
    std::map<int, std::vector<const RecordQueries::RecordRow *>> byField;
    // The row vector lives until the end of the function and is not changed, so the pointers kept
    // in byField stay valid while the pages are drawn.
    const std::vector<RecordQueries::RecordRow> rows =
        RecordQueries::FieldRecords(connection, context.farmNr, context.year);
    // With parzelle set, only that field is kept. std::map then orders the fields by Parzelle
    // number, ascending.
    for (const auto &r : rows)
        if (!parzelle || r.Parzelle == *parzelle)
            byField[r.Parzelle].push_back(&r);
    int drawn = 0;
    for (const auto &[field, records] : byField) {
        std::vector<FieldRecordLine> lines;
        for (const auto *r : records)
            lines.push_back(fieldLine(*r));
        // A new page before every field after the first; DrawFieldRecord adds further pages within
        // a field.
        if (drawn++ > 0)
            report.NewPage();
        DrawFieldRecord(report, context, fieldHead(*records.front()), lines);
    }
    // The count of fields drawn. It is 0, and no page is drawn, when no record matches.
    return drawn;
}

// Returns an empty string when the statement was drawn, and a message for the user instead of
// drawing when the year has no nitrate-area statement or when MissingAreasMessage reports missing
// areas.
QString DrawStatementReport(TADOModConnection &connection, TPDFDruckausgabe &report, const PageContext &context,
                            Scope scope)
{
    if (scope == Scope::Nitratgebiet && !NutrientStatement::HasNitrateAreaPage(context.year))
        return QStringLiteral("Für Düngejahre bis 2020 gibt es keinen Nährstoffeinsatz im Nitratgebiet.");
    const NutrientStatement::Statement s =
        NutrientStatement::ComputeStatement(connection, context.farmNr, context.year, scope);
    if (const QString missing = NutrientStatement::MissingAreasMessage(s); !missing.isEmpty())
        return missing;
    DrawStatement(report, context, s);
    return QString();
}

bool DrawDetailReport(TADOModConnection &connection, TPDFDruckausgabe &report, const PageContext &context, Scope scope)
{
    // The query returns every year. SectionRows then keeps the rows of each section for the
    // context's year and, for the nitrate scope, only the nitrate-area fields.
    const std::vector<RecordQueries::RecordRow> rows = RecordQueries::DetailRecords(connection, context.farmNr);
    std::vector<DetailSection> sections;
    for (const RecordQueries::DetailSection &s : RecordQueries::DetailSections()) {
        const auto kept = RecordQueries::SectionRows(rows, s.number, context.year, scope == Scope::Nitratgebiet);
        if (kept.empty())
            continue;
        // This is RecordReports' own section (heading, amount unit, lines), filled from
        // RecordQueries' numbered section. The unit follows the first kept row's category.
        DetailSection section{s.heading, RecordQueries::AmountUnit(kept.front().Kategorie), {}};
        for (const auto &r : kept)
            section.lines.push_back(detailLine(r));
        sections.push_back(std::move(section));
    }
    return DrawDetailLists(report, context, scope, sections);
}

} // namespace RecordReports

namespace RecordReports {

namespace {
// The lines of a text broken at blanks so that each is at most width mm wide in the current font.
QStringList wrapped(const TPDFDruckausgabe &r, const QString &text, double width)
{
    // Greedy wrapping: a word moves to a new line only when adding it would exceed width and the
    // line already has a word. So a single word wider than width stays whole on a line of its own,
    // and a blank text gives an empty list.
    QStringList lines;
    QString line;
    for (const QString &word : text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (!line.isEmpty() && r.TextWidthMm(candidate) > width) {
            lines << line;
            line = word;
        } else {
            line = candidate;
        }
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

// The compliance head, repeated on every page with the running page number passed in by
// DrawComplianceReport.
void drawComplianceHead(TPDFDruckausgabe &r, const PageContext &ctx, int page)
{
    r.SetFont(9, 0, Qt::black, kFont, 0, 0);
    r.SetPen(Qt::black, Qt::SolidLine, 0.4);
    r.Rectangle(10, 180, 10, 20);
    r.TextAt(QStringLiteral("Einhaltungsprüfung der Aufzeichnungen nach DüV (Sperrfristen, Düngebedarf, "
                            "Nitratgebiet, Phosphat)"),
             0, 0, 11, 21);
    r.TextNextLine(QStringLiteral("für das Kalenderjahr ") + QString::number(ctx.year));
    r.TextAt(fitted(r, ctx.farm.name, 130), 0, 0, 25, 20);
    r.TextSameLine(QStringLiteral("Datum:"), 165);
    r.TextSameLineRight(dateText(ctx.today), 196);
    r.TextNextLine(fitted(r, ctx.farm.street, 130));
    r.TextSameLine(QStringLiteral("Seite:"), 165);
    r.TextSameLineRight(QString::number(page), 196);
    r.TextNextLine(fitted(r, ctx.farm.postcodeLine, 130));
    r.TextAt(QStringLiteral("EU-Betriebsnummer:"), 0, 0, 42, 20);
    r.TextSameLine(ctx.farm.euNummer, 55);
    r.SetPen(Qt::black, Qt::SolidLine, 0.3);
    r.HLine(180, 47, 20);
}
} // namespace

void DrawComplianceReport(TPDFDruckausgabe &r, const PageContext &ctx,
                          const std::vector<ComplianceCheck::Finding> &findings)
{
    using namespace ComplianceCheck;
    // y is a running cursor. room breaks the page when the next block would pass kBottom; it
    // redraws the head with the next page number and resets y to 52. Column titles are printed
    // only on the first page.
    constexpr double kBottom = 280, kLine = 4.2, kTextX = 24, kTextWidth = 172;
    int page = 1;
    drawComplianceHead(r, ctx, page);
    double y = 52;
    auto room = [&](double height) {
        if (y + height <= kBottom)
            return;
        r.NewPage();
        drawComplianceHead(r, ctx, ++page);
        y = 52;
    };
    r.SetFont(8, 1, Qt::black, kFont, 0, 0);
    r.TextAt(QStringLiteral("Schwere"), 0, 0, y, 20);
    r.TextSameLine(QStringLiteral("Schlag"), 38);
    r.TextSameLine(QStringLiteral("Frucht"), 84);
    r.TextSameLine(QStringLiteral("Datum"), 98);
    r.TextSameLine(QStringLiteral("Regel"), 118);
    r.TextSameLineRight(QStringLiteral("Wert"), 178);
    r.TextSameLineRight(QStringLiteral("Grenze"), 196);
    y += kLine + 1;
    // With no findings the page shows only this note, and no rule explanations follow.
    if (findings.empty()) {
        r.SetFont(10, 0, Qt::black, kFont, 0, 0);
        r.TextAt(QStringLiteral("keine Beanstandung"), 0, 0, y + 2, 20);
        return;
    }
    std::vector<QString> rules;
    for (const Finding &f : findings) {
        r.SetFont(8, 0, Qt::black, kFont, 0, 0);
        const QStringList text = wrapped(r, f.text, kTextWidth);
        // The whole finding, its header line plus every wrapped text line plus 2 of spacing, is
        // reserved before drawing so that it is never split. For example, two text lines need 4.2
        // × 3 + 2 = 14.6, so at y 270 a new page starts.
        room(kLine * (1 + text.size()) + 2);
        // Only findings of severity Fehler have their severity shown in red.
        r.SetFont(8, 1, f.schwere == Schwere::Fehler ? kRed : Qt::black, kFont, 0, 0);
        r.TextAt(SchwereText(f.schwere), 0, 0, y, 20);
        r.SetFont(8, 0, Qt::black, kFont, 0, 0);
        // A finding with a field number shows the number and, if present, the field name; one
        // without (parzelle 0 or below) belongs to the nitrate area as a whole.
        const QString fieldText = f.parzelle > 0
                                      ? QString::number(f.parzelle) +
                                            (f.schlagName.isEmpty() ? QString() : QStringLiteral(" ") + f.schlagName)
                                      : QStringLiteral("Nitratgebiet");
        r.TextSameLine(fitted(r, fieldText, 44), 38);
        // A negative crop number leaves the Frucht cell empty.
        r.TextSameLine(f.fruchtNr >= 0 ? QString::number(f.fruchtNr) : QString(), 84);
        r.TextSameLine(dateText(f.datum), 98);
        r.TextSameLine(fitted(r, f.regel, 42), 118);
        r.TextSameLineRight(FormatFixed1(f.wert), 178);
        r.TextSameLineRight(FormatFixed1(f.grenze), 196);
        y += kLine;
        for (const QString &line : text) {
            r.TextAt(line, 0, 0, y, kTextX);
            y += kLine;
        }
        y += 1.5;
        // Each rule is collected once; the list is used only as a filter below, so its own order
        // does not matter.
        if (std::find(rules.begin(), rules.end(), f.regel) == rules.end())
            rules.push_back(f.regel);
    }
    // The rules behind the findings, in the order of the rule list.
    y += 3;
    // Room is reserved for the heading and one more line so that the heading does not stand alone
    // at the foot of a page.
    room(2 * kLine);
    r.SetFont(9, 1, Qt::black, kFont, 0, 0);
    r.TextAt(QStringLiteral("Erläuterung der Regeln"), 0, 0, y, 20);
    y += kLine + 1;
    // The explanations follow the order of Rules(), not the order of the findings, and only rules
    // that produced a finding appear.
    for (const QString &rule : Rules()) {
        if (std::find(rules.begin(), rules.end(), rule) == rules.end())
            continue;
        r.SetFont(8, 0, Qt::black, kFont, 0, 0);
        const QStringList text = wrapped(r, RuleExplanation(rule), kTextWidth);
        room(kLine * (1 + text.size()) + 2);
        r.SetFont(8, 1, Qt::black, kFont, 0, 0);
        r.TextAt(rule + QStringLiteral(": ") + RuleCaption(rule), 0, 0, y, 20);
        y += kLine;
        r.SetFont(8, 0, Qt::black, kFont, 0, 0);
        for (const QString &line : text) {
            r.TextAt(line, 0, 0, y, kTextX);
            y += kLine;
        }
        y += 1.5;
    }
}

} // namespace RecordReports
