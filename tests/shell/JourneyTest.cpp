// The road of a year as a new user takes it, through the real windows with keys and clicks only; every step
// runs under the watchdog, so a window that freezes fails the test instead of hanging the run.
#include "ScriptedDialogs.h"
#include "UserStep.h"
#include "controls/Edits.h"
#include "controls/Panels.h"
#include "controls/TDBGridMod.h"
#include "exchange/ui/TKalmoExportForm.h"
#include "exchange/ui/TPruefListeForm.h"
#include "masterdata/ui/TVorauswahlForm.h"
#include "output/TPDFDruckausgabe.h"
#include "records/ApplicationRecords.h"
#include "records/ui/TAufzeichnungsForm.h"
#include "records/ui/TNaehrstoffeinsatzSeite.h"
#include "requirement/NitrogenRequirement.h"
#include "requirement/ui/TBedarfForm.h"
#include "requirement/ui/THerbstSeite.h"
#include "requirement/ui/TPhosphorSeite.h"
#include "requirement/ui/TStickstoffSeite.h"
#include "shell/ui/TMainForm.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The program started in the folder, the disclaimer accepted once.
std::unique_ptr<TMainForm> start(const QString &folder)
{
    auto form = std::make_unique<TMainForm>(ProgramFolder{folder});
    form->setDisclaimerHook([](TADOModConnection &c) { AcceptDisclaimer(c); });
    EXPECT_TRUE(form->StartUp());
    form->show();
    QApplication::setActiveWindow(form.get());
    EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    return form;
}

void tab(const char *name)
{
    UserStep(name, [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); });
}

// Picks an entry of a list box the way a user does: in the list the Tab dropped down, or in the list a
// click opens.
void pick(const char *name, QComboBox *box, const QString &entry)
{
    ASSERT_TRUE(box) << name;
    if (!box->view()->isVisible()) {
        ChooseStep(name, box, entry);
        return;
    }
    UserStep(name, [box, &entry] {
        box->view()->keyboardSearch(QString()); // the type-ahead starts afresh, as after a person's pause
        QTest::keyClicks(box->view(), entry);
        QTest::keyClick(box->view(), Qt::Key_Return);
    });
}

QPushButton *buttonIn(QWidget *w, const QString &caption)
{
    for (QPushButton *b : w->findChildren<QPushButton *>())
        if (b->text().trimmed() == caption && b->isVisible())
            return b;
    return nullptr;
}

// A click on the row of the grid whose column `field` shows `value`.
void clickRow(const char *name, TDBGridMod *grid, const QString &field, const QVariant &value)
{
    ASSERT_TRUE(grid) << name;
    DataSetModel *model = grid->dataSetModel();
    int column = -1;
    for (int c = 0; c < model->columns().size(); ++c)
        if (model->columns().at(c).field == field)
            column = c;
    ASSERT_GE(column, 0) << name;
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, column).data() == value) {
            const QRect cell = grid->visualRect(model->index(row, 1));
            UserStep(name, [grid, cell] {
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
            });
            return;
        }
    FAIL() << name << ": no row with " << value.toString().toStdString();
}

// A click on the choice of the radio group that starts with `caption`.
void clickChoice(const char *name, QWidget *group, const QString &caption)
{
    ASSERT_TRUE(group) << name;
    QRadioButton *choice = nullptr;
    for (QRadioButton *r : group->findChildren<QRadioButton *>())
        if (r->text().startsWith(caption))
            choice = r;
    ASSERT_TRUE(choice && choice->isVisible()) << name;
    UserStep(name,
             [choice] { QTest::mouseClick(choice, Qt::LeftButton, Qt::NoModifier, QPoint(6, choice->height() / 2)); });
    EXPECT_TRUE(choice->isChecked()) << name;
}

// A field as the farmer enters it in the field panel of "Grunddaten".
struct FieldInput
{
    const char *parzelle;
    const char *name;
    const char *blockEnd; // typed after the "DEBBLI" the panel offers
    const char *size;
    const char *use;
    const char *az;
    const char *bg;
    const char *grasslandSoil; // the "Abschlag Boden-N-Nachlieferung" choice of grassland
};

void enterField(TBedarfForm &b, const FieldInput &in)
{
    ClickStep("neuen Schlag anlegen", b.button(QStringLiteral("neuen Schlag anlegen")));
    ASSERT_EQ(QApplication::focusWidget(), b.control(QStringLiteral("edtParzelle")));
    TypeStep("Gesamtparzellennummer", QApplication::focusWidget(), QString::fromLatin1(in.parzelle));
    TypeStep("Schlag-Nr.", b.control(QStringLiteral("edtSchlagNr")), QString::fromLatin1(in.parzelle));
    TypeStep("Schlagname", b.control(QStringLiteral("edtSchlagName")), QString::fromUtf8(in.name));
    // A click into the block number puts the cursor behind the offered country and state; the rest is typed.
    auto *block = qobject_cast<QLineEdit *>(b.control(QStringLiteral("edtFeldblock")));
    ASSERT_TRUE(block);
    UserStep("in den Feldblock klicken",
             [block] { QTest::mouseClick(block, Qt::LeftButton, Qt::NoModifier, block->rect().center()); });
    ASSERT_EQ(block->cursorPosition(), 6);
    TypeStep("Feldblock", block, QString::fromLatin1(in.blockEnd));
    ASSERT_EQ(block->text().length(), 16);
    TypeStep("Größe", b.control(QStringLiteral("edtGroesse")), QString::fromLatin1(in.size));
    ChooseStep("Nutzungsform", qobject_cast<QComboBox *>(b.control(QStringLiteral("cbbNutzungsForm"))),
               QString::fromUtf8(in.use));
    TypeStep("Bodenklimaraum", b.control(QStringLiteral("edtBKR")), QStringLiteral("104"));
    TypeStep("Ackerzahl", b.control(QStringLiteral("edtAZ")), QString::fromLatin1(in.az));
    ChooseStep("Bodengruppe", qobject_cast<QComboBox *>(b.control(QStringLiteral("cbbBG"))),
               QString::fromLatin1(in.bg));
    if (in.grasslandSoil)
        clickChoice("Grünlandboden", b.control(QStringLiteral("rgGL_Bodenart")), QString::fromUtf8(in.grasslandSoil));
    ClickStep("OK des Schlages", buttonIn(b.findChild<QWidget *>(QStringLiteral("pnlSchlag")), QStringLiteral("OK")));
    EXPECT_EQ(b.dsSchlag().State(), DataSetState::Browse) << in.parzelle;
}

