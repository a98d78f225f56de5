/*
 * Runs the fertilization-records dialog for one farm and year. It holds a field list, the records
 * of the current field below it, an entry panel for each record category bound to the same record
 * dataset, and two nutrient-statement pages. Scrolling the field list runs fieldChanged, which
 * saves or discards the pending record and reloads the crop lists and the field's records.
 * Scrolling the records runs recordChanged, which shows the panel for the record's category.
 * Printing, the compliance check, changing field, opening a statement page and closing all first
 * save the pending record through postPendingRecord and stop if it is refused.
 */
#include "records/ui/TAufzeichnungsForm.h"

#include "controls/Choices.h"
#include "controls/ControlHooks.h"
#include "controls/DBEdits.h"
#include "controls/Edits.h"
#include "controls/Panels.h"
#include "controls/TDBGridMod.h"
#include "controls/THF1Book.h"
#include "masterdata/ui/TVorauswahlForm.h"
#include "output/TPDFDruckausgabe.h"
#include "output/ui/ReportPreview.h"
#include "records/ApplicationRecords.h"
#include "records/RecordExports.h"
#include "records/RecordQueries.h"
#include "records/RecordReports.h"
#include "records/ui/TEinhaltungsForm.h"
#include "records/ui/TNaehrstoffeinsatzSeite.h"
#include "rules/OrdinanceRules.h"
#include "store/DatabaseError.h"
#include "store/Dialogs.h"
#include "store/TADOModConnection.h"
#include "store/TextHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

using namespace ApplicationRecords;

namespace {
// Background for record rows whose Jahr is later than the year of the current field; the record
// grid's decorate hook returns it.
const QColor kFollowingYear(120, 160, 99);

// Maps a category to the background colour of its entry panel; any other value yields a
// default-constructed, invalid QColor.
QColor panelColour(int kategorie)
{
    switch (kategorie) {
    case Mineral:
        return QColor(202, 228, 249);
    case Organisch:
        return QColor(255, 211, 168);
    case Leguminosen:
        return QColor(221, 214, 226);
    case Beweidung:
        return QColor(197, 234, 179);
    case AndereStoffe:
        return QColor(217, 225, 234);
    default:
        return QColor();
    }
}

// An empty string for a null field keeps a missing value from showing as zero; the callers ask for
// two decimals for sizes and amounts and one for nutrient values.
QString fixedOrEmpty(const TField *f, int decimals)
{
    return f->IsNull() ? QString() : FormatFixed(decimals, f->AsFloat());
}
} // namespace

