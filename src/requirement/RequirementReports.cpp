/*
 * Draws the printed requirement pages and picks the records they are drawn for. CalculatedRows
 * selects, in field order, the crops or fields that hold a result, and DrawPages draws one page
 * for each id, starting a new page before every id after the first. DrawPage passes the id to one
 * drawer per kind: drawNitrogen reads a crop and draws the arable or grassland form, while
 * drawPhosphate and drawAutumn read a field row. Each drawer reads a single joined row with the
 * farm columns and places its texts at fixed millimetre positions through Page, which cuts or
 * shrinks each text to fit its cell. The prepare functions recompute results before any selection
 * is made.
 */
#include "requirement/RequirementReports.h"

#include "output/ReportFooter.h"
#include "output/TPDFDruckausgabe.h"
#include "requirement/AutumnFertilization.h"
#include "requirement/FieldsAndCrops.h"
#include "requirement/NitrogenRequirement.h"
#include "requirement/PhosphateContentClass.h"
#include "requirement/PhosphateRequirement.h"
#include "requirement/RecomputeNitrogen.h"
#include "requirement/RuleCommands.h"
#include "rules/OrdinanceRules.h"
#include "store/SqlStatement.h"
#include "store/TADOModConnection.h"
#include "store/TextHelpers.h"

#include <QDate>
#include <QFile>
#include <algorithm>
#include <cmath>

namespace RequirementReports {

namespace {

// Every font the Page helper sets uses this family.
const QString kFont = QStringLiteral("Tahoma");
// The nitrogen and autumn pages draw their table bands in this shade, and the phosphate page uses
// the one below.
const QColor kGreyNitrogen(232, 232, 232);
const QColor kGreyPhosphate(233, 233, 233);

// Binds the id to ":id" and returns the first result row. When no row matches it returns an empty
// SqlRow, and the drawers test for that and draw nothing.
SqlRow readRow(TADOModConnection &c, const QString &sql, int id)
{
    SqlStatement stmt(c.handle(), sql);
    stmt.bind({{QStringLiteral(":id"), id}});
    return stmt.step() ? stmt.row() : SqlRow();
}

// Collects column 0 of each result row as an int, in the order the query returns them, so the
// ORDER BY in each query decides the page order.
QList<int> readIds(TADOModConnection &c, const QString &sql, const SqlParams &params)
{
    SqlStatement stmt(c.handle(), sql);
    stmt.bind(params);
    QList<int> ids;
    while (stmt.step())
        ids << stmt.value(0).toInt();
    return ids;
}

// A value counts as empty when it is invalid or null, or when its text is blank after trimming.
// For example, a text of two spaces is empty.
bool isEmpty(const QVariant &v)
{
    return !v.isValid() || v.isNull() || v.toString().trimmed().isEmpty();
}

// The number forms of the pages. An empty value prints as 0.
QString whole(const QVariant &v)
{
    return FormatRounded(v.toDouble());
}
QString negated(const QVariant &v)
{
    // Rounds to a whole number under the current rounding mode before negating, so the minus sign
    // is applied to the rounded figure that is printed.
    return FormatRounded(-std::nearbyint(v.toDouble()));
}
QString oneDecimal(const QVariant &v)
{
    return FormatFixed1(v.toDouble());
}
// A value in kg P2O5 as "P (P2O5)".
QString pWithP2o5(double p2o5)
{
    // Both numbers are rounded separately: the P figure is the P2O5 amount divided by the
    // ordinance's conversion constant, and it is followed by the unchanged P2O5 amount in
    // parentheses.
    return QStringLiteral("%1 (%2)").arg(FormatRounded(p2o5 / OrdinanceRules::P2O5PerP), FormatRounded(p2o5));
}
QString yesNo(bool b)
{
    return b ? QStringLiteral("Ja") : QStringLiteral("Nein");
}
QString date(const QVariant &v)
{
    // An empty value prints as nothing, not as an invalid date.
    if (isEmpty(v))
        return QString();
    // A value that is not already a date is read from the first ten characters of its text as an
    // ISO date, so a timestamp text in the form yyyy-MM-dd followed by a time keeps only its date
    // part. Text that cannot be read prints as nothing.
    const QDate d = v.toDate().isValid() ? v.toDate() : QDate::fromString(v.toString().left(10), Qt::ISODate);
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}
QString listText(const QStringList &texts, int code)
{
    // Codes are 1-based: code 1 gives the first text. Code 0, a negative code or a code past the
    // end of the list gives an empty string.
    return code >= 1 && code <= texts.size() ? texts.at(code - 1) : QString();
}

// Looks up a column by its Latin-1 name in the joined row; every drawer reads its row through this
// function.
QVariant val(const SqlRow &row, const char *column)
{
    return ColumnValue(row, QString::fromLatin1(column));
}
// The column as text, as printed on the page without further formatting.
QString v(const SqlRow &row, const char *column)
{
    return val(row, column).toString();
}

// Drawing helpers on top of the writer: every cell is cut so it never reaches its right neighbour.
struct Page
{
    // The writer being drawn on. Page only holds a reference, so the writer must outlive it.
    TPDFDruckausgabe &r;