// A crop of the year through "Kultur anlegen" (or "Zwischenfrucht anlegen"), saved with the panel's "OK".
void enterCrop(TBedarfForm &b, int parzelle, const QString &crop, const QString &preceding,
               const QString &legumes = QString())
{
    clickRow("Schlag wählen", b.grid(QStringLiteral("dbgrdSchlagKultur")), QStringLiteral("Parzelle"), parzelle);
    ASSERT_EQ(b.dsSchlag().FieldByName(QStringLiteral("Parzelle"))->AsInteger(), parzelle);
    ClickStep("Kultur anlegen", b.button(QStringLiteral("Kultur anlegen")));
    ChooseStep("Hauptfrucht", qobject_cast<QComboBox *>(b.control(QStringLiteral("cbbHauptfrucht"))), crop);
    if (!preceding.isEmpty())
        ChooseStep("Vorfrucht", qobject_cast<QComboBox *>(b.control(QStringLiteral("cbbVorfrucht"))), preceding);
    if (!legumes.isEmpty())
        TypeStep("Ertragsanteil Leguminosen", b.control(QStringLiteral("edtLeguminosenanteil")), legumes);
    ClickStep("OK der Kultur", buttonIn(b.findChild<QWidget *>(QStringLiteral("pnlKultur")), QStringLiteral("OK")));
    EXPECT_EQ(b.dsAnbau().State(), DataSetState::Browse) << crop.toStdString();
}

void enterCatchCrop(TBedarfForm &b, const QString &catchCrop)
{
    ClickStep("Zwischenfrucht anlegen", b.button(QStringLiteral("Zwischenfrucht anlegen")));
    ChooseStep("Zwischenfrucht", qobject_cast<QComboBox *>(b.control(QStringLiteral("cbbZwischenfrucht"))), catchCrop);
    ClickStep("OK der Zwischenfrucht",
              buttonIn(b.findChild<QWidget *>(QStringLiteral("ADOPanel1")), QStringLiteral("OK")));
    EXPECT_EQ(b.dsAnbau().State(), DataSetState::Browse);
}

// The nitrogen page of a crop: the date of the calculation, the Nmin layers and their origin as the
// laboratory gives them, then "Berechnen". A grassland crop (panel 2) has no Nmin.
void calculateNitrogen(TBedarfForm &b, int parzelle, const QStringList &layers)
{
    auto *page = b.findChild<TStickstoffSeite *>();
    ASSERT_TRUE(page);
    clickRow("Kultur wählen", page->findChild<TDBGridMod *>(QStringLiteral("DBGridAuswertungN")),
             QStringLiteral("Parzelle"), parzelle);
    const QString panel = layers.isEmpty() ? QStringLiteral("_2") : QStringLiteral("_1");
    const auto input = [page, &panel](const char *name) {
        return page->findChild<QWidget *>(QString::fromLatin1(name) + panel);
    };
    TypeStep("Ermittlung am", input("BerechnungsDatum"), QStringLiteral("20.02.2024"));
    if (!layers.isEmpty()) {
        const char *names[] = {"Nmin_0_30", "Nmin_30_60", "Nmin_60_90"};
        for (int i = 0; i < 3; ++i)
            TypeStep(names[i], input(names[i]), layers.at(i));
        const QString measured = NitrogenRequirement::OriginText(1);
        ChooseStep("Datenherkunft Schicht 1 und 2", qobject_cast<QComboBox *>(input("Quelle_0_30")), measured);
        auto *layer3 = qobject_cast<QComboBox *>(input("Quelle_60_90"));
        if (layer3->currentText() != measured)
            ChooseStep("Datenherkunft Schicht 3", layer3, measured);
    }
    ClickStep("Berechnen", page->findChild<QPushButton *>(QStringLiteral("btnRechnen_GL")));
}

// The phosphate page of a field: the soil analysis (CAL) as the laboratory gives it, then "Berechnen".
void calculatePhosphate(TBedarfForm &b, int parzelle, const QString &p2o5)
{
    auto *page = b.findChild<TPhosphorSeite *>();
    ASSERT_TRUE(page);
    clickRow("Schlag wählen", page->findChild<TDBGridMod *>(QStringLiteral("DBGridAuswertungP")),
             QStringLiteral("Parzelle"), parzelle);
    const auto input = [page](const char *name) { return page->findChild<QWidget *>(QString::fromLatin1(name)); };
    TypeStep("Berechnungsdatum", input("edtP_BerechnungsDatum"), QStringLiteral("20.02.2024"));
    TypeStep("P2O5-Gehalt", input("edtP2O5_Gehalt"), p2o5);
    TypeStep("Analysedatum", input("edtP_AnalyseDatum"), QStringLiteral("05.10.2023"));
    ChooseStep("Analysemethode", qobject_cast<QComboBox *>(input("cbbP_MethodeP")), QStringLiteral("CAL"));
    ClickStep("Berechnen", page->findChild<QPushButton *>(QStringLiteral("btnPhosphorRechnen")));
}

// The autumn page of a field outside the nitrate area: the crop sown after the harvest and its preceding
// crop, the date, then "Berechnen".
void calculateAutumn(TBedarfForm &b, int parzelle, const QString &crop, const QString &preceding)
{
    THerbstSeite *page = nullptr;
    for (THerbstSeite *p : b.findChildren<THerbstSeite *>())
        if (p->objectName() == QLatin1String("Herbstduengung"))
            page = p;
    ASSERT_TRUE(page);
    clickRow("Schlag wählen", page->findChild<TDBGridMod *>(QStringLiteral("DBGridHerbst")), QStringLiteral("Parzelle"),
             parzelle);
    clickChoice("Fruchtart", page->findChild<QWidget *>(QStringLiteral("rgHD_FA")), crop);
    clickChoice("Vorfrucht der Anbaufrucht", page->findChild<QWidget *>(QStringLiteral("rgHD_VF")), preceding);
    TypeStep("Berechnungsdatum", page->findChild<QWidget *>(QStringLiteral("BerechnungsDatumHD")),
             QStringLiteral("20.08.2024"));
    ClickStep("Berechnen", page->findChild<QPushButton *>(QStringLiteral("btnHerbstRechnen")));
}

