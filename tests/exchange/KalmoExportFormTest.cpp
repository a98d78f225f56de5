/*
 * Checks the webKALMO export window for farm 2 and year 2024. The first test covers a page that
 * stays disabled and writes nothing until its rows are read in, copying values with Merken and
 * Setzen, writing IMPORG.TXT with a closing location dialog, and limiting Vegetationsbeginn to a
 * date range. The second test covers the code lists table with its list of entries without a code,
 * and a check-list hook that first jumps to a plot and then continues, so the file is written only
 * on the second try. The third test runs WindowChecks over the form and a check list once every
 * page holds rows.
 */
#include "KalmoFarm.h"
#include "ReportingFarm.h"
#include "ScriptedDialogs.h"
#include "TempDatabase.h"
#include "WindowChecks.h"
#include "controls/Panels.h"
#include "controls/TDBGridMod.h"
#include "exchange/SubmissionCheck.h"
#include "exchange/ui/TKalmoExportForm.h"
#include "exchange/ui/TPruefListeForm.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

TEST(KalmoExportForm, readInMerkenSetzenAndExportPerPage)
{
    TempDatabase db;
    auto &c = db.connection();
    ScriptedDialogsGuard dialogs;
    CreateKalmoFarm(c);
    // The form works on the connection, farm 2, harvest year 2024 and the output base folder.
    TKalmoExportForm form(c, 2, 2024, db.dir());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Exportmodul webKALMO"));
    // The page panel stays disabled until its rows are read in.
    EXPECT_FALSE(form.panel(TKalmoExportForm::Orgdung)->isEnabled());

    // Writers do nothing while no rows are open.
    form.button(TKalmoExportForm::Orgdung, QStringLiteral("Export webKALMO"))->click();
    const QString folder = QDir(db.dir()).filePath(QStringLiteral("webKALMO_Export_2024/B_000000000123"));
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath(QStringLiteral("IMPORG.TXT"))));

    // Reading in gives two rows, matching the farm's two organic applications, slurry and compost.
    form.button(TKalmoExportForm::Orgdung, QStringLiteral("Orgdung neu einlesen"))->click();
    TADODataSetMod &org = form.rows(TKalmoExportForm::Orgdung);
    ASSERT_EQ(org.RecordCount(), 2);
    EXPECT_TRUE(form.panel(TKalmoExportForm::Orgdung)->isEnabled());
    // Setzen is enabled only after a row has been remembered with Merken.
    EXPECT_FALSE(form.button(TKalmoExportForm::Orgdung, QStringLiteral("Orgdung setzen"))->isEnabled());

    // Remember the first row with its K, then fill the second one's empty K.
    org.First();
    // K is posted on the first row before Merken, so the remembered row carries 0.5.
    org.Edit();
    org.FieldByName(QStringLiteral("K"))->setAsFloat(0.5);
    org.Post();
    form.button(TKalmoExportForm::Orgdung, QStringLiteral("Orgdung merken"))->click();
    EXPECT_TRUE(form.button(TKalmoExportForm::Orgdung, QStringLiteral("Orgdung setzen"))->isEnabled());
    org.Last();
    const int second = org.FieldByName(QStringLiteral("ID"))->AsInteger();
    // Setzen fills the current row's empty K from the remembered row; the ID check shows the
    // cursor stays on that row.
    form.button(TKalmoExportForm::Orgdung, QStringLiteral("Orgdung setzen"))->click();
    EXPECT_EQ(org.FieldByName(QStringLiteral("ID"))->AsInteger(), second);
    EXPECT_DOUBLE_EQ(org.FieldByName(QStringLiteral("K"))->AsFloat(), 0.5);

    form.button(TKalmoExportForm::Orgdung, QStringLiteral("Export webKALMO"))->click();
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath(QStringLiteral("IMPORG.TXT"))));
    // After the export the panel is disabled again.
    EXPECT_FALSE(form.panel(TKalmoExportForm::Orgdung)->isEnabled());
    ASSERT_FALSE(dialogs->shown().empty());
    // The closing dialog is of kind "location" and names the webKALMO_Export_2024 folder, not the
    // farm subfolder under it.
    EXPECT_EQ(dialogs->shown().back().kind, QStringLiteral("location"));
    EXPECT_TRUE(dialogs->shown().back().text.startsWith(
        QStringLiteral("Fertig, Sie finden die erzeugten Dateien im Ordner \"")));
    EXPECT_TRUE(dialogs->shown().back().text.endsWith(QStringLiteral("webKALMO_Export_2024")));

    // "Vegetationsbeginn" stays between 1 February and 1 May of the harvest year.
    form.button(TKalmoExportForm::Anbau, QStringLiteral("Anbau neu einlesen"))->click();
    TADODataSetMod &anbau = form.rows(TKalmoExportForm::Anbau);
    // Four rows come from the farm's four crop rows, with IDs 101 to 104.
    ASSERT_EQ(anbau.RecordCount(), 4);
    anbau.Edit();
    // Values are limited as soon as they are set, before Post: 15 January becomes 1 February.
    anbau.FieldByName(QStringLiteral("Vegetationsbeginn"))->setAsDateTime(QDateTime(QDate(2024, 1, 15), QTime(0, 0)));
    EXPECT_EQ(anbau.FieldByName(QStringLiteral("Vegetationsbeginn"))->AsDateTime().date(), QDate(2024, 2, 1));
    // 20 June becomes 1 May, the upper bound for harvest year 2024.
    anbau.FieldByName(QStringLiteral("Vegetationsbeginn"))->setAsDateTime(QDateTime(QDate(2024, 6, 20), QTime(0, 0)));
    EXPECT_EQ(anbau.FieldByName(QStringLiteral("Vegetationsbeginn"))->AsDateTime().date(), QDate(2024, 5, 1));
    anbau.Post();

    // When NIVARO_SCREENSHOT holds a path, each page is saved with its index, for example shot.png
    // becomes shot-0.png, shot-1.png and so on.
    if (!qEnvironmentVariableIsEmpty("NIVARO_SCREENSHOT")) {
        form.show();
        for (int page = 0; page < form.pages()->count(); ++page) {
            form.pages()->setCurrentIndex(page);
            form.grab().save(qEnvironmentVariable("NIVARO_SCREENSHOT")
                                 .replace(QStringLiteral(".png"), QStringLiteral("-%1.png").arg(page)));
        }
    }
}