// The calculated fields and dataset hooks are set before any dataset opens. The master lists open
// before the field list, because the record panels look up into them. The field list's AfterScroll
// is attached only after its first explicit fieldChanged, so opening the list does not load the
// records twice.
TAufzeichnungsForm::TAufzeichnungsForm(TADOModConnection &connection, int farm, int year, const QString &farmName,
                                       QWidget *parent)
    : QDialog(parent), m_connection(connection), m_farm(farm), m_year(year), m_dsSchlag(&connection),
      m_dsDung(&connection), m_dsAnbau(&connection), m_dsMinDung(&connection), m_dsOrgDung(&connection),
      m_dsTiere(&connection), m_dsStoffe(&connection)
{
    setWindowTitle(QStringLiteral("Düngungsaufzeichnung:  %1 / %2").arg(farmName).arg(year));
    m_farmName = farmName;

    // Field list with its display columns.
    m_dsSchlag.AddCalculatedField(QStringLiteral("GroesseText"), FieldType::String, 20);
    // Holds "yes" or "no" from whether the ordinance rules count the field's
    // BewirtschaftungsAuflagen value as a nitrate area.
    m_dsSchlag.AddCalculatedField(QStringLiteral("Nitratgebiet"), FieldType::String, 4);
    // Computed for each row. A field without a stored size shows an empty GroesseText instead of
    // "0,00".
    m_dsSchlag.OnCalcFields = [](TADODataSetMod &ds) {
        ds.FieldByName(QStringLiteral("GroesseText"))
            ->setAsString(fixedOrEmpty(ds.FieldByName(QStringLiteral("Groesse")), 2));
        ds.FieldByName(QStringLiteral("Nitratgebiet"))
            ->setAsString(RecordQueries::YesNo(OrdinanceRules::IsNitrateArea(
                ds.FieldByName(QStringLiteral("BewirtschaftungsAuflagen"))->AsInteger())));
    };
    // Record list: the amounts in the decimals the farmer reads, the category and the target crop by name.
    for (const char *name : {"MengeText", "KategorieName", "GedKultur", "NgesText", "NverfText", "PgesText", "HDText"})
        m_dsDung.AddCalculatedField(QString::fromLatin1(name), FieldType::String, 120);
    // Reads m_cropLabels, which fieldChanged fills before it opens this dataset. A ProbenID
    // missing from the map gives an empty crop label.
    m_dsDung.OnCalcFields = [this](TADODataSetMod &ds) {
        auto f = [&](const char *name) { return ds.FieldByName(QString::fromLatin1(name)); };
        // Grazing and the flat legume value have no amount; a "0,00" there would read as nothing applied.
        const int k = f("Kategorie")->AsInteger();
        // Example: a grazing row, or a legume row with IsLegumPauschal 1, gets an empty Menge text
        // even when Menge holds a number.
        const bool noAmount = k == Beweidung || (k == Leguminosen && f("IsLegumPauschal")->AsInteger() == 1);
        f("MengeText")->setAsString(noAmount ? QString() : fixedOrEmpty(f("Menge"), 2));
        f("KategorieName")->setAsString(CategoryName(f("Kategorie")->AsInteger()));
        f("GedKultur")->setAsString(m_cropLabels.value(f("ProbenID")->AsInteger()));
        f("NgesText")->setAsString(fixedOrEmpty(f("Nges"), 1));
        f("NverfText")->setAsString(fixedOrEmpty(f("Nverf"), 1));
        f("PgesText")->setAsString(fixedOrEmpty(f("Pges"), 1));
        f("HDText")->setAsString(RecordQueries::YesNo(f("IstHerbstDuengung")->AsBoolean()));
    };
    // PrepareRecord checks the record against the current field's size, 0.0 when the field list is
    // empty. A refused record shows its reason here, and EAbort stops the post. postPendingRecord
    // then returns false without a second message.
    m_dsDung.BeforePost = [this](TADODataSetMod &ds) {
        const QString problem = PrepareRecord(
            ds, m_dsSchlag.IsEmpty() ? 0.0 : m_dsSchlag.FieldByName(QStringLiteral("Groesse"))->AsFloat());
        if (!problem.isEmpty()) {
            ShowInfo(problem);
            throw EAbort();
        }
    };
    // Each move in the record list switches the entry panel to the new row's category.
    m_dsDung.AfterScroll = [this](TADODataSetMod &) { recordChanged(); };
    // Reacts to single field edits in the record dataset, one field name at a time.
    connect(&m_dsDung, &TADODataSetMod::fieldChanged, this, [this](TField *field) {
        // The date check is deferred with a zero-delay timer, so it runs after the edit has
        // finished. m_checkingDate in checkDate keeps a second check from starting while its
        // message is open.
        if (field->FieldName() == QLatin1String("Datum"))
            QTimer::singleShot(0, this, [this] { checkDate(); });
        else if (field->FieldName() == QLatin1String("IsLegumPauschal")) {
            // The legume switch first applies RecordRules to the record, then updates which amount
            // widgets are visible.
            RecordRules(m_dsDung, field->FieldName());
            showLegumeAmount();
        } else if (field->FieldName() == QLatin1String("DngNummer"))
            showLegumeAmount();
    });

    auto *outer = new QVBoxLayout(this);
    // The page order fixes the indices used below: 0 for the records, 1 for the whole farm, 2 for
    // the nitrate area. showBalancePage and the currentChanged handler rely on these numbers.
    m_pages = new THPageControl(this);
    m_pages->addTab(buildRecordPage(), QStringLiteral("Aufzeichnungspflicht"));
    m_balanceFarm =
        new TNaehrstoffeinsatzSeite(connection, farm, year, NutrientStatement::Scope::Gesamtbetrieb, m_pages);
    m_balanceRed = new TNaehrstoffeinsatzSeite(connection, farm, year, NutrientStatement::Scope::Nitratgebiet, m_pages);
    // Each page's print button prints the statement for that page's own scope.
    for (TNaehrstoffeinsatzSeite *page : {m_balanceFarm, m_balanceRed})
        connect(page->printButton(), &QPushButton::clicked, this, [this, page] { printStatement(page->scope()); });
    m_pages->addTab(m_balanceFarm, QStringLiteral("Betrieblicher Nährstoffeinsatz Gesamtbetrieb"));
    m_pages->addTab(m_balanceRed, QStringLiteral("Betrieblicher Nährstoffeinsatz Nitratgebiet"));
    // The nitrate-area tab is shown only for years where HasNitrateAreaPage holds. showBalancePage
    // checks the same rule again before refreshing that page.
    m_pages->setTabVisible(2, NutrientStatement::HasNitrateAreaPage(year));
    m_pages->setCurrentIndex(0);
    connect(m_balanceFarm->exportButton(), &QPushButton::clicked, this,
            [this] { exportReportingFile(RecordExports::kStatementPrefix); });
    connect(m_balanceRed->exportButton(), &QPushButton::clicked, this,
            [this] { exportReportingFile(RecordExports::kNitrateStatementPrefix); });
    // The statement is recomputed whenever its page is shown; records may have changed on page 0.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 1 || index == 2)
            showBalancePage(index);
    });
    outer->addWidget(m_pages, 1);

    auto *bottom = new QHBoxLayout;
    auto *mandatory = new QLabel(QStringLiteral("* Pflichtfelder"), this);
    mandatory->setStyleSheet(QStringLiteral("color: red"));
    bottom->addWidget(mandatory);
    bottom->addStretch();
    // Each button is also stored in m_buttons under its exact caption. Later lookups such as the
    // "setzen" buttons must use the same string, trailing spaces included.
    auto addBottom = [&](const QString &caption, const std::function<void()> &action) {
        auto *b = new QPushButton(caption, this);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, action);
        bottom->addWidget(b);
        m_buttons[caption] = b;
        return b;
    };
    // The master lists are closed while the pre-selection runs and reopened afterwards. The
    // pending record is posted first, so the reload that follows does not drop it.
    addBottom(QStringLiteral("Vorauswahl"), [this] {
        PostIfEditing(m_dsDung);
        closeMasterLists();
        ShowPreSelection(m_connection, m_farm, m_year, this, m_preSelectionHook);
        openMasterLists();
        // Closing the pre-selection rewrites the records' nutrient values from the master data.
        reloadRecords();
    })->setToolTip(QStringLiteral("Vorauswahl der benötigten Kulturen."));
    addBottom(QStringLiteral("Einhaltungsprüfung"), [this] {
        openComplianceCheck();
    })->setToolTip(QStringLiteral("Die Aufzeichnungen gegen die Grenzen der Düngeverordnung prüfen."));
    // The calculator is opened only through the control hook; the dialog keeps no state for it.
    addBottom(QStringLiteral("Taschenrechner"), [] { ControlHooks::ClipboardCalculatorHook()(); });
    // Added without a click handler here, but stored in m_buttons under its caption like the other
    // buttons.
    auto *print = new TPrintBitBtn(QStringLiteral("Bildschirmdruck"), this);
    print->setAutoDefault(false);
    bottom->addWidget(print);
    m_buttons[QStringLiteral("Bildschirmdruck")] = print;
    // close() goes through done(), which keeps the window open while the pending record cannot be
    // saved.
    addBottom(QStringLiteral("Hauptmenü"), [this] { close(); });
    outer->addLayout(bottom);

    // The master lists must be open before the field list opens, because fieldChanged shows
    // records whose lookup boxes read from them.
    openMasterLists();
    m_dsSchlag.setCommandText(FieldListQuery());
    m_dsSchlag.SetParam(QStringLiteral("f"), ParamType::Integer, farm);
    m_dsSchlag.SetParam(QStringLiteral("j"), ParamType::Integer, year);
    m_dsSchlag.Open();
    // Loads the crops and records of the first field once; the AfterScroll hook set on the next
    // line does this for every later move.
    fieldChanged();
    m_dsSchlag.AfterScroll = [this](TADODataSetMod &) { fieldChanged(); };

    // Every caption is whole at the size of a 1024 x 768 screen.
    resize(1024, 768);
    // Centres the dialog on the parent's screen; without a parent the window system places it.
    if (parent && parent->screen())
        move(parent->screen()->availableGeometry().center() - rect().center());
}

