/*
 * Exercises the PDF report writer: unit conversion, page geometry, placing and clipping text,
 * wrapping text into boxes with optional hyphenation, and writing pages to a PDF. TPDFDruckausgabe
 * keeps the texts placed on each page, read through Texts(page), so the tests check positions in
 * millimetres without rendering anything. Each test sets orientation and font before measuring or
 * placing text, because TextWidthMm and the line height are taken from the current font.
 * BreakTextBox is driven with a width function that counts characters, so its breaking rules are
 * checked apart from any font. Hyphenator supplies the allowed break positions. Finish hands the
 * document to a static handler, which the last test uses to save the file.
 */
#include "output/Hyphenator.h"
#include "output/TPDFDruckausgabe.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ReportUnits;

TEST(ReportWriter, unitsAndPageGeometry)
{
    // A report unit is 1/23.73 mm. 100 mm gives 2373, 1 mm gives 23.73 rounded to 24, and a 4 mm
    // line height gives 94.92 rounded to 95.
    EXPECT_EQ(MmToUnits(100), 2373);
    EXPECT_EQ(MmToUnits(1), 24);
    EXPECT_EQ(LineHeightToUnits(4), 95);
    EXPECT_NEAR(UnitsToMm(2373), 100, 0.01);
    // The orientation goes both to the constructor and to SetOrientation; the widths below show
    // that 0 is portrait and 1 landscape.
    TPDFDruckausgabe portrait(0);
    portrait.SetOrientation(0);
    // The usable portrait area is 196 by 283 mm, and landscape swaps the two.
    EXPECT_DOUBLE_EQ(portrait.UsableWidth(), 196);
    EXPECT_DOUBLE_EQ(portrait.UsableHeight(), 283);
    TPDFDruckausgabe landscape(1);
    landscape.SetOrientation(1);
    EXPECT_DOUBLE_EQ(landscape.UsableWidth(), 283) << "the longer paper side is the width";
    EXPECT_DOUBLE_EQ(landscape.UsableHeight(), 196);
}

TEST(ReportWriter, alignmentModesAndClipping)
{
    TPDFDruckausgabe r(0);
    r.SetOrientation(0);
    r.SetFont(10, 0, Qt::black, QStringLiteral("DejaVu Sans"), 0, 0);
    QString wide = QStringLiteral("Ackerland Grünland ");
    // Words are appended until the text is at least 50 mm wide. That is wider than the 30 mm
    // maximum used below, but still narrower than the usable page.
    while (r.TextWidthMm(wide) < 50)
        wide += QStringLiteral("Ackerland ");
    wide = wide.trimmed();
    // A maximum width cuts only texts wider than the usable page.
    r.TextAt(wide, 30, 0, 20, 10);
    EXPECT_EQ(r.Texts(0).back().text, wide);
    EXPECT_EQ(r.Mode(), TPDFDruckausgabe::LeftClipped);
    QString huge = wide;
    // huge grows until it is wider than the usable width. Only then is it cut to the 30 mm
    // maximum, leaving a leading part of more than three characters.
    while (r.TextWidthMm(huge) <= r.UsableWidth())
        huge += QLatin1Char(' ') + wide;
    r.TextAt(huge, 30, 0, 30, 10);
    EXPECT_LE(r.TextWidthMm(r.Texts(0).back().text), 30);
    EXPECT_TRUE(huge.startsWith(r.Texts(0).back().text));
    EXPECT_GT(r.Texts(0).back().text.size(), 3);

    // The right end of "Seite 1" is placed at x = 200.
    r.TextRightAt(QStringLiteral("Seite 1"), 0, 0, 40, 200);
    EXPECT_NEAR(r.Texts(0).back().x + r.TextWidthMm(QStringLiteral("Seite 1")), 200, 0.01);
    // Centring is on 105 mm, half of the 210 mm portrait paper, so x is 105 minus half the text
    // width.
    r.TextCentered(QStringLiteral("Düngebedarfsermittlung"), 0, 50);
    EXPECT_NEAR(r.Texts(0).back().x, 105 - r.TextWidthMm(QStringLiteral("Düngebedarfsermittlung")) / 2, 0.01);
    // Centred on x = 1, the text would start left of 0, so x is clamped to 0.
    r.TextCenteredAt(QStringLiteral("Mitte"), 0, 60, 1);
    EXPECT_DOUBLE_EQ(r.Texts(0).back().x, 0) << "never left of the page";
    r.TextAt(QStringLiteral("  \t "), 0, 0, 70, 10);
    EXPECT_EQ(r.Texts(0).back().text, QStringLiteral("Mitte")) << "blank texts print nothing";

    // NextLine steps by the line height; TextSameLine stays on the line.
    r.TextAt(QStringLiteral("Zeile 1"), 0, 4, 80, 10);
    r.TextNextLine(QStringLiteral("Zeile 2"));
    EXPECT_NEAR(r.CurrentY(), 84, 0.05);
    r.TextSameLine(QStringLiteral("rechts"), 100);
    EXPECT_NEAR(r.Texts(0).back().y, 84, 0.05);
    EXPECT_DOUBLE_EQ(r.Texts(0).back().x, 100);
}