TEST(KalmoExportForm, findingsStopTheFileUntilTrotzdemAndCodeListsShowOriginAndGaps)
{
    TempDatabase db(TempDatabase::NewDatabase);
    auto &c = db.connection();
    ScriptedDialogsGuard dialogs;
    CreateKalmoFarm(c);
    AddCodeGaps(c);
    TKalmoExportForm form(c, 2, 2024, db.dir());

    // The code lists: shipped, with the farm's crops they give no code.
    QTableWidget *lists = form.grdCodelisten();
    // One row per code list, with the columns name, origin, row count and number of entries
    // without a code.
    ASSERT_EQ(lists->rowCount(), 5);
    EXPECT_EQ(lists->item(0, 0)->text(), QStringLiteral("AlleKalmoKulturen"));
    EXPECT_EQ(lists->item(0, 1)->text(), QStringLiteral("mitgeliefert"));
    EXPECT_EQ(lists->item(0, 2)->text(), QStringLiteral("9"));
    // Two crops without a code, the Winterraps and Weide intensiv rows added by AddCodeGaps.
    EXPECT_EQ(lists->item(0, 3)->text(), QStringLiteral("2"));
    EXPECT_EQ(form.lstOhneCode()->item(0)->text(), QStringLiteral("236101 Winterraps"));
    // Changing the current row refills lstOhneCode; the third list's first gap is Harnstoff,
    // number 5.
    lists->setCurrentCell(2, 0);
    EXPECT_EQ(form.lstOhneCode()->item(0)->text(), QStringLiteral("5 Harnstoff"));

    // The check list answers as the user does: first "Zum Schlag" on the pasture, then "Trotzdem exportieren".
    QStringList titles;
    bool goOn = false;
    // The hook stands in for the check-list dialog. It builds a TPruefListeForm from the findings,
    // clicks a button and returns the choice with the selected finding index.
    form.setCheckListHook([&](const std::vector<SubmissionCheck::Finding> &findings) {
        TPruefListeForm list(findings, TPruefListeForm::Purpose::WebKalmo);
        titles << list.windowTitle();
        if (goOn) {
            list.btnWeiter()->click();
        } else {
            // Selecting the second finding and choosing Zum Schlag stops the export and moves the
            // form to that finding's row.
            list.grdBefunde()->selectRow(1);
            list.btnZumSchlag()->click();
        }
        return std::pair{list.choice(), list.chosenIndex()};
    });
    const QString anbauFile =
        QDir(db.dir()).filePath(QStringLiteral("webKALMO_Export_2024/B_000000000123/IMPANBAU.TXT"));
    form.button(TKalmoExportForm::Anbau, QStringLiteral("Anbau neu einlesen"))->click();
    TADODataSetMod &anbau = form.rows(TKalmoExportForm::Anbau);
    // The cursor starts on the first row, so landing on Weide intensiv shows that the hook's
    // choice moved it.
    anbau.First();
    form.button(TKalmoExportForm::Anbau, QStringLiteral("Export webKALMO"))->click();
    EXPECT_FALSE(QFile::exists(anbauFile));
    EXPECT_EQ(form.pages()->currentIndex(), int(TKalmoExportForm::Anbau));
    EXPECT_EQ(anbau.FieldByName(QStringLiteral("KulturNivaro"))->AsString(), QStringLiteral("Weide intensiv"));
    goOn = true;
    // On the second try the hook clicks Weiter, so the same findings no longer stop the file.
    form.button(TKalmoExportForm::Anbau, QStringLiteral("Export webKALMO"))->click();
    EXPECT_TRUE(QFile::exists(anbauFile));
    // The hook ran once per export attempt, both times with the webKALMO title.
    EXPECT_EQ(titles, QStringList(2, QStringLiteral("Prüfliste vor dem Export webKALMO")));

    // After the import the list shows its file and no gap; the crop list names the catch-crop codes.
    const QString file = WriteCompletingCodeLists(c, db.dir()).value(QStringLiteral("AlleKalmoKulturen"));
    // Importing through the form refreshes the table: the origin ends with the file, there are 11
    // rows and no entry without a code.
    form.importCodeList(QStringLiteral("AlleKalmoKulturen"), file);
    EXPECT_TRUE(lists->item(0, 1)->text().endsWith(QStringLiteral(" aus ") + file));
    EXPECT_EQ(lists->item(0, 2)->text(), QStringLiteral("11"));
    EXPECT_EQ(lists->item(0, 3)->text(), QStringLiteral("0"));
    // The Anbau panel's Fruchtart combo then offers the catch-crop codes 2000 and 2002.
    auto *fruchtart = form.panel(TKalmoExportForm::Anbau)->findChild<QComboBox *>(QStringLiteral("Fruchtart"));
    ASSERT_NE(fruchtart, nullptr);
    EXPECT_GE(fruchtart->findText(QStringLiteral("2000 - Zwischenfrucht ohne Leguminosen")), 0);
    EXPECT_GE(fruchtart->findText(QStringLiteral("2002 - Zwischenfrucht mit Leguminosen")), 0);
}