// Builds page 0: the action bar and search box, the field grid, two rows of record buttons, the
// record grid and the hidden-tab control of entry panels. Every button goes into m_buttons under
// its caption.
QWidget *TAufzeichnungsForm::buildRecordPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);

    auto *bar = new QHBoxLayout;
    // Captions double as m_buttons keys, so padded captions such as the CSV one must be matched
    // exactly wherever they are looked up.
    const std::pair<QString, std::function<void()>> actions[] = {
        {QStringLiteral("drucken"), [this] { printFieldRecords(false); }},
        {QStringLiteral("alle drucken"), [this] { printFieldRecords(true); }},
        {QStringLiteral("Excel-Export"), [this] { exportWorkbook(); }},
        {QStringLiteral("CSV-Export     "), [this] { exportCsv(); }},
    };
    for (const auto &[caption, action] : actions) {
        auto *b = new QPushButton(caption, page);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, action);
        bar->addWidget(b);
        m_buttons[caption] = b;
    }
    // The reporting-obligation export writes this file without the window; the button stays hidden.
    auto *applications = new QPushButton(QStringLiteral("Datenexport Düngung"), page);
    applications->setAutoDefault(false);
    applications->setVisible(false);
    connect(applications, &QPushButton::clicked, this,
            [this] { exportReportingFile(RecordExports::kApplicationsPrefix); });
    bar->addWidget(applications);
    m_buttons[applications->text()] = applications;
    bar->addSpacing(20);
    bar->addWidget(new QLabel(QStringLiteral("Suchen"), page));
    m_search = new TSuchEdit(page);
    m_search->setDataset(&m_dsSchlag);
    // Searching starts on the field name until a column header is clicked.
    m_search->SuchFeld = QStringLiteral("SchlagName");
    bar->addWidget(m_search);
    bar->addStretch();
    layout->addLayout(bar);

    m_grdSchlag = new TDBGridMod(page);
    // Column positions matter to the decorate hook below: GroesseText is column 5 and Nitratgebiet
    // is column 8.
    m_grdSchlag->setDataSet(&m_dsSchlag, {{QStringLiteral("Jahr"), QStringLiteral("Jahr")},
                                          {QStringLiteral("SchlagNr"), QStringLiteral("SchlagNr")},
                                          {QStringLiteral("SchlagName"), QStringLiteral("SchlagName")},
                                          {QStringLiteral("Feldblock"), QStringLiteral("Feldblock")},
                                          {QStringLiteral("Parzelle"), QStringLiteral("Parzelle")},
                                          {QStringLiteral("GroesseText"), QStringLiteral("Größe (ha)")},
                                          {QStringLiteral("Kultur"), QStringLiteral("aktuelle Kultur nach DüV")},
                                          {QStringLiteral("BG"), QStringLiteral("Bodengruppe")},
                                          {QStringLiteral("Nitratgebiet"), QStringLiteral("Nitratgebiet")}});
    m_grdSchlag->setTitleClickSorts(false);
    m_grdSchlag->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grdSchlag->setSelectionBehavior(QAbstractItemView::SelectRows);
    // An empty QVariant leaves the model's default for that role and cell.
    m_grdSchlag->dataSetModel()->decorate = [](int, int column, int role) -> QVariant {
        if (role == Qt::TextAlignmentRole && column == 5)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        if (role == Qt::FontRole && column == 8) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return QVariant();
    };
    // The clicked column becomes the search column.
    connect(m_grdSchlag->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        const auto &columns = m_grdSchlag->dataSetModel()->columns();
        if (section >= 0 && section < columns.size())
            m_search->SuchFeld = columns[section].field == QLatin1String("GroesseText") ? QStringLiteral("Groesse")
                                                                                        : columns[section].field;
    });
    layout->addWidget(m_grdSchlag, 3);

    // Two rows keep the window within the width of a common laptop screen.
    auto *buttons = new QGridLayout;
    // The add lambda places each button at the current buttonRow and the next column. Resetting
    // both values starts the second row at column 0.
    int column = 0, buttonRow = 0;
    auto add = [&](const QString &caption, const std::function<void()> &action) {
        auto *b = new QPushButton(caption, page);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, action);
        buttons->addWidget(b, buttonRow, column++);
        m_buttons[caption] = b;
        return b;
    };
    add(QStringLiteral("Mineralünger hinzu"), [this] { addRecord(Mineral); });
    add(QStringLiteral("Org.-Dünger hinzu"), [this] { addRecord(Organisch); });
    add(QStringLiteral("Andere Stoffe hinzu"), [this] { addRecord(AndereStoffe); });
    add(QStringLiteral("Weidehaltung hinzu"), [this] { addRecord(Beweidung); });
    add(QStringLiteral("Dünger löschen"), [this] { deleteRecord(); });
    buttonRow = 1;
    column = 0;
    add(QStringLiteral("Einzeldünger merken"), [this] { rememberSingle(); });
    add(QStringLiteral("alle Dünger merken  "), [this] { rememberAll(); });
    add(QStringLiteral("Weidehaltung merken"), [this] { rememberGrazing(); });
    // The three "setzen" buttons stay disabled until the matching "merken" action has stored a
    // record or crop ID.
    add(QStringLiteral("Einzeldünger setzen"), [this] { setSingle(); })->setEnabled(false);
    add(QStringLiteral("alle Dünger setzen   "), [this] { setAll(); })->setEnabled(false);
    add(QStringLiteral("Weidehaltung setzen"), [this] { setGrazing(); })->setEnabled(false);
    // The second row fills columns 0 to 5, so the stretch on column 6 keeps both rows packed to
    // the left.
    buttons->setColumnStretch(6, 1);
    layout->addLayout(buttons);

    m_grdDung = new TDBGridMod(page);
    // Columns by position: 0 date, 1 amount, 2 category, 3 fertilizer, 4 crop, 5 to 7 the N, Nverf
    // and P values, 8 autumn flag. The decorate hook uses these indices.
    m_grdDung->setDataSet(&m_dsDung, {{QStringLiteral("Datum"), QStringLiteral("Datum")},
                                      {QStringLiteral("MengeText"), QStringLiteral("Menge")},
                                      {QStringLiteral("KategorieName"), QStringLiteral("KategorieName")},
                                      {QStringLiteral("Dng"), QStringLiteral("Düngung")},
                                      {QStringLiteral("GedKultur"), QStringLiteral("gedüngte Kultur")},
                                      {QStringLiteral("NgesText"), QStringLiteral("N (kg/ha)")},
                                      {QStringLiteral("NverfText"), QStringLiteral("Nverf (kg/ha)")},
                                      {QStringLiteral("PgesText"), QStringLiteral("P (kg/ha)")},
                                      {QStringLiteral("HDText"), QStringLiteral("HD")}});
    m_grdDung->setTitleClickSorts(false);
    m_grdDung->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grdDung->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grdDung->dataSetModel()->decorate = [this](int row, int column, int role) -> QVariant {
        if (role == Qt::FontRole && (column == 0 || column == 2)) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        if (role == Qt::TextAlignmentRole && (column == 1 || (column >= 5 && column <= 7)))
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        // Records of the following year's crop stand out in the earlier year.
        if (role == Qt::BackgroundRole) {
            // FindField yields no field when the record query has no Jahr column; then no row is
            // coloured. Example: a field of one year and a record whose Jahr is the next year get
            // kFollowingYear behind that row.
            const TField *jahr = m_dsDung.FindField(QStringLiteral("Jahr"));
            if (jahr && m_dsDung.valueAt(row, jahr->Index()).toInt() > fieldYear())
                return kFollowingYear;
        }
        return QVariant();
    };
    // Long fertilizer and crop names are cut (the hint shows them whole) so that the amounts stay in view.
    for (int column : {3, 4}) {
        m_grdDung->horizontalHeader()->setSectionResizeMode(column, QHeaderView::Interactive);
        m_grdDung->setColumnWidth(column, 250);
    }
    layout->addWidget(m_grdDung, 3);

    // Tab 0 is a blank page for "no record", followed by one panel per category from Mineral to
    // AndereStoffe. recordChanged uses the category value itself as the tab index, so this order
    // must follow the category numbering with the blank page first.
    m_entry = new THPageControl(page);
    m_entry->setTabsSichtbar(TTabsSichtbar::NichtSichtbar);
    m_entry->addTab(new QWidget(m_entry), QString());
    for (int k = Mineral; k <= AndereStoffe; ++k)
        m_entry->addTab(buildEntryPage(k), CategoryName(k));
    m_entry->setCurrentIndex(0);
    layout->addWidget(m_entry, 2);
    return page;
}

