/*
 * A dialog for the webKALMO export, with a farm tab and four work tabs (Anbau, Orgdung, Mindung,
 * Nmin). Each work tab edits the rows of its own table and writes one file. The helpers specs,
 * names, work and gridColumns map a page to its editors, its captions and table, its read-in, set
 * and write functions, and its grid columns. The work pages live in m_work at index page - 1, and
 * the tabs are added in enum order, so the code relies on Betrieb being 0 and the work pages 1 to
 * 4. A work page is used in this order: read in fills the table, open loads the rows and enables
 * the panel, remember and setzen copy values between rows, and export checks and then writes the
 * file. The farm tab also lists the code lists and exports or replaces them.
 */
#include "exchange/ui/TKalmoExportForm.h"

#include "controls/Choices.h"
#include "controls/ControlHooks.h"
#include "controls/DBEdits.h"
#include "controls/Panels.h"
#include "controls/TDBGridMod.h"
#include "exchange/CodeLists.h"
#include "exchange/KalmoCheck.h"
#include "exchange/KalmoFiles.h"
#include "exchange/KalmoReadIn.h"
#include "store/DatabaseError.h"
#include "store/Dialogs.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Selects the editor widget buildWorkPage creates for a field.
enum class Kind { ReadOnly, Text, Int, Float, Float3, Date, Choice, Lookup };

// One editor row of a work page. values are what is stored and texts what the combo shows, matched
// by position.
struct FieldSpec
{
    const char *caption;
    const char *field;
    Kind kind;
    QStringList values = {};
    QStringList texts = {};
    int lookup = 0; // 1 crop codes, 2 organic codes, 3 mineral codes
};