// The exchange windows at 1024 x 768, every page of the webKALMO window with its rows read in: every caption
// whole, every list control opens on a click and changes nothing.
TEST(KalmoExportForm, everyWindowShowsItsTextsWholeAndItsListsOpenOnAClick)
{
    TempDatabase db;
    auto &c = db.connection();
    ScriptedDialogsGuard dialogs;
    CreateKalmoFarm(c);
    TKalmoExportForm form(c, 2, 2024, db.dir());
    // Each page's read-in button is clicked so that every grid holds rows before the layout is
    // checked.
    for (const auto &[page, caption] : {std::pair{TKalmoExportForm::Anbau, "Anbau neu einlesen"},
                                        std::pair{TKalmoExportForm::Orgdung, "Orgdung neu einlesen"},
                                        std::pair{TKalmoExportForm::Mindung, "MinDung neu einlesen"},
                                        std::pair{TKalmoExportForm::Nmin, "Nmin neu einlesen"}})
        form.button(page, QString::fromUtf8(caption))->click();
    // The check list is built from the same farm and year, so its grid holds real findings.
    TPruefListeForm check(SubmissionCheck::Check(c, 2, 2024));
    // CheckWindows returns one text per problem found, and the joined texts become the failure
    // message.
    const QStringList found = WindowChecks::CheckWindows({&form, &check});
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
    dialogs->clear();
}