// Builds one category's panel, bound to m_dsDung and tinted by panelColour. Its widgets are stored
// in m_entries under keys of the form "<category>/<field>", the form that entry() lookups in the
// focus and visibility code use. Each helper lambda adds one row at the current row and moves row
// on.
QWidget *TAufzeichnungsForm::buildEntryPage(int kategorie)
{
    auto *panel = new TADOPanel(m_entry);
    panel->setDataSet(&m_dsDung);
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, panelColour(kategorie));
    panel->setPalette(palette);
    m_panels[kategorie] = panel;
    auto *grid = new QGridLayout(panel);
    int row = 0;
    auto remember = [&](const QString &field, QWidget *w) {
        m_entries[QString::number(kategorie) + QLatin1Char('/') + field] = w;
    };
    auto label = [&](const QString &text, int r, int c) {
        auto *l = new QLabel(text, panel);
        grid->addWidget(l, r, c);
        return l;
    };
    auto date = [&](const QString &caption) {
        label(caption, row, 0);
        auto *e = new TDBFlexEdit(panel);
        e->DatenTyp = TDatenTyp::dtDatum;
        e->setDataSource(&m_dsDung, QStringLiteral("Datum"));
        e->setMaximumWidth(110);
        grid->addWidget(e, row++, 1);
        remember(QStringLiteral("Datum"), e);
        return e;
    };
    // Both bounds are checked: values below 0 or above MaxMenge are outside the allowed range.
    auto amount = [&](const QString &caption, const QString &unit, int decimals) {
        label(caption, row, 0);
        auto *e = new TDBFlexEdit(panel);
        e->DatenTyp = TDatenTyp::dtFloat;
        e->Genauigkeit = decimals;
        e->Minwert = 0;
        e->MaxWert = MaxMenge;
        e->IsGrossKleinTest = Max_Grenz_Min_Grenz;
        e->setDataSource(&m_dsDung, QStringLiteral("Menge"));
        e->setMaximumWidth(110);
        grid->addWidget(e, row, 1);
        if (!unit.isEmpty())
            label(unit, row, 2);
        ++row;
        remember(QStringLiteral("Menge"), e);
        return e;
    };
    // Binds DngNummer to a master list of this category. A pick runs takeMasterRow with
    // picked=true, so problems reported while copying are shown. The event filter fills the first
    // row when an empty record's box gains focus.
    auto master = [&](const QString &caption, TADODataSetMod &list, int rows) {
        label(caption, row, 0);
        auto *c = new THDBLookUpComboBox(panel);
        const MasterColumns columns = MasterListColumns(kategorie);
        c->setListSource(&list, columns.key, columns.name);
        c->setDataSource(&m_dsDung, QStringLiteral("DngNummer"));
        c->setMaxVisibleItems(rows);
        c->setMinimumWidth(420);
        c->OnIsGeaendert = [this](THDBLookUpComboBox &box) { takeMasterRow(box.currentData().toInt(), true); };
        c->installEventFilter(this);
        grid->addWidget(c, row++, 1, 1, 3);
        remember(QStringLiteral("DngNummer"), c);
        return c;
    };
    // Lists m_dsAnbau, which fieldChanged filters to the current Parzelle, so only the shown
    // field's crops can be chosen. A change copies the target crop into the record through
    // takeTargetCrop.
    auto crop = [&](const QString &caption) {
        label(caption, row, 0);
        auto *c = new THDBLookUpComboBox(panel);
        c->setListSource(&m_dsAnbau, QStringLiteral("ID"), QStringLiteral("Bezeichnung"));
        c->setDataSource(&m_dsDung, QStringLiteral("ProbenID"));
        c->setMinimumWidth(300);
        c->OnIsGeaendert = [this](THDBLookUpComboBox &box) { takeTargetCrop(box.currentData().toInt()); };
        grid->addWidget(c, row++, 1, 1, 3);
        remember(QStringLiteral("ProbenID"), c);
        return c;
    };
    auto autumn = [&] {
        auto *c = new THDBCheckBox(
            QStringLiteral("  Ist Herbstdüngung zu Winterraps, Wintergerste oder Winterbraugerste (bitte "
                           "Ausbringungsobergrenzen beachten)"),
            panel);
        c->setDataSource(&m_dsDung, QStringLiteral("IstHerbstDuengung"));
        QFont bold = c->font();
        bold.setBold(true);
        c->setFont(bold);
        grid->addWidget(c, row++, 0, 1, 4);
        remember(QStringLiteral("IstHerbstDuengung"), c);
    };

    switch (kategorie) {
    case Mineral:
        date(QStringLiteral("Datum Ausbringung"));
        amount(QStringLiteral("Ausbringmenge"), QStringLiteral("dt/ha"), 2);
        master(QStringLiteral("Düngerart"), m_dsMinDung, 20);
        crop(QStringLiteral("gedüngte Kultur"));
        autumn();
        break;
    case Organisch:
        date(QStringLiteral("Datum Ausbringung"));
        amount(QStringLiteral("Ausbringmenge"), QStringLiteral("m³ bzw. t/ha"), 2);
        master(QStringLiteral("Düngerart"), m_dsOrgDung, 20);
        crop(QStringLiteral("gedüngte Kultur"));
        autumn();
        break;
    // The legume name is read-only here because it is set from the master data. The combo writes
    // "0" for an amount per dt of the main crop product and "1" for the flat per-hectare value.
    // showLegumeAmount hides the amount for "1".
    case Leguminosen: {
        label(QStringLiteral("Leguminosenart"), row, 0);
        auto *name = new TDBStringEdit(panel);
        name->setDataSource(&m_dsDung, QStringLiteral("Dng"));
        name->setRO(true);
        grid->addWidget(name, row++, 1, 1, 3);
        remember(QStringLiteral("Dng"), name);
        label(QStringLiteral("Angabe in"), row, 0);
        auto *kind = new THDBComboBox(panel);
        kind->AnzeigeListe = {QStringLiteral("dt FM Haupternteprodukt"), QStringLiteral("ha Anbaufläche")};
        kind->setItems({QStringLiteral("0"), QStringLiteral("1")});
        kind->setDataSource(&m_dsDung, QStringLiteral("IsLegumPauschal"));
        kind->Fehler_Faerben = TFehlerFaeben::cnstFaerbenWennNull;
        kind->installEventFilter(this);
        grid->addWidget(kind, row++, 1);
        remember(QStringLiteral("IsLegumPauschal"), kind);
        // The label is kept so that showLegumeAmount can hide it together with the amount edit.
        m_legumeAmountLabel = label(QStringLiteral("Gesamtmenge (dt/ha FM)"), row, 0);
        auto *menge = new TDBFlexEdit(panel);
        menge->DatenTyp = TDatenTyp::dtFloat;
        menge->Genauigkeit = 1;
        menge->Minwert = 0;
        menge->MaxWert = MaxMenge;
        menge->IsGrossKleinTest = Max_Grenz_Min_Grenz;
        menge->LeerErlaubt = TLeerErlaubt::NichtErlaubt;
        menge->setDataSource(&m_dsDung, QStringLiteral("Menge"));
        menge->setMaximumWidth(110);
        grid->addWidget(menge, row++, 1);
        remember(QStringLiteral("Menge"), menge);
        break;
    }
    // The animal group box is the first widget of the grazing panel, which is why addRecord
    // focuses DngNummer for grazing instead of Datum.
    case Beweidung: {
        auto *animals = master(QStringLiteral("Tiergruppe"), m_dsTiere, 30);
        animals->Fehler_Faerben = TFehlerFaeben::cnstFaerbenWennNull;
        // A decimals value of 0 makes an integer edit. Every number here must be filled and lie
        // between 0 and the given maximum.
        auto number = [&](const QString &caption, const QString &unit, const QString &field, int decimals, double max) {
            label(caption, row, 0);
            auto *e = new TDBFlexEdit(panel);
            e->DatenTyp = decimals > 0 ? TDatenTyp::dtFloat : TDatenTyp::dtInteger;
            e->Genauigkeit = decimals;
            e->Minwert = 0;
            e->MaxWert = max;
            e->IsGrossKleinTest = Max_Grenz_Min_Grenz;
            e->LeerErlaubt = TLeerErlaubt::NichtErlaubt;
            e->setDataSource(&m_dsDung, field);
            e->setMaximumWidth(110);
            grid->addWidget(e, row, 1);
            label(unit, row++, 2);
            remember(field, e);
        };
        number(QStringLiteral("Anzahl Tiere\nbzw. Stallplätze"), QStringLiteral("(Stück)"),
               QStringLiteral("WeideTiere"), 1, MaxWeideTiere);
        number(QStringLiteral("Tage (24 h)"), QStringLiteral("(d)"), QStringLiteral("WeideTage"), 0, MaxWeideTage);
        // On this panel Datum holds the end of grazing, not an application date.
        date(QStringLiteral("Ende der Weidehaltung"));
        crop(QStringLiteral("beweidete Kultur"));
        auto *title = label(QStringLiteral("Weidehaltung"), row++, 0);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        break;
    }
    case AndereStoffe:
        date(QStringLiteral("Datum Ausbringung"));
        amount(QStringLiteral("Ausbringmenge"), QStringLiteral("m³ bzw. t/ha"), 2);
        master(QStringLiteral("Stoffart"), m_dsStoffe, 20);
        crop(QStringLiteral("gedüngte Kultur"));
        autumn();
        break;
    default:
        break;
    }
    // OK and Abbruch act on m_dsDung.
    auto *okRow = new QHBoxLayout;
    auto *ok = new TDBOKBitBtn(QStringLiteral("OK"), panel);
    ok->setDataSet(&m_dsDung);
    ok->setReAktion(TOKBitBTNReAktion::raOK);
    auto *cancel = new TDBOKBitBtn(QStringLiteral("Abbruch"), panel);
    cancel->setDataSet(&m_dsDung);
    cancel->setReAktion(TOKBitBTNReAktion::raCancel);
    // Both hand the focus back to the record list; leaving the panel saves, "Abbruch" has discarded first.
    ok->ZielActivecontrol = m_grdDung;
    cancel->ZielActivecontrol = m_grdDung;
    okRow->addWidget(ok);
    okRow->addWidget(cancel);
    okRow->addStretch();
    grid->addLayout(okRow, row++, 0, 1, 4);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(row, 1);
    // Object names carry the category, so each panel's buttons differ by name.
    ok->setObjectName(QStringLiteral("OK%1").arg(kategorie));
    cancel->setObjectName(QStringLiteral("Abbruch%1").arg(kategorie));
    return panel;
}