void clickTab(TBedarfForm &b, TBedarfForm::Page page)
{
    QTabBar *bar = b.pages()->tabBar();
    UserStep("Reiter",
             [bar, page] { QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(int(page)).center()); });
    ASSERT_EQ(b.currentPage(), page);
}

// The fields of 2024 and their crops as stored, one line.
QString fieldsAndCrops(TMainForm &f)
{
    return f.conDaten()
        .ScalarValue(QStringLiteral(
            "select group_concat(x, ' | ') from (select S.Parzelle || ' ' || S.SchlagName || ' ' || S.Feldblock || ' ' "
            "|| "
            "S.Groesse || ' ' || S.NutzungsForm || ' ' || S.AZ || ' ' || S.BG || ' ' || S.GL_Bodenart || ': ' || "
            "(select group_concat(k, ', ') from (select A.FruchtNr || ' ' || A.HauptfruchtNummer || ' ' || "
            "ifnull(A.Vorfrucht, 0) "
            "|| ' ' || ifnull(A.Zwischenfrucht, 0) || ' ' || ifnull(A.TatsErtrag, '-') as k from Anbau A where "
            "A.BetriebsNr = "
            "S.BetriebsNr and A.Jahr = S.Jahr and A.Parzelle = S.Parzelle order by A.FruchtNr)) as x from Schlag S "
            "where "
            "S.Jahr = 2024 order by S.Parzelle)"))
        .toString();
}

// A record of the kind added to a field in the records window: its inputs typed or chosen in the order
// of the panel, saved with the panel's "OK".
struct RecordInput
{
    int parzelle;
    int kategorie;
    const char *master;                                       // the start of the fertilizer's or animal group's name
    const char *crop;                                         // the crop the record list names
    std::vector<std::pair<const char *, const char *>> typed; // column, text
};

void enterRecord(TAufzeichnungsForm &r, const RecordInput &in)
{
    static const std::map<int, const char *> buttons{{ApplicationRecords::Mineral, "Mineralünger hinzu"},
                                                     {ApplicationRecords::Organisch, "Org.-Dünger hinzu"},
                                                     {ApplicationRecords::Beweidung, "Weidehaltung hinzu"},
                                                     {ApplicationRecords::AndereStoffe, "Andere Stoffe hinzu"}};
    clickRow("Schlag wählen", r.fieldGrid(), QStringLiteral("Parzelle"), in.parzelle);
    ASSERT_EQ(r.fields().FieldByName(QStringLiteral("Parzelle"))->AsInteger(), in.parzelle);
    ClickStep(buttons.at(in.kategorie), r.button(QString::fromUtf8(buttons.at(in.kategorie))));
    ASSERT_EQ(r.records().State(), DataSetState::Insert);
    ChooseStep("Düngerart", qobject_cast<QComboBox *>(r.entry(in.kategorie, QStringLiteral("DngNummer"))),
               QString::fromUtf8(in.master));
    for (const auto &[column, text] : in.typed)
        TypeStep(column, r.entry(in.kategorie, QString::fromLatin1(column)), QString::fromLatin1(text));
    ClickStep("OK der Aufzeichnung", r.findChild<QPushButton *>(QStringLiteral("OK%1").arg(in.kategorie)));
    EXPECT_EQ(r.records().State(), DataSetState::Browse) << in.master;
    // The record list names the fertilized crop with its year.
    DataSetModel *list = r.recordGrid()->dataSetModel();
    int column = 0;
    while (column < list->columns().size() && list->columns().at(column).field != QLatin1String("GedKultur"))
        ++column;
    const int row = r.records().RecNo() - 1;
    EXPECT_EQ(list->index(row, column).data().toString(), QStringLiteral("2024 ") + QString::fromUtf8(in.crop));
}

// The records of 2024 as stored: field, kind, amount, N, available N and P per ha, the crop fertilized.
QString records(TMainForm &f)
{
    return f.conDaten()
        .ScalarValue(QStringLiteral("select group_concat(x, ' | ') from (select D.Parzelle || ' ' || D.Kategorie || ' "
                                    "' || ifnull(D.Menge, '-') || ' ' || "
                                    "ifnull(D.WeideTiere, '-') || '/' || ifnull(D.WeideTage, '-') || ': ' || "
                                    "round(D.Nges, 2) || ' ' || round(D.Nverf, 2) || "
                                    "' ' || round(D.Pges, 3) || ' ' || ifnull(A.Kultur, '-') as x from Dung D left "
                                    "join Anbau A on A.ID = D.ProbenID "
                                    "where D.Jahr = 2024 order by D.Parzelle, D.Kategorie)"))
        .toString();
}

// The records worked by hand, per ha:
//   1 KAS, 27 % N: 3 dt × 27 = 81 kg N, all of it available; no phosphate.
//   2 slurry of dairy cows, 3.7 kg N, 1.7 kg NH4-N, 0.6546 kg P per m³: 20 m³ give 74 kg N, 34 available, 13.092 kg P.
//   3 grazing of dairy cows, 134 kg N and 20.5108 kg P per place and year, 30 % lost on the pasture:
//     41 animals × 73 days / (4.1 ha × 365) = 2 place-years per ha; N 2 × 134 × 0.7 = 187.6, P 2 × 20.5108 = 41.022.
//   1 the farm's soil additive, 6 kg N, 1 kg available N, 2 kg P per t: 10 t give 60 kg N, 10 available, 20 kg P.
const QString kRecords = QStringLiteral("1 1 3.0 0.0/0: 81.0 81.0 0.0 Winterweizen A, B | "
                                        "1 5 10.0 0.0/0: 60.0 10.0 20.0 Winterweizen A, B | "
                                        "2 2 20.0 0.0/0: 74.0 34.0 13.092 Silomais | "
                                        "3 4 0.0 41.0/73: 187.6 0.0 41.022 Wiesen 3-Schnittnutzung");