// The leading empty entry lets a yes/no field be left blank; the same list serves as values and
// texts.
const QStringList kYesNo{QString(), QStringLiteral("j"), QStringLiteral("n")};
const QStringList kParkor{QString(), QStringLiteral("*"), QStringLiteral("n")};
// Stored codes 1, 2 and 4, matched by position with kByProductTexts.
const QStringList kByProduct{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4")};
const QStringList kByProductTexts{QStringLiteral("Nebenprodukt abgefahren"), QStringLiteral("Nebenprodukt auf Schlag"),
                                  QStringLiteral("Haupt- und Nebenprodukt auf Schlag")};

// The four read-only key fields come first on every page. Feldstuecknr is bound to the column
// Feldstuecknr on Anbau and to Parzelle on the other pages. Betrieb gets only these four.
std::vector<FieldSpec> specs(TKalmoExportForm::Page page)
{
    const FieldSpec common[] = {
        {"Betriebsnr", "Betriebsnr", Kind::ReadOnly},
        {"Feldstuecknr", page == TKalmoExportForm::Anbau ? "Feldstuecknr" : "Parzelle", Kind::ReadOnly},
        {"SchlagNr", "SchlagNr", Kind::ReadOnly},
        {"Erntejahr", "Erntejahr", Kind::ReadOnly}};
    std::vector<FieldSpec> out(std::begin(common), std::end(common));
    switch (page) {
    case TKalmoExportForm::Anbau:
        // "Zwischenfrucht abgefroren" stores 0 or -1 and shows them as n and j.
        out.insert(out.end(),
                   {
                       {"SchlagName", "SchlagName", Kind::Text},
                       {"Flaeche (ha)", "Flaeche", Kind::Float},
                       {"Feldblock", "Feldblock", Kind::Text},
                       {"Ackerzahl", "Ackerzahl", Kind::Int},
                       {"Bodengruppe",
                        "Bodenart",
                        Kind::Choice,
                        {"11", "12", "13", "14", "15", "16"},
                        {"BG 1", "BG 2", "BG 3", "BG 4", "BG 5", "BG 6"}},
                       {"durchwurzelbare Bodentiefe (cm)", "durchwurzelbareBodentiefe", Kind::Int},
                       {"HoeheUeberNN (m)", "HoeheUeberNN", Kind::Int},
                       {"Steinigkeit (%)", "Steinigkeit", Kind::Int},
                       {"Wasserschutzgebiet",
                        "Wasserschutzgebiet",
                        Kind::Choice,
                        {"n", "j", "1", "2", "3"},
                        {"nein", "ja (Wasserschutzzone nicht bekannt)", "ja Wasserschutzzone I",
                         "ja Wasserschutzzone II", "ja Wasserschutzzone III"}},
                       {"Bodenklimaraum", "BodenKlimaRaum", Kind::Int},
                       {"Humuseinstufung",
                        "Humuseinstufung",
                        Kind::Choice,
                        {"1", "2", "3", "4", "5", "6", "7"},
                        {"schwach humos (< 2%)", "humos (2% bis 4%)", "stark humos (> 4% bis < 8%)",
                         "sehr stark humos (8% bis < 15%)", "Anmoor (15% bis < 30%)", "Hochmoor (>= 30%)",
                         "Niedermoor (>= 30%)"}},
                       {"Datum Anbau Vorfrucht", "DatumAnbauVorfrucht", Kind::Date},
                       {"Vorfrucht", "Vorfrucht", Kind::Lookup, {}, {}, 1},
                       {"Vorfruchtertrag", "Vorfruchtertrag", Kind::Int},
                       {"Vorfrucht Nebenprodukt", "VorfruchtNebenprodukt", Kind::Choice, kByProduct, kByProductTexts},
                       {"Datum Anbau Frucht", "DatumAnbauFrucht", Kind::Date},
                       {"Fruchtart", "Fruchtart", Kind::Lookup, {}, {}, 1},
                       {"Erwartungsertrag FM (dt FM/ha)", "ErwartungsertragFM", Kind::Float},
                       {"Erwartungsertrag TM", "ErwartungsertragTM", Kind::Float},
                       {"Rohproteingehalt (% TM)", "Rohproteingehalt", Kind::Float},
                       {"Anzahl Schnitte", "AnzahlSchnitte", Kind::Int},
                       {"Weideanteil (%)", "Weideanteil", Kind::Int},
                       {"Anteil Leguminosen (%)", "AnteilLeguminosen", Kind::Float},
                       {"Folie oder Vlies", "FolieOderVlies", Kind::Choice, kYesNo, kYesNo},
                       {"Stabilisierte N-Duenger", "StabilisierteNDuenger", Kind::Choice, kYesNo, kYesNo},
                       {"erhebliche Blattverluste", "ErheblicheBlattverluste", Kind::Choice, kYesNo, kYesNo},
                       {"Nitratgebiet", "Nitratgebiet", Kind::Choice, kYesNo, kYesNo},
                       {"Ist die Kultur eine Zweitfrucht", "IstDieKulturEineZweitfrucht", Kind::Choice, kYesNo, kYesNo},
                       {"Einsatz Stabi Duenger zu 100 % ?", "EinsatzStabiDuenger", Kind::Choice, kYesNo, kYesNo},
                       {"Frucht Nebenprodukt", "FruchtNebenprodukt", Kind::Choice, kByProduct, kByProductTexts},
                       {"BBCH", "BBCH", Kind::Int},
                       {"Pflanzendichte",
                        "Pflanzendichte",
                        Kind::Choice,
                        {"1", "2", "3", "4"},
                        {"dünn", "normal", "dicht", "sehr dicht (nur für Winterraps)"}},
                       {"Vegetationsbeginn", "Vegetationsbeginn", Kind::Date},
                       {"Zwischenfrucht abgefroren", "ZwischenfruchtAbgefroren", Kind::Choice, {"0", "-1"}, {"n", "j"}},
                   });
        break;
    case TKalmoExportForm::Orgdung:
        // On both fertilizer pages, "Datum Anbau Frucht" is a plain text editor, unlike the date
        // editors on Anbau and Nmin.
        out.insert(out.end(), {
                                  {"BezeichnungDuengerart Nivaro", "BezeichnungDuengerart", Kind::ReadOnly},
                                  {"Datum Anbau Frucht", "DatumAnbauFrucht", Kind::Text},
                                  {"gedüngte Kultur", "KalmoNrFrucht", Kind::Lookup, {}, {}, 1},
                                  {"Düngerart webKALMO", "KalmoDngNummer", Kind::Lookup, {}, {}, 2},
                                  {"Datum organische Düngung", "DatumOrgDuengung", Kind::Date},
                                  {"Menge (m3 o. t/ha)", "Menge", Kind::Float},
                                  {"TS (%)", "TS", Kind::Float},
                                  {"N (% FM)", "N", Kind::Float},
                                  {"NH4N (% FM)", "NH4N", Kind::Float},
                                  {"P (% FM)", "P", Kind::Float3},
                                  {"K (% FM)", "K", Kind::Float3},
                                  {"Mg (% FM)", "MG", Kind::Float3},
                                  {"S (% FM)", "S", Kind::Float3},
                                  {"PARKOR", "PARKOR", Kind::Choice, kParkor, kParkor},
                                  {"Zufuhr",
                                   "Zufuhr",
                                   Kind::Choice,
                                   {"1", "2"},
                                   {"1 - Zufuhr von außerhalb", "2 - auf dem Schlag verblieben"}},
                              });
        break;
    case TKalmoExportForm::Mindung:
        out.insert(out.end(), {
                                  {"BezeichnungDuengerart Nivaro", "BezeichnungDuengerart", Kind::ReadOnly},
                                  {"Datum Anbau Frucht", "DatumAnbauFrucht", Kind::Text},
                                  {"gedüngte Kultur", "KalmoNrFrucht", Kind::Lookup, {}, {}, 1},
                                  {"Datum mineralische Düngung", "DatumMinDuengung", Kind::Date},
                                  {"Menge (dt/ha)", "Menge", Kind::Float},
                                  {"N (% FM)", "N", Kind::Float},
                                  {"P (% FM)", "P", Kind::Float3},
                                  {"K (% FM)", "K", Kind::Float3},
                                  {"Mg (% FM)", "MG", Kind::Float3},
                                  {"S (% FM)", "S", Kind::Float3},
                                  {"CaO (% FM)", "CaO", Kind::Float3},
                                  {"PARKOR", "PARKOR", Kind::Choice, kParkor, kParkor},
                                  {"Düngerart webKALMO", "DngNummerKalmo", Kind::Lookup, {}, {}, 3},
                              });
        break;
    case TKalmoExportForm::Nmin:
        out.insert(out.end(), {
                                  {"Probennummer", "ProbeNr", Kind::ReadOnly},
                                  {"Datum Anbau Frucht", "DatumAnbauFrucht", Kind::Date},
                                  {"Fruchtart", "KalmoNrFrucht", Kind::Lookup, {}, {}, 1},
                                  {"Nmin 0 - 30 cm", "Nmin_0_30", Kind::Int},
                                  {"Nmin 30 - 60 cm", "Nmin_30_60", Kind::Int},
                                  {"Nmin 60 - 90 cm", "Nmin_60_90", Kind::Int},
                                  {"mit Steingehalt", "Steinfrei", Kind::Choice, kYesNo, kYesNo},
                                  {"Probenahmedatum Nmin-Untersuchung", "DatumNMinUntersuchung", Kind::Date},
                              });
        break;
    case TKalmoExportForm::Betrieb:
        break;
    }
    return out;
}

// table is the page's table name, passed to ColumnsToSet, WorkingRowsQuery and KalmoCheck. The
// caption texts also serve as keys in WorkPage::buttons.
struct PageNames
{
    const char *title, *table, *readIn, *open, *remember, *set;
};

// Betrieb gets empty table and button captions.
PageNames names(TKalmoExportForm::Page page)
{
    switch (page) {
    case TKalmoExportForm::Anbau:
        return {"Anbau", "KalmoAnbau", "Anbau neu einlesen", "Anbau öffnen", "Anbau merken", "Anbau setzen"};
    case TKalmoExportForm::Orgdung:
        return {"Orgdung",        "KalmoOrgDung",   "Orgdung neu einlesen",
                "Orgdung öffnen", "Orgdung merken", "Orgdung setzen"};
    case TKalmoExportForm::Mindung:
        return {"Mindung",        "KalmoMinDung",   "MinDung neu einlesen",
                "MinDung öffnen", "Mindung merken", "Mindung setzen"};
    case TKalmoExportForm::Nmin:
        return {"Nmin", "KalmoNMin", "Nmin neu einlesen", "Nmin öffnen", "Nmin merken", "Nmin setzen"};
    case TKalmoExportForm::Betrieb:
        break;
    }
    return {"Betrieb", "", "", "", "", ""};
}

// What the buttons of a work page do: read in, "setzen" and write the page's file.
struct PageWork
{
    void (*readIn)(TADOModConnection &, int farm, int year);
    // Called with the ID of the current row and the ID of the remembered row.
    void (*set)(TADOModConnection &, int current, int remembered);
    bool (*write)(TADOModConnection &, int farm, int year, const QString &folder);
};

// Betrieb gets null function pointers; readIn and setFromRemembered return before calling them for
// that page.
PageWork work(TKalmoExportForm::Page page)
{
    switch (page) {
    case TKalmoExportForm::Anbau:
        return {KalmoReadIn::ReadAnbau, KalmoReadIn::SetAnbau, KalmoFiles::WriteAnbau};
    case TKalmoExportForm::Orgdung:
        return {KalmoReadIn::ReadOrgDung, KalmoReadIn::SetOrgDung, KalmoFiles::WriteOrgDung};
    case TKalmoExportForm::Mindung:
        return {KalmoReadIn::ReadMinDung, KalmoReadIn::SetMinDung, KalmoFiles::WriteMinDung};
    case TKalmoExportForm::Nmin:
        return {KalmoReadIn::ReadNmin, KalmoReadIn::SetNmin, KalmoFiles::WriteNmin};
    case TKalmoExportForm::Betrieb:
        break;
    }
    return {nullptr, nullptr, nullptr};
}

// Each pair is column name, then heading. Orgdung and Mindung differ only in the date column.
QList<DataSetModel::Column> gridColumns(TKalmoExportForm::Page page)
{
    switch (page) {
    case TKalmoExportForm::Anbau:
        return {{QStringLiteral("SchlagNr"), QStringLiteral("SchlagNr")},
                {QStringLiteral("SchlagName"), QStringLiteral("SchlagName")},
                {QStringLiteral("KulturNivaro"), QStringLiteral("Kultur Nivaro")},
                {QStringLiteral("Fruchtart"), QStringLiteral("Fruchtart")},
                {QStringLiteral("Vorfrucht"), QStringLiteral("Vorfrucht")},
                {QStringLiteral("Flaeche"), QStringLiteral("Fläche")}};
    case TKalmoExportForm::Orgdung:
    case TKalmoExportForm::Mindung:
        return {{QStringLiteral("SchlagNr"), QStringLiteral("SchlagNr")},
                {page == TKalmoExportForm::Orgdung ? QStringLiteral("DatumOrgDuengung")
                                                   : QStringLiteral("DatumMinDuengung"),
                 QStringLiteral("Datum")},
                {QStringLiteral("BezeichnungDuengerart"), QStringLiteral("Düngerart Nivaro")},
                {QStringLiteral("KalmoNrFrucht"), QStringLiteral("Kultur")},
                {QStringLiteral("Menge"), QStringLiteral("Menge")}};
    case TKalmoExportForm::Nmin:
        return {{QStringLiteral("SchlagNr"), QStringLiteral("SchlagNr")},
                {QStringLiteral("Kultur_Nivaro"), QStringLiteral("Kultur Nivaro")},
                {QStringLiteral("KalmoNrFrucht"), QStringLiteral("Fruchtart")},
                {QStringLiteral("Nmin_0_30"), QStringLiteral("0 - 30")},
                {QStringLiteral("Nmin_30_60"), QStringLiteral("30 - 60")},
                {QStringLiteral("Nmin_60_90"), QStringLiteral("60 - 90")}};
    case TKalmoExportForm::Betrieb:
        break;
    }
    return {};
}

} // namespace