// m_dsAnbau is not among these lists; fieldChanged opens it for each field.
void TAufzeichnungsForm::openMasterLists()
{
    OpenMasterList(m_dsMinDung, Mineral, m_farm);
    OpenMasterList(m_dsOrgDung, Organisch, m_farm);
    OpenMasterList(m_dsTiere, Beweidung, m_farm);
    OpenMasterList(m_dsStoffe, AndereStoffe, m_farm);
}

// Closes only the four lists that openMasterLists opens.
void TAufzeichnungsForm::closeMasterLists()
{
    for (TADODataSetMod *ds : {&m_dsMinDung, &m_dsOrgDung, &m_dsTiere, &m_dsStoffe})
        ds->Close();
}

// Returns 0 when the field list is closed or empty; addRecord refuses to run in that case.
int TAufzeichnungsForm::currentParzelle() const
{
    return m_dsSchlag.Active() && !m_dsSchlag.IsEmpty()
               ? m_dsSchlag.FieldByName(QStringLiteral("Parzelle"))->AsInteger()
               : 0;
}

int TAufzeichnungsForm::currentKulturId() const
{
    return m_dsSchlag.Active() && !m_dsSchlag.IsEmpty()
               ? m_dsSchlag.FieldByName(QStringLiteral("Kultur_ID"))->AsInteger()
               : 0;
}