TEST(ReportWriter, textBoxDropsWhatDoesNotFit)
{
    TPDFDruckausgabe r(0);
    r.SetOrientation(0);
    r.SetFont(10, 0, Qt::black, QStringLiteral("DejaVu Sans"), 0, 0);
    const QString text =
        QStringLiteral("Die Düngebedarfsermittlung ist vor der ersten Düngung für jeden Schlag durchzuführen "
                       "und aufzuzeichnen; sie gilt für das ganze Düngejahr.");
    // The last five arguments are first-line indent, box height, width, y and x. A 9 mm box with
    // lines of about 4.2 mm holds two lines, and the rest of the text is dropped.
    r.TextBox(text, 1, 0, 9, 40, 100, 20);
    ASSERT_EQ(r.Texts(0).size(), 2u) << "a 9 mm box with lines of about 4 mm holds two lines";
    EXPECT_NEAR(UnitsToMm(r.LineHeightUnits()), 4.2, 0.3);
    // Lines start at the top of the box, y = 100, and each further line is one line height lower.
    EXPECT_DOUBLE_EQ(r.Texts(0)[0].y, 100);
    EXPECT_NEAR(r.Texts(0)[1].y, 100 + UnitsToMm(r.LineHeightUnits()), 0.01);
    // The extra 0.01 mm allows for rounding when millimetres become units.
    for (const auto &t : r.Texts(0))
        EXPECT_LE(r.TextWidthMm(t.text), 40.01) << t.text.toStdString();
    // The first line is indented; a box of at most 10 units prints nothing.
    r.NewPage();
    r.TextBox(text, 0, 5, 50, 40, 10, 20);
    // Indent 5 moves only the first line: x is 25 there and 20 on the next line.
    EXPECT_DOUBLE_EQ(r.Texts(1)[0].x, 25);
    EXPECT_DOUBLE_EQ(r.Texts(1)[1].x, 20);
    const size_t before = r.Texts(1).size();
    // A width of 0.4 mm is about 9.5 units (0.4 × 23.73), which is within the 10-unit limit, so no
    // entry is added.
    r.TextBox(text, 0, 0, 50, 0.4, 80, 20);
    EXPECT_EQ(r.Texts(1).size(), before);
}

TEST(ReportWriter, wordsBreakAtSyllablesWhenHyphenating)
{
    // BreakPoints gives the character positions where the word may be hyphenated. An empty list
    // fails the test and prints the pattern file's path.
    const QList<int> points = Hyphenator::BreakPoints(QStringLiteral("Düngebedarfsermittlung"));
    ASSERT_FALSE(points.isEmpty()) << "German patterns missing: " << Hyphenator::PatternFile().toStdString();
    // Width counts characters, so a box of width 6 holds six characters including the hyphen.
    const auto chars = [](const QString &t) { return double(t.size()); };
    for (double width : {6.0, 9.0, 12.0, 15.0}) {
        const auto pieces = BreakTextBox(QStringLiteral("Düngebedarfsermittlung"), true, width, width, chars);
        QString joined;
        qsizetype at = 0;
        // Every piece but the last must end in a hyphen. at adds up the characters before each
        // hyphen, so it is the cut's position in the word and must be a break point. Joining the
        // pieces without their hyphens must give back the whole word.
        for (size_t i = 0; i < pieces.size(); ++i) {
            const QString &p = pieces[i].text;
            EXPECT_LE(p.size(), width);
            if (i + 1 < pieces.size()) {
                ASSERT_TRUE(p.endsWith(QLatin1Char('-'))) << p.toStdString();
                at += p.size() - 1;
                EXPECT_TRUE(points.contains(int(at))) << "break at " << at << " is a syllable boundary";
                joined += p.chopped(1);
            } else {
                joined += p;
            }
        }
        EXPECT_EQ(joined, QStringLiteral("Düngebedarfsermittlung"));
    }
    // Never inside "sch" or "ei".
    for (const QString &word :
         {QStringLiteral("Wirtschaftsdünger"), QStringLiteral("Einarbeitung"), QStringLiteral("Mischeinheiten")})
        for (int p : Hyphenator::BreakPoints(word)) {
            // around holds the two characters on each side of break p. A "sch" starting at index 0
            // or 1 of around would contain the break, and mid(p - 1, 2) is the pair that straddles
            // it.
            const QString around = word.mid(p - 2, 4).toLower();
            EXPECT_FALSE(word.mid(p - 1, 2).toLower() == QStringLiteral("ei")) << word.toStdString() << " " << p;
            EXPECT_FALSE(around.contains(QStringLiteral("sch")) && around.indexOf(QStringLiteral("sch")) < 2 &&
                         around.indexOf(QStringLiteral("sch")) + 3 > 2)
                << word.toStdString() << " " << p;
        }
    // Digit groups and dots are never split; without hyphenation a word is cut where it must.
    EXPECT_TRUE(Hyphenator::BreakPoints(QStringLiteral("12345678")).isEmpty());
    // Without hyphenation, width 10 takes nine characters plus the hyphen: "Düngebeda-".
    const auto plain = BreakTextBox(QStringLiteral("Düngebedarfsermittlung"), false, 10, 10, chars);
    EXPECT_EQ(plain.front().text, QStringLiteral("Düngebeda-"));
    // A blank at the cut ends the piece; the next word starts the next line.
    const auto words = BreakTextBox(QStringLiteral("Kalk und Gülle"), true, 8, 8, chars);
    ASSERT_GE(words.size(), 2u);
    // "Kalk und" is exactly eight characters, so the blank after it closes the piece at width 8.
    EXPECT_EQ(words[0].text, QStringLiteral("Kalk und"));
    EXPECT_EQ(words[1].text, QStringLiteral("Gülle"));
    // When the room ends right after a blank, the next word's first letter does not stick out of the box.
    const auto edge = BreakTextBox(QStringLiteral("die zwei Zeilen"), false, 4, 4, chars);
    ASSERT_GE(edge.size(), 2u);
    EXPECT_EQ(edge[0].text, QStringLiteral("die"));
    EXPECT_EQ(edge[1].text, QStringLiteral("zwei"));
}