// State of one work tab. remembered holds the row ID chosen with "merken", and 0 means none.
// clamping stops the Vegetationsbeginn handler from reacting to its own write.
struct TKalmoExportForm::WorkPage
{
    explicit WorkPage(TADOModConnection *c) : rows(c) {}
    TADODataSetMod rows;
    TDBGridMod *grid = nullptr;
    TADOPanel *panel = nullptr;
    QHash<QString, QPushButton *> buttons;
    int remembered = 0;
    bool clamping = false;
};

TKalmoExportForm::TKalmoExportForm(TADOModConnection &connection, int farm, int year, const QString &programFolder,
                                   QWidget *parent)
    : QDialog(parent), m_connection(connection), m_farm(farm), m_year(year), m_programFolder(programFolder),
      m_farmRow(&connection), m_yearRow(&connection), m_cropCodes(&connection), m_organicCodes(&connection),
      m_mineralCodes(&connection)
{
    setWindowTitle(QStringLiteral("Exportmodul webKALMO"));
    // Runs before the code queries below and before any page is built.
    KalmoReadIn::PrepareTables(connection);
    // order by 1 sorts by the code as text, with the two catch-crop rows merged in.
    m_cropCodes.OpenSQL(
        QStringLiteral("select distinct trim(Code_in_webKALMO) as Code, trim(Code_in_webKALMO) || ' - ' || "
                       "trim(Bennung_in_webKALMO) as Anzeige from AlleKalmoKulturen where "
                       "trim(ifnull(Code_in_webKALMO, '')) <> '' "
                       // The catch-crop codes are the program's own and not in the list: 2000 for the
                       // catch crops without legumes and "andere Zwischenfrüchte", 2002 for those with legumes.
                       "union select '2000', '2000 - Zwischenfrucht ohne Leguminosen' "
                       "union select '2002', '2002 - Zwischenfrucht mit Leguminosen' order by 1"));
    // Only organic codes with Doppelt = 2 and a non-empty code are offered.
    m_organicCodes.OpenSQL(
        QStringLiteral("select org_code, OrgDng from KalmoOD where ifnull(org_code, '') <> '' and Doppelt = 2 "
                       "order by OrgDng"));
    m_mineralCodes.OpenSQL(
        QStringLiteral("select Min_Code, MinDunge from KalmoMD where Min_Code is not null order by MinDunge"));

    auto *outer = new QVBoxLayout(this);
    m_pages = new THPageControl(this);
    m_pages->addTab(buildFarmPage(), QStringLiteral("Betrieb"));
    // Each WorkPage is pushed before buildWorkPage, because buildWorkPage looks it up in m_work.
    // The tab index ends up equal to the page value, which writeFile uses to switch tabs.
    for (Page p : {Anbau, Orgdung, Mindung, Nmin}) {
        m_work.push_back(std::make_unique<WorkPage>(&connection));
        m_pages->addTab(buildWorkPage(p), QString::fromUtf8(names(p).title));
    }
    outer->addWidget(m_pages, 1);
    auto *notes = new QHBoxLayout;
    notes->addWidget(new QLabel(QStringLiteral("<span style='color:red'>*</span> Pflichtfelder"), this));
    notes->addWidget(
        new QLabel(QStringLiteral("<span style='background:#ffffc0'>Felder für merken/setzen</span>"), this));
    notes->addWidget(new QLabel(QStringLiteral("! Anbaudatum muss in allen Masken identisch sein!"), this));
    notes->addStretch();
    outer->addLayout(notes);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(new TPrintBitBtn(QStringLiteral("Bildschirmdruck"), this));
    auto *calc = new QPushButton(QStringLiteral("Taschenrechner"), this);
    // The hook is fetched at click time, so whatever hook is set by then is called.
    connect(calc, &QPushButton::clicked, this, [] { ControlHooks::ClipboardCalculatorHook()(); });
    bottom->addWidget(calc);
    auto *close = new QPushButton(QStringLiteral("Hauptmenü"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    bottom->addWidget(close);
    outer->addLayout(bottom);
    // writeFile opens the check list through this member. The default shows TPruefListeForm
    // modally and answers the user's choice together with the chosen row index.
    m_checkListHook = [this](const std::vector<SubmissionCheck::Finding> &findings) {
        TPruefListeForm form(findings, TPruefListeForm::Purpose::WebKalmo, this);
        form.exec();
        return std::pair{form.choice(), form.chosenIndex()};
    };
    resize(1000, 768);
}

TKalmoExportForm::~TKalmoExportForm() = default;

QWidget *TKalmoExportForm::buildFarmPage()
{
    auto *w = new QWidget(this);
    auto *form = new QFormLayout(w);
    // The farm and year numbers are ints formatted into the SQL.
    m_farmRow.OpenSQL(QStringLiteral("select * from Betriebe where ID = %1").arg(m_farm));
    m_yearRow.OpenSQL(
        QStringLiteral("select * from DuengeJahr where BetriebsNr = %1 and Duengejahr = %2").arg(m_farm).arg(m_year));
    auto *eu = new TDBStringEdit(w);
    eu->setDataSource(&m_farmRow, QStringLiteral("EU_NUMMER"));
    eu->setRO(true);
    form->addRow(QStringLiteral("EU_NUMMER"), eu);
    auto *organic = new THDBCheckBox(QStringLiteral("Betrieb bewirtschaftet ökologisch"), w);
    organic->setDataSource(&m_yearRow, QStringLiteral("IsOeko"));
    form->addRow(QString(), organic);
    m_farmExport = new QPushButton(QStringLiteral("Export webKALMO"), w);
    connect(m_farmExport, &QPushButton::clicked, this, [this] {
        // Posts a pending edit of the year row, such as the organic checkbox, before the farm file
        // is written.
        PostIfEditing(m_yearRow);
        const QString eu = m_farmRow.FieldByName(QStringLiteral("EU_NUMMER"))->AsString();
        if (KalmoFiles::WriteBetrieb(m_connection, m_farm, m_year, KalmoFiles::FarmFolder(m_programFolder, m_year, eu)))
            ShowFileLocation(KalmoFiles::FinishedText(m_programFolder, m_year));
    });
    form->addRow(QString(), m_farmExport);

    // Code lists of webKALMO, replaceable by the user.
    auto *lists = m_lists = new THComboBox(w);
    lists->addItems(CodeLists::Names());
    auto *exportList = new QPushButton(QStringLiteral("Codeliste exportieren"), w);
    auto *importList = new QPushButton(QStringLiteral("Codeliste importieren"), w);
    connect(exportList, &QPushButton::clicked, this, [this, lists] {
        const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Codeliste exportieren"),
                                                          lists->currentText() + QStringLiteral(".csv"),
                                                          QStringLiteral("Codeliste (*.csv *.txt)"));
        if (!file.isEmpty())
            exportCodeList(lists->currentText(), file);
    });
    connect(importList, &QPushButton::clicked, this, [this, lists] {
        const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Codeliste importieren"), QString(),
                                                          QStringLiteral("Codeliste (*.csv *.txt)"));
        if (!file.isEmpty())
            importCodeList(lists->currentText(), file);
    });
    auto *row = new QHBoxLayout;
    row->addWidget(lists);
    row->addWidget(exportList);
    row->addWidget(importList);
    form->addRow(QStringLiteral("Codelisten webKALMO"), row);

    m_grdCodelisten = new QTableWidget(0, 4, w);
    m_grdCodelisten->setObjectName(QStringLiteral("grdCodelisten"));
    m_grdCodelisten->setHorizontalHeaderLabels({QStringLiteral("Codeliste"), QStringLiteral("Herkunft"),
                                                QStringLiteral("Zeilen"), QStringLiteral("ohne Code")});
    m_grdCodelisten->verticalHeader()->hide();
    m_grdCodelisten->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grdCodelisten->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grdCodelisten->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grdCodelisten->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    form->addRow(QString(), m_grdCodelisten);
    m_lstOhneCode = new QListWidget(w);
    m_lstOhneCode->setObjectName(QStringLiteral("lstOhneCode"));
    form->addRow(QStringLiteral("Ohne Code im Betrieb"), m_lstOhneCode);
    // The grid row and the list choice for export and import stay the same list.
    connect(m_grdCodelisten, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (row >= 0)
            m_lists->setCurrentIndex(row);
    });
    // The row test avoids re-selecting a row that is already current. Setting the combo to its
    // present index emits no change, which ends the round trip between the two signals.
    connect(lists, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_grdCodelisten->currentRow() != index)
            m_grdCodelisten->selectRow(index);
        showMissingCodes();
    });
    showCodeLists();
    return w;
}