// Falls back to the dialog's year when no field is shown.
int TAufzeichnungsForm::fieldYear() const
{
    return m_dsSchlag.Active() && !m_dsSchlag.IsEmpty() ? m_dsSchlag.FieldByName(QStringLiteral("Jahr"))->AsInteger()
                                                        : m_year;
}

// A record that cannot be saved is discarded rather than carried over to the next field. The crop
// list and the record list are then reopened for the field now current.
void TAufzeichnungsForm::fieldChanged()
{
    if (!postPendingRecord())
        CancelIfEditing(m_dsDung);
    const int year = fieldYear();
    const int parzelle = currentParzelle();
    // The crops of the farm in the field's year and the next; the target-crop lists show the field's own.
    m_dsAnbau.Close();
    // The labels of the record list are read from every crop: the list still carries the restriction to the
    // field shown before.
    m_dsAnbau.setFiltered(false);
    m_dsAnbau.setCommandText(CropListQuery());
    m_dsAnbau.SetParam(QStringLiteral("f"), ParamType::Integer, m_farm);
    m_dsAnbau.SetParam(QStringLiteral("j"), ParamType::Integer, year);
    m_dsAnbau.Open();
    m_cropLabels.clear();
    for (m_dsAnbau.First(); !m_dsAnbau.Eof(); m_dsAnbau.Next())
        m_cropLabels.insert(m_dsAnbau.FieldByName(QStringLiteral("ID"))->AsInteger(),
                            m_dsAnbau.FieldByName(QStringLiteral("Bezeichnung"))->AsString());
    // Restricting the list to the field comes after m_cropLabels is filled, so the labels still
    // cover every crop of the two years.
    m_dsAnbau.setFilter(QStringLiteral("Parzelle = %1").arg(parzelle));
    m_dsAnbau.setFiltered(true);
    // The record list is queried by farm, Parzelle and the field's year, so a field without a row
    // gives Parzelle 0.
    m_dsDung.Close();
    m_dsDung.setCommandText(RecordListQuery());
    m_dsDung.SetParam(QStringLiteral("f"), ParamType::Integer, m_farm);
    m_dsDung.SetParam(QStringLiteral("p"), ParamType::Integer, parzelle);
    m_dsDung.SetParam(QStringLiteral("j"), ParamType::Integer, year);
    m_dsDung.Open();
    recordChanged();
}

// Keeps the cursor on the same row number after reopening. Example: on row 3 of 5 with one record
// gone, it stays on row 3; on row 5 it stays where Open put it, because 5 exceeds the 4 rows left.
void TAufzeichnungsForm::reloadRecords()
{
    const int row = m_dsDung.RecNo();
    m_dsDung.Close();
    m_dsDung.Open();
    if (row > 0 && row <= m_dsDung.RecordCount())
        m_dsDung.setRecNo(row);
    recordChanged();
}

// An empty or closed record list, or a category outside Mineral to AndereStoffe, shows the blank
// tab 0.
void TAufzeichnungsForm::recordChanged()
{
    const int kategorie =
        m_dsDung.Active() && !m_dsDung.IsEmpty() ? m_dsDung.FieldByName(QStringLiteral("Kategorie"))->AsInteger() : 0;
    m_entry->setCurrentIndex(kategorie >= Mineral && kategorie <= AndereStoffe ? kategorie : 0);
    if (kategorie == Leguminosen)
        showLegumeAmount();
}

// Works only on a legume record. IsLegumPauschal 0 shows the amount edit and its label, and 1
// hides them. Example: DngNummer 12 disables the kind box, leaving the flat value; 25 enables it.
void TAufzeichnungsForm::showLegumeAmount()
{
    if (!m_dsDung.Active() || m_dsDung.IsEmpty() ||
        m_dsDung.FieldByName(QStringLiteral("Kategorie"))->AsInteger() != Leguminosen)
        return;
    const bool perDt = m_dsDung.FieldByName(QStringLiteral("IsLegumPauschal"))->AsInteger() == 0;
    if (QWidget *menge = entry(Leguminosen, QStringLiteral("Menge")))
        menge->setVisible(perDt);
    if (m_legumeAmountLabel)
        m_legumeAmountLabel->setVisible(perDt);
    // The legume catch crops (numbers below 20) have only the flat value.
    if (QWidget *kind = entry(Leguminosen, QStringLiteral("IsLegumPauschal")))
        kind->setEnabled(m_dsDung.FieldByName(QStringLiteral("DngNummer"))->AsInteger() >= 20);
}

// The date is judged against the dialog's year, not the field's year. Only the panels with an
// application date, and only a visible edit, get the focus back; the grazing end date does not.
void TAufzeichnungsForm::checkDate()
{
    if (m_checkingDate || !m_dsDung.Active() || m_dsDung.IsEmpty())
        return;
    const TField *datum = m_dsDung.FieldByName(QStringLiteral("Datum"));
    const QString message = datum->IsNull() ? QString() : DateMessage(m_year, datum->AsDateTime().date());
    if (message.isEmpty())
        return;
    m_checkingDate = true;
    ShowInfo(message);
    m_checkingDate = false;
    const int kategorie = m_dsDung.FieldByName(QStringLiteral("Kategorie"))->AsInteger();
    if (kategorie == Mineral || kategorie == Organisch || kategorie == AndereStoffe)
        if (QWidget *edit = entry(kategorie, QStringLiteral("Datum")); edit && edit->isVisible())
            edit->setFocus();
}

// A record is added only for a field that has a crop in its year, and only after any pending
// record is saved. InitNewRecord fills the appended row before recordChanged shows its panel.
void TAufzeichnungsForm::addRecord(int kategorie)
{
    if (!m_dsSchlag.Active() || m_dsSchlag.IsEmpty() ||
        !FieldHasCrop(m_connection, m_farm, fieldYear(), currentParzelle()))
        return;
    if (!postPendingRecord())
        return;
    m_dsDung.Append();
    InitNewRecord(m_dsDung, m_connection, m_farm, fieldYear(), currentParzelle(), kategorie);
    recordChanged();
    QWidget *first = entry(kategorie, kategorie == Beweidung ? QStringLiteral("DngNummer") : QStringLiteral("Datum"));
    if (first)
        first->setFocus();
}