// The requirements of 2024 as stored: per main crop field, Nmin and nitrogen requirement; per field
// phosphate removal, by-product credit and requirement (kg P2O5/ha) and the autumn requirement.
QString requirements(TMainForm &f)
{
    return f.conDaten()
        .ScalarValue(QStringLiteral(
            "select group_concat(x, ' | ') from (select S.Parzelle || ': N ' || ifnull(A.Nmin, '-') || ' ' || "
            "ifnull(A.Duengebedarf, '-') || ', P ' || ifnull(round(S.P2O5_EGes, 2), '-') || ' ' || "
            "ifnull(round(S.P2O5_AbFruchtNP, 2), '-') || ' ' || ifnull(round(S.P2O5_DuengeBedarf, 2), '-') || ' ' || "
            "ifnull(S.P_GehaltsKlasse, '-') || ', Herbst ' || ifnull(S.HD_DNG, '-') as x from Schlag S join Anbau A on "
            "A.BetriebsNr = S.BetriebsNr and A.Jahr = S.Jahr and A.Parzelle = S.Parzelle and A.FruchtNr = 1 where "
            "S.Jahr = 2024 order by S.Parzelle)"))
        .toString();
}

// Worked by hand from the reference tables (soil-climate area 104, layer-3 factor 0.5; yields as the
// tables' levels, so no yield addition):
// Nitrogen, kg N/ha:
//   1 winter wheat after winter rape: Nmin 20 + 15 + 10 × 0.5 = 40; 230 − 40 − 10 (rape) = 180.
//   2 silage maize after wheat and a non-legume catch crop worked in in spring: Nmin 15 + 10 + 10 × 0.5
//     = 30; 200 − 30 − 0 (wheat) − 20 (catch crop) = 150.
//   3 meadow with 3 cuts, soil < 8 % organic matter: no Nmin; 190 − 10 (soil supply) − 0 (legumes) = 180.
// Phosphate, kg P2O5/ha; P2O5 15 mg/100 g by CAL is P 15 × 0.4364 = 6.546, class C (5.0 < P ≤ 7.5),
// no addition:
//   1 wheat 80 dt × (0.8 + 0.8 × 0.3 straw) = 83.2; the rape straw left: 40 dt × 1.7 × 0.4 = 27.2;
//     83.2 − 27.2 = 56.
//   2 maize 450 dt × 0.16 = 72; the wheat straw left: 80 dt × 0.8 × 0.3 = 19.2; 72 − 19.2 = 52.8.
//   3 meadow 80 dt TM × 0.71 = 56.8 (no by-product on grassland).
// Autumn: winter rape after cereals, preceding crop "alle anderen Vorfrüchte": 60 kg N/ha.
const QString kRequirements = QStringLiteral("1: N 40.0 180.0, P 83.2 27.2 56.0 C, Herbst 60.0 | "
                                             "2: N 30.0 150.0, P 72.0 19.2 52.8 C, Herbst 0.0 | "
                                             "3: N - 180.0, P 56.8 0.0 56.8 C, Herbst 0.0");

} // namespace