// One grid row per code list. The "ohne Code" column stays blank for a list whose missingKind is
// empty, which means the list is not read when files are written.
void TKalmoExportForm::showCodeLists()
{
    const QStringList names = CodeLists::Names();
    m_grdCodelisten->setRowCount(int(names.size()));
    for (int row = 0; row < names.size(); ++row) {
        const CodeLists::Overview o = CodeLists::Show(m_connection, names[row], m_farm);
        m_grdCodelisten->setItem(row, 0, new QTableWidgetItem(o.name));
        m_grdCodelisten->setItem(row, 1, new QTableWidgetItem(o.origin));
        m_grdCodelisten->setItem(row, 2, new QTableWidgetItem(QString::number(o.rows)));
        m_grdCodelisten->setItem(
            row, 3, new QTableWidgetItem(o.missingKind.isEmpty() ? QString() : QString::number(o.missing.size())));
    }
    m_grdCodelisten->resizeColumnToContents(0);
    // Keeps the grid selection on the list chosen in the combo, then refills the list of missing
    // codes.
    m_grdCodelisten->selectRow(m_lists->currentIndex());
    showMissingCodes();
}

// Shows one of three things: a note that the list is not read, a line saying every entry of the
// farm has a code, or one "number name" line per entry without a code.
void TKalmoExportForm::showMissingCodes()
{
    m_lstOhneCode->clear();
    const CodeLists::Overview o = CodeLists::Show(m_connection, m_lists->currentText(), m_farm);
    if (o.missingKind.isEmpty()) {
        m_lstOhneCode->addItem(QStringLiteral("Diese Liste wird beim Schreiben der Dateien nicht gelesen."));
        return;
    }
    if (o.missing.empty())
        m_lstOhneCode->addItem(QStringLiteral("Alle %1 des Betriebs haben einen Code.").arg(o.missingKind));
    for (const auto &[number, name] : o.missing)
        m_lstOhneCode->addItem(QStringLiteral("%1 %2").arg(number).arg(name));
}

