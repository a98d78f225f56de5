/*
 * Tests the farm-list report. The first test fills a temporary database with ten farms, saves a
 * logo where the report looks for it and draws the report for a fixed date into a PDF output. It
 * then checks the page split, the title, where texts are placed, that a long name is cut at its
 * column, and the footer. The second test starts the main window, clicks its print button and
 * captures the finished output through a static finish handler.
 */
#include "shell/FarmListReport.h"

#include "PlacedTexts.h"
#include "ScriptedDialogs.h"
#include "TempDatabase.h"
#include "output/TPDFDruckausgabe.h"
#include "shell/ui/TMainForm.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(FarmListReport, ninePerPageWithTitleColumnsAndFooter)
{
    TempDatabase db;
    auto &c = db.connection();
    // IDs 2 to 11 make ten farms, so with nine to a page "Hof 11" is the one that lands on page
    // two.
    for (int i = 2; i <= 11; ++i)
        c.Execute(
            QStringLiteral(
                "insert into Betriebe (ID, Betriebsname, EU_NUMMER, SitzStrasse, SitzPLZ, SitzOrt, SitzEmail) values "
                "(%1, 'Hof %1', '2761200000%1', 'Dorfstraße %1', '14547', 'Beelitz', 'hof%1@example.de')")
                .arg(i));
    // Farm 3 gets a name wider than its column, for the cut checked at the end of the test.
    c.Execute(QStringLiteral(
        "update Betriebe set Betriebsname = 'Agrargenossenschaft mit einem sehr langen Namen, der nicht in die "
        "Spalte passt' where ID = 3"));
    QTemporaryDir folder;
    QDir(folder.path()).mkpath(QStringLiteral("src"));
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::darkGreen);
    // ASSERT stops the test if the logo cannot be written to the path that LogoFile derives from
    // the folder.
    ASSERT_TRUE(logo.save(FarmListReport::LogoFile(folder.path()), "BMP"));

    TPDFDruckausgabe r(1);
    r.SetOrientation(1);
    // A fixed date keeps the title stable: 13.12.2026 appears in it.
    FarmListReport::Draw(c, r, folder.path(), QDate(2026, 12, 13));
    ASSERT_EQ(r.PageCount(), 2) << "ten farms, nine to a page";
    EXPECT_NE(FindPlacedText(r, 0, QStringLiteral("Betriebsübersicht Nivaro am 13.12.2026")), nullptr);
    const auto *first = FindPlacedText(r, 0, QStringLiteral("Hof 2"));
    ASSERT_NE(first, nullptr);
    EXPECT_DOUBLE_EQ(first->x, 22.5);
    EXPECT_DOUBLE_EQ(first->y, 76);
    const auto *email = FindPlacedText(r, 0, QStringLiteral("hof4@example.de"));
    ASSERT_NE(email, nullptr);
    EXPECT_DOUBLE_EQ(email->x, 214);
    EXPECT_DOUBLE_EQ(email->y, 96);
    EXPECT_EQ(FindPlacedText(r, 0, QStringLiteral("Hof 11")), nullptr);
    EXPECT_NE(FindPlacedText(r, 1, QStringLiteral("Hof 11")), nullptr);
    EXPECT_NE(FindPlacedText(r, 1, QStringLiteral("Seite 2")), nullptr);
    EXPECT_NE(
        FindPlacedText(r, 0, QStringLiteral("Nivaro2026 Version 4 Datenbankversion 7.0 Talmark, Stand Dezember 2025")),
        nullptr);
    // A long name is cut at its column.
    for (const auto &t : r.Texts(0))
        if (t.text.startsWith(QStringLiteral("Agrargenossenschaft"))) {
            // The right edge of the cut name, its x plus its width in mm, must stay at or left of
            // 74 mm.
            EXPECT_LE(t.x + r.TextWidthMm(t.text), 74);
        }

    // Setting this environment variable to a folder also saves the PDF there for viewing;
    // otherwise nothing is written.
    const QByteArray shots = qgetenv("NIVARO_SCREENSHOTS");
    if (!shots.isEmpty())
        r.SavePdf(QString::fromLocal8Bit(shots) + QStringLiteral("/betriebsliste.pdf"));
}

TEST(FarmListReport, mainWindowButtonHandsTheReportToTheOutput)
{
    QTemporaryDir dir;
    ScriptedDialogsGuard dialogs;
    TMainForm form(ProgramFolder{dir.path()});
    form.setDisclaimerHook([](TADOModConnection &c) { AcceptDisclaimer(c); });
    form.setActionChoiceHook([](int) {});
    ASSERT_TRUE(form.StartUp());
    form.conDaten().Execute(QStringLiteral("insert into Betriebe (ID, Betriebsname) values (2, 'Hof')"));
    int pages = 0;
    bool landscape = false;
    // The handler is static, so it is reset right after the click so that it does not leak into
    // later tests.
    TPDFDruckausgabe::setFinishHandler([&](TPDFDruckausgabe &r) {
        pages = r.PageCount();
        landscape = r.Landscape();
    });
    form.button(QStringLiteral("Betriebsliste drucken"))->click();
    TPDFDruckausgabe::setFinishHandler(nullptr);
    EXPECT_EQ(pages, 1);
    EXPECT_TRUE(landscape);
}