TEST(Journey, aFarmAndItsFirstYearFromAnEmptyFolder)
{
    QTemporaryDir dir;
    ScriptedDialogsGuard dialogs;
    std::unique_ptr<TMainForm> form = start(dir.path());
    TMainForm &f = *form;

    // The farm: name, EU number, street, place and place part, typed and chosen.
    ClickStep("Betrieb neu anlegen", f.button(QStringLiteral("Betrieb neu anlegen")));
    ASSERT_TRUE(f.control(QStringLiteral("Betriebsname"))->hasFocus());
    TypeStep("Betriebsname", f.control(QStringLiteral("Betriebsname")), QStringLiteral("Hof Kemnitz"));
    tab("zur EU-Nummer");
    TypeStep("EU-Nummer", QApplication::focusWidget(), QStringLiteral("276120000001"));
    tab("zur Straße");
    TypeStep("Straße", QApplication::focusWidget(), QStringLiteral("Dorfstr. 1"));
    tab("zum Ort");
    pick("Ort", qobject_cast<QComboBox *>(f.control(QStringLiteral("SitzOrtNr"))), QStringLiteral("Pritzwalk"));
    tab("zum Ortsteil");
    pick("Ortsteil", qobject_cast<QComboBox *>(f.control(QStringLiteral("SitzOrtsTeilNr"))), QStringLiteral("Kemnitz"));

    // Leaving the panel saves the farm; "Aktionsauswahl" asks how its first year is made: c), 2024.
    dialogs->answer(true);
    dialogs->answer(2024);
    bool chosen = false;
    WhenModal("TAktionsauswahlForm", [&chosen](QWidget *w) {
        QTest::keyClick(w, Qt::Key_Escape);
        EXPECT_TRUE(w->isVisible()) << "Escape does not leave the farm without a year";
        QRadioButton *c = nullptr;
        for (QRadioButton *r : w->findChildren<QRadioButton *>())
            if (r->text().startsWith(QLatin1String("c)")))
                c = r;
        ASSERT_TRUE(c);
        UserStep("Auswahl c)",
                 [c] { QTest::mouseClick(c, Qt::LeftButton, Qt::NoModifier, QPoint(6, c->height() / 2)); });
        ClickStep("Auswählen", buttonIn(w, QStringLiteral("Auswählen")));
        chosen = !w->isVisible();
    });
    UserStep("Betriebsliste",
             [&f] { QTest::mouseClick(f.grdBetriebe()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5)); });
    EXPECT_TRUE(chosen);
    // The window manager activates the main window again (the offscreen platform does not).
    QApplication::setActiveWindow(&f);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    const int farm = f.currentFarm();
    ASSERT_GT(farm, 1);
    ASSERT_EQ(f.currentYear(), 2024);
    EXPECT_TRUE(dialogs->texts().contains(
        QStringLiteral("Bitte tragen Sie jetzt die Flächen für Ackerland, Grünland und die 170-kg-Grenze ein.")));

    // The areas of the year, then "OK".
    for (const auto &[column, typed] :
         {std::pair{"Ackerland", "58,5"}, std::pair{"Gruenland", "4,1"}, std::pair{"Flaeche170kg", "62,6"}})
        TypeStep(column, f.control(QString::fromLatin1(column)), QString::fromLatin1(typed));
    ClickStep("OK des Jahres", buttonIn(f.pnlJahr(), QStringLiteral("OK")));
    EXPECT_EQ(f.dsJahr().State(), DataSetState::Browse);

    // The pre-selection: three crops found by their name, chosen with Enter, each with the farm's yield.
    const std::pair<QString, int> crops[] = {{QStringLiteral("Winterweizen A, B"), 80},
                                             {QStringLiteral("Winterraps"), 40},
                                             {QStringLiteral("Silomais"), 450},
                                             {QStringLiteral("Wiesen 3-Schnittnutzung"), 80}};
    for (const auto &[crop, yield] : crops)
        dialogs->answer(yield);
    WhenModal("TVorauswahlForm", [&crops](QWidget *w) {
        auto *form = static_cast<TVorauswahlForm *>(w);
        QApplication::setActiveWindow(form);
        QWidget *page = form->pages()->currentWidget();
        TSuchEdit *search = page->findChild<TSuchEdit *>();
        QWidget *grid = form->grid(PreSelection::Page::Crops);
        ASSERT_TRUE(search && grid);
        for (const auto &[crop, yield] : crops) {
            UserStep("Suchen leeren", [search] {
                search->setFocus(Qt::MouseFocusReason);
                search->selectAll();
                QTest::keyClick(search, Qt::Key_Delete);
            });
            TypeStep("Kultur suchen", search, crop);
            ASSERT_EQ(form->dataSet(PreSelection::Page::Crops).FieldByName(QStringLiteral("Kultur"))->AsString(), crop);
            UserStep("Kultur wählen", [grid] {
                grid->setFocus(Qt::TabFocusReason);
                QTest::keyClick(grid, Qt::Key_Return);
            });
        }
        // The fertilizers and the animals of the records: on their pages, found by the start of their name.
        const struct
        {
            PreSelection::Page page;
            const char *column;
            const char *name;
        } others[] = {{PreSelection::Page::Mineral, "Duengemittel", "Kalkammonsalpeter"},
                      {PreSelection::Page::Organic, "OrgDng", "Milchkuh-/Färsengülle Laufstall"},
                      {PreSelection::Page::Animals, "TIERART", "Milchkühe mittelschwere"}};
        for (const auto &o : others) {
            QTabBar *bar = form->pages()->tabBar();
            UserStep("Reiter", [bar, &o] {
                QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(int(o.page)).center());
            });
            TSuchEdit *find = form->pages()->currentWidget()->findChild<TSuchEdit *>();
            ASSERT_TRUE(find) << o.name;
            TypeStep("suchen", find, QString::fromUtf8(o.name));
            ASSERT_TRUE(form->dataSet(o.page)
                            .FieldByName(QString::fromLatin1(o.column))
                            ->AsString()
                            .startsWith(QString::fromUtf8(o.name)))
                << o.name;
            QWidget *list = form->grid(o.page);
            UserStep("wählen", [list] {
                list->setFocus(Qt::TabFocusReason);
                QTest::keyClick(list, Qt::Key_Return);
            });
        }
        // An other substance of the farm's own: a soil additive with its analysis, saved with "OK".
        QTabBar *tabs = form->pages()->tabBar();
        UserStep("Reiter", [tabs] {
            QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier,
                              tabs->tabRect(int(PreSelection::Page::Other)).center());
        });
        ClickStep("Bodenhilfsstoff anlegen", form->button(QStringLiteral("Bodenhilfsstoff anlegen")));
        QWidget *otherPanel = form->edit(QStringLiteral("Stoff"))->parentWidget();
        TypeStep("Stoffbezeichnung", form->edit(QStringLiteral("Stoff")), QStringLiteral("Kalkschlamm Zuckerfabrik"));
        const auto byCaption = [otherPanel](const char *caption) -> QWidget * {
            for (QLabel *l : otherPanel->findChildren<QLabel *>())
                if (l->text() == QString::fromUtf8(caption))
                    return l->buddy();
            return nullptr;
        };
        TypeStep("N", byCaption("N (kg/t bzw. m³ FM)"), QStringLiteral("6"));
        TypeStep("Nverf", byCaption("Nverf (kg/t bzw. m³ FM)"), QStringLiteral("1"));
        TypeStep("P", byCaption("P (kg/t bzw. m³ FM)"), QStringLiteral("2"));
        clickChoice("Datenherkunft", byCaption("Datenherkunft"), QStringLiteral("Analyse"));
        ClickStep("OK des Stoffes", buttonIn(otherPanel, QStringLiteral("OK")));
        UserStep("Vorauswahl schließen", [form] { QTest::keyClick(form, Qt::Key_Escape); });
    });
    ClickStep("Vorauswahl", f.button(QStringLiteral("Vorauswahl")));
    QApplication::setActiveWindow(&f);
    const QString chosen2 =
        f.conDaten()
            .ScalarValue(QStringLiteral("select group_concat(Kultur || ':' || TatsErtrag, '|') from (select * from "
                                        "S_KulturenNP where BetriebsNr = %1 and Auswahl <> 0 order by Kultur)")
                             .arg(farm))
            .toString();
    EXPECT_EQ(chosen2,
              QStringLiteral("Silomais:450.0|Wiesen 3-Schnittnutzung:80.0|Winterraps:40.0|Winterweizen A, B:80.0"));
    const QString chosenOthers =
        f.conDaten()
            .ScalarValue(
                QStringLiteral(
                    "select (select group_concat(Duengemittel) from S_MinDung where BetriebsNr = %1 and Auswahl = 1) "
                    "|| ' | ' || (select group_concat(OrgDng) from S_OrgDung where BetriebsNr = %1 and Auswahl = 1) "
                    "|| ' | ' || (select group_concat(TIERART) from S_Tiere where BetriebsNr = %1 and Auswahl = 1)")
                    .arg(farm))
            .toString();
    // The own substance as typed; its P2O5 follows its P: 2 × 2.2914 = 4.5828.
    EXPECT_EQ(
        f.conDaten()
            .ScalarValue(QStringLiteral(
                             "select Stoff || ' ' || N || ' ' || NH4 || ' ' || P || ' ' || P2O5 || ' ' || Herkunft_Nr "
                             "from S_AndereStoffe where BetriebsNr = %1")
                             .arg(farm))
            .toString(),
        QStringLiteral("Kalkschlamm Zuckerfabrik 6.0 1.0 2.0 4.5828 2"));
    EXPECT_EQ(chosenOthers,
              QStringLiteral("Kalkammonsalpeter (KAS) | Milchkuh-/Färsengülle Laufstall, 8 % TS (NI) | Milchkühe "
                             "mittelschwere, schwere Rassen; 0,9 Kalb; Ackerfutterbau mit Weidegang; 10.000 kg ECM"));

    // The requirement window: three fields in "Grunddaten", then their crops in "Anbau", each saved with "OK".
    // What the farmer typed and chose, as stored: field, name, block, size, use (1 arable land, 2 grassland),
    // soil value and group, grassland soil; then each crop: number (0 the catch crop), crop, preceding crop,
    // catch crop before it, yield (the farm's from the pre-selection).
    const QString enteredFields =
        QStringLiteral("1 Am Weg DEBBLI0000000001 12.5 1 45 3 0: 1 224101 236101 14 80.0 | "
                       "2 Großer Acker DEBBLI0000000002 20.25 1 55 4 0: 0 7 0 7 0.0, 1 244101 224101 7 450.0 | "
                       "3 Hinterm Hof DEBBLI0000000003 4.1 2 30 2 1: 1 256201 256201 14 80.0");
    WhenModal("TBedarfForm", [](QWidget *w) {
        auto &b = *static_cast<TBedarfForm *>(w);
        QApplication::setActiveWindow(&b);
        const FieldInput fields[] = {{"1", "Am Weg", "0000000001", "12,5", "Ackerland", "45", "3", nullptr},
                                     {"2", "Großer Acker", "0000000002", "20,25", "Ackerland", "55", "4", nullptr},
                                     {"3", "Hinterm Hof", "0000000003", "4,1", "Grünland", "30", "2", "sehr schwach"}};
        for (const FieldInput &in : fields)
            enterField(b, in);
        ASSERT_EQ(b.dsSchlag().RecordCount(), 3);
        clickTab(b, TBedarfForm::Page::Anbau);
        enterCrop(b, 1, QStringLiteral("Winterweizen A, B"), QStringLiteral("Winterraps"));
        enterCrop(b, 2, QStringLiteral("Silomais"), QStringLiteral("Winterweizen A, B"));
        enterCatchCrop(b, QStringLiteral("Nichtleguminose, nicht abgefroren, im Frühjahr"));
        // Permanent grassland: the meadow follows itself.
        enterCrop(b, 3, QStringLiteral("Wiesen 3-Schnittnutzung"), QStringLiteral("Wiesen 3-Schnittnutzung"),
                  QStringLiteral("0"));

        // Nitrogen: Nmin of the arable crops in kg N/ha per layer, measured with stones.
        clickTab(b, TBedarfForm::Page::Stickstoff);
        calculateNitrogen(b, 1, {QStringLiteral("20"), QStringLiteral("15"), QStringLiteral("10")});
        calculateNitrogen(b, 2, {QStringLiteral("15"), QStringLiteral("10"), QStringLiteral("10")});
        calculateNitrogen(b, 3, {});
        // Phosphate: every field, the maize field with its catch crop too; P2O5 15 mg/100 g by CAL.
        clickTab(b, TBedarfForm::Page::Phosphor);
        for (int parzelle : {1, 2, 3})
            calculatePhosphate(b, parzelle, QStringLiteral("15"));
        // Autumn: winter rape sown on the wheat field after the harvest.
        clickTab(b, TBedarfForm::Page::Herbstduengung);
        calculateAutumn(b, 1, QStringLiteral("Winterraps nach Getreide"), QStringLiteral("alle anderen"));
        UserStep("Bedarfsermittlung schließen", [&b] { QTest::keyClick(&b, Qt::Key_Escape); });
    });
    qsizetype told = dialogs->texts().size();
    ClickStep("Düngebedarfsermittlung", f.button(QStringLiteral("Düngebedarfsermittlung")));
    EXPECT_EQ(dialogs->texts().mid(told).join(QLatin1Char('|')), QString()) << "every input was taken without a word";
    QApplication::setActiveWindow(&f);
    EXPECT_EQ(fieldsAndCrops(f), enteredFields);
    EXPECT_EQ(requirements(f), kRequirements);

    // The records window: records of four kinds (mineral, slurry, the own substance, grazing) on their fields, typed
    // and chosen, each saved with "OK".
    WhenModal("TAufzeichnungsForm", [](QWidget *w) {
        auto &r = *static_cast<TAufzeichnungsForm *>(w);
        QApplication::setActiveWindow(&r);
        using namespace ApplicationRecords;
        const RecordInput inputs[] = {
            {1, Mineral, "Kalkammonsalpeter", "Winterweizen A, B", {{"Datum", "15.03.2024"}, {"Menge", "3"}}},
            {2, Organisch, "Milchkuh-/Färsengülle", "Silomais", {{"Datum", "20.04.2024"}, {"Menge", "20"}}},
            {1, AndereStoffe, "Kalkschlamm", "Winterweizen A, B", {{"Datum", "10.08.2024"}, {"Menge", "10"}}},
            {3,
             Beweidung,
             "Milchkühe mittelschwere",
             "Wiesen 3-Schnittnutzung",
             {{"WeideTiere", "41"}, {"WeideTage", "73"}, {"Datum", "30.09.2024"}}}};
        for (const RecordInput &in : inputs)
            enterRecord(r, in);

        // The field's records printed: the report goes to the preview.
        std::vector<QStringList> previewed;
        TPDFDruckausgabe::setFinishHandler([&previewed](TPDFDruckausgabe &report) {
            QStringList texts;
            for (int page = 0; page < report.PageCount(); ++page)
                for (const auto &t : report.Texts(page))
                    texts << t.text;
            previewed.push_back(texts);
        });
        ClickStep("drucken", r.button(QStringLiteral("drucken")));
        TPDFDruckausgabe::setFinishHandler(nullptr);
        ASSERT_EQ(previewed.size(), 1u);
        // The meadow's page: its grazing, 769,2 kg N on the field (187.6 kg/ha × 4.1 ha).
        for (const char *text : {"Hof Kemnitz", "DEBBLI0000000003", "Wiesen 3-Schnittnutzung", "769,2", "Summe:"})
            EXPECT_TRUE(previewed[0].contains(QString::fromUtf8(text))) << text;

        // The statement of the whole farm on its page, worked by hand (kg for the farm: per ha × field size):
        const auto cell = [&r](int row, int column) { return r.balancePage(1)->grid()->item(row, column)->text(); };
        QTabBar *bar = r.pages()->tabBar();
        UserStep("Reiter Gesamtbetrieb",
                 [bar] { QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(1).center()); });
        const struct
        {
            int row, column;
            const char *text;
        } figures[] = {
            {1, 2, "1012,5"},  // KAS: 81 × 12.5 ha
            {2, 2, "1498,5"},  // slurry: 74 × 20.25 ha
            {2, 4, "265,1"},   //   P 13.092 × 20.25
            {2, 5, "607,5"},   //   P2O5 20 m³ × 1.5 × 20.25
            {3, 2, "688,5"},   //   available: 34 × 20.25
            {4, 2, "769,2"},   // grazing: 187.6 × 4.1
            {4, 4, "168,2"},   //   P 41.0216 × 4.1
            {7, 2, "750,0"},   // soil additive: 10 t × 6 kg N × 12.5 ha
            {7, 4, "250,0"},   //   P 10 × 2 × 12.5
            {13, 2, "3261,0"}, // without grazing: 1012.5 + 1498.5 + 750
            {14, 2, "4030,2"}, // in all: 3261 + 769.16
            {15, 2, "48,2"},   // all but the mineral per ha of the farm: (1498.5 + 769.16 + 750) / 62.6
            {16, 2, "1826,0"}, // available: 1012.5 + 688.5 + 10 × 1 × 12.5
            {14, 4, "683,3"},  // P: 265.113 + 168.19 + 250
        };
        for (const auto &fig : figures)
            EXPECT_EQ(cell(fig.row, fig.column), QString::fromLatin1(fig.text)) << fig.row << "/" << fig.column;
        // The year's nitrogen requirement: 180 × 12.5 + 150 × 20.25 + 180 × 4.1 = 6025.5, and the autumn
        // requirement of the wheat field 60 × 12.5 = 750: 6775.5, shown whole as 6776.
        EXPECT_EQ(r.balancePage(1)->headerEdit(QStringLiteral("NBedarf"))->text(), QStringLiteral("6776"));
        UserStep("Aufzeichnungen schließen", [&r] { QTest::keyClick(&r, Qt::Key_Escape); });
    });
    told = dialogs->texts().size();
    ClickStep("Aufzeichnungspflicht", f.button(QStringLiteral("Aufzeichnungspflicht")));
    QApplication::setActiveWindow(&f);
    EXPECT_EQ(dialogs->texts().mid(told).join(QLatin1Char('|')), QString());
    EXPECT_EQ(records(f), kRecords);

    // "Meldepflichten": the year is complete, so no check list stops it; the reporting files are written
    // into the farm's folder.
    told = dialogs->texts().size();
    ClickStep("Meldepflichten", f.button(QStringLiteral("Meldepflichten")));
    ASSERT_EQ(dialogs->texts().size(), told + 1);
    EXPECT_TRUE(
        dialogs->texts().last().startsWith(QStringLiteral("Fertig, Sie finden die erzeugten Dateien im Ordner \"")));
    QStringList written;
    for (const QFileInfo &farmFolder :
         QDir(dir.filePath(QStringLiteral("Meldepflichten_2024"))).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
        for (const QString &file : QDir(farmFolder.filePath()).entryList(QDir::Files))
            written << farmFolder.fileName() + QLatin1Char('/') + file;
    EXPECT_EQ(written, (QStringList{QStringLiteral("B_276120000001/Anl5_070_276120000001_2024.TXT"),
                                    QStringLiteral("B_276120000001/Anl5NG_070_276120000001_2024.TXT"),
                                    QStringLiteral("B_276120000001/DBE_070_276120000001_2024.TXT"),
                                    QStringLiteral("B_276120000001/Duengungen_070_276120000001_2024.TXT"),
                                    QStringLiteral("B_276120000001/Ertraege_070_276120000001_2024.TXT")}));
    // The farm's statement file carries the figures of the statement page and the requirements: N 6775.5
    // with autumn 750; P2O5 56 × 12.5 + 52.8 × 20.25 + 56.8 × 4.1 = 2002.08, P 2002.08 × 0.4364 = 873.7.
    QFile statementFile(
        dir.filePath(QStringLiteral("Meldepflichten_2024/B_276120000001/Anl5_070_276120000001_2024.TXT")));
    ASSERT_TRUE(statementFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromLatin1(statementFile.readAll())
                    .contains(QStringLiteral("\t6775,5\t750,0\t873,7\t2002,1\t1012,5\t1498,5\t688,5\t769,2\t")));

    // The webKALMO window: each page reads the year in (the crops: three main crops and the catch crop; the
    // slurry, the KAS, the Nmin of the two arable crops); the crops page is exported. The code list shipped
    // knows no webKALMO code for rape and the meadow: the check names them, "Trotzdem exportieren" goes on.
    QStringList kalmoFindings;
    WhenModal("TKalmoExportForm", [&kalmoFindings](QWidget *w) {
        auto &k = *static_cast<TKalmoExportForm *>(w);
        QApplication::setActiveWindow(&k);
        QTabBar *bar = k.pages()->tabBar();
        const struct
        {
            TKalmoExportForm::Page page;
            const char *readIn;
            int rows;
        } pages[] = {{TKalmoExportForm::Orgdung, "Orgdung neu einlesen", 1},
                     {TKalmoExportForm::Mindung, "MinDung neu einlesen", 1},
                     {TKalmoExportForm::Nmin, "Nmin neu einlesen", 2},
                     {TKalmoExportForm::Anbau, "Anbau neu einlesen", 4}};
        for (const auto &p : pages) {
            UserStep("Reiter", [bar, &p] {
                QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(int(p.page)).center());
            });
            ClickStep(p.readIn, k.button(p.page, QString::fromLatin1(p.readIn)));
            EXPECT_EQ(k.rows(p.page).RecordCount(), p.rows) << p.readIn;
        }
        WhenModal("TPruefListeForm", [&kalmoFindings](QWidget *w) {
            auto &list = *static_cast<TPruefListeForm *>(w);
            for (int row = 0; row < list.grdBefunde()->rowCount(); ++row)
                kalmoFindings << list.grdBefunde()->item(row, 1)->text() + QLatin1Char(' ') +
                                     list.grdBefunde()->item(row, 2)->text();
            ASSERT_EQ(list.btnWeiter()->text(), QStringLiteral("Trotzdem exportieren"));
            ClickStep("Trotzdem exportieren", list.btnWeiter());
        });
        ClickStep("Export webKALMO", k.button(TKalmoExportForm::Anbau, QStringLiteral("Export webKALMO")));
        UserStep("webKALMO schließen", [&k] { QTest::keyClick(&k, Qt::Key_Escape); });
    });
    told = dialogs->texts().size();
    ClickStep("Export webKALMO", f.button(QStringLiteral("Export webKALMO")));
    const QString missingCode =
        QStringLiteral(" hat keinen webKALMO-Code und kein Anbaudatum. Bitte die Codeliste AlleKalmoKulturen mit "
                       "dieser Kultur einlesen.");
    EXPECT_EQ(kalmoFindings,
              (QStringList{QStringLiteral("1 Vorfrucht „Winterraps“ (Nr. 236101)") + missingCode,
                           QStringLiteral("3 Kultur „Wiesen 3-Schnittnutzung“ (Nr. 256201)") + missingCode,
                           QStringLiteral("3 Vorfrucht „Wiesen 3-Schnittnutzung“ (Nr. 256201)") + missingCode}));
    ASSERT_EQ(dialogs->texts().size(), told + 1);
    EXPECT_TRUE(
        dialogs->texts().last().startsWith(QStringLiteral("Fertig, Sie finden die erzeugten Dateien im Ordner \"")));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("webKALMO_Export_2024/B_276120000001/IMPANBAU.TXT"))));

    // Closed and started again: everything is there.
    form->close();
    form.reset();
    form = start(dir.path());
    TMainForm &g = *form;
    EXPECT_EQ(g.currentFarm(), farm);
    EXPECT_EQ(g.currentYear(), 2024);
    TADODataSetMod &farms = g.dsBetriebe();
    EXPECT_EQ(farms.FieldByName(QStringLiteral("Betriebsname"))->AsString(), QStringLiteral("Hof Kemnitz"));
    EXPECT_EQ(farms.FieldByName(QStringLiteral("EU_NUMMER"))->AsString(), QStringLiteral("276120000001"));
    EXPECT_EQ(farms.FieldByName(QStringLiteral("SitzOrtsTeil"))->AsString(), QStringLiteral("Kemnitz (OT), Pritzwalk"));
    TADODataSetMod &years = g.dsJahr();
    EXPECT_DOUBLE_EQ(years.FieldByName(QStringLiteral("Ackerland"))->AsFloat(), 58.5);
    EXPECT_DOUBLE_EQ(years.FieldByName(QStringLiteral("Gruenland"))->AsFloat(), 4.1);
    EXPECT_DOUBLE_EQ(years.FieldByName(QStringLiteral("Flaeche170kg"))->AsFloat(), 62.6);
    // The farm size is the sum of arable land and grassland: 58,5 + 4,1 = 62,6 ha.
    EXPECT_NEAR(years.FieldByName(QStringLiteral("Betriebsgroesse"))->AsFloat(), 62.6, 1e-9);
    EXPECT_EQ(fieldsAndCrops(g), enteredFields);
    EXPECT_EQ(requirements(g), kRequirements);
    EXPECT_EQ(records(g), kRecords);
    // The requirement window shows the wheat's nitrogen requirement and the maize field's phosphate requirement again.
    QString wheatN, maizeP2O5;
    WhenModal("TBedarfForm", [&wheatN, &maizeP2O5](QWidget *w) {
        auto &b = *static_cast<TBedarfForm *>(w);
        QApplication::setActiveWindow(&b);
        clickTab(b, TBedarfForm::Page::Stickstoff);
        auto *nitrogen = b.findChild<TStickstoffSeite *>();
        clickRow("Kultur wählen", nitrogen->findChild<TDBGridMod *>(QStringLiteral("DBGridAuswertungN")),
                 QStringLiteral("Parzelle"), 1);
        wheatN = nitrogen->findChild<QLineEdit *>(QStringLiteral("Duengebedarf_1"))->text();
        clickTab(b, TBedarfForm::Page::Phosphor);
        auto *phosphate = b.findChild<TPhosphorSeite *>();
        clickRow("Schlag wählen", phosphate->findChild<TDBGridMod *>(QStringLiteral("DBGridAuswertungP")),
                 QStringLiteral("Parzelle"), 2);
        maizeP2O5 = phosphate->findChild<QLineEdit *>(QStringLiteral("edtP2O5_DuengeBedarf"))->text();
        UserStep("Bedarfsermittlung schließen", [&b] { QTest::keyClick(&b, Qt::Key_Escape); });
    });
    ClickStep("Düngebedarfsermittlung", g.button(QStringLiteral("Düngebedarfsermittlung")));
    EXPECT_EQ(wheatN, QStringLiteral("180"));
    EXPECT_EQ(maizeP2O5, QStringLiteral("52,80"));
    form->close();
}