// The page's WorkPage must already be in m_work. The five buttons are laid out three per row: read
// in, open and remember on the first row, setzen and export on the second. Their captions are keys
// into buttons, so captions on one page must be distinct.
QWidget *TKalmoExportForm::buildWorkPage(Page page)
{
    WorkPage &wp = *m_work[size_t(page - 1)];
    const PageNames n = names(page);
    auto *w = new QWidget(this);
    auto *layout = new QHBoxLayout(w);
    auto *left = new QVBoxLayout;
    auto *buttons = new QGridLayout;
    const char *captions[] = {n.readIn, n.open, n.remember, n.set, "Export webKALMO"};
    for (int i = 0; i < 5; ++i) {
        auto *b = new QPushButton(QString::fromUtf8(captions[i]), w);
        buttons->addWidget(b, i / 3, i % 3);
        wp.buttons.insert(QString::fromUtf8(captions[i]), b);
    }
    // setzen stays disabled until remember has stored a row.
    wp.buttons.value(QString::fromUtf8(n.set))->setEnabled(false);
    connect(wp.buttons.value(QString::fromUtf8(n.readIn)), &QPushButton::clicked, this, [this, page] { readIn(page); });
    // The Anbau page sets the fallow codes before its rows are opened.
    connect(wp.buttons.value(QString::fromUtf8(n.open)), &QPushButton::clicked, this, [this, page] {
        if (page == Anbau)
            KalmoReadIn::SetFallowCodes(m_connection);
        openRows(page);
    });
    connect(wp.buttons.value(QString::fromUtf8(n.remember)), &QPushButton::clicked, this,
            [this, page] { remember(page); });
    connect(wp.buttons.value(QString::fromUtf8(n.set)), &QPushButton::clicked, this,
            [this, page] { setFromRemembered(page); });
    connect(wp.buttons.value(QStringLiteral("Export webKALMO")), &QPushButton::clicked, this,
            [this, page] { writeFile(page); });
    left->addLayout(buttons);
    wp.grid = new TDBGridMod(w);
    left->addWidget(wp.grid, 1);
    layout->addLayout(left, 2);

    wp.panel = new TADOPanel(w);
    wp.panel->setDataSet(&wp.rows);
    auto *form = new QFormLayout(wp.panel);
    // The columns "setzen" copies are marked.
    const QStringList copied = KalmoReadIn::ColumnsToSet(QString::fromUtf8(n.table));
    for (const FieldSpec &s : specs(page)) {
        const QString field = QString::fromLatin1(s.field), caption = QString::fromUtf8(s.caption);
        QWidget *editor = nullptr;
        switch (s.kind) {
        case Kind::ReadOnly:
        case Kind::Text: {
            auto *e = new TDBStringEdit(wp.panel);
            e->setDataSource(&wp.rows, field);
            e->setRO(s.kind == Kind::ReadOnly);
            editor = e;
            break;
        }
        case Kind::Int: {
            auto *e = new TDBIntEdit(wp.panel);
            // Integer fields may be left empty.
            e->LeerErlaubt = TLeerErlaubt::Erlaubt;
            e->setDataSource(&wp.rows, field);
            editor = e;
            break;
        }
        case Kind::Float:
        case Kind::Float3: {
            auto *e = new TDBFlexEdit(wp.panel);
            e->DatenTyp = TDatenTyp::dtFloat;
            // Three decimals for Float3 fields, two otherwise.
            e->Genauigkeit = s.kind == Kind::Float3 ? 3 : 2;
            e->setDataSource(&wp.rows, field);
            editor = e;
            break;
        }
        case Kind::Date: {
            auto *e = new TDBDatumStringEdit(wp.panel);
            e->setDataSource(&wp.rows, field);
            editor = e;
            break;
        }
        case Kind::Choice: {
            auto *e = new THDBComboBox(wp.panel);
            e->AnzeigeListe = s.texts;
            e->setItems(s.values);
            e->setDataSource(&wp.rows, field);
            editor = e;
            break;
        }
        case Kind::Lookup: {
            auto *e = new THDBLookUpComboBox(wp.panel);
            e->setDataSource(&wp.rows, field);
            // Lookup 1 gets crop codes, 2 organic codes, and any other value mineral codes.
            if (s.lookup == 1)
                e->setListSource(&m_cropCodes, QStringLiteral("Code"), QStringLiteral("Anzeige"));
            else if (s.lookup == 2)
                e->setListSource(&m_organicCodes, QStringLiteral("org_code"), QStringLiteral("OrgDng"));
            else
                e->setListSource(&m_mineralCodes, QStringLiteral("Min_Code"), QStringLiteral("MinDunge"));
            editor = e;
            break;
        }
        }
        // Each editor is named after its field, so it can be found by the field name.
        editor->setObjectName(field);
        auto *label = new QLabel(caption, wp.panel);
        if (copied.contains(field))
            label->setStyleSheet(QStringLiteral("background:#ffffc0"));
        form->addRow(label, editor);
    }
    // The panel stays disabled until openRows has loaded the rows.
    wp.panel->setEnabled(false);
    auto *scroll = new QScrollArea(w);
    scroll->setWidget(wp.panel);
    scroll->setWidgetResizable(true);
    layout->addWidget(scroll, 3);

    // On Anbau, a changed Vegetationsbeginn is replaced by KalmoReadIn::ClampVegetationStart for
    // the year when that gives another date. Capturing wp by reference holds because the WorkPage
    // sits behind a unique_ptr, whose target does not move when m_work grows.
    if (page == Anbau)
        connect(&wp.rows, &TADODataSetMod::fieldChanged, this, [this, &wp](TField *f) {
            if (wp.clamping || f->FieldName().compare(QLatin1String("Vegetationsbeginn"), Qt::CaseInsensitive) != 0 ||
                f->IsNull())
                return;
            const QDate d = f->AsDateTime().date(), clamped = KalmoReadIn::ClampVegetationStart(d, m_year);
            if (d.isValid() && clamped != d) {
                wp.clamping = true;
                f->setAsDateTime(QDateTime(clamped, QTime(0, 0)));
                wp.clamping = false;
            }
        });
    return w;
}