// Also works on the first, still-unsaved record of an empty list, because State() is Insert then.
// Number 0 means no choice. Problems are shown only for an explicit pick; a database error while
// copying leaves the record unchanged.
void TAufzeichnungsForm::takeMasterRow(int number, bool picked)
{
    if (!m_dsDung.Active() || (m_dsDung.IsEmpty() && m_dsDung.State() != DataSetState::Insert) || number == 0)
        return;
    try {
        EditIfBrowsing(m_dsDung);
        const QString problem = ApplyMasterRow(m_dsDung, m_connection, number, picked);
        if (!problem.isEmpty() && picked)
            ShowInfo(problem);
    } catch (const EDatabaseError &) {
        // A row that cannot be copied leaves the record as it was.
    }
}

// Unlike takeMasterRow, a database error here is shown to the user.
void TAufzeichnungsForm::takeTargetCrop(int cropId)
{
    if (!m_dsDung.Active() || cropId == 0)
        return;
    try {
        EditIfBrowsing(m_dsDung);
        ApplyTargetCrop(m_dsDung, m_connection, cropId);
    } catch (const EDatabaseError &e) {
        ShowInfo(e.message());
    }
}

// Legume records are not deleted here. An unsaved new record is only cancelled after confirmation,
// and the panel is refreshed either way. For a stored record the edits are discarded first, and
// the list is reloaded only when DeleteRecord reports success.
void TAufzeichnungsForm::deleteRecord()
{
    if (!m_dsDung.Active() || m_dsDung.IsEmpty() ||
        m_dsDung.FieldByName(QStringLiteral("Kategorie"))->AsInteger() == Leguminosen)
        return;
    if (m_dsDung.State() == DataSetState::Insert) {
        // Not yet saved: there is nothing in the database to delete.
        if (AskYesNo(QStringLiteral("Datensatz wirklich löschen?")))
            m_dsDung.Cancel();
        recordChanged();
        return;
    }
    CancelIfEditing(m_dsDung);
    if (DeleteRecord(m_connection, m_dsDung.FieldByName(QStringLiteral("ID"))->AsInteger()))
        reloadRecords();
}

// Only mineral, organic and other-substance records can be remembered singly; grazing has its own
// pair of buttons, and legumes have none.
void TAufzeichnungsForm::rememberSingle()
{
    if (!m_dsDung.Active() || m_dsDung.IsEmpty())
        return;
    const int k = m_dsDung.FieldByName(QStringLiteral("Kategorie"))->AsInteger();
    if (k != Mineral && k != Organisch && k != AndereStoffe)
        return;
    m_singleId = m_dsDung.FieldByName(QStringLiteral("ID"))->AsInteger();
    m_buttons[QStringLiteral("Einzeldünger setzen")]->setEnabled(true);
}

void TAufzeichnungsForm::rememberGrazing()
{
    if (!m_dsDung.Active() || m_dsDung.IsEmpty() ||
        m_dsDung.FieldByName(QStringLiteral("Kategorie"))->AsInteger() != Beweidung)
        return;
    m_grazingId = m_dsDung.FieldByName(QStringLiteral("ID"))->AsInteger();
    m_buttons[QStringLiteral("Weidehaltung setzen")]->setEnabled(true);
}

// Stores the record's crop ID, not the record; setAll later copies every record of that crop.
void TAufzeichnungsForm::rememberAll()
{
    if (!m_dsDung.Active() || m_dsDung.IsEmpty())
        return;
    m_allProbenId = m_dsDung.FieldByName(QStringLiteral("ProbenID"))->AsInteger();
    m_buttons[QStringLiteral("alle Dünger setzen   ")]->setEnabled(true);
}

// Copies the remembered record to the current field's Parzelle and crop.
void TAufzeichnungsForm::setSingle()
{
    if (m_singleId == 0 || m_dsSchlag.IsEmpty())
        return;
    PostIfEditing(m_dsDung);
    CopyRecord(m_connection, m_singleId, currentParzelle(), currentKulturId());
    reloadRecords();
}

// The category is read back from the database, so the copy runs only while the stored row with
// that ID is still a grazing record. The list is reloaded either way.
void TAufzeichnungsForm::setGrazing()
{
    if (m_grazingId == 0 || m_dsSchlag.IsEmpty())
        return;
    PostIfEditing(m_dsDung);
    const QVariant k = m_connection.ScalarValue(QStringLiteral("SELECT Kategorie FROM Dung WHERE ID = :id"),
                                                {{QStringLiteral(":id"), m_grazingId}});
    if (k.toInt() == Beweidung)
        CopyRecord(m_connection, m_grazingId, currentParzelle(), currentKulturId());
    reloadRecords();
}

// Copies all records of the remembered crop within this farm to the current field.
void TAufzeichnungsForm::setAll()
{
    if (m_allProbenId == 0 || m_dsSchlag.IsEmpty())
        return;
    PostIfEditing(m_dsDung);
    CopyCropRecords(m_connection, m_farm, m_allProbenId, currentParzelle(), currentKulturId());
    reloadRecords();
}

// Installed on the master lookup boxes and the legume kind box. The event is always passed on to
// QDialog.
bool TAufzeichnungsForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        // Entering a master list on a record without a choice takes the list's first row.
        for (int k : {Mineral, Organisch, Beweidung, AndereStoffe}) {
            auto *combo = qobject_cast<THDBLookUpComboBox *>(entry(k, QStringLiteral("DngNummer")));
            if (watched != combo || !m_dsDung.Active())
                continue;
            const TField *number = m_dsDung.FieldByName(QStringLiteral("DngNummer"));
            // picked=false keeps problems from this automatic fill silent.
            if ((number->IsNull() || number->AsInteger() == 0) && combo->count() > 0)
                takeMasterRow(combo->itemData(0).toInt(), false);
        }
    }
    if (event->type() == QEvent::FocusOut && watched == entry(Leguminosen, QStringLiteral("IsLegumPauschal")))
        showLegumeAmount();
    return QDialog::eventFilter(watched, event);
}

// Used both when the user picks a tab and from other calls. The signal blocker stops the
// programmatic tab switch from calling this method again through currentChanged. Switching back to
// page 0 is not blocked, and the handler ignores index 0.
bool TAufzeichnungsForm::showBalancePage(int index)
{
    TNaehrstoffeinsatzSeite *page = balancePage(index);
    if (!page || (index == 2 && !NutrientStatement::HasNitrateAreaPage(m_year)))
        return false;
    if (m_pages->currentIndex() != index) {
        const QSignalBlocker blocker(m_pages);
        m_pages->setCurrentIndex(index);
    }
    // A record still being edited belongs in the statement; one that cannot be saved keeps page 0 in front.
    if (!postPendingRecord()) {
        m_pages->setCurrentIndex(0);
        return false;
    }
    if (page->refresh())
        return true;
    // The areas are entered in the main window; the statement means nothing without them.
    QTimer::singleShot(0, this, [this] { reject(); });
    return false;
}