    // The size and weight of the last font() call. caption and pairRight shrink the font for a
    // while and restore it from these two.
    int size = 9;
    bool bold = false;
    // Sets the writer's font and remembers its size and weight, so that later shrinking can return
    // to it.
    void font(int points, bool isBold = false)
    {
        size = points;
        bold = isBold;
        r.SetFont(points, isBold ? 1 : 0, Qt::black, kFont, 0, 0);
    }
    // Smallest size a text is set in to fit its cell whole.
    static constexpr int kSmallest = 6;
    // A caption that is too wide for its column is set smaller, down to kSmallest points, before it is cut.
    void caption(const QString &t, double y, double x, double right)
    {
        // Tries each size from the current one down to the smaller of that size and kSmallest, and
        // draws at the first size where the text fits. At the smallest size it draws anyway and
        // text() cuts the rest. For example, a 9-point caption that needs 50 mm in a 45 mm column
        // is tried at 9, 8, 7 and so on. If the current size is already below 6, only that size is
        // tried.
        const int normal = size;
        const int smallest = std::min(normal, kSmallest);
        for (int points = normal; points >= smallest; --points) {
            r.SetFont(points, bold ? 1 : 0, Qt::black, kFont, 0, 0);
            if (r.TextWidthMm(t) <= right - x || points == smallest) {
                text(t, y, x, right);
                break;
            }
        }
        // Restores the remembered font, so the next drawing is not left at the shrunken size.
        font(normal, bold);
    }
    // A text from x, cut at `right`.
    void text(const QString &t, double y, double x, double right = 200)
    {
        // FittedText is given the room between x and right, so the text is cut rather than running
        // into the next cell. When no right edge is given, 200 mm is used.
        r.TextAt(r.FittedText(t, right - x), 0, 0, y, x);
    }
    // A text ending at x, cut so it starts no further left than `left`.
    void rightText(const QString &t, double y, double x, double left)
    {
        // The room runs from `left` to the right edge x, so a long value is cut instead of running
        // over its caption.
        r.TextRightAt(r.FittedText(t, x - left), 0, 0, y, x);
    }
    // A caption and its value: the value starts at `valueX`, or after the caption when that is wider, and is
    // cut at `right`.
    void pair(const QString &label, double y, double labelX, const QString &value, double valueX, double right)
    {
        // The value starts at least 1.5 mm after the end of the label. For example, a 20 mm label
        // at 30 with valueX 50 moves the value to 51.5. If that start is at or past `right`, the
        // value is not drawn.
        text(label, y, labelX, right);
        const double x = std::max(valueX, labelX + r.TextWidthMm(label) + 1.5);
        if (x < right)
            caption(value, y, x, right);
    }
    // A caption and its value ending at `valueRight`; a pair too wide for its room is set smaller, down to
    // kSmallest points.
    void pairRight(const QString &label, double y, double labelX, const QString &value, double valueRight)
    {
        // Keep normal, because font() inside the loop overwrites size. The loop stops at the first
        // size where label, a 0.8 mm gap and value fit between labelX and valueRight. If no size
        // fits, it ends at the smallest size and the value is cut.
        const int normal = size;
        for (int points = normal; points >= std::min(normal, kSmallest); --points) {
            font(points, bold);
            if (r.TextWidthMm(label) + 0.8 + r.TextWidthMm(value) <= valueRight - labelX)
                break;
        }
        text(label, y, labelX, valueRight);
        // The value is right-aligned at valueRight and never starts left of the end of the label
        // plus the gap.
        const double left = labelX + r.TextWidthMm(label) + 0.8;
        rightText(value, y, valueRight, left);
        font(normal, bold);
    }
    void grey(const QColor &colour, double top, double bottom, double left, double right)
    {
        // The edges are turned into height and width, then passed with top and left to the
        // writer's fill call.
        r.SetBrush(colour, Qt::SolidPattern);
        r.FilledRectangle(bottom - top, right - left, top, left);
    }
    void farmBlock(const SqlRow &farm, const QString &place, double x, double logoX, const QString &folder,
                   double pageRight)
    {
        // Name, street and place lines start at 41 mm and go down one writer line each.
        font(9);
        // The lines end before the logo where there is one (the writer draws it from x less the left margin).
        const double right = QFile::exists(ReportFooter::LogoFile(folder)) ? logoX - r.LeftMargin() - 2 : pageRight;
        text(v(farm, "Betriebsname"), 41, x, right);
        r.NextLine();
        text(v(farm, "SitzStrasse"), r.CurrentY(), x, right);
        r.NextLine();
        text(place, r.CurrentY(), x, right);
    }
    // "Teilflächen: …" of a management unit, word-wrapped and hyphenated below the current position.
    void partAreas(const QVariant &parzelle, const QVariant &teilflaechen, double x)
    {
        // Only a management unit, which has a negative field number, gets the part-area text. This
        // matches fieldNumber, which prints "siehe unten" for such fields.
        if (parzelle.toInt() >= 0)
            return;
        font(9);
        r.TextBox(QStringLiteral("Teilflächen: ") + teilflaechen.toString(), 1, 0, 14, 166, r.CurrentY(), x);
    }
    // Lines of a note, one below the other; a line too wide for the page is set smaller.
    void lines(const QStringList &texts, double y, double x)
    {
        // The first line is set at y and each later line one writer line lower, all cut or shrunk
        // to end at 203 mm. An empty list still draws an empty first line.
        caption(texts.value(0), y, x, 203);
        for (qsizetype i = 1; i < texts.size(); ++i) {
            r.NextLine();
            caption(texts.at(i), r.CurrentY(), x, 203);
        }
    }
};

QString fieldNumber(const QVariant &parzelle)
{
    // A negative number stands for a unit whose part areas are listed below the table.
    return parzelle.toInt() < 0 ? QStringLiteral("siehe unten") : parzelle.toString();
}

// Added to SELECTs that call the farm table B and the fertilizer year J. Because J is joined with
// LEFT JOIN, IsOeko is null when the year has no row, and the phosphate page then shows
// "konventionell".
const QString kFarmColumns = QStringLiteral(
    "B.Betriebsname AS Betriebsname, B.SitzStrasse AS SitzStrasse, B.SitzPLZ AS SitzPLZ, B.SitzOrt AS SitzOrt, "
    "B.SitzOrtsTeil AS SitzOrtsTeil, B.Bundesland AS FarmBundesland, J.IsOeko AS IsOeko");

// The first two hint lines, shared by the arable and grassland nitrogen pages; each page appends
// its own continuation lines.
const QStringList kHinweisStickstoff1{
    QStringLiteral(
        "Der oben berechnete Stickstoffdüngebedarf ist nach § 4 Abs. 1 DüV die standortbezogene Obergrenze."),
    QStringLiteral("Sie darf nach § 3 Abs. 3 DüV nur im Fall von nachträglich eintretenden Umständen, insbesondere der "
                   "Bestandsentwicklung oder")};

QString nitrogenResultCaption(bool nitrate)
{
    return nitrate ? QStringLiteral("Stickstoffdüngebedarf während der Vegetation in kg N/ha (Nitratgebiet)")
                   : QStringLiteral("Stickstoffdüngebedarf während der Vegetation in kg N/ha");
}
QString nitrogenResultValue(const QVariant &requirement, bool nitrate)
{
    // In a nitrate area, the ordinary requirement is followed by the nitrate-area value in
    // parentheses.
    if (!nitrate)
        return whole(requirement);
    return QStringLiteral("%1 (%2)").arg(whole(requirement),
                                         whole(NitrogenRequirement::NitrateAreaValue(requirement).toDouble()));
}
QString cropName(const SqlRow &crop)
{
    // Integer division places main-crop numbers 999000 to 999999 in the 999 group. For example,
    // 999123 / 1000 is 999, so that crop gets the suffix.
    QString name = v(crop, "Kultur");
    if (val(crop, "HauptfruchtNummer").toInt() / 1000 == 999)
        name += QStringLiteral(" (selbst angelegt)");
    return name;
}

// One table row: number right-aligned at 35, caption from 40 (cut before the value column), value at 177.
void tableRow(Page &p, double y, const QString &no, const QString &caption, const QString &value, double captionRight,
              double valueRight = 177)
{
    // A row without a number leaves the number cell blank. The caption is cut or shrunk at
    // captionRight, and the value is right-aligned so it starts no further left than 1 mm after
    // captionRight.
    if (!no.isEmpty())
        p.r.TextRightAt(no, 0, 0, y, 35);
    p.caption(caption, y, 40, captionRight);
    if (!value.isEmpty())
        p.rightText(value, y, valueRight, captionRight + 1);
}

// All coordinates are millimetres on the page. The table runs from 28 to 178 mm, with numbers
// ending at 35, captions from 40 and values ending at 177.
void drawArableNitrogen(TPDFDruckausgabe &r, const SqlRow &row, const QString &folder)
{
    Page p{r};
    const int year = val(row, "Jahr").toInt();
    // The result caption depends on both year and restriction code, while the "Nitratgebiet" line
    // below uses the code alone. The line can therefore say "Ja" while the result is shown without
    // a nitrate-area value.
    const bool nitrate = OrdinanceRules::NitrateAreaRulesApply(year, val(row, "BewirtschaftungsAuflagen").toInt());
    r.SetPen(Qt::black, Qt::SolidLine, 0.4);
    // The title box, with the same argument order as the fill in grey(): height, width, top, left.
    r.Rectangle(8, 150, 24, 28);
    p.font(11);
    r.TextCentered(QStringLiteral("Ermittlung des N-Düngebedarfs für Acker- und Gemüsebau nach § 4 Abs. 1 DüV"), 0,
                   25.8);
    ReportFooter::DrawLogo(r, folder, 35, 143);
    // The place line is the postcode followed by the district.
    p.farmBlock(row, v(row, "SitzPLZ") + QStringLiteral(" ") + v(row, "SitzOrtsTeil"), 30, 143, folder, 178);

    p.font(9);
    // In the left column the value starts at 50 and is cut at 71, so it ends before the right
    // column starts at 73.
    p.pair(QStringLiteral("Parzellen-Nr.:"), 60.5, 30, fieldNumber(val(row, "Parzelle")), 50, 71);
    p.pair(QStringLiteral("Feldblock:"), 60.5, 73, v(row, "S_Feldblock"), 95, 178);
    p.pair(QStringLiteral("Schlag-Nr.:"), 65, 30, v(row, "SchlagNr"), 50, 71);
    p.pair(QStringLiteral("Schlagname:"), 65, 73, v(row, "SchlagName"), 95, 146);
    p.pairRight(QStringLiteral("Datum:"), 65, 148, date(val(row, "BerechnungsDatum")), 177);
    r.SetPen(Qt::black, Qt::SolidLine, 0.3);
    r.HLine(150, 70.5, 28);

    // Vertical distance between the lines of field data.
    const double step = 4.5;
    double y = 72;
    auto line = [&](const QString &l1, const QString &v1, const QString &l2, const QString &v2) {
        p.pair(l1, y, 30, v1, 64, 93);
        p.pair(l2, y, 95, v2, 120, 178);
    };
    // The field's catch-crop text loses its first 19 characters; a shorter text prints as nothing.
    const QString catchCrop = v(row, "S_ZwischenfruchtText").mid(19);
    line(QStringLiteral("Schlaggröße:"), oneDecimal(val(row, "Groesse")) + QStringLiteral(" ha"),
         QStringLiteral("Hauptfrucht:"), v(row, "Kultur"));
    y += step;
    line(QStringLiteral("Steingehalt 0-90 cm:"), v(row, "SteingehaltKrume") + QStringLiteral(" %"),
         QStringLiteral("Zwischenfrucht:"), catchCrop);
    y += step;
    line(QStringLiteral("Humusgehalt:"),
         val(row, "HumusGroesserVier").toBool() ? QStringLiteral("> 4 %") : QStringLiteral("<= 4 %"),
         QStringLiteral("Vorfrucht:"), v(row, "VorfruchtText"));
    y += step;
    line(QStringLiteral("Durchwurzelungstiefe:"), v(row, "Durchwurzelungstiefe") + QStringLiteral(" cm"),
         QStringLiteral("Bodengruppe:"), listText(FieldsAndCrops::SoilGroupTexts(), val(row, "BG").toInt()));
    y += step;
    p.pair(QStringLiteral("Bodentiefe nach DüV:"), y, 30, whole(val(row, "Probenahmetiefe")) + QStringLiteral(" cm"),
           64, 93);
    p.pair(QStringLiteral("Ackerzahl:"), y, 95, v(row, "AZ"), 120, 128);
    p.pairRight(QStringLiteral("Bodenklimaraum:"), y, 130, v(row, "BKR"), 180);
    y += step;
    p.pair(QStringLiteral("Nitratgebiet:"), y, 30,
           yesNo(OrdinanceRules::IsNitrateArea(val(row, "BewirtschaftungsAuflagen").toInt())), 64, 93);
    // Only code 2 prints "Ja"; every other value, including empty, prints "Nein".
    p.pair(QStringLiteral("Phosphatgebiet:"), y, 95, yesNo(val(row, "Phosphatgebiet").toInt() == 2), 120, 128);
    p.pairRight(QStringLiteral("sonstige Düngebeschränkung:"), y, 130,
                yesNo(val(row, "SonstigDuengebeschraenkung").toBool()), 178);

    // Table: grey bands, then the texts, then the grid.
    p.grey(kGreyNitrogen, 98, 105, 28, 178);
    p.grey(kGreyNitrogen, 140, 146.2, 28, 178);
    p.grey(kGreyNitrogen, 209, 216, 28, 178);
    p.font(9);
    // The caption of each row is cut or shrunk at 149 mm.
    const double cap = 149; // captions end before the value column
    tableRow(p, 99.5, QString(),
             QStringLiteral("Faktoren für die STICKSTOFF-Düngebedarfsermittlung für das Kalenderjahr"),
             QString::number(year), cap);
    tableRow(p, 106.5, QStringLiteral("1."), QStringLiteral("Kultur"), QString(), cap);
    // The crop name is right-aligned in the value column and cannot start left of the "Kultur"
    // caption plus 3 mm.
    p.rightText(cropName(row), 106.5, 177, 40 + r.TextWidthMm(QStringLiteral("Kultur")) + 3);
    tableRow(p, 113.5, QStringLiteral("2."), QStringLiteral("Stickstoffbedarfswert (kg N/ha)"),
             whole(val(row, "Stickstoffbedarfswert")), cap);
    tableRow(p, 120.5, QStringLiteral("3."),
             QStringLiteral("Ertragsniveau laut Tabelle mit Stickstoffbedarfswerten (dt/ha)"),
             whole(val(row, "Ertragsniveau")), cap);
    tableRow(p, 127.5, QStringLiteral("4."),
             OrdinanceRules::YieldLevelIsFiveYearMean(year)
                 ? QStringLiteral("Ertragsniveau grundsätzlich im Durchschnitt der relevanten fünf Jahre (dt/ha)")
                 : QStringLiteral("Ertragsniveau grundsätzlich im Durchschnitt der letzten drei Jahre (dt/ha)"),
             whole(val(row, "TatsErtrag")), cap);
    tableRow(p, 134.5, QStringLiteral("5."), QStringLiteral("Ertragsdifferenz (dt/ha)"),
             whole(val(row, "Ertragsdifferenz")), cap);
    tableRow(p, 141.5, QString(), QStringLiteral("Zu- und Abschläge für:"), QStringLiteral("in kg N/ha"), cap);
    tableRow(p, 147.7, QStringLiteral("6."),
             QStringLiteral("Im Boden verfügbare Stickstoffmenge (Nmin) in der Regel 0-90 cm"), QString(), cap);
    const struct
    {
        double y;
        const char *origin;
        const char *depth;
        const char *value;
    } layers[] = {{152.7, "Quelle_0_30", "0-30 cm", "Nmin_0_30"},
                  {157.7, "Quelle_0_30", "30-60 cm", "Nmin_30_60"},
                  {162.7, "Quelle_60_90", "60-90 cm", "Nmin_60_90"}};
    // For each layer, the sample origin text is cut at 94, the depth ends at 124 and the layer's
    // amount ends at 148.
    for (const auto &l : layers) {
        p.text(NitrogenRequirement::OriginText(val(row, l.origin).toInt()), l.y, 40, 94);
        p.rightText(QString::fromLatin1(l.depth), l.y, 124, 96);
        p.rightText(whole(val(row, l.value)), l.y, 148, 127);
    }
    // The summed Nmin is negated and printed once, at the height of the middle layer.
    p.rightText(negated(val(row, "Nmin")), 157.7, 177, 151);
    tableRow(p, 168.5, QStringLiteral("7."), QStringLiteral("Ertragsdifferenz"),
             FormatRounded(val(row, "ZuAbschlagErtrag").toDouble() - 0.0001), cap);
    tableRow(p, 175.5, QStringLiteral("8."), QStringLiteral("Stickstoffnachlieferung aus dem Bodenvorrat"),
             negated(val(row, "Stickstoffnachlieferung")), cap);
    tableRow(p, 182.5, QStringLiteral("9.1"),
             QStringLiteral("Stickstoffnachlieferung aus der organischen Düngung des Vorjahres"),
             negated(val(row, "StickstoffnachlieferungOD")), cap);
    tableRow(p, 189.5, QStringLiteral("9.2"), QStringLiteral("verfügbarer Stickstoff aus Herbstdüngung des Vorjahres"),
             negated(val(row, "StickstoffnachlieferungWRWGH")), cap);
    // Farms with state code 15 get the caption without vegetables.
    tableRow(p, 196.5, QStringLiteral("10."),
             val(row, "FarmBundesland").toInt() == 15 ? QStringLiteral("Vorfrucht bzw. Vorkultur (Ackerbau)")
                                                      : QStringLiteral("Vorfrucht bzw. Vorkultur (Ackerbau/Gemüse)"),
             negated(val(row, "VfAbschlag").toDouble() + val(row, "ZfAbschlag").toDouble()), cap);
    tableRow(p, 203.5, QStringLiteral("11."),
             QStringLiteral("Zuschlag bei Abdeckung mit Folie oder Vlies zur Ernteverfrühung"),
             whole(val(row, "ZuschlagFolie")), cap);
    // Only the result row is bold; the font goes back to regular 9 points right after it.
    p.font(9, true);
    tableRow(p, 210.5, QStringLiteral("12."), nitrogenResultCaption(nitrate),
             nitrogenResultValue(val(row, "Duengebedarf"), nitrate), cap);
    p.font(9);
    r.TextRightAt(QStringLiteral("13."), 0, 0, 217.5, 35);
    p.lines({QStringLiteral("Zuschläge auf Grund nachträglich"), QStringLiteral("eintretender Umstände, insbesondere"),
             QStringLiteral("Bestandsentwicklung oder"), QStringLiteral("Witterungsereignisse")},
            217.5, 40);

    r.SetPen(Qt::black, Qt::SolidLine, 0.3);
    // Horizontal rules at every row edge, down to 234, which closes the taller row 13.
    for (double h : {98.0, 105.0, 112.0, 119.0, 126.0, 133.0, 140.0, 146.2, 167.0, 174.0, 181.0, 188.0, 195.0, 202.0,
                     209.0, 216.0, 234.0})
        r.HLine(150, h, 28);
    for (double x : {28.0, 38.0, 178.0})
        r.VLine(234 - 98, 98, x);
    // The divider before the value column starts at 112, so the heading row and the crop row stay
    // undivided.
    r.VLine(234 - 112, 112, 150);
    // The two dividers inside the Nmin block separate the origin, depth and amount cells.
    for (double x : {95.0, 126.0})
        r.VLine(167 - 151.2, 151.2, x);

    p.font(8);
    // The copy keeps the shared lines unchanged for the grassland page.
    QStringList hint = kHinweisStickstoff1;
    hint << QStringLiteral("Witterungsereignissen, überschritten werden. Derartige Korrekturen sind einschließlich der "
                           "Gründe für den höheren Düngebedarf")
         << QStringLiteral("gemäß § 10 Abs. 1 DüV unverzüglich nach der Überschreitung aufzuzeichnen.")
         << QStringLiteral(
                "Die standortbezogene N-Obergrenze gibt lediglich die gesetzlich zulässige Höchstmenge für die "
                "N-Düngung an. Ist aus")
         << QStringLiteral(
                "fachlicher Sicht eine niedrigere N-Düngung sinnvoll, sollten die ausgebrachten Düngermengen "
                "entsprechend reduziert werden.");
    // These main-crop numbers get two extra hint lines.
    static const QList<int> grainLegumes{262101, 263101, 264101, 265101, 302101, 366101};
    if (grainLegumes.contains(val(row, "HauptfruchtNummer").toInt()))
        hint << QStringLiteral(
                    "Der berechnete Stickstoffdüngebedarf für Körnerleguminosen entspricht keiner in der DüV "
                    "vorgegebenen Methodik,")
             << QStringLiteral("sondern der Empfehlung der nach landesrecht zuständigen Behörde.");
    p.text(QStringLiteral("Hinweis:"), 237, 30);
    // Each hint line goes one writer line lower and is shrunk to fit before 203 mm.
    for (const QString &h : hint) {
        r.NextLine();
        p.caption(h, r.CurrentY(), 30, 203);
    }
    // Three empty lines separate the hint from the part-area text.
    r.NextLine();
    r.NextLine();
    r.NextLine();
    p.partAreas(val(row, "Parzelle"), val(row, "Teilflaechen"), 30);
    ReportFooter::DrawVersionLine(r, 282, 30);
}

void drawGrasslandNitrogen(TPDFDruckausgabe &r, const SqlRow &row, const QString &folder)
{
    Page p{r};
    const int year = val(row, "Jahr").toInt();
    const bool nitrate = OrdinanceRules::NitrateAreaRulesApply(year, val(row, "BewirtschaftungsAuflagen").toInt());
    r.SetPen(Qt::black, Qt::SolidLine, 0.4);
    // The title box is taller than on the arable page because the title takes two lines.
    r.Rectangle(13.5, 150, 24, 28);
    p.font(11);
    r.TextAt(QStringLiteral("Ermittlung des N-Düngebedarfs für Grünland und mehrschnittigen Feldfutterbau"), 0, 0, 25.8,
             35);
    // The second title line is set one writer line below, at x 80.
    r.NextLine();
    r.TextSameLine(QStringLiteral("nach § 4 Abs. 2 DüV"), 80);
    ReportFooter::DrawLogo(r, folder, 42, 143);
    p.farmBlock(row, v(row, "SitzPLZ") + QStringLiteral(" ") + v(row, "SitzOrtsTeil"), 30, 143, folder, 178);

    p.font(9);
    p.pair(QStringLiteral("Parzellen-Nr.:"), 68, 30, fieldNumber(val(row, "Parzelle")), 50, 73);
    p.pair(QStringLiteral("Feldblock:"), 68, 75, v(row, "S_Feldblock"), 95, 178);
    p.pair(QStringLiteral("Schlag-Nr.:"), 72.5, 30, v(row, "SchlagNr"), 50, 73);
    p.pair(QStringLiteral("Schlagname:"), 72.5, 75, v(row, "SchlagName"), 95, 146);
    p.pairRight(QStringLiteral("Datum:"), 72.5, 148, date(val(row, "BerechnungsDatum")), 177);
    r.SetPen(Qt::black, Qt::SolidLine, 0.3);
    r.HLine(150, 77, 28);
    const double step = 4.5;
    // Values of these data lines start at 90 mm, further right than on the arable page, because
    // the captions are longer.
    p.pair(QStringLiteral("Schlaggröße:"), 80, 30, oneDecimal(val(row, "Groesse")) + QStringLiteral(" ha"), 90, 126);
    p.pairRight(QStringLiteral("Bodenklimaraum (BKR):"), 80, 128, v(row, "BKR"), 178);
    p.pair(QStringLiteral("Einstufung des Bodenhumusgehaltes:"), 80 + step, 30,
           listText(FieldsAndCrops::GrasslandSoilTexts(), val(row, "GL_Bodenart").toInt()), 90, 178);
    p.pair(QStringLiteral("Ertragsanteil von Leguminosen:"), 80 + 2 * step, 30,
           whole(val(row, "Leguminosenanteil")) + QStringLiteral(" %"), 90, 178);
    const double y4 = 80 + 3 * step;
    // In this last data line the three pairs share one line, so each value is cut at its
    // neighbour's start.
    p.pair(QStringLiteral("Nitratgebiet:"), y4, 30,
           yesNo(OrdinanceRules::IsNitrateArea(val(row, "BewirtschaftungsAuflagen").toInt())), 52, 88);
    p.pair(QStringLiteral("Phosphatgebiet:"), y4, 90, yesNo(val(row, "Phosphatgebiet").toInt() == 2), 115, 126);
    p.pairRight(QStringLiteral("sonstige Düngebeschränkung:"), y4, 128,
                yesNo(val(row, "SonstigDuengebeschraenkung").toBool()), 178);

    p.grey(kGreyNitrogen, 98, 105, 28, 178);
    p.grey(kGreyNitrogen, 165, 172, 28, 178);
    p.grey(kGreyNitrogen, 207, 214, 28, 178);
    p.font(9);
    // Captions end at 154; the value divider below is drawn at 155.
    const double cap = 154;
    tableRow(p, 99.5, QString(),
             QStringLiteral("Faktoren für die STICKSTOFF-Düngebedarfsermittlung für das Kalenderjahr"),
             QString::number(year), cap);
    tableRow(p, 106.5, QStringLiteral("1."), QStringLiteral("Kultur"), QString(), cap);
    p.rightText(cropName(row), 106.5, 177, 40 + r.TextWidthMm(QStringLiteral("Kultur")) + 3);
    tableRow(p, 113.5, QStringLiteral("2."), QStringLiteral("Stickstoffbedarfswert (kg N/ha)"),
             whole(val(row, "Stickstoffbedarfswert")), cap);
    tableRow(p, 120.5, QStringLiteral("3."),
             QStringLiteral("Ertragsniveau laut Stickstoffbedarfswerttabelle (dt TM/ha)"),
             whole(val(row, "Ertragsniveau")), cap);
    tableRow(p, 127.5, QStringLiteral("4."),
             QStringLiteral("Rohproteingehalt laut Stickstoffbedarfswerttabelle (% RP i. d. TM)"),
             oneDecimal(val(row, "Rohprotein")), cap);
    tableRow(p, 134.5, QStringLiteral("5."),
             OrdinanceRules::YieldLevelIsFiveYearMean(year)
                 ? QStringLiteral("Ertragsniveau grundsätzlich im Durchschnitt der relevanten fünf Jahre (dt TM/ha)")
                 : QStringLiteral("Ertragsniveau grundsätzlich im Durchschnitt der letzten drei Jahre (dt TM/ha)"),
             whole(val(row, "TatsErtrag")), cap);
    tableRow(p, 141.5, QStringLiteral("6."),
             QStringLiteral("Gegebenenfalls Rohproteingehalt grundsätzlich im Durchschnitt der"),
             isEmpty(val(row, "TatsRohprotein")) ? QString() : oneDecimal(val(row, "TatsRohprotein")), cap);
    // The caption of row 6 goes on in the next writer line. Its wording follows the same five- or
    // three-year choice as row 5.
    r.NextLine();
    p.text(OrdinanceRules::YieldLevelIsFiveYearMean(year)
               ? QStringLiteral("letzten fünf Jahre (% RP i. d. TM), soweit Werte vorliegen")
               : QStringLiteral("letzten drei Jahre (% RP i. d. TM), soweit Werte vorliegen"),
           r.CurrentY(), 40, cap);
    tableRow(p, 152.5, QStringLiteral("7."), QStringLiteral("Ertragsdifferenz (dt/ha)"),
             whole(val(row, "Ertragsdifferenz")), cap);
    tableRow(p, 159.5, QStringLiteral("8."), QStringLiteral("Gegebenenfalls Rohproteindifferenz (% RP i. d. TM)"),
             oneDecimal(val(row, "RohproteinDifferenz")), cap);
    tableRow(p, 166.5, QString(), QStringLiteral("Zu- und Abschläge für:"), QStringLiteral("in kg N/ha"), cap);
    tableRow(p, 173.5, QStringLiteral("9."),
             QStringLiteral("Stickstoffnachlieferung aus der organischen Düngung des Vorjahres"),
             negated(val(row, "StickstoffnachlieferungOD")), cap);
    tableRow(p, 180.5, QStringLiteral("10."), QStringLiteral("Ertragsdifferenz"), whole(val(row, "ZuAbschlagErtrag")),
             cap);
    tableRow(p, 187.5, QStringLiteral("11."), QStringLiteral("Gegebenenfalls Rohproteindifferenz"),
             whole(val(row, "ZuAbschlagRohprotein")), cap);
    tableRow(p, 194.5, QStringLiteral("12."), QStringLiteral("Stickstoffnachlieferung aus dem Bodenvorrat"),
             negated(val(row, "Stickstoffnachlieferung")), cap);
    tableRow(p, 201.5, QStringLiteral("13."),
             QStringLiteral("Stickstoffnachlieferung aus der Stickstoffbindung von Leguminosen"),
             negated(val(row, "StickstoffnachlieferungLegum")), cap);
    p.font(9, true);
    tableRow(p, 208.5, QStringLiteral("14."), nitrogenResultCaption(nitrate),
             nitrogenResultValue(val(row, "Duengebedarf"), nitrate), cap);
    p.font(9);
    r.TextRightAt(QStringLiteral("15."), 0, 0, 215.5, 35);
    p.lines({QStringLiteral("Zuschläge aufgrund nachträglich"), QStringLiteral("eintretender Umstände, insbesondere"),
             QStringLiteral("Bestandsentwicklung oder"), QStringLiteral("Witterungsereignisse")},
            215.5, 40);

    r.SetPen(Qt::black, Qt::SolidLine, 0.3);
    // Horizontal rules for every row, including 151, which closes the two-line row 6, and 232,
    // which closes the taller row 15.
    for (double h : {98.0, 105.0, 112.0, 119.0, 126.0, 133.0, 140.0, 151.0, 158.0, 165.0, 172.0, 179.0, 186.0, 193.0,
                     200.0, 207.0, 214.0, 232.0})
        r.HLine(150, h, 28);
    for (double x : {28.0, 38.0, 178.0})
        r.VLine(232 - 98, 98, x);
    // The divider before the value column starts at 112, leaving the heading and crop rows
    // undivided.
    r.VLine(232 - 112, 112, 155);

    // The hint is set at 7 points here, against 8 on the arable page.
    p.font(7);
    QStringList hint = kHinweisStickstoff1;
    hint << QStringLiteral("Witterungsereignissen, überschritten werden. Derartige Korrekturen sind einschließlich der "
                           "Gründe für den höheren")
         << QStringLiteral("Düngebedarf gemäß § 10 Abs. 1 DüV unverzüglich nach der Überschreitung aufzuzeichnen.")
         << QStringLiteral(
                "Die standortbezogene N-Obergrenze gibt lediglich die gesetzlich zulässige Höchstmenge für die "
                "N-Düngung an.")
         << QStringLiteral("Ist aus fachlicher Sicht eine niedrigere N-Düngung sinnvoll, sollten die ausgebrachten "
                           "Düngermengen entsprechend reduziert werden.");
    p.text(QStringLiteral("Hinweis:"), 238, 30);
    for (const QString &h : hint) {
        r.NextLine();
        p.caption(h, r.CurrentY(), 30, 203);
    }
    r.NextLine();
    r.NextLine();
    p.partAreas(val(row, "Parzelle"), val(row, "Teilflaechen"), 30);
    r.SetPen(Qt::black, Qt::SolidLine, 0.3);
    // A rule above the version line at 285.
    r.HLine(150, 280, 28);
    ReportFooter::DrawVersionLine(r, 285, 30);
}

void drawNitrogen(TADOModConnection &c, TPDFDruckausgabe &r, int cropId, const QString &folder)
{
    // The crop is joined to its field by farm, year and field number, and to its farm. The
    // fertilizer year is LEFT JOINed, so a missing year row still yields the crop row, just with
    // null IsOeko.
    const SqlRow row = (readRow(
        c,
        QStringLiteral(
            "SELECT A.*, S.SchlagNr AS SchlagNr, S.SchlagName AS SchlagName, S.Feldblock AS S_Feldblock, "
            "S.Groesse AS Groesse, S.BewirtschaftungsAuflagen AS BewirtschaftungsAuflagen, "
            "S.Phosphatgebiet AS Phosphatgebiet, S.SonstigDuengebeschraenkung AS SonstigDuengebeschraenkung, "
            "S.Teilflaechen AS Teilflaechen, S.ZwischenfruchtText AS S_ZwischenfruchtText, "
            "S.GL_Bodenart AS S_GL_Bodenart, %1 "
            "FROM Anbau A JOIN Schlag S ON S.BetriebsNr = A.BetriebsNr AND S.Jahr = A.Jahr AND S.Parzelle = A.Parzelle "
            "JOIN Betriebe B ON B.ID = A.BetriebsNr "
            "LEFT JOIN DuengeJahr J ON J.BetriebsNr = A.BetriebsNr AND J.Duengejahr = A.Jahr WHERE A.ID = :id")
            .arg(kFarmColumns),
        cropId));
    // An unknown id draws nothing on the current page.
    if (row.empty())
        return;
    // Crop group 2 uses the grassland form; any other group uses the arable form.
    if (val(row, "KulturGruppe").toInt() == 2) {
        // A copy, so that the soil type can be overwritten for the grassland form without changing
        // the row that was read.
        SqlRow grassland = row;
        // The soil type is the field's input; the crop keeps a copy of it.
        if (!isEmpty(val(row, "S_GL_Bodenart")))
            grassland[QStringLiteral("GL_Bodenart")] = val(row, "S_GL_Bodenart");
        drawGrasslandNitrogen(r, grassland, folder);
    } else {
        drawArableNitrogen(r, row, folder);
    }
}

QString methodText(int method)
{
    // Method codes other than the three known ones print "nicht gesetzt".
    switch (method) {
    case PhosphateContentClass::MethodCAL:
        return QStringLiteral("CAL");
    case PhosphateContentClass::MethodDL:
        return QStringLiteral("DL");
    case PhosphateContentClass::MethodEUF:
        return QStringLiteral("EUF");
    default:
        return QStringLiteral("nicht gesetzt");
    }
}

// The field row with its farm's address and farming method (phosphate and autumn pages).
SqlRow fieldRow(TADOModConnection &c, int fieldId)
{
    return readRow(
        c,
        QStringLiteral(
            "SELECT S.*, %1 FROM Schlag S JOIN Betriebe B ON B.ID = S.BetriebsNr "
            "LEFT JOIN DuengeJahr J ON J.BetriebsNr = S.BetriebsNr AND J.Duengejahr = S.Jahr WHERE S.ID = :id")
            .arg(kFarmColumns),
        fieldId);
}

void drawPhosphate(TADOModConnection &c, TPDFDruckausgabe &r, int fieldId, const QString &folder)
{
    // An unknown field id draws nothing.
    const SqlRow row = fieldRow(c, fieldId);
    if (row.empty())
        return;
    Page p{r};
    const int year = val(row, "Jahr").toInt();
    // The number of years the result covers. Values below 1 are treated as 1 for the period and
    // for spreading the soil adjustment.
    const int years = val(row, "P_Jahre").toInt();
    const bool ff1 = val(row, "Folgefrucht_1").toInt() > 0;
    // A second following crop only counts when there is a first one.
    const bool ff2 = ff1 && val(row, "Folgefrucht_2").toInt() > 0;
    // The content class is compared trimmed and in upper case, so " d" counts as D.
    const QString klass = v(row, "P_GehaltsKlasse").trimmed().toUpper();
    // Class D or E marks row 4 with an asterisk and adds the footnote that gives the advisory
    // values.
    const bool classDE = klass == QLatin1String("D") || klass == QLatin1String("E");
    // When set, the first year's soil adjustment prints as 0 and later years share the whole
    // adjustment.
    const bool withoutAdjustment = val(row, "OhneZuAbGK").toBool();

    r.SetPen(Qt::black, Qt::SolidLine, 0.4);
    r.Rectangle(13.5, 170, 24, 28);
    p.font(11);
    r.TextCenteredAt(QStringLiteral("Ermittlung des Phosphor-Düngebedarfs für Acker- und Grünland"), 0, 25.8, 113);
    r.TextCenteredAt(QStringLiteral("nach § 3 Abs. 6 sowie § 4 Abs. 3 DüV"), 0, 30.8, 113);
    ReportFooter::DrawLogo(r, folder, 42, 163);
    p.farmBlock(row, v(row, "SitzPLZ") + QStringLiteral(" ") + v(row, "SitzOrt"), 28, 163, folder, 198);

    p.font(9);
    p.pair(QStringLiteral("Parzellen-Nr.:"), 68, 28, fieldNumber(val(row, "Parzelle")), 50, 70);
    p.pair(QStringLiteral("Feldblock:"), 68, 72, v(row, "Feldblock"), 91, 198);
    p.pair(QStringLiteral("Schlag-Nr.:"), 72.5, 28, v(row, "SchlagNr"), 50, 70);
    p.pair(QStringLiteral("Schlagname:"), 72.5, 72, v(row, "SchlagName"), 91, 146);
    p.pairRight(QStringLiteral("Datum:"), 72.5, 148, date(val(row, "P_BerechnungsDatum")), 177);
    r.SetPen(Qt::black, Qt::SolidLine, 0.3);
    r.HLine(170, 77, 28);

    const int method = val(row, "P_Methode").toInt();
    // Six lines of field data and up to seven of crops fit between the rule and the table.
    const double step = 4;
    double y = 80;
    auto line = [&](const QString &l1, const QString &v1, const QString &l2, const QString &v2) {
        p.pair(l1, y, 28, v1, 72, 132);
        p.pairRight(l2, y, 134, v2, 190);
        // Each data line moves the next one down by step.
        y += step;
    };
    line(QStringLiteral("Schlaggröße:"), oneDecimal(val(row, "Groesse")) + QStringLiteral(" ha"),
         QStringLiteral("Bewirtschaftung:"),
         val(row, "IsOeko").toBool() ? QStringLiteral("ökologisch") : QStringLiteral("konventionell"));
    // The period ends with the last of the covered years. For example, P_Jahre 3 ends it two years
    // after the calculation year, and 0 or 1 ends it in the same year.
    line(QStringLiteral("Berechnungszeitraum:"),
         QStringLiteral("01.01.%1 - 31.12.%2").arg(year).arg(year + std::max(years, 1) - 1),
         QStringLiteral("Nitratgebiet nach § 13a DüV:"),
         yesNo(OrdinanceRules::IsNitrateArea(val(row, "BewirtschaftungsAuflagen").toInt())));
    line(QStringLiteral("Nutzungsart:"), FieldsAndCrops::LandUseText(val(row, "NutzungsForm").toInt()),
         QStringLiteral("Phosphatgebiet nach § 13a DüV:"), yesNo(val(row, "Phosphatgebiet").toInt() == 2));
    line(QStringLiteral("Bodengruppe:"), v(row, "BGText"), QStringLiteral("sonstige Düngebeschränkung:"),
         yesNo(val(row, "SonstigDuengebeschraenkung").toBool()));
    line(QStringLiteral("Phosphorgehalt (P2O5) lt. BU:"),
         QStringLiteral("%1 (%2) mg/100g Boden (%3)")
             .arg(oneDecimal(val(row, "P_Gehalt")), oneDecimal(val(row, "P2O5_Gehalt")), methodText(method)),
         QStringLiteral("mehrere Kulturen in einem Jahr:"), yesNo(val(row, "GemueseModus").toBool()));
    line(QStringLiteral("Boden-P-Analysedatum:"), date(val(row, "P_AnalyseDatum")),
         QStringLiteral("ohne Zu-/Abschlag GK im 1. Jahr:"), yesNo(withoutAdjustment));

    // The crop lines start at a fixed 105 mm whatever the data lines used.
    y = 105;
    auto crop = [&](const QString &label, const QString &name, const QVariant &yield, int cropNumber,
                    const QString &byProduct) {
        p.pair(label, y, 28, name, 48, 132);
        // The yield unit follows the crop's number.
        p.pairRight(QStringLiteral("Ertrag:"), y, 134, whole(yield) + FieldsAndCrops::YieldUnit(cropNumber), 163);
        if (!byProduct.isEmpty()) {
            // The by-product begins at 187 mm unless the page ends first; the pair is set a point smaller
            // so it fits in front of the page's edge.
            p.font(8);
            p.text(QStringLiteral("Nebenprodukt:"), y, 165, 203);
            // The by-product moves left from 187 only when it would otherwise pass 203, and never
            // so far that it overlaps its caption.
            const double x = std::min(187.0, 203 - r.TextWidthMm(byProduct));
            p.text(byProduct, y, std::max(x, 165 + r.TextWidthMm(QStringLiteral("Nebenprodukt:")) + 0.8), 203);
            p.font(9);
        }
        y += step;
    };
    // A true flag means the by-product was taken away; false or empty means it stayed.
    auto byProduct = [](const QVariant &b) {
        return b.toBool() ? QStringLiteral("abgefahren") : QStringLiteral("verblieben");
    };
    crop(QStringLiteral("Vorfrucht:"), v(row, "VF_Name"), val(row, "VFEinzelertrag"), val(row, "Vorfrucht").toInt(),
         byProduct(val(row, "NPVFAbgefahren")));
    crop(QStringLiteral("Hauptfrucht:"), v(row, "HF_Name"), val(row, "HFEinzelertrag"),
         val(row, "HauptfruchtNummer").toInt(), byProduct(val(row, "NPAbgefahren")));
    if (ff1)
        crop(QStringLiteral("Folgefrucht 1:"), v(row, "FF1_Name"), val(row, "FF1Einzelertrag"),
             val(row, "Folgefrucht_1").toInt(), byProduct(val(row, "NPFF_1Abgefahren")));
    if (ff2)
        crop(QStringLiteral("Folgefrucht 2:"), v(row, "FF2_Name"), val(row, "FF2Einzelertrag"),
             val(row, "Folgefrucht_2").toInt(), QString());
    // One empty line between the crops and the catch crops.
    y += step;
    const struct
    {
        const char *label;
        const char *nr;
        const char *name;
        const char *yield;
        bool shown;
    } catchCrops[] = {{"Zwischenfrucht zur HF:", "ZFP0_NR", "ZFP0_NAME", "ZFP0_ERTRAG", true},
                      {"Zwischenfrucht zur FF1:", "ZFP1_NR", "ZFP1_NAME", "ZFP1_ERTRAG", ff1},
                      {"Zwischenfrucht zur FF2:", "ZFP2_NR", "ZFP2_NAME", "ZFP2_ERTRAG", ff2}};
    for (const auto &cc : catchCrops) {
        // A catch crop is listed only when its crop is listed and its number is above 0. The one
        // for the main crop only needs a number.
        if (!cc.shown || val(row, cc.nr).toInt() <= 0)
            continue;
        p.pair(QString::fromLatin1(cc.label), y, 28, v(row, cc.name), 63, 163);
        p.pairRight(QStringLiteral("Ertrag:"), y, 165,
                    whole(val(row, cc.yield)) + FieldsAndCrops::YieldUnit(val(row, cc.nr).toInt()), 194);
        y += step;
    }

    // Table.
    p.grey(kGreyPhosphate, 140, 147, 28, 198);
    p.grey(kGreyPhosphate, 168, 175, 28, 198);
    p.grey(kGreyPhosphate, 196, 203, 28, 198);
    p.font(9);
    // Right edges of the three year columns. Each value is cut to 19 mm left of its edge.
    const double cols[] = {154, 175.5, 196};
    const double cap = 132.5;
    auto tRow = [&](double ty, const QString &no, const QString &caption, const QStringList &values) {
        if (!no.isEmpty())
            p.text(no, ty, 30, 38);
        p.caption(caption, ty, 40, cap);
        for (int i = 0; i < 3 && i < values.size(); ++i)
            p.rightText(values.at(i), ty, cols[i], cols[i] - 19);
    };
    p.text(QStringLiteral("Faktoren für die PHOSPHOR-Düngebedarfsermittlung"), 141.5, 40, cap);
    p.rightText(QStringLiteral("in kg P/ha (kg P2O5/ha)"), 141.5, 182.5, 134);
    const auto d = [&](const char *column) { return val(row, column).toDouble(); };
    // With fewer covered years than crops, a later crop shares the calculation year. For example,
    // P_Jahre 1 with one following crop shows the same year twice, while P_Jahre 3 with two
    // following crops shows three consecutive years.
    tRow(148.5, QStringLiteral("1."), QStringLiteral("Berechnungsjahr"),
         {QString::number(year), ff1 ? QString::number(years < 2 ? year : year + 1) : QString(),
          ff2 ? QString::number(years < 3 ? year : year + 2) : QString()});
    // Each year's removal is the crop's removal plus that of its catch crop.
    tRow(155.5, QStringLiteral("2."), QStringLiteral("Entzug Kulturen bei gegebenem Ertragsniveau"),
         {pWithP2o5(d("PEntzugHF") + d("PEntzugZFP0")), ff1 ? pWithP2o5(d("PEntzugFF1") + d("PEntzugZFP1")) : QString(),
          ff2 ? pWithP2o5(d("PEntzugFF2") + d("PEntzugZFP2")) : QString()});
    tRow(162.5, QStringLiteral("3."), QStringLiteral("Gehaltsklassenzuordnung des Bodens laut Untersuchungsergebnis"),
         {});
    // The content class is centred across the value columns, since row 3 passes no values.
    r.TextCenteredAt(klass, 0, 162.5, 165.8);
    p.text(QStringLiteral("Zu- und Abschläge für:"), 169.5, 40, cap);
    const double zuAb = d("P2O5_ZuAbBoden");
    const int spread = std::max(years, 1);
    // Without a first-year adjustment, the later years share the whole amount. For example, an
    // adjustment of 30 over 3 years prints 0, 15 and 15, and with the adjustment 10, 10 and 10.
    // With a single crop, the first column shows the whole 30.
    auto laterYear = [&](bool present) {
        if (!present)
            return QString();
        if (withoutAdjustment && years >= 2)
            return pWithP2o5(zuAb / (years - 1));
        return pWithP2o5(zuAb / spread);
    };
    tRow(176.5, QStringLiteral("4."),
         classDE ? QStringLiteral("Einteilung in die entsprechende Gehaltsklasse *")
                 : QStringLiteral("Einteilung in die entsprechende Gehaltsklasse"),
         {withoutAdjustment ? QStringLiteral("0") : pWithP2o5(ff1 ? zuAb / spread : zuAb), laterYear(ff1),
          laterYear(ff2)});
    tRow(183.5, QStringLiteral("5."), QStringLiteral("Nachlieferung aus Ernteresten der Vorfrucht"),
         {pWithP2o5(d("P2O5_AbVorFruchtNP")), ff1 ? pWithP2o5(d("P2O5_AbHauptFruchtNP")) : QString(),
          ff2 ? pWithP2o5(d("P2O5_AbFolgeFruchtNP")) : QString()});
    // Each year's requirement is the crop's requirement plus its catch crop's removal.
    tRow(190.5, QStringLiteral("6."), QStringLiteral("Phosphordüngebedarf der Einzeljahre"),
         {pWithP2o5(d("PDuengebedarfHF") + d("PEntzugZFP0")),
          ff1 ? pWithP2o5(d("PDuengebedarfFF1") + d("PEntzugZFP1")) : QString(),
          ff2 ? pWithP2o5(d("PDuengebedarfFF2") + d("PEntzugZFP2")) : QString()});
    p.font(9, true);
    p.text(QStringLiteral("7."), 197.5, 30, 38);
    p.text(QStringLiteral("Phosphordüngebedarf im Betrachtungszeitraum"), 197.5, 40, cap);
    // The period total is shown with P and P2O5 each rounded from its own column, not converted
    // from one another.
    p.rightText(QStringLiteral("%1 (%2)").arg(whole(val(row, "P_DuengeBedarf")), whole(val(row, "P2O5_DuengeBedarf"))),
                197.5, 175.5, 134);
    r.SetPen(Qt::black, Qt::SolidLine, 0.3);
    // Horizontal rules for each of the eight rows.
    for (double h : {140.0, 147.0, 154.0, 161.0, 168.0, 175.0, 182.0, 189.0, 196.0, 203.0})
        r.HLine(170, h, 28);
    for (double x : {28.0, 38.0, 198.0})
        r.VLine(203 - 140, 140, x);
    // The value column dividers run from below the heading row to above the total row, so the
    // total spans them.
    for (double x : {133.5, 155.0, 177.5})
        r.VLine(196 - 147, 147, x);

    p.font(9);
    // The hint, the class D/E footnote and the limit note each start at a fixed height (210, 230,
    // 245), whatever was drawn before them.
    p.lines(
        {QStringLiteral("Hinweis:"),
         QStringLiteral(
             "Der oben berechnete Phosphordüngebedarf Zeile Nr. 7 entspricht nach § 3 Abs. 6 sowie § 4 Abs. 3 DüV der"),
         QStringLiteral(
             "maximal zulässigen zu düngenden Phosphormenge der Anbaujahre für den Einzelschlag. Die Ermittlung "),
         QStringLiteral("des Düngebedarfes kann auch im Rahmen der Fruchtfolge erfolgen.")},
        210, 28);
    if (classDE)
        p.lines(
            {QStringLiteral("* Gemäß der fachlichen Düngeempfehlung der Fachbehörde ist bei einer Einstufung des "
                            "Bodengehaltes in die Gehaltsklasse D"),
             QStringLiteral("eine reduzierte und in E keine Phosphordüngung vorzunehmen. Daher beträgt die Höhe der "
                            "fachlich empfohlenen"),
             QStringLiteral("Phosphordüngung in diesem Fall %1 kg P/ha (%2 kg P2O5).")
                 .arg(whole(val(row, "P_DuengeBedarfFachlich")), whole(val(row, "P2O5_DuengeBedarfFachlich")))},
            230, 28);
    const double p2o5 = d("P2O5_Gehalt");
    // The limit note appears for a P2O5 content above 20 with CAL or above 25 with DL. EUF results
    // never trigger it.
    if ((method == PhosphateContentClass::MethodCAL && p2o5 > 20) ||
        (method == PhosphateContentClass::MethodDL && p2o5 > 25))
        p.lines(
            {QStringLiteral("Da der eingegebene Phosphorgehalt laut Bodenuntersuchung den Grenzwert gemäß § 3 Abs. 6 "
                            "DüV überschreitet, dürfen"),
             QStringLiteral("P-haltige Düngemittel höchstens bis in Höhe der voraussichtlichen Phosphorabfuhr "
                            "aufgebracht werden. Im Rahmen"),
             QStringLiteral("einer Fruchtfolge kann  in diesem Fall die voraussichtliche Phosphorabfuhr für einen "
                            "Zeitraum von höchstens drei Jahren"),
             QStringLiteral("zugrunde gelegt werden.")},
            245, 28);
    // One line below the last note, then the part areas of a management unit.
    r.NextLine();
    p.partAreas(val(row, "Parzelle"), val(row, "Teilflaechen"), 28);
    r.SetPen(Qt::black, Qt::SolidLine, 0.3);
    r.HLine(170, 270, 28);
    ReportFooter::DrawVersionLine(r, 275, 28);
}

void drawAutumn(TADOModConnection &c, TPDFDruckausgabe &r, int fieldId, const QString &folder)
{
    const SqlRow row = fieldRow(c, fieldId);
    if (row.empty())
        return;
    Page p{r};
    const int year = val(row, "Jahr").toInt();
    // The "Nitratgebiet" line shows the restriction code alone, while the crop text and the choice
    // of result column use the year-dependent rule below.
    const bool nitrate = OrdinanceRules::IsNitrateArea(val(row, "BewirtschaftungsAuflagen").toInt());
    const bool nitrateAfter2020 =
        OrdinanceRules::NitrateAreaRulesApply(year, val(row, "BewirtschaftungsAuflagen").toInt());

    r.SetPen(Qt::black, Qt::SolidLine, 0.4);
    r.Rectangle(8, 169, 24, 28);
    p.font(11);
    r.TextAt(QStringLiteral("Ermittlung des N-Düngebedarfs zur Herbstdüngung auf Ackerland nach § 6 (9) DüV"), 0, 0,
             25.8, 42);
    ReportFooter::DrawLogo(r, folder, 35, 162);
    p.farmBlock(row,
                v(row, "SitzPLZ") + QStringLiteral(" ") + v(row, "SitzOrt") + QStringLiteral(" / ") +
                    v(row, "SitzOrtsTeil"),
                30, 162, folder, 197);

    p.font(9);
    // The field number is right-aligned to end at 60, right after its caption.
    p.pairRight(QStringLiteral("Parzellen-Nr.:"), 76, 30, fieldNumber(val(row, "Parzelle")), 60);
    p.pair(QStringLiteral("Feldblock:"), 76, 85, v(row, "Feldblock"), 105, 197);
    // The second line is one writer line below the first, so its height follows the writer's line
    // spacing.
    r.NextLine();
    const double y2 = r.CurrentY();
    p.pairRight(QStringLiteral("Schlagnummer:"), y2, 30, v(row, "SchlagNr"), 60);
    p.pair(QStringLiteral("Schlagname:"), y2, 85, v(row, "SchlagName"), 105, 163);
    p.pairRight(QStringLiteral("Datum:"), y2, 165, date(val(row, "BerechnungsDatumHD")), 197);
    r.SetPen(Qt::black, Qt::SolidLine, 0.3);
    r.HLine(169, 85.5, 28);
    const double step = 4.5;
    double y = 89;
    auto line = [&](const QString &l1, const QString &v1, const QString &l2, const QString &v2) {
        p.pair(l1, y, 30, v1, 65, 83);
        p.pair(l2, y, 85, v2, 105, 197);
        y += step;
    };
    line(QStringLiteral("Schlaggröße:"), oneDecimal(val(row, "Groesse")) + QStringLiteral(" ha"),
         QStringLiteral("Vorfrucht:"), v(row, "Kultur"));
    line(QStringLiteral("Steingehalt 0-90 cm:"), v(row, "SteingehaltKrume") + QStringLiteral(" %"),
         QStringLiteral("Bodengruppe:"), listText(FieldsAndCrops::SoilGroupTexts(), val(row, "BG").toInt()));
    line(QStringLiteral("Humusgehalt:"),
         val(row, "HumusGroesserVier").toBool() ? QStringLiteral("> 4 %") : QStringLiteral("<= 4 %"),
         QStringLiteral("Bodenklimaraum:"), v(row, "BKR"));
    line(QStringLiteral("Durchwurzelungstiefe:"), v(row, "Durchwurzelungstiefe") + QStringLiteral(" cm"),
         QStringLiteral("Phosphatgebiet:"), yesNo(val(row, "Phosphatgebiet").toInt() == 2));
    line(QStringLiteral("Nitratgebiet:"), yesNo(nitrate), QStringLiteral("Sonstige Düngebeschränkung:"),
         yesNo(val(row, "SonstigDuengebeschraenkung").toBool()));

    p.grey(kGreyNitrogen, 118, 125, 28, 197);
    p.font(9, true);
    p.text(QStringLiteral("Faktoren für die N-DBE Herbstdüngung"), 119.5, 40, 180);
    p.rightText(QString::number(year), 119.5, 195, 181);
    p.font(9);
    // Every row has a number, a caption cut at 94 and a value right-aligned at 195 that does not
    // pass 96.
    auto tRow = [&](double ty, const QString &no, const QString &caption, const QString &value) {
        p.r.TextRightAt(no, 0, 0, ty, 35);
        p.caption(caption, ty, 40, 94);
        p.rightText(value, ty, 195, 96);
    };
    tRow(126.5, QStringLiteral("1."), QStringLiteral("Vorfrucht"),
         AutumnFertilization::PrecedingCropText(val(row, "HD_VF").toInt()));
    tRow(133.5, QStringLiteral("2."), QStringLiteral("Geplante/angebaute Fruchtart"),
         AutumnFertilization::ReportCropText(val(row, "HD_FA").toInt(), year, nitrate));
    // Row 3 sits lower in a taller row, 140.5 to 152.5, because its caption continues on the next
    // line.
    tRow(142, QStringLiteral("3."), QStringLiteral("Langjährig organisch gedüngte Fläche"),
         yesNo(val(row, "HD_LOD").toBool()));
    r.NextLine();
    p.text(QStringLiteral("(> 13 mg P-CAL/100 g Boden)"), r.CurrentY(), 40, 94);
    // Where the nitrate-area rules apply, the requirement is read from HD_DNG_RG instead of
    // HD_DNG.
    const QVariant requirement = nitrateAfter2020 ? val(row, "HD_DNG_RG") : val(row, "HD_DNG");
    tRow(154, QStringLiteral("4."), QStringLiteral("Emittelter Düngebdarf kg N ges./ha"), whole(requirement));
    r.NextLine();
    const double y5 = r.CurrentY();
    p.text(QStringLiteral("(davon maximal kg NH4-N/ha)"), y5, 40, 94);
    // A positive requirement shows "(30)"; zero, a negative value or an empty value shows "(0)".
    p.rightText(requirement.toDouble() > 0 ? QStringLiteral("(30)") : QStringLiteral("(0)"), y5, 195, 96);
    r.SetPen(Qt::black, Qt::SolidLine, 0.3);
    // Rules at the edges of the heading and of the four rows, the last closing the two-line row 4.
    for (double h : {118.0, 125.0, 132.0, 140.5, 152.5, 163.0})
        r.HLine(169, h, 28);
    for (double x : {28.0, 38.0, 197.0})
        r.VLine(163 - 118, 118, x);
    // The divider between caption and value starts below the heading.
    r.VLine(163 - 125, 125, 95);

    p.font(8);
    p.text(QStringLiteral("Hinweis:"), 242, 30);
    p.lines(
        {QStringLiteral(
             "Als \"langjährig organisch gedüngte Flächen\" gelten Flächen, die einen P-Bodengahalt von > 13 mg "
             "P/100 g Boden (CAL-Methode)"),
         QStringLiteral("bzw. 16,3 mg P/100 g Boden (DL-Methode) aufweisen. Das Kriterium ist allein für diese "
                        "STICKSTOFF-Düngebedarfsermittlung"),
         QStringLiteral(
             "im Herbst maßgebend. Sollte ein entsprechender Bodengehalt im Einzelfall auch ohne langjährige "
             "organische Düngung auftreten,"),
         QStringLiteral("muss dies vom Landwirt plausibel nachgewiesen werden. Als Nachweis gilt insbesondere, wenn "
                        "langjährig (mindestens 5 Jahre) im "),
         QStringLiteral("Betriebsdurchschnitt maximal 120 kg N/ha und Jahr aus organischen und organisch-mineralischen "
                        "Düngemitteln aufgebracht werden.")},
        247.5, 30);
    r.NextLine();
    p.partAreas(val(row, "Parzelle"), val(row, "Teilflaechen"), 30);
    r.SetPen(Qt::black, Qt::SolidLine, 0.3);
    r.HLine(169, 280, 28);
    ReportFooter::DrawVersionLine(r, 282, 30);
}

SqlParams farmYear(int farm, int year)
{
    // The farm and year parameters shared by the queries in this file.
    return {{QStringLiteral(":f"), farm}, {QStringLiteral(":j"), year}};
}

// The page whose field list an autumn report follows; the other reports follow the list of every field.
FieldsAndCrops::Page pageOf(Kind kind)
{
    switch (kind) {
    case Kind::Herbst:
        return FieldsAndCrops::Page::Herbstduengung;
    case Kind::HerbstNitratgebiet:
        return FieldsAndCrops::Page::HerbstduengungNitratgebiet;
    default:
        return FieldsAndCrops::Page::Grunddaten;
    }
}

} // namespace

int PrepareNitrogen(TADOModConnection &c, int farm, int year)
{
    // Hands the recomputation to RecomputeNitrogen under the report policy and returns its failure
    // count.
    return RecomputeNitrogen(c, farm, year, NitrogenRecomputePolicy::Report());
}

int PreparePhosphate(TADOModConnection &c, int farm, int year)
{
    // Starts with the number of failed phosphate rule commands, then adds one for each field
    // marked as not to be fertilized whose results could not be cleared.
    int failures =
        RuleCommands::RunCommandGroups(c, {RuleCommands::GroupPhosphate}, RuleCommands::Target::FarmYear(farm, year));
    for (int id : readIds(c,
                          QStringLiteral("SELECT ID FROM Schlag WHERE BetriebsNr = :f AND Jahr = :j AND "
                                         "IFNULL(KeineDuengung, 0) <> 0"),
                          farmYear(farm, year)))
        if (!PhosphateRequirement::ClearResults(c, id))
            ++failures;
    return failures;
}

QList<int> CalculatedRows(TADOModConnection &c, Kind kind, int farm, int year)
{
    // A field number of 0 means every field of the farm and year.
    return CalculatedRows(c, kind, farm, year, 0);
}

QList<int> CalculatedRows(TADOModConnection &c, Kind kind, int farm, int year, int parzelle)
{
    // A nonzero field number, negative ones included, limits the query to that field.
    SqlParams params = farmYear(farm, year);
    const QString onField = parzelle != 0 ? QStringLiteral(" AND Parzelle = :p") : QString();
    if (parzelle != 0)
        params.push_back({QStringLiteral(":p"), parzelle});
    switch (kind) {
    case Kind::Stickstoff:
        // Crops numbered 1 and up whose requirement is neither null nor an empty text, ordered by
        // field and then by crop number.
        return readIds(c,
                       QStringLiteral("SELECT ID FROM Anbau WHERE BetriebsNr = :f AND Jahr = :j AND FruchtNr >= 1 AND "
                                      "Duengebedarf IS NOT NULL AND Duengebedarf <> ''%1 ORDER BY Parzelle, FruchtNr")
                           .arg(onField),
                       params);
    case Kind::Phosphor:
        // Fields with a phosphate requirement above 0; null counts as 0 and is left out.
        return readIds(c,
                       QStringLiteral("SELECT ID FROM Schlag WHERE BetriebsNr = :f AND Jahr = :j AND "
                                      "IFNULL(P_DuengeBedarf, 0) > 0%1 ORDER BY Parzelle")
                           .arg(onField),
                       params);
    case Kind::Herbst:
    case Kind::HerbstNitratgebiet: {
        const FieldsAndCrops::Page page = pageOf(kind);
        // A field is listed when it is on the page's field list for the year and its page-specific
        // result column is above 0.
        return readIds(
            c,
            QStringLiteral("SELECT ID FROM Schlag WHERE BetriebsNr = :f AND Jahr = :j%1 AND IFNULL(%2, 0) > 0%3 "
                           "ORDER BY Parzelle")
                .arg(FieldsAndCrops::FieldListCondition(page, year), AutumnFertilization::ResultColumn(page), onField),
            params);
    }
    }
    // Reached only for a kind value outside the listed cases.
    return {};
}

bool FieldOnPage(TADOModConnection &c, Kind kind, int farm, int year, int parzelle)
{
    // True when a field with that number is on the page's list. Nitrogen and phosphate use the
    // basic-data list, so there only the farm, year and number have to match.
    return !readIds(c,
                    QStringLiteral("SELECT ID FROM Schlag WHERE BetriebsNr = :f AND Jahr = :j AND Parzelle = :p%1")
                        .arg(FieldsAndCrops::FieldListCondition(pageOf(kind), year)),
                    {{QStringLiteral(":f"), farm}, {QStringLiteral(":j"), year}, {QStringLiteral(":p"), parzelle}})
                .isEmpty();
}

void DrawPage(TADOModConnection &c, TPDFDruckausgabe &report, Kind kind, int id, const QString &programFolder)
{
    switch (kind) {
    case Kind::Stickstoff:
        drawNitrogen(c, report, id, programFolder);
        break;
    case Kind::Phosphor:
        drawPhosphate(c, report, id, programFolder);
        break;
    case Kind::Herbst:
    case Kind::HerbstNitratgebiet:
        drawAutumn(c, report, id, programFolder);
        break;
    }
}

int DrawPages(TADOModConnection &c, TPDFDruckausgabe &report, Kind kind, const QList<int> &ids,
              const QString &programFolder)
{
    // A new page starts before every id except the first, so n ids give n pages. An id whose row
    // is gone leaves its page empty.
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (i > 0)
            report.NewPage();
        DrawPage(c, report, kind, ids.at(i), programFolder);
    }
    // The count is the number of ids given, not of pages that received content.
    return int(ids.size());
}

QString NothingCalculatedMessage(Kind kind)
{
    // The text shown when CalculatedRows finds nothing for the kind.
    switch (kind) {
    case Kind::Stickstoff:
        return QStringLiteral("Es gibt keine berechnete Kultur zum Drucken.");
    case Kind::Phosphor:
        return QStringLiteral("Es gibt keinen Schlag mit berechnetem Phosphordüngebedarf zum Drucken.");
    case Kind::Herbst:
    case Kind::HerbstNitratgebiet:
        return QStringLiteral("Es gibt keinen Schlag mit berechnetem Düngebedarf zur Herbstdüngung zum Drucken.");
    }
    return QString();
}

} // namespace RequirementReports