// For Betrieb, only the caption "Export webKALMO" answers a button, the farm export; any other
// caption gives null.
QPushButton *TKalmoExportForm::button(Page page, const QString &caption) const
{
    if (page == Betrieb)
        return caption == QLatin1String("Export webKALMO") ? m_farmExport : nullptr;
    return m_work[size_t(page - 1)]->buttons.value(caption);
}

// For Betrieb, this answers the year row.
TADODataSetMod &TKalmoExportForm::rows(Page page)
{
    return page == Betrieb ? m_yearRow : m_work[size_t(page - 1)]->rows;
}

TADOPanel *TKalmoExportForm::panel(Page page) const
{
    return page == Betrieb ? nullptr : m_work[size_t(page - 1)]->panel;
}

int TKalmoExportForm::remembered(Page page) const
{
    return page == Betrieb ? 0 : m_work[size_t(page - 1)]->remembered;
}

// Posts a pending edit, then reopens the rows with WorkingRowsQuery. The grid is bound on the
// first open only. A database error is shown as a message, and the panel keeps its previous state.
void TKalmoExportForm::openRows(Page page)
{
    WorkPage &wp = *m_work[size_t(page - 1)];
    try {
        PostIfEditing(wp.rows);
        wp.rows.OpenSQL(KalmoFiles::WorkingRowsQuery(QString::fromUtf8(names(page).table), m_farm, m_year));
        if (!wp.grid->dataSetModel())
            wp.grid->setDataSet(&wp.rows, gridColumns(page));
        wp.panel->setEnabled(true);
    } catch (const EDatabaseError &e) {
        ShowInfo(e.message());
    }
}