// Every way of closing, OK, cancel or the window's close, passes through here.
void TAufzeichnungsForm::done(int result)
{
    // Closing keeps what was typed: the pending record is saved, or the window stays open.
    if (!postPendingRecord())
        return;
    QDialog::done(result);
}

// An empty m_programFolder falls back to the application's directory.
QString TAufzeichnungsForm::programFolder() const
{
    return m_programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : m_programFolder;
}

// The dialog reports the chosen filter, which supplies a missing extension. Example: "Dung" with
// the XLS filter becomes "Dung.xls"; any other filter gives ".xlsx".
void TAufzeichnungsForm::exportWorkbook()
{
    if (m_dsSchlag.IsEmpty())
        return;
    PostIfEditing(m_dsDung);
    QString filter;
    QString file =
        SheetHooks::FileDialogHook()(true, QStringLiteral("Excel-Datei (*.XLSX)|*.xlsx|Excel-Datei (*.XLS)|*.xls"),
                                     QDir(programFolder()).filePath(QString()), &filter);
    if (file.isEmpty())
        return;
    if (QFileInfo(file).suffix().isEmpty())
        file += filter.contains(QLatin1String("*.XLS)")) ? QStringLiteral(".xls") : QStringLiteral(".xlsx");
    if (RecordExports::WriteRecordsWorkbook(m_connection, m_farm, m_year, file, programFolder(), true))
        ShowInfo(QStringLiteral("Fertig, bitte vor Weiterarbeit im Nivaro unbedingt erst Excel schließen."));
}

// A non-empty result from WriteRecordsCsv counts as success.
void TAufzeichnungsForm::exportCsv()
{
    if (m_dsSchlag.IsEmpty())
        return;
    PostIfEditing(m_dsDung);
    QString file = SheetHooks::FileDialogHook()(true, QStringLiteral("CSVdateien (*.CSV)|*.csv"),
                                                QDir(programFolder()).filePath(QString()), nullptr);
    if (file.isEmpty())
        return;
    if (!RecordExports::WriteRecordsCsv(m_connection, m_farm, m_year, file).isEmpty())
        ShowInfo(QStringLiteral("Fertig"));
}

// The folder is derived from the program folder, the "Meldepflichten_" prefix, the year and the
// farm's EU number. An empty path means nothing was written. Messages and accepting happen only
// while the dialog is visible, so the method can also run with the window hidden.
QString TAufzeichnungsForm::exportReportingFile(const QString &prefix)
{
    PostIfEditing(m_dsDung);
    const QString eu = m_connection
                           .ScalarValue(QStringLiteral("select EU_NUMMER from Betriebe where ID = :f"),
                                        {{QStringLiteral(":f"), m_farm}})
                           .toString();
    const QString folder = FarmExportFolder(programFolder(), QStringLiteral("Meldepflichten_"), m_year, eu);
    QString file;
    if (prefix == RecordExports::kApplicationsPrefix) {
        file = RecordExports::WriteApplicationsFile(m_connection, m_farm, m_year, folder);
        if (!file.isEmpty() && isVisible())
            accept();
        return file;
    }
    file = prefix == RecordExports::kNitrateStatementPrefix
               ? RecordExports::WriteNitrateStatementFile(m_connection, m_farm, m_year, folder)
               : RecordExports::WriteStatementFile(m_connection, m_farm, m_year, folder);
    if (!file.isEmpty() && isVisible())
        ShowInfo(QStringLiteral("Fertig"));
    return file;
}

// Returns true when nothing was pending or the post succeeded. A database error is shown with the
// save-failed text; a refusal from BeforePost stays silent because it has already shown its
// reason.
bool TAufzeichnungsForm::postPendingRecord()
{
    try {
        PostIfEditing(m_dsDung);
        return true;
    } catch (const EDatabaseError &e) {
        ShowInfo(SaveFailedMessage(e.message()));
    } catch (const EAbort &) {
        // The rule that refused the record has said why; a second message would only repeat it vaguely.
    }
    return false;
}

// The report pages carry today's date.
RecordReports::PageContext TAufzeichnungsForm::reportContext()
{
    // The logo lies below the program folder, which holds the database.
    return RecordReports::ReadContext(m_connection, m_farm, m_year,
                                      QFileInfo(m_connection.DatenbankName()).absolutePath(), QDate::currentDate());
}

// A single-field print with nothing to print shows a message instead of an empty preview; "all"
// always opens the preview.
void TAufzeichnungsForm::printFieldRecords(bool all)
{
    if (!postPendingRecord())
        return;
    TPDFDruckausgabe report(0);
    report.SetOrientation(0);
    const int fields = RecordReports::DrawFieldRecords(m_connection, report, reportContext(),
                                                       all ? std::nullopt : std::optional<int>(currentParzelle()));
    if (!all && fields == 0) {
        ShowInfo(QStringLiteral("Keine druckbaren Elemente vorhanden."));
        return;
    }
    PreviewReport(report, this);
}

// The first report lives in its own block, so it is destroyed before the detail report is built. A
// problem from the statement stops both previews. The detail report is made with a different
// orientation value.
void TAufzeichnungsForm::printStatement(RecordReports::Scope scope)
{
    if (!postPendingRecord())
        return;
    const RecordReports::PageContext context = reportContext();
    {
        TPDFDruckausgabe report(0);
        report.SetOrientation(0);
        const QString problem = RecordReports::DrawStatementReport(m_connection, report, context, scope);
        if (!problem.isEmpty()) {
            ShowInfo(problem);
            return;
        }
        PreviewReport(report, this);
    }
    // The detail lists follow as a document of their own once the statement's preview is closed.
    TPDFDruckausgabe details(1);
    details.SetOrientation(1);
    RecordReports::DrawDetailReport(m_connection, details, context, scope);
    PreviewReport(details, this);
}

// The check runs as a modal dialog. Its go-to-field callback locates the field by Parzelle, and
// the field list's AfterScroll then loads that field's records.
void TAufzeichnungsForm::openComplianceCheck()
{
    // The check reads the stored records: the record being edited is saved first.
    if (!postPendingRecord())
        return;
    TEinhaltungsForm form(m_connection, m_farm, m_year, m_farmName, this);
    form.setGoToField([this](int parzelle) { m_dsSchlag.Locate(QStringLiteral("Parzelle"), {parzelle}); }, true);
    form.exec();
}
