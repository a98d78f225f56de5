/*
 * Draws the record reports into a TPDFDruckausgabe and checks them three ways: by page count, by
 * single placed texts found with FindPlacedText, and by a whole-report text dump compared with a
 * golden file. pageText builds that dump from every page's placed texts. The dump leaves out pixel
 * positions, so it holds on any machine. expectGolden compares the dump with the file, or rewrites
 * the file when the update variable is set, and can also save the PDF. context gives every report
 * the same farm header, with a name too long for one line.
 */
#include "records/RecordReports.h"

#include "PlacedTexts.h"
#include "output/TPDFDruckausgabe.h"

#include <QFile>
#include <QTextStream>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <map>

using namespace RecordReports;

namespace {
// The text of every page, line by line from the top, the texts of a line from the left: the content a
// reader sees, without the pixel positions that depend on the installed fonts.
QString pageText(const TPDFDruckausgabe &r)
{
    QString out;
    for (int page = 0; page < r.PageCount(); ++page) {
        out += QStringLiteral("--- Seite %1\n").arg(page + 1);
        // Texts are grouped by y rounded to a tenth of a millimetre, so heights that differ only
        // by float noise share a line: 79.04 and 79.01 both become key 790. The std::map keeps the
        // keys ascending, which gives the line order.
        std::map<long, std::vector<TPDFDruckausgabe::PlacedText>> lines;
        for (const auto &t : r.Texts(page))
            lines[std::lround(t.y * 10)].push_back(t);
        for (auto &[y, texts] : lines) {
            // stable_sort keeps texts with equal x in the order the report placed them, so the
            // dump stays the same from run to run.
            std::stable_sort(texts.begin(), texts.end(), [](const auto &a, const auto &b) { return a.x < b.x; });
            QStringList parts;
            for (const auto &t : texts)
                parts << t.text;
            // The key is divided by 10 again and printed with one decimal, so key 790 prints as
            // "79.0", and the texts of the line are joined with " | ".
            out += QStringLiteral("%1: %2\n").arg(QString::number(y / 10.0, 'f', 1), parts.join(QStringLiteral(" | ")));
        }
    }
    return out;
}

// Compares with the expected file; NIVARO_UPDATE_GOLDEN=1 writes it instead (then review the diff).
void expectGolden(const TPDFDruckausgabe &r, const char *name)
{
    // NIVARO_GOLDEN_DIR must expand to a string literal, since it is joined with "/" as adjacent
    // literals at compile time.
    const QString file = QStringLiteral(NIVARO_GOLDEN_DIR "/") + QLatin1String(name);
    const QString actual = pageText(r);
    // In update mode the file is overwritten with the current dump and nothing is compared, so
    // such a run passes whatever the report prints.
    if (qEnvironmentVariableIsSet("NIVARO_UPDATE_GOLDEN")) {
        QFile f(file);
        // An ASSERT in this void helper ends only the helper, not the calling test, but the test
        // is still marked failed.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(actual.toUtf8());
        return;
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    // Both sides are compared as std::string, so a mismatch prints both texts in full.
    EXPECT_EQ(QString::fromUtf8(f.readAll()).toStdString(), actual.toStdString());
    // The PDF is saved only when NIVARO_SCREENSHOTS names a folder, and only after the comparison,
    // never in update mode; "x.txt" becomes "x.pdf" there.
    const QByteArray shots = qgetenv("NIVARO_SCREENSHOTS");
    if (!shots.isEmpty())
        r.SavePdf(QString::fromLocal8Bit(shots) + QLatin1Char('/') + QString::fromLatin1(name).replace(".txt", ".pdf"));
}

// The farm name is long enough to run across the page unless the report cuts it. year, today and
// creationDate are all different, so the golden text fixes which of them each header field prints.
PageContext context()
{
    PageContext c;
    c.farm = {QStringLiteral("Agrargenossenschaft Oberes Havelland mit einem sehr langen Namen, der über die ganze "
                             "Seite reichen würde, wenn niemand ihn abschnitte"),
              QStringLiteral("Dorfstraße 12"), QStringLiteral("14547 Beelitz / Potsdam-Mittelmark"),
              QStringLiteral("276120000123")};
    c.year = 2023;
    c.today = QDate(2026, 12, 13);
    c.creationDate = QDate(2024, 1, 31);
    return c;
}

} // namespace

TEST(RecordReports, fieldRecordOfTwentyRecordsSpansTwoPagesWithOneSumRow)
{
    FieldHead field{QStringLiteral("7"),
                    QStringLiteral("DEBBLI0261001234"),
                    QStringLiteral("12"),
                    QStringLiteral("Hinter der alten Schäferei am Mühlenweg bis zur Gemarkungsgrenze"),
                    12.35,
                    QStringLiteral("Ja"),
                    QStringLiteral("Nein"),
                    QStringLiteral("Nein")};
    // Twenty records at weekly dates alternate: the even ones are mineral with 0.3 and "KAS 27",
    // the odd ones organic with 20 and a fertilizer name that needs two lines.
    std::vector<FieldRecordLine> lines;
    for (int i = 0; i < 20; ++i) {
        FieldRecordLine l;
        l.datum = QDate(2023, 3, 1).addDays(i * 7);
        l.kategorieLabel = i % 2 ? QStringLiteral("Org.-D.") : QStringLiteral("Min.-D.");
        l.kultur = QStringLiteral("Winterweizen A, B Düngebedarfsermittlung");
        l.dng = i % 2 ? QStringLiteral("Rindergülle 8 % TS mit einer langen Bezeichnung, die zwei Zeilen braucht")
                      : QStringLiteral("KAS 27");
        l.menge = i % 2 ? 20 : 0.3; // 3 dt/ha of mineral fertilizer print as 0,300 t
        l.mengeN = 100.25 + i;
        l.mengeNH4N = 50.5;
        l.pMenge = 10.05;
        l.p2o5Menge = 10.05 * 2.2914;
        lines.push_back(l);
    }
    // Only record 5 gets grazing days and animals, so one row of the table shows those columns.
    lines[5].weideTage = 30;
    lines[5].weideTiere = 20.5;
    TPDFDruckausgabe r(0);
    r.SetOrientation(0);
    DrawFieldRecord(r, context(), field, lines);
    ASSERT_EQ(r.PageCount(), 2);
    // The sum row is printed once, on the last page; page 0 must have none.
    EXPECT_EQ(FindPlacedText(r, 0, QStringLiteral("Summe:")), nullptr);
    // The sums cover all twenty records: 20 × 100,25 + 190 = 2195; 20 × 50,5 = 1010; 201; 460,57 → 461.
    EXPECT_NE(FindPlacedText(r, 1, QStringLiteral("2195")), nullptr);
    EXPECT_NE(FindPlacedText(r, 1, QStringLiteral("1010")), nullptr);
    EXPECT_NE(FindPlacedText(r, 1, QStringLiteral("461")), nullptr);
    // Long names stay in their columns (the field name in font 9, the rows in font 7).
    for (int page = 0; page < 2; ++page)
        for (const auto &t : r.Texts(page)) {
            // TextWidthMm measures with the current font, so the font is set first to the one used
            // at that height: font 9 above y 79 (the head), font 7 below (the rows).
            r.SetFont(t.y < 79 ? 9 : 7, 0, Qt::black, QStringLiteral("Tahoma"), 0, 0);
            if (t.text.startsWith(QStringLiteral("Hinter der"))) {
                // The field name must end by x 163 mm wherever the report placed it.
                EXPECT_LE(t.x + r.TextWidthMm(t.text), 163.0);
            }
            // Texts starting at x 65.5 mm below the head are the wrapped pieces of one column, and
            // each piece must fit in 62 mm.
            if (std::abs(t.x - 65.5) < 0.01 && t.y >= 79) {
                // A line may end with the punctuation at its break, the text before it fits the box.
                const QString text = t.text.endsWith(QLatin1Char(',')) ? t.text.chopped(1) : t.text;
                EXPECT_LE(r.TextWidthMm(text), 62.0) << t.text.toStdString();
            }
        }
    expectGolden(r, "schlagkartei.txt");
}

TEST(RecordReports, statementOfTheWholeFarmAndOfTheNitrateArea)
{
    // The same Statement is drawn three times: for the whole farm, for the nitrate area, and for a
    // nitrate area of size zero.
    NutrientStatement::Statement f;
    f.NBedarf = 15250.5;
    f.NBedarfRot = 12200.4;
    f.PBedarf = 1200.5; // whole 1200 (half to even); P2O5: 2750,85 → 2751 from the exact value
    f.Betriebsgroesse = 100.25;
    f.Flaeche170kg = 98.75;
    f.FlaecheRotesGebiet = 40;
    f.NMinDung = 8000;
    f.PMinDung = 300;
    f.NTierDung = 5000.5;
    f.NVerfNTier = 2500;
    f.PTierDung = 900;
    f.NWeide = 1000;
    f.PWeide = 150;
    f.NSonstDung = 700;
    f.NVerfSonstDung = 350;
    f.PSonstDung = 90;
    f.NKulturSubstrat = 20;
    f.NKulturSubstratVerf = 10;
    f.PKulturSubstrat = 5;
    f.NLegum = 2400;
    f.NSummeOhneLegumWeide = 13720.5;
    f.NSummeOhneLegumWeideVerf = 10860;
    f.PSummeOhneWeide = 1295;
    f.NSumme = 17120.5;
    f.NSumme_Verf = 10860;
    f.PSumme = 1445;
    f.NSumme_ha = 68.5;
    f.NSumme_haVerf = 29;
    {
        TPDFDruckausgabe r(0);
        r.SetOrientation(0);
        DrawStatement(r, context(), f);
        ASSERT_EQ(r.PageCount(), 1);
        expectGolden(r, "bilanz.txt");
    }
    {
        TPDFDruckausgabe r(0);
        r.SetOrientation(0);
        // scope stays Nitratgebiet for the third drawing below, since f is reused.
        f.scope = Scope::Nitratgebiet;
        DrawStatement(r, context(), f);
        expectGolden(r, "bilanz-nitratgebiet.txt");
    }
    // Without fields in the nitrate area every per-hectare figure is 0.
    f.FlaecheRotesGebiet = 0;
    TPDFDruckausgabe r(0);
    r.SetOrientation(0);
    DrawStatement(r, context(), f);
    // With area 0 the cell prints total/area as text: NMinDung 8000 gives "8000/0".
    // NSummeOhneLegumWeide 13720.5 rounds half to even to "13720/0".
    EXPECT_NE(FindPlacedText(r, 0, QStringLiteral("8000/0")), nullptr);
    EXPECT_NE(FindPlacedText(r, 0, QStringLiteral("13720/0")), nullptr);
    for (const auto &t : r.Texts(0)) {
        // The per-hectare line lies at y 240.5. Only its texts right of x 100, the figures, are
        // checked, so the label on the left is skipped.
        if (std::abs(t.y - 240.5) < 0.01 && t.x > 100) {
            EXPECT_EQ(t.text, QStringLiteral("0"));
        }
    }
}

TEST(RecordReports, detailAmountsBySection)
{
    struct Case
    {
        int kategorie, isLegumPauschal;
        QVariant menge, tiere, tage;
        const char *amount;
    };
    // One decimal with a comma for kategorie 1, 2 and 5 (25.04 → "25,0", 1.25 → "1,3"). An empty
    // string for a flat-rate legume row of kategorie 3. animals/days for kategorie 4, where 12.5
    // animals print as "12", and days given as int 30 or double 30.0 both print "30".
    const Case cases[] = {
        {1, 0, 3.0, {}, {}, "3,0"},      {2, 0, 25.04, {}, {}, "25,0"}, {5, 0, 1.25, {}, {}, "1,3"},
        {3, 1, 40.0, {}, {}, ""},        {3, 0, 40.0, {}, {}, "40,0"},  {4, 0, {}, 20.0, 30, "20/30"},
        {4, 0, {}, 12.5, 30.0, "12/30"},
    };
    for (const Case &c : cases) {
        DetailLine l;
        l.kategorie = c.kategorie;
        l.isLegumPauschal = c.isLegumPauschal;
        l.menge = c.menge;
        l.weideTiere = c.tiere;
        l.weideTage = c.tage;
        EXPECT_EQ(DetailAmount(l), QString::fromUtf8(c.amount)) << c.kategorie;
    }
}

TEST(RecordReports, detailListsStartEverySectionOnANewPageAndSkipEmptyOnes)
{
    // The field block, name and fertilizer short name are longer than their columns, so each row
    // tests the cutting or wrapping of cells.
    auto line = [](int kategorie, double n, const char *dng) {
        DetailLine l;
        l.kategorie = kategorie;
        l.bewirtschaftungsAuflagen = 2;
        l.feldblock = QStringLiteral("DEBBLI0261001234XYZ");
        l.parzelle = QStringLiteral("3");
        l.schlagName = QStringLiteral("Am Weg zur Mühle hinter dem Wald");
        l.groesse = 5;
        l.kultur = QStringLiteral("Winterweizen A, B");
        l.kuerzel = QStringLiteral("Mehrnährstoffdünger");
        l.dng = QString::fromUtf8(dng);
        l.datum = QDate(2023, 4, 1);
        l.menge = 3.0;
        l.mengeN = n;
        l.mengeNH4N = n / 2;
        l.pMenge = 1;
        l.p2o5Menge = 2.2914;
        return l;
    };
    // Three sections, the middle one left empty: it must not produce a page.
    std::vector<DetailSection> sections(3);
    sections[0] = {QStringLiteral("Mineralische Düngemittel"), QStringLiteral("dt"), {}};
    for (int i = 0; i < 15; ++i)
        sections[0].lines.push_back(line(1, 81, "KAS 27"));
    sections[1] = {QStringLiteral("Wirtschaftsdünger tierischer Herkunft"), QStringLiteral("t/m³"), {}};
    sections[2] = {QStringLiteral("Weidehaltung"), QStringLiteral("n/d"), {line(4, 60, "Milchkühe")}};
    sections[2].lines[0].weideTiere = 20;
    sections[2].lines[0].weideTage = 30;

    // Both scopes must page alike; each has its own golden file because the texts differ.
    for (Scope scope : {Scope::Gesamtbetrieb, Scope::Nitratgebiet}) {
        TPDFDruckausgabe r(1);
        r.SetOrientation(1);
        ASSERT_TRUE(DrawDetailLists(r, context(), scope, sections));
        // 14 rows to a page: the mineral fertilizers take two pages, the empty section none.
        ASSERT_EQ(r.PageCount(), 3);
        EXPECT_EQ(FindPlacedText(r, 0, QStringLiteral("Summe:")), nullptr);
        EXPECT_NE(FindPlacedText(r, 1, QStringLiteral("1215")), nullptr) << "15 × 81 on the section's last page";
        EXPECT_NE(FindPlacedText(r, 2, QStringLiteral("Weidehaltung")), nullptr);
        EXPECT_NE(FindPlacedText(r, 2, QStringLiteral("20/30")), nullptr);
        r.SetFont(7, 0, Qt::black, QStringLiteral("Tahoma"), 0, 0);
        for (int page = 0; page < r.PageCount(); ++page) {
            for (const auto &t : r.Texts(page)) {
                // Texts between y 49 and 188 at x 16 are the field-block cells of the table body;
                // the 19-character field block must still end before x 38.
                if (t.y >= 49 && t.y < 188 && std::abs(t.x - 16) < 0.01) {
                    EXPECT_LE(t.x + r.TextWidthMm(t.text), 38.0) << "the field block stays in its column";
                }
            }
        }
        expectGolden(r, scope == Scope::Gesamtbetrieb ? "einzelnachweise.txt" : "einzelnachweise-nitratgebiet.txt");
    }
    TPDFDruckausgabe none(1);
    none.SetOrientation(1);
    // A list whose only section is empty draws nothing, and DrawDetailLists returns false.
    EXPECT_FALSE(DrawDetailLists(none, context(), Scope::Gesamtbetrieb, {sections[1]}));
}