void TKalmoExportForm::readIn(Page page)
{
    PostIfEditing(m_work[size_t(page - 1)]->rows);
    if (page == Betrieb)
        return;
    // Fills the page's table, refreshes the crop code list, and reopens the rows so the grid shows
    // the new data.
    work(page).readIn(m_connection, m_farm, m_year);
    m_cropCodes.Requery();
    openRows(page);
}

// Stores the ID of the current row and enables setzen. Without opened rows or with no rows,
// nothing changes.
void TKalmoExportForm::remember(Page page)
{
    WorkPage &wp = *m_work[size_t(page - 1)];
    if (!wp.rows.Active() || wp.rows.IsEmpty())
        return;
    wp.remembered = wp.rows.FieldByName(QStringLiteral("ID"))->AsInteger();
    wp.buttons.value(QString::fromUtf8(names(page).set))->setEnabled(true);
}

// Does nothing until a row has been remembered. The current row's ID is read before the copy,
// because reopening the rows moves the cursor; Locate then returns to that row.
void TKalmoExportForm::setFromRemembered(Page page)
{
    WorkPage &wp = *m_work[size_t(page - 1)];
    if (!wp.rows.Active() || wp.rows.IsEmpty() || wp.remembered == 0)
        return;
    PostIfEditing(wp.rows);
    const int current = wp.rows.FieldByName(QStringLiteral("ID"))->AsInteger();
    if (page == Betrieb)
        return;
    work(page).set(m_connection, current, wp.remembered);
    openRows(page);
    wp.rows.Locate(QStringLiteral("ID"), {current});
}