TEST(ReportWriter, pagesBecomeAPdf)
{
    QTemporaryDir dir;
    TPDFDruckausgabe r(1);
    r.SetOrientation(1);
    r.SetFont(14, 1, Qt::black, QStringLiteral("DejaVu Sans"), 0, 0);
    r.TextCentered(QStringLiteral("Betriebsliste"), 0, 15);
    r.SetPen(Qt::black, Qt::SolidLine, 0.2);
    r.SetBrush(QColor(220, 220, 220), Qt::SolidPattern);
    r.FilledRectangle(8, 283, 25, 7);
    r.SetFont(10, 0, Qt::black, QStringLiteral("DejaVu Sans"), 0, 0);
    r.TextAt(QStringLiteral("Betriebs-Nr."), 0, 0, 27, 9);
    r.TextSameLine(QStringLiteral("Name des Unternehmens"), 40);
    r.HLine(283, 40, 7);
    r.VLine(15, 25, 38);
    r.TextBox(QStringLiteral("Die Düngebedarfsermittlung ist vor der ersten Düngung für jeden Schlag durchzuführen."),
              1, 0, 30, 60, 45, 9);
    r.TextRightAt(QStringLiteral("Seite 1"), 0, 0, 200, 290);
    r.NewPage();
    r.TextRightAt(QStringLiteral("Seite 2"), 0, 0, 200, 290);
    r.DrawBitmapFile(dir.filePath(QStringLiteral("fehlt.bmp")), 20, 10, 10); // missing: skipped
    QString saved;
    // Finish calls the static handler with the document, and here the handler saves the PDF into
    // the temporary folder. The handler is reset right after Finish, because the lambda holds
    // references to saved and dir, which end with this test.
    TPDFDruckausgabe::setFinishHandler([&](TPDFDruckausgabe &doc) {
        saved = dir.filePath(QStringLiteral("bericht.pdf"));
        EXPECT_TRUE(doc.SavePdf(saved));
    });
    r.Finish();
    TPDFDruckausgabe::setFinishHandler(nullptr);
    // Two pages: the first and the one started by NewPage.
    EXPECT_EQ(r.PageCount(), 2);
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    // Page objects are counted by "/Type /Page" followed by a line end, ">>" or a blank. That
    // excludes "/Type /Pages", so exactly two are expected.
    EXPECT_EQ(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page>>") +
                  pdf.count("/Type /Page "),
              2);
    // When NIVARO_SCREENSHOTS names a folder, the PDF is copied there. Any older copy is removed
    // first because QFile::copy does not overwrite an existing file.
    if (!qgetenv("NIVARO_SCREENSHOTS").isEmpty()) {
        QFile::remove(QString::fromLocal8Bit(qgetenv("NIVARO_SCREENSHOTS")) + QStringLiteral("/bericht.pdf"));
        QFile::copy(saved, QString::fromLocal8Bit(qgetenv("NIVARO_SCREENSHOTS")) + QStringLiteral("/bericht.pdf"));
    }
}