// Writes only after open has loaded the rows. The check is limited to this page's table. The
// check-list choice ZumSchlag, with an index in range, switches to this tab and moves to the
// offending row. Any choice other than Weiter stops without writing. After a successful write, the
// panel is disabled until the rows are opened again.
void TKalmoExportForm::writeFile(Page page)
{
    WorkPage &wp = *m_work[size_t(page - 1)];
    // Only rows the user has opened here are written.
    if (!wp.rows.Active())
        return;
    PostIfEditing(wp.rows);
    const QString eu = m_farmRow.FieldByName(QStringLiteral("EU_NUMMER"))->AsString();
    const QString folder = KalmoFiles::FarmFolder(m_programFolder, m_year, eu);
    if (page == Betrieb)
        return;
    const auto findings = KalmoCheck::Check(m_connection, m_farm, m_year, {QString::fromUtf8(names(page).table)});
    if (!findings.empty()) {
        const auto [choice, index] = m_checkListHook(KalmoCheck::ForCheckList(findings));
        if (choice == TPruefListeForm::Choice::ZumSchlag && index >= 0 && index < int(findings.size())) {
            m_pages->setCurrentIndex(page);
            wp.rows.Locate(QStringLiteral("ID"), {findings[size_t(index)].row});
            wp.grid->setFocus();
        }
        if (choice != TPruefListeForm::Choice::Weiter)
            return;
    }
    if (work(page).write(m_connection, m_farm, m_year, folder)) {
        ShowFileLocation(KalmoFiles::FinishedText(m_programFolder, m_year));
        wp.panel->setEnabled(false);
    }
}

void TKalmoExportForm::exportCodeList(const QString &name, const QString &file)
{
    // Shows either the problem CodeLists::Export answered or where the file was saved.
    const QString problem = CodeLists::Export(m_connection, name, file);
    ShowInfo(problem.isEmpty() ? QStringLiteral("Die Codeliste %1 wurde in \"%2\" gespeichert.").arg(name, file)
                               : problem);
}

void TKalmoExportForm::importCodeList(const QString &name, const QString &file)
{
    // Pending edits of all four work pages are posted before the list is replaced. When Import
    // answers problems, the message says the list is unchanged. Otherwise all three lookup lists
    // are requeried and the overview is refilled before the row count is shown.
    for (WorkPage *wp : {m_work[0].get(), m_work[1].get(), m_work[2].get(), m_work[3].get()})
        PostIfEditing(wp->rows);
    int rows = 0;
    const QStringList problems = CodeLists::Import(m_connection, name, file, &rows);
    if (!problems.isEmpty()) {
        ShowInfo(QStringLiteral("Die Codeliste %1 wurde nicht geändert:\r\n").arg(name) +
                 problems.join(QStringLiteral("\r\n")));
        return;
    }
    m_cropCodes.Requery();
    m_organicCodes.Requery();
    m_mineralCodes.Requery();
    showCodeLists();
    ShowInfo(QStringLiteral("Die Codeliste %1 wurde ersetzt (%2 Zeilen).").arg(name).arg(rows));
}
