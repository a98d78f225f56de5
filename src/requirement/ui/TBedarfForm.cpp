/*
 * A dialog for one farm and year whose six tabs edit fields and crops and show the nitrogen,
 * phosphorus and autumn calculations. The form owns the datasets: fields of the farm-year filtered
 * per tab (m_dsSchlag), crops of the current field in this and the next year (m_dsAnbau), all
 * crops of the year (m_dsAlleAnbau), and choice lists. pageChanged lets the old tab report its
 * field, posts pending edits, refilters the field list, finds the remembered field m_parzelle
 * again and enters the new tab. The calculation tabs are built on first entry through hostLazily,
 * and button actions run through run.
 */
#include "requirement/ui/TBedarfForm.h"

#include "controls/Choices.h"
#include "controls/ControlHooks.h"
#include "controls/ControlLogic.h"
#include "controls/ControlSupport.h"
#include "controls/DBEdits.h"
#include "controls/Edits.h"
#include "controls/Panels.h"
#include "controls/TDBGridMod.h"
#include "masterdata/ui/TVorauswahlForm.h"
#include "output/TPDFDruckausgabe.h"
#include "output/ui/ReportPreview.h"
#include "requirement/RequirementReports.h"
#include "requirement/ui/PanelRows.h"
#include "requirement/ui/THerbstSeite.h"
#include "requirement/ui/TPhosphorSeite.h"
#include "requirement/ui/TStickstoffSeite.h"
#include "rules/OrdinanceRules.h"
#include "store/DatabaseError.h"
#include "store/Dialogs.h"
#include "store/TADOModConnection.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

using namespace FieldsAndCrops;

namespace {
// Texts shown by the "Bodengruppe" choice; they pair by position with the stored values "1" to
// "6".
const QStringList kSoilGroups = FieldsAndCrops::SoilGroupTexts();
// Texts of the grassland soil radio group, stored as 1 to 6 by position.
const QStringList kGrasslandSoils = FieldsAndCrops::GrasslandSoilTexts();

// Background of the crop panel by crop group, as the nitrogen panels of the same group.
constexpr unsigned kArableColour = 0xF5EBC8;    // (245, 235, 200)
constexpr unsigned kGrasslandColour = 0xC5EAB3; // (197, 234, 179)
constexpr unsigned kVegetableColour = 0xFAD7B4; // (250, 215, 180)
// Backgrounds of crop-grid rows whose year comes after or before the form's year.
const QColor kLaterYear(199, 228, 184);
const QColor kEarlierYear(216, 199, 139);
// Background of field-grid rows that FieldIncomplete reports as incomplete.
const QColor kIncomplete(243, 175, 175);

// Shared by the edited field list and the field lookup list, so both hold the same fields in
// Parzelle order.
const QString kFieldQuery =
    QStringLiteral("SELECT * FROM Schlag WHERE BetriebsNr = :BetriebsNr AND Jahr = :Jahr ORDER BY Parzelle");

// A caption beside a control; hiding the control hides its caption (see setRowVisible).
void setRowVisible(QWidget *w, bool visible)
{
    // The caption is the label AddCaptioned stored on the control, or one set on it by hand.
    w->setVisible(visible);
    if (auto *label = qobject_cast<QWidget *>(w->property("captionLabel").value<QObject *>()))
        label->setVisible(visible);
}

// Lays out a panel's controls as caption/control pairs in columns; the controls stay direct children of
// the panel so that the panel checks find them.
struct PanelGrid
{
    QWidget *panel;
    QGridLayout *grid;
    // The layout is installed on the panel itself, so everything added to it stays in the panel.
    explicit PanelGrid(QWidget *p) : panel(p), grid(new QGridLayout(p))
    {
        grid->setContentsMargins(6, 4, 6, 4);
        grid->setVerticalSpacing(3);
    }
    template <class W> W *add(int row, int column, const QString &caption, W *w, int span = 1)
    {
        // Returns the control with the type it was passed as, so a caller can go on configuring
        // it.
        AddCaptioned(panel, grid, row, column, caption, w, span);
        return w;
    }
};

// The object name "edt" plus the column is what control() lookups use, e.g. "edtEinzelertrag".
TDBFlexEdit *flexEdit(QWidget *panel, TADODataSetMod &ds, const QString &field, TDatenTyp type, int decimals = 2)
{
    auto *e = new TDBFlexEdit(panel);
    e->DatenTyp = type;
    e->Genauigkeit = decimals;
    e->setDataSource(&ds, field);
    e->setObjectName(QStringLiteral("edt") + field);
    return e;
}

// Reads a cell by row index without moving the dataset's current row, since grid decoration asks
// about rows other than the current one; a missing column gives a null value.
QVariant rowValue(const TADODataSetMod &ds, int row, const QString &column)
{
    const TField *f = ds.FindField(column);
    return f ? ds.valueAt(row, f->Index()) : QVariant();
}
} // namespace

// Order matters here. The datasets get their handlers before opening, so AfterOpen fills
// m_fieldColumns on the first open. All tabs are built before the lazy pages replace four of them.
// currentChanged is connected last, so building tabs does not run pageChanged.
TBedarfForm::TBedarfForm(TADOModConnection &connection, int farm, int year, QWidget *parent)
    : QDialog(parent), m_connection(connection), m_farm(farm), m_year(year), m_dsSchlag(&connection),
      m_dsAnbau(&connection), m_dsAlleAnbau(&connection), m_dsSchlagLookup(&connection), m_dsKulturen(&connection),
      m_dsZwischenfrucht(&connection), m_dsAuflagen(&connection), m_dsAuflagenP(&connection)
{
    QString farmName;
    // A failing query leaves the farm name empty; the title still shows the year.
    try {
        farmName = connection
                       .ScalarValue(QStringLiteral("SELECT Betriebsname FROM Betriebe WHERE ID = :f"),
                                    {{QStringLiteral(":f"), farm}})
                       .toString();
    } catch (const EDatabaseError &) {
    }
    setWindowTitle(QStringLiteral("Düngebedarfsermittlung:  %1 / %2").arg(farmName).arg(year));
    wireDataSets();
    openDataSets();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    m_pages = new THPageControl(this);
    // The tab index has to equal the Page value, because pageChanged, showPage and setPageWidget
    // convert between them by cast.
    m_pageContent[0] = buildGrunddaten();
    m_pageContent[1] = buildAnbau();
    m_pageContent[2] = buildStickstoff();
    m_pageContent[3] = buildFieldListPage(Page::Phosphor, QStringLiteral("DBGridAuswertungP"));
    m_pageContent[4] = buildFieldListPage(Page::Herbstduengung, QStringLiteral("dbgrdHerbst"));
    m_pageContent[5] = buildFieldListPage(Page::HerbstduengungNitratgebiet, QStringLiteral("dbgrdHerbstRG"));
    const QStringList titles{QStringLiteral("Schlag-Grunddaten"), QStringLiteral("Anbau"),
                             QStringLiteral("Stickstoff"),        QStringLiteral("Phosphor"),
                             QStringLiteral("Herbstdüngung"),     QStringLiteral("Herbstdüngung Nitratgebiet")};
    for (int i = 0; i < 6; ++i)
        m_pages->addTab(m_pageContent[size_t(i)], titles[i]);
    layout->addWidget(m_pages, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("<span style='color:red'>*</span>  Pflichtfelder"), this));
    bottom->addStretch();
    auto *print = new TPrintBitBtn(QStringLiteral("Bildschirmdruck"), this);
    bottom->addWidget(print);
    // Registered by hand because addButton does not make it, so button() can still find it.
    m_buttons[QStringLiteral("Bildschirmdruck")] = print;
    bottom->addWidget(addButton(this, QStringLiteral("Taschenrechner"), QStringLiteral("Taschenrechner"),
                                [] { ControlHooks::ClipboardCalculatorHook()(); }));
    // accept goes through done, which posts pending edits and keeps the dialog open when that
    // fails.
    bottom->addWidget(addButton(this, QStringLiteral("Hauptmenü"), QStringLiteral("Hauptmenü"), [this] { accept(); }));
    QPushButton *preSelection =
        addButton(this, QStringLiteral("Vorauswahl"), QStringLiteral("Vorauswahl"), [this] { btnVorauswahlClick(); });
    preSelection->setToolTip(QStringLiteral("Vorauswahl der benötigten Kulturen."));
    bottom->addWidget(preSelection);
    layout->addLayout(bottom);

    setMinimumSize(1024, 768);
    resize(1024, 768);

    // First field, its number remembered, first page.
    if (m_dsSchlag.Active() && !m_dsSchlag.IsEmpty()) {
        m_dsSchlag.First();
        // Remembered so that the first tab switch finds this field again.
        m_parzelle = currentParzelle();
    }
    // m_dsAnbau is not open yet, so this only sets up the land-use and part-area controls.
    movedToField();
    // These replace the contents of tabs 2 to 5 with empty containers; setPageWidget deletes the
    // widgets built above for those tabs later.
    hostNitrogenPage();
    hostFieldPages();
    connect(m_pages, &QTabWidget::currentChanged, this, &TBedarfForm::pageChanged);
    m_pages->setCurrentIndex(0);
}

namespace {
// A hosted page is built when it is first entered: each page reads the whole farm-year, and most visits of
// the window never open most pages.
void hostLazily(TBedarfForm &form, TBedarfForm::Page page, std::function<QWidget *()> make,
                std::function<void(QWidget *, int)> enter, std::function<int(QWidget *)> leave,
                bool remembersField = true)
{
    // The container goes into the tab at once, and the page itself is made on the first enter.
    // Both hooks share `built`, a QPointer that turns null if the page widget is destroyed, so a
    // later enter builds the page again. The leave hook answers nothing for a page never built,
    // for a field of 0, or when remembersField is false, and pageChanged then applies its own
    // rule.
    auto *container = new QWidget;
    auto *layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    // Held in a shared_ptr so that both lambdas, copied into the hooks, see the same pointer.
    auto built = std::make_shared<QPointer<QWidget>>();
    form.setPageWidget(page, container);
    form.setPageHooks(
        page,
        [=](int parzelle) {
            if (!*built) {
                *built = make();
                // Adding the page to the container's layout makes the container its parent.
                layout->addWidget(*built);
            }
            enter(*built, parzelle);
        },
        [=]() -> std::optional<int> {
            if (!*built)
                return std::nullopt;
            const int parzelle = leave(*built);
            // Example: when Leave answers 12, m_parzelle becomes 12 for the next tab, unless the
            // page was hosted with remembersField false.
            return remembersField && parzelle != 0 ? std::optional<int>(parzelle) : std::nullopt;
        });
}
} // namespace

// Saving and restoring the flag, instead of clearing it, keeps a true value set by an outer caller
// in place.
void TBedarfForm::followPage(int parzelle)
{
    // The hosted page moves the field list; the crop list of "Anbau" is not re-read meanwhile.
    const bool running = m_calculationRunning;
    m_calculationRunning = true;
    locateParzelle(parzelle);
    m_calculationRunning = running;
}

void TBedarfForm::completeFieldInput(int parzelle)
{
    m_parzelle = parzelle;
    // The tab switch locates m_parzelle through pageChanged; the locate below still runs when the
    // tab was already shown, because pageChanged then returns at once.
    showPage(Page::Grunddaten);
    locateParzelle(parzelle);
    // Marks the missing inputs of the field panel and moves focus to one of them.
    ValidateAndFocus(m_pnlSchlag);
}

void TBedarfForm::hostFieldPages()
{
    // The field pages answer the field they stand on; the field list follows them.
    hostLazily(
        *this, Page::Phosphor,
        [this]() -> QWidget * {
            auto *phosphor = new TPhosphorSeite(m_connection, m_farm, m_year);
            connectPhosphatePrinting(phosphor);
            connect(phosphor, &TPhosphorSeite::fieldSelected, this, &TBedarfForm::followPage);
            connect(phosphor, &TPhosphorSeite::fieldInputMissing, this, &TBedarfForm::completeFieldInput);
            // Goes to the crop tab, where pageChanged opens the field's crop list, then looks for
            // the crop by ID; focus only moves when that crop is found.
            connect(phosphor, &TPhosphorSeite::cropInputMissing, this, [this](int parzelle, int cropId) {
                m_parzelle = parzelle;
                showPage(Page::Anbau);
                locateParzelle(parzelle);
                if (cropId > 0 && m_dsAnbau.Active() && m_dsAnbau.Locate(QStringLiteral("ID"), {cropId}))
                    ValidateAndFocus(m_pnlKultur);
            });
            return phosphor;
        },
        [](QWidget *w, int parzelle) { static_cast<TPhosphorSeite *>(w)->Enter(parzelle); },
        [](QWidget *w) { return static_cast<TPhosphorSeite *>(w)->Leave(); });

    // Leaving an autumn page saves its inputs; the field to find again stays the one remembered before.
    for (const Page page : {Page::Herbstduengung, Page::HerbstduengungNitratgebiet})
        hostLazily(
            *this, page,
            [this, page]() -> QWidget * {
                // Hosted with remembersField false: an autumn page's Leave answer never replaces
                // m_parzelle, and pageChanged has no other rule for these tabs, so m_parzelle
                // stays as it was.
                auto *autumn = new THerbstSeite(m_connection, m_farm, m_year, page);
                connectAutumnPrinting(autumn);
                connect(autumn, &THerbstSeite::fieldSelected, this, &TBedarfForm::followPage);
                return autumn;
            },
            [](QWidget *w, int parzelle) { static_cast<THerbstSeite *>(w)->Enter(parzelle); },
            [](QWidget *w) { return static_cast<THerbstSeite *>(w)->Leave(); }, false);
}

void TBedarfForm::hostNitrogenPage()
{
    hostLazily(
        *this, Page::Stickstoff,
        [this]() -> QWidget * {
            auto *page = new TStickstoffSeite(m_connection, m_farm, m_year);
            connectNitrogenPrinting(page);
            // The page moves the field list with its crops.
            connect(page, &TStickstoffSeite::fieldSelected, this, &TBedarfForm::followPage);
            // Looks up by SchlagNr, not Parzelle; pageChanged leaves m_dsAnbau closed while the
            // nitrogen tab is shown, so this move does not reopen crops.
            connect(page, &TStickstoffSeite::fieldNumberSought, this, [this](int schlagNr) {
                if (m_dsSchlag.Active() && !m_dsSchlag.IsEmpty())
                    m_dsSchlag.Locate(QStringLiteral("SchlagNr"), {schlagNr});
            });
            connect(page, &TStickstoffSeite::fieldInputMissing, this, &TBedarfForm::completeFieldInput);
            return page;
        },
        [](QWidget *w, int parzelle) { static_cast<TStickstoffSeite *>(w)->Enter(parzelle); },
        [](QWidget *w) { return static_cast<TStickstoffSeite *>(w)->Leave(); });
}

TBedarfForm::~TBedarfForm() = default;

void TBedarfForm::printReport(int kind, const QList<int> &ids)
{
    // `kind` is a RequirementReports::Kind passed as int; with no IDs only the nothing-calculated
    // message is shown.
    const auto k = RequirementReports::Kind(kind);
    if (ids.isEmpty()) {
        ShowInfo(RequirementReports::NothingCalculatedMessage(k));
        return;
    }
    // One writer per press, freed also when drawing fails.
    TPDFDruckausgabe report(0);
    report.SetOrientation(0);
    {
        BusyCursor busy;
        // The busy cursor covers only the drawing, not the preview dialog that follows.
        RequirementReports::DrawPages(m_connection, report, k, ids, m_programFolder);
    }
    PreviewReport(report, this);
}

void TBedarfForm::connectNitrogenPrinting(TStickstoffSeite *page)
{
    using RequirementReports::Kind;
    // Both buttons recompute every crop of the year first; the list is read again on the crop it stood on.
    const auto prepare = [this, page]() {
        // prepare posts pending edits, remembers crop ID and parcel, recomputes the farm-year and
        // re-enters the page on that parcel. It then returns to the crop by ID and answers 0 for
        // an empty list, so printResult prints nothing in that case.
        TADODataSetMod &ds = page->dsAlleAnbau();
        PostIfEditing(ds);
        const int id = ds.Active() && !ds.IsEmpty() ? ds.FieldByName(QStringLiteral("ID"))->AsInteger() : 0;
        const int parzelle = ds.Active() && !ds.IsEmpty() ? ds.FieldByName(QStringLiteral("Parzelle"))->AsInteger() : 0;
        {
            BusyCursor busy;
            RequirementReports::PrepareNitrogen(m_connection, m_farm, m_year);
        }
        page->Enter(parzelle);
        if (id > 0)
            ds.Locate(QStringLiteral("ID"), {id});
        return id;
    };
    // Both handlers go through run, so a database error during preparation or drawing becomes a
    // message.
    connect(page, &TStickstoffSeite::printResult, this, [this, prepare]() {
        run([&] {
            const int id = prepare();
            if (id > 0)
                printReport(int(Kind::Stickstoff), {id});
        });
    });
    connect(page, &TStickstoffSeite::printAllCalculated, this, [this, prepare]() {
        run([&] {
            prepare();
            printReport(int(Kind::Stickstoff),
                        RequirementReports::CalculatedRows(m_connection, Kind::Stickstoff, m_farm, m_year));
        });
    });
}

void TBedarfForm::connectPhosphatePrinting(TPhosphorSeite *page)
{
    using RequirementReports::Kind;
    connect(page, &TPhosphorSeite::printResult, this, [this, page]() {
        run([&] {
            // Only a calculation that reports Computed leads to printing; any other outcome ends
            // the press here.
            if (page->Berechnen(false) != PhosphateRequirement::Outcome::Computed)
                return;
            TADODataSetMod &ds = page->dsSchlag();
            // Prints the field the page's list stands on, by its ID.
            if (ds.Active() && !ds.IsEmpty())
                printReport(int(Kind::Phosphor), {ds.FieldByName(QStringLiteral("ID"))->AsInteger()});
        });
    });
    connect(page, &TPhosphorSeite::printAllCalculated, this, [this, page]() {
        run([&] {
            TADODataSetMod &ds = page->dsSchlag();
            PostIfEditing(ds);
            // Remembered before the preparation so that Enter can return the page to the same
            // field.
            const int parzelle =
                ds.Active() && !ds.IsEmpty() ? ds.FieldByName(QStringLiteral("Parzelle"))->AsInteger() : 0;
            {
                BusyCursor busy;
                RequirementReports::PreparePhosphate(m_connection, m_farm, m_year);
            }
            page->Enter(parzelle);
            printReport(int(Kind::Phosphor),
                        RequirementReports::CalculatedRows(m_connection, Kind::Phosphor, m_farm, m_year));
        });
    });
}

void TBedarfForm::connectAutumnPrinting(THerbstSeite *page)
{
    using RequirementReports::Kind;
    // The report kind follows the tab the page was made for and is fixed when the signals are
    // connected.
    const Kind kind = page->page() == Page::Herbstduengung ? Kind::Herbst : Kind::HerbstNitratgebiet;
    connect(page, &THerbstSeite::printResult, this, [this, page, kind]() {
        run([&] {
            // An incomplete panel is marked and focused instead of calculated, and nothing is
            // printed.
            if (!page->panel()->IsComplete()) {
                ValidateAndFocus(page->panel());
                return;
            }
            page->Berechnen();
            TADODataSetMod &ds = page->dsSchlag();
            if (ds.Active() && !ds.IsEmpty())
                printReport(int(kind), {ds.FieldByName(QStringLiteral("ID"))->AsInteger()});
        });
    });
    connect(page, &THerbstSeite::printAllCalculated, this, [this, page, kind]() {
        run([&] {
            // Unlike the nitrogen and phosphorus pages, printing all only posts pending edits and
            // prints what has already been calculated.
            PostIfEditing(page->dsSchlag());
            printReport(int(kind), RequirementReports::CalculatedRows(m_connection, kind, m_farm, m_year));
        });
    });
}

// Database errors become a message. EAbort passes without one, as the handlers that throw it
// either show their message first or refuse an insert silently. Any other exception goes on to the
// caller.
void TBedarfForm::run(const std::function<void()> &action)
{
    try {
        action();
    } catch (const EDatabaseError &e) {
        ShowInfo(e.message());
    } catch (const EAbort &) {
    }
}

QPushButton *TBedarfForm::addButton(QWidget *parent, const QString &key, const QString &caption,
                                    const std::function<void()> &action)
{
    auto *b = new QPushButton(caption, parent);
    // With autoDefault off, Return in an input of the dialog does not press this button.
    b->setAutoDefault(false);
    // The action is copied into the connection and always runs through run.
    connect(b, &QPushButton::clicked, this, [this, action] { run(action); });
    // The key is how button() finds the button later; a second button with the same key replaces
    // the first in the map.
    m_buttons[key] = b;
    return b;
}

QPushButton *TBedarfForm::button(const QString &caption) const
{
    auto it = m_buttons.find(caption);
    // Null for a caption that no button was registered under.
    return it == m_buttons.end() ? nullptr : it->second;
}

QWidget *TBedarfForm::control(const QString &name) const
{
    auto it = m_controls.find(name);
    // m_controls is filled by registerControl under object names; an unknown name gives null.
    return it == m_controls.end() ? nullptr : it->second;
}

TDBGridMod *TBedarfForm::grid(const QString &name) const
{
    auto it = m_grids.find(name);
    return it == m_grids.end() ? nullptr : it->second;
}

int TBedarfForm::cropSubPage() const
{
    // 0 is the catch-crop panel, 1 the crop panel and 2 the empty page, in the order buildAnbau
    // adds them; -1 only while m_cropPages does not exist.
    return m_cropPages ? m_cropPages->currentIndex() : -1;
}

// --- datasets ---

void TBedarfForm::wireDataSets()
{
    // Calculated fields exist only in the dataset; OnCalcFields fills them for each row from the
    // stored columns.
    m_dsSchlag.AddCalculatedField(QStringLiteral("Nitratgebiet"), FieldType::String, 4);
    m_dsSchlag.AddCalculatedField(QStringLiteral("GroesseHa"), FieldType::String, 20);
    m_dsSchlag.OnCalcFields = [](TADODataSetMod &ds) {
        // "Ja" or "Nein" from the management restriction code, through IsNitrateArea.
        ds.FieldByName(QStringLiteral("Nitratgebiet"))
            ->setAsString(
                OrdinanceRules::IsNitrateArea(ds.FieldByName(QStringLiteral("BewirtschaftungsAuflagen"))->AsInteger())
                    ? QStringLiteral("Ja")
                    : QStringLiteral("Nein"));
        const TField *size = ds.FieldByName(QStringLiteral("Groesse"));
        // The size as text with two decimals; a null size gives an empty text rather than zero.
        ds.FieldByName(QStringLiteral("GroesseHa"))
            ->setAsString(size->IsNull() ? QString() : FixedText(size->AsFloat(), 2));
    };
    // New fields only through "neuen Schlag anlegen" and "Schlagteilung"; any other insert is dropped.
    m_dsSchlag.BeforeInsert = [this](TADODataSetMod &) {
        // m_insertingField is true only inside the scoped rollback in btnSchlagHizufuegenClick;
        // EAbort cancels every other insert without a message.
        if (!m_insertingField)
            throw EAbort();
    };
    m_dsSchlag.BeforePost = [this](TADODataSetMod &ds) {
        // An error shows its message and keeps the row in edit state; only a row without an error
        // reaches PrepareFieldRow and is written.
        const QString error = FieldRowError(ds, m_connection);
        if (!error.isEmpty()) {
            ShowInfo(error);
            throw EAbort();
        }
        PrepareFieldRow(ds, m_connection);
    };
    m_dsSchlag.AfterPost = [this](TADODataSetMod &ds) {
        // Only saves made on the basics tab copy the field into its crops; postPending runs before
        // m_page changes, so leaving that tab with pending edits still copies.
        if (currentPage() != Page::Grunddaten)
            return;
        CopyFieldToCrops(m_connection, m_farm, m_year, ds.FieldByName(QStringLiteral("Parzelle"))->AsInteger());
        // The requery makes the crop list show the copied values.
        if (m_dsAnbau.Active())
            m_dsAnbau.Requery();
    };
    m_dsSchlag.AfterScroll = [this](TADODataSetMod &) { movedToField(); };
    // The grids colour every row; the column positions are looked up once.
    m_dsSchlag.AfterOpen = [this](TADODataSetMod &ds) {
        // The map is rebuilt on each open because the column positions come from the query result.
        m_fieldColumns.clear();
        for (int i = 0; i < ds.FieldCount(); ++i)
            m_fieldColumns.insert(ds.Fields(i)->FieldName(), i);
    };
    // Pending edits are posted before closing, so closing the list does not lose them.
    m_dsSchlag.BeforeClose = [](TADODataSetMod &ds) { PostIfEditing(ds); };
    connect(&m_dsSchlag, &TADODataSetMod::fieldChanged, this, [this](TField *f) {
        const QString name = f->FieldName();
        // A land-use change updates the visible controls before FieldRules runs, and a GL_Bodenart
        // change updates them after it, which recolours the soil radio group.
        if (name == QLatin1String("NutzungsForm"))
            landUseControls();
        FieldRules(m_dsSchlag, name);
        if (name == QLatin1String("GL_Bodenart")) {
            landUseControls();
        } else if (name == QLatin1String("Parzelle")) {
            if (auto *parts = control(QStringLiteral("edtTeilflaechen")))
                setRowVisible(parts, f->AsInteger() < 0);
        }
    });

    m_dsAnbau.AddCalculatedField(QStringLiteral("Einheit"), FieldType::String, 12);
    m_dsAnbau.AddCalculatedField(QStringLiteral("Ertrag"), FieldType::Float);
    m_dsAnbau.AddCalculatedField(QStringLiteral("SchlagNr"), FieldType::Integer);
    m_dsAnbau.AddCalculatedField(QStringLiteral("SchlagName"), FieldType::String, 100);
    m_dsAnbau.AddCalculatedField(QStringLiteral("Nitratgebiet"), FieldType::String, 4);
    // The field columns come from the current field row, which matches because m_dsAnbau only
    // holds crops of that field's parcel.
    m_dsAnbau.OnCalcFields = [this](TADODataSetMod &ds) {
        ds.FieldByName(QStringLiteral("Einheit"))
            ->setAsString(YieldUnit(ds.FieldByName(QStringLiteral("HauptfruchtNummer"))->AsInteger()));
        // YieldUsed chooses between the individual and the stored yield, guided by IsEinzelErtrag.
        ds.FieldByName(QStringLiteral("Ertrag"))
            ->setAsFloat(YieldUsed(ds.FieldByName(QStringLiteral("IsEinzelErtrag"))->AsBoolean(),
                                   ds.FieldByName(QStringLiteral("Einzelertrag"))->AsFloat(),
                                   ds.FieldByName(QStringLiteral("TatsErtrag"))->AsFloat()));
        if (m_dsSchlag.Active() && !m_dsSchlag.IsEmpty()) {
            ds.FieldByName(QStringLiteral("SchlagNr"))
                ->setValue(m_dsSchlag.FieldByName(QStringLiteral("SchlagNr"))->Value());
            ds.FieldByName(QStringLiteral("SchlagName"))
                ->setValue(m_dsSchlag.FieldByName(QStringLiteral("SchlagName"))->Value());
            ds.FieldByName(QStringLiteral("Nitratgebiet"))
                ->setAsString(fieldIsNitrateArea() ? QStringLiteral("Ja") : QStringLiteral("Nein"));
        }
    };
    m_dsAnbau.BeforeInsert = [this](TADODataSetMod &) {
        if (!m_insertingCrop)
            throw EAbort();
    };
    m_dsAnbau.BeforePost = [this](TADODataSetMod &ds) {
        const QString problem = CropRowError(ds);
        if (!problem.isEmpty()) {
            ShowInfo(problem);
            throw EAbort();
        }
        PrepareCropRow(ds, m_connection);
    };
    m_dsAnbau.AfterPost = [this](TADODataSetMod &ds) {
        // AfterCropSaved works on the saved crop by ID; the crop list is then read again and put
        // back on that row.
        const int id = ds.FieldByName(QStringLiteral("ID"))->AsInteger();
        AfterCropSaved(m_connection, id);
        ds.Requery();
        ds.Locate(QStringLiteral("ID"), {id});
        // The field list shows the field's new crop.
        if (m_dsSchlag.State() == DataSetState::Browse) {
            const int parzelle = currentParzelle();
            // Done only while the field list is browsing, so a field being edited is not re-read;
            // the flag stops the relocate from reopening the crop list handled here.
            m_calculationRunning = true;
            m_dsSchlag.Requery();
            m_dsSchlag.Locate(QStringLiteral("Parzelle"), {parzelle});
            m_calculationRunning = false;
        }
    };
    m_dsAnbau.AfterScroll = [this](TADODataSetMod &) { movedInCrops(); };
    m_dsAnbau.BeforeClose = [](TADODataSetMod &ds) { PostIfEditing(ds); };
    // The crop panel follows resets of the list as well as moves of its current row.
    connect(&m_dsAnbau, &TADODataSetMod::dataReset, this, [this] { movedInCrops(); });

    m_dsAlleAnbau.AddCalculatedField(QStringLiteral("Nitratgebiet"), FieldType::String, 4);
    m_dsAlleAnbau.AddCalculatedField(QStringLiteral("GroesseHa"), FieldType::String, 20);
    m_dsAlleAnbau.OnCalcFields = [](TADODataSetMod &ds) {
        // Here the restriction code comes from the crop row's RotesGebiet column, not from the
        // field list.
        ds.FieldByName(QStringLiteral("Nitratgebiet"))
            ->setAsString(OrdinanceRules::IsNitrateArea(ds.FieldByName(QStringLiteral("RotesGebiet"))->AsInteger())
                              ? QStringLiteral("Ja")
                              : QStringLiteral("Nein"));
        const TField *size = ds.FieldByName(QStringLiteral("Groesse"));
        ds.FieldByName(QStringLiteral("GroesseHa"))
            ->setAsString(size->IsNull() ? QString() : FixedText(size->AsFloat(), 2));
    };
    // The all-crops list and the choice lists never take new rows.
    m_dsAlleAnbau.BeforeInsert = [](TADODataSetMod &) { throw EAbort(); };
    m_dsAlleAnbau.BeforeClose = [](TADODataSetMod &ds) { PostIfEditing(ds); };
    for (TADODataSetMod *list : {&m_dsKulturen, &m_dsZwischenfrucht, &m_dsAuflagen, &m_dsAuflagenP, &m_dsSchlagLookup})
        list->BeforeInsert = [](TADODataSetMod &) { throw EAbort(); };
}

void TBedarfForm::openDataSets()
{
    try {
        // Only the field list and the choice lists open here; the crop lists get their parameters
        // now and are opened by reopenCrops and reopenAllCrops when a tab needs them.
        m_dsSchlag.setCommandText(kFieldQuery);
        m_dsSchlag.SetParam(QStringLiteral("BetriebsNr"), ParamType::Integer, m_farm);
        m_dsSchlag.SetParam(QStringLiteral("Jahr"), ParamType::SmallInt, m_year);
        m_dsSchlag.setUpdateTable(QStringLiteral("Schlag"));
        m_dsSchlag.Open();
        // The field lookup list is opened, re-read or closed by pageChanged.
        m_dsSchlagLookup.setCommandText(kFieldQuery);
        m_dsSchlagLookup.SetParam(QStringLiteral("BetriebsNr"), ParamType::Integer, m_farm);
        m_dsSchlagLookup.SetParam(QStringLiteral("Jahr"), ParamType::SmallInt, m_year);
        // The form's year and the next are both loaded, ordered by year, so
        // positionCropsOnFieldYear can step back from the end to this year.
        m_dsAnbau.setCommandText(
            QStringLiteral("SELECT * FROM Anbau WHERE BetriebsNr = :BetriebsNr AND Parzelle = :Parzelle AND "
                           "Jahr IN (:Jahr, :Folgejahr) ORDER BY Jahr, FruchtNr"));
        m_dsAnbau.setUpdateTable(QStringLiteral("Anbau"));
        m_dsAnbau.setKeyFields(QStringLiteral("ID"));
        m_dsAnbau.SetParam(QStringLiteral("BetriebsNr"), ParamType::Integer, m_farm);
        m_dsAnbau.SetParam(QStringLiteral("Jahr"), ParamType::SmallInt, m_year);
        m_dsAnbau.SetParam(QStringLiteral("Folgejahr"), ParamType::SmallInt, m_year + 1);
        // Parcel 0 until reopenCrops sets the current field.
        m_dsAnbau.SetParam(QStringLiteral("Parzelle"), ParamType::Integer, 0);
        // FruchtNr >= 1 leaves out the rows with FruchtNr 0, which the crop tab shows on the
        // catch-crop panel.
        m_dsAlleAnbau.setCommandText(
            QStringLiteral("SELECT A.*, S.SchlagNr, S.SchlagName, S.Feldblock AS SchlagFeldblock, S.Groesse FROM Anbau "
                           "A JOIN Schlag S ON "
                           "S.BetriebsNr = A.BetriebsNr AND S.Jahr = A.Jahr AND S.Parzelle = A.Parzelle WHERE "
                           "A.BetriebsNr = :BetriebsNr AND "
                           "A.Jahr = :Jahr AND A.FruchtNr >= 1 ORDER BY A.Parzelle, A.FruchtNr"));
        m_dsAlleAnbau.setUpdateTable(QStringLiteral("Anbau"));
        m_dsAlleAnbau.setKeyFields(QStringLiteral("ID"));
        m_dsAlleAnbau.SetParam(QStringLiteral("BetriebsNr"), ParamType::Integer, m_farm);
        m_dsAlleAnbau.SetParam(QStringLiteral("Jahr"), ParamType::SmallInt, m_year);
        // Only crops picked in the pre-selection that have a yield level and a name;
        // btnVorauswahlClick reopens this list after the pre-selection.
        m_dsKulturen.setCommandText(
            QStringLiteral("SELECT * FROM S_KulturenNP WHERE BetriebsNr = :BetriebsNr AND Auswahl <> 0 AND "
                           "Ertragsniveau > 0 AND IFNULL(Kultur, '') <> '' ORDER BY Kultur"));
        m_dsKulturen.SetParam(QStringLiteral("BetriebsNr"), ParamType::Integer, m_farm);
        m_dsKulturen.Open();
        m_dsZwischenfrucht.OpenSQL(QStringLiteral("SELECT ID, Fruchtart FROM S_Zwifru ORDER BY ID"));
        m_dsAuflagen.OpenSQL(QStringLiteral("SELECT ID, Bewirtschaftungsauflagen FROM S_Bewaufl ORDER BY ID"));
        m_dsAuflagenP.OpenSQL(QStringLiteral("SELECT ID, Bewirtschaftungsauflagen FROM S_BewauflP ORDER BY ID"));
    } catch (const EDatabaseError &e) {
        // A failing statement leaves every later dataset unopened.
        ShowInfo(e.message());
    }
}

int TBedarfForm::currentParzelle() const
{
    // Without a current row the remembered field is answered, so the value survives an empty or
    // filtered-out list.
    if (!m_dsSchlag.Active() || m_dsSchlag.IsEmpty())
        return m_parzelle;
    return m_dsSchlag.FieldByName(QStringLiteral("Parzelle"))->AsInteger();
}

bool TBedarfForm::fieldIsNitrateArea() const
{
    return m_dsSchlag.Active() && !m_dsSchlag.IsEmpty() &&
           OrdinanceRules::IsNitrateArea(
               m_dsSchlag.FieldByName(QStringLiteral("BewirtschaftungsAuflagen"))->AsInteger());
}

void TBedarfForm::locateParzelle(int parzelle)
{
    // An empty list stays as it is; a parcel that is not found falls back to the first row.
    if (m_dsSchlag.Active() && !m_dsSchlag.IsEmpty() && !m_dsSchlag.Locate(QStringLiteral("Parzelle"), {parzelle}))
        m_dsSchlag.First();
}

void TBedarfForm::reopenCrops()
{
    // A field being inserted has no saved parcel yet, so it is treated like no field at all.
    if (m_dsSchlag.Active() && !m_dsSchlag.IsEmpty() && m_dsSchlag.State() != DataSetState::Insert) {
        m_dsAnbau.SetParam(QStringLiteral("Parzelle"), ParamType::Integer, currentParzelle());
        // The years come from the field row, so the list covers that year and the next.
        m_dsAnbau.SetParam(QStringLiteral("Jahr"), ParamType::SmallInt,
                           m_dsSchlag.FieldByName(QStringLiteral("Jahr"))->AsInteger());
        m_dsAnbau.SetParam(QStringLiteral("Folgejahr"), ParamType::SmallInt,
                           m_dsSchlag.FieldByName(QStringLiteral("Jahr"))->AsInteger() + 1);
    } else {
        // No field: an empty crop list.
        m_dsAnbau.SetParam(QStringLiteral("Parzelle"), ParamType::Integer, std::numeric_limits<int>::min());
    }
    // Closing and opening runs the query again with the new parameters.
    if (m_dsAnbau.Active())
        m_dsAnbau.Close();
    m_dsAnbau.Open();
    positionCropsOnFieldYear();
    movedInCrops();
}

void TBedarfForm::positionCropsOnFieldYear()
{
    // Starting at the last row, steps back while the year is after the form's year; for example,
    // rows 2024/1, 2024/2 and 2025/1 with form year 2024 end on 2024/2. With only next-year rows
    // it stops on row 1.
    if (!m_dsAnbau.Active() || m_dsAnbau.IsEmpty())
        return;
    m_dsAnbau.Last();
    while (!m_dsAnbau.Bof() && m_dsAnbau.RecNo() > 1 &&
           m_dsAnbau.FieldByName(QStringLiteral("Jahr"))->AsInteger() > m_year)
        m_dsAnbau.Prior();
}

void TBedarfForm::reopenAllCrops()
{
    if (m_dsAlleAnbau.Active())
        m_dsAlleAnbau.Close();
    m_dsAlleAnbau.Open();
}

// --- moving ---

void TBedarfForm::movedToField()
{
    landUseControls();
    // While the flag is set by a calculation or a page moving the field list, the crop list is
    // left as it is.
    if (!m_calculationRunning && m_dsAnbau.Active())
        reopenCrops();
    // Part areas are shown only for an existing field with a negative parcel number.
    if (auto *parts = control(QStringLiteral("edtTeilflaechen")))
        setRowVisible(parts, m_dsSchlag.Active() && !m_dsSchlag.IsEmpty() && currentParzelle() < 0);
}

void TBedarfForm::landUseControls()
{
    auto *soilType = qobject_cast<TDBRadioGroupMod *>(control(QStringLiteral("rgGL_Bodenart")));
    // Does nothing before the basics tab has registered the radio group, or while the field list
    // is closed.
    if (!soilType || !m_dsSchlag.Active())
        return;
    // Land use 2 is grassland, as stored by the "Nutzungsform" choice (1 arable land, 2 grassland,
    // 4 fallow).
    const bool grassland =
        !m_dsSchlag.IsEmpty() && m_dsSchlag.FieldByName(QStringLiteral("NutzungsForm"))->AsInteger() == 2;
    setRowVisible(soilType, grassland);
    if (auto *star = control(QStringLiteral("lblGLStern")))
        star->setVisible(grassland);
    // The humus check box is shown only outside grassland.
    setRowVisible(control(QStringLiteral("chkHumusGroesserVier")), !grassland);
    if (grassland) {
        soilType->setAutoFillBackground(true);
        const bool chosen = m_dsSchlag.FieldByName(QStringLiteral("GL_Bodenart"))->AsInteger() > 0;
        // A chosen soil type (above 0) gets the same green as kGrasslandColour; no choice gets the
        // error colour.
        ControlSupport::SetBackground(soilType, chosen ? 0xC5EAB3 : ControlColors::Error);
    }
}

void TBedarfForm::movedInCrops()
{
    if (!m_cropPages)
        return;
    // An insert into an empty list still counts as a row, so the panel for the new crop is shown.
    const bool any = m_dsAnbau.Active() && (!m_dsAnbau.IsEmpty() || m_dsAnbau.State() == DataSetState::Insert);
    if (!any) {
        // Page 2 is the empty placeholder.
        m_cropPages->setCurrentIndex(2);
        return;
    }
    const int group = m_dsAnbau.FieldByName(QStringLiteral("KulturGruppe"))->AsInteger();
    m_pnlKultur->setAutoFillBackground(true);
    // Crop group 2 gets the grassland colour, 3 the vegetable colour, and any other group the
    // arable colour.
    ControlSupport::SetBackground(m_pnlKultur, group == 2   ? kGrasslandColour
                                               : group == 3 ? kVegetableColour
                                                            : kArableColour);
    // Crude protein and legume share are shown only for group 2, film and whole-plant harvest only
    // for group 3.
    for (const char *name : {"edtTatsRohprotein", "edtLeguminosenanteil"})
        setRowVisible(control(QString::fromLatin1(name)), group == 2);
    for (const char *name : {"chkIsFolie", "chkVorfruchtGanzePflanzeAbgefahren"})
        setRowVisible(control(QString::fromLatin1(name)), group == 3);
    const bool own = m_dsAnbau.FieldByName(QStringLiteral("IsEinzelErtrag"))->AsBoolean();
    setRowVisible(control(QStringLiteral("edtEinzelertrag")), own);
    // The individual yield is shown, and coloured when missing, only while IsEinzelErtrag is set.
    if (auto *ownEdit = qobject_cast<TDBFlexEdit *>(control(QStringLiteral("edtEinzelertrag"))))
        ownEdit->setFehlerFaerben(own ? TFehlerFaeben::cnstFaerbenWenn0orLeer : TFehlerFaeben::cnstNichtFaeben);
    // The caption texts depend on the form's year and on whether the current field lies in a
    // nitrate area.
    const YieldCaptions captions = YieldCaptionsFor(m_year, fieldIsNitrateArea());
    m_lblErtrag->setText(captions.level + QStringLiteral(" *"));
    m_lblEinzelertrag->setText(captions.individual + QStringLiteral(" *"));
    m_lblEinheit->setText(YieldUnit(m_dsAnbau.FieldByName(QStringLiteral("HauptfruchtNummer"))->AsInteger()).trimmed());
    // A FruchtNr of 0 is a catch crop and gets its own panel (0); every other row gets the crop
    // panel (1).
    m_cropPages->setCurrentIndex(m_dsAnbau.FieldByName(QStringLiteral("FruchtNr"))->AsInteger() == 0 ? 0 : 1);
}

// --- pages ---

FieldsAndCrops::Page TBedarfForm::currentPage() const
{
    // m_page is the tab last accepted by pageChanged.
    return Page(m_page);
}

void TBedarfForm::showPage(Page page)
{
    // Changing the tab runs pageChanged through currentChanged; asking for the tab already shown
    // runs nothing.
    m_pages->setCurrentIndex(int(page));
}

bool TBedarfForm::postPending()
{
    // Crops are posted before fields; the first failure stops the loop and answers false, leaving
    // later datasets unposted. An EAbort means the BeforePost handler refused the row.
    for (TADODataSetMod *ds : {&m_dsAnbau, &m_dsAlleAnbau, &m_dsSchlag}) {
        if (!ds->Active())
            continue;
        try {
            PostIfEditing(*ds);
        } catch (const EDatabaseError &e) {
            ShowInfo(e.message());
            return false;
        } catch (const EAbort &) {
            return false;
        }
    }
    return true;
}

void TBedarfForm::pageChanged(int index)
{
    // m_changingPage blocks the calls caused by setting the index back below and by setPageWidget.
    if (m_changingPage || index == m_page)
        return;
    const Page old = Page(m_page);
    // Leaving: the field to find again on the next page.
    std::optional<int> leftAt;
    // The old tab reports its field before anything is posted or closed.
    if (m_hooks[size_t(old)].left)
        leftAt = m_hooks[size_t(old)].left();
    if (!postPending()) {
        m_changingPage = true;
        // A failed post keeps the user on the old tab with the edit open, and the leave hook's
        // answer is dropped.
        m_pages->setCurrentIndex(int(old));
        m_changingPage = false;
        return;
    }
    // The field to find comes from the leave hook's answer first, else from the nitrogen list's
    // parcel, else from the current field for the basics, crop and phosphorus tabs; the autumn
    // tabs keep m_parzelle.
    if (leftAt)
        m_parzelle = *leftAt;
    else if (old == Page::Stickstoff && m_dsAlleAnbau.Active() && !m_dsAlleAnbau.IsEmpty())
        m_parzelle = m_dsAlleAnbau.FieldByName(QStringLiteral("Parzelle"))->AsInteger();
    else if (old == Page::Grunddaten || old == Page::Anbau || old == Page::Phosphor)
        m_parzelle = currentParzelle();
    run([&] {
        // Both crop lists close on every switch, and only the tabs that use them reopen them
        // below.
        m_dsAnbau.Close();
        m_dsAlleAnbau.Close();
    });
    m_page = index;
    const Page page = Page(index);
    run([&] {
        if (page == Page::Anbau || page == Page::Stickstoff) {
            // The field lookup list stays open only for the crop and nitrogen tabs.
            if (m_dsSchlagLookup.Active())
                m_dsSchlagLookup.Requery();
            else
                m_dsSchlagLookup.Open();
        } else {
            m_dsSchlagLookup.Close();
        }
        // Each tab sees its own subset of fields; an empty filter shows them all.
        const QString filter = FieldListFilter(page, m_year);
        m_dsSchlag.setFilter(filter);
        m_dsSchlag.setFiltered(!filter.isEmpty());
        // The crop list is closed at this point, so locating the field does not reopen it through
        // movedToField.
        locateParzelle(m_parzelle);
        if (page == Page::Anbau || page == Page::Phosphor) {
            reopenCrops();
        } else if (page == Page::Stickstoff) {
            reopenAllCrops();
            // A parcel that has no crops in the list leaves it on its first crop.
            if (!m_dsAlleAnbau.IsEmpty() && !m_dsAlleAnbau.Locate(QStringLiteral("Parzelle"), {m_parzelle}))
                m_dsAlleAnbau.First();
        }
    });
    // The entry hook gets the remembered field; for a lazy tab its first call builds the page.
    if (m_hooks[size_t(page)].entered)
        run([&] { m_hooks[size_t(page)].entered(m_parzelle); });
}

void TBedarfForm::setPageWidget(Page page, QWidget *widget)
{
    // Removing the current tab moves the current index, so m_changingPage keeps pageChanged out
    // until the new widget is in place and selected again.
    const int index = int(page);
    const QString title = m_pages->tabText(index);
    QWidget *old = m_pageContent[size_t(index)];
    const bool current = m_pages->currentIndex() == index;
    m_changingPage = true;
    m_pages->removeTab(index);
    m_pages->insertTab(index, widget, title);
    if (current)
        m_pages->setCurrentIndex(index);
    m_changingPage = false;
    m_pageContent[size_t(index)] = widget;
    // The old contents are deleted later, not at once.
    if (old)
        old->deleteLater();
}

void TBedarfForm::setPageHooks(Page page, std::function<void(int)> entered, std::function<std::optional<int>()> left)
{
    // One pair of hooks per tab, indexed by Page.
    m_hooks[size_t(page)] = {std::move(entered), std::move(left)};
}

// --- building ---

QWidget *TBedarfForm::searchEdit(QWidget *parent, const QString &name)
{
    // Typing searches at once, and the form's event filter clears the edit when it loses focus;
    // registration makes it reachable by object name.
    auto *edit = new TStringEdit(parent);
    edit->setObjectName(name);
    edit->setFixedWidth(160);
    edit->setToolTip(QStringLiteral("Schlag-Nr., Schlagname oder Kultur"));
    edit->installEventFilter(this);
    connect(edit, &QLineEdit::textChanged, this, [this](const QString &text) { searchField(text); });
    registerControl(name, edit);
    return edit;
}

TDBGridMod *TBedarfForm::fieldGrid(QWidget *parent, const QString &name)
{
    auto *g = new TDBGridMod(parent);
    // Fixed column widths, set before the rows arrive: measuring the contents of a thousand fields when
    // the current row is set, and on every reset, costs seconds.
    g->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    g->setObjectName(name);
    g->setTitleClickSorts(false);
    g->setDataSet(&m_dsSchlag, {{QStringLiteral("Jahr"), QStringLiteral("Jahr")},
                                {QStringLiteral("SchlagNr"), QStringLiteral("SchlagNr")},
                                {QStringLiteral("SchlagName"), QStringLiteral("SchlagName")},
                                {QStringLiteral("Feldblock"), QStringLiteral("Feldblock")},
                                {QStringLiteral("Parzelle"), QStringLiteral("Parzelle")},
                                {QStringLiteral("GroesseHa"), QStringLiteral("Größe (ha)")},
                                {QStringLiteral("Kultur"), QStringLiteral("Kultur nach DüV")},
                                {QStringLiteral("Nitratgebiet"), QStringLiteral("Nitratgebiet")}});
    g->setToolTip(QStringLiteral("Unvollständig ausgefüllte Schläge mit fehlenden Pflichteingaben sind rot markiert."));
    // Every grid over the field list paints rows that FieldIncomplete reports as incomplete in
    // kIncomplete; the current row is left to the selection colour.
    g->dataSetModel()->decorate = [this, g](int row, int, int role) -> QVariant {
        if (role != Qt::BackgroundRole || g->currentIndex().row() == row)
            return QVariant();
        const bool incomplete = FieldIncomplete([&](const QString &column) {
            // Column positions come from m_fieldColumns, filled by AfterOpen, and each cell is
            // read by row index without moving the list.
            const int index = m_fieldColumns.value(column, -1);
            return index < 0 ? QVariant() : m_dsSchlag.valueAt(row, index);
        });
        return incomplete ? QVariant(kIncomplete) : QVariant();
    };
    // Widths for the first seven columns; the Nitratgebiet column keeps its default width.
    g->setColumnWidth(0, 45);
    g->setColumnWidth(1, 65);
    g->setColumnWidth(2, 170);
    g->setColumnWidth(3, 150);
    g->setColumnWidth(4, 65);
    g->setColumnWidth(5, 75);
    g->setColumnWidth(6, 220);
    m_grids[name] = g;
    return g;
}

QWidget *TBedarfForm::buildGrunddaten()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    auto *top = new QHBoxLayout;
    top->addWidget(addButton(page, QStringLiteral("neuen Schlag anlegen"), QStringLiteral("neuen Schlag anlegen"),
                             [this] { btnSchlagHizufuegenClick(); }));
    QPushButton *split = addButton(page, QStringLiteral("Schlagteilung"), QStringLiteral("Schlagteilung"),
                                   [this] { btnSchlagTeilenClick(); });
    split->setToolTip(QStringLiteral(
        "Weitere im selben Jahr nach der ausgewählten Hauptfrucht auf der gleichen Fläche angebaute Kultur "
        "hinzufügen oder Schlag für Schlagteilung duplizieren."));
    top->addWidget(split);
    top->addWidget(addButton(page, QStringLiteral("Schlag löschen"), QStringLiteral("Schlag löschen"),
                             [this] { btnSchlagLoeschenClick(); }));
    top->addSpacing(20);
    top->addWidget(new QLabel(QStringLiteral("Suchen"), page));
    top->addWidget(searchEdit(page, QStringLiteral("edtSuchSchlag")));
    top->addStretch();
    layout->addLayout(top);
    layout->addWidget(fieldGrid(page, QStringLiteral("dbgrdSchlag")), 1);

    m_pnlSchlag = new TADOPanel(page);
    m_pnlSchlag->setObjectName(QStringLiteral("pnlSchlag"));
    m_pnlSchlag->setFrameShape(QFrame::StyledPanel);
    m_pnlSchlag->setDataSet(&m_dsSchlag);
    PanelGrid p(m_pnlSchlag);
    QWidget *panel = m_pnlSchlag;
    using Row = PanelRow;
    constexpr TFehlerFaeben mandatory = TFehlerFaeben::cnstFaerbenWenn0orLeer;
    const QString outOfRange = QStringLiteral("AZ auerhalb des zulässigen Bereichs");
    PanelStyle style;
    // Pair column 0 takes grid columns 0 and 1, pair 1 takes columns 2 and 3, and the phosphorus
    // pair 2 takes columns 4 and 5.
    style.pairs = true;
    style.checkPrefix = QStringLiteral("chk");
    style.flexMaxWidth = 90; // numbers need little room; the texts of the choices get the rest
    PanelBuilder b(panel, p.grid, m_dsSchlag, style);
    // Object names come from the style prefix plus the column, e.g. "edtParzelle",
    // "cbbNutzungsForm", "chkKeineDuengung", and control() relies on them.
    b.add(
        {Row::flex(QStringLiteral("Schlag-Nr."), QStringLiteral("SchlagNr"), TDatenTyp::dtInteger).at(0, 0),
         Row::text(QStringLiteral("Schlagname"), QStringLiteral("SchlagName")).at(1, 0),
         Row::flex(QStringLiteral("Gesamtparzellennummer *"), QStringLiteral("Parzelle"), TDatenTyp::dtInteger)
             .missingWhen(mandatory)
             .withTip(QStringLiteral("Für Bewirtschaftungseinheit bitte negative Zahl eingeben."))
             .at(2, 0),
         Row::text(QStringLiteral("Feldblock *"), QStringLiteral("Feldblock"))
             .missingWhen(mandatory)
             .withMaxLength(16)
             .at(3, 0),
         Row::text(QStringLiteral("Teilflächen"), QStringLiteral("Teilflaechen"))
             .withTip(
                 QStringLiteral("Liste der Feldblock- und Parzellennummern sowie Größen der Einzelflächen in ha nach "
                                "folgender Vorgabe: eldblock_ID/Parzelle/Groesse;Feldblock_ID/Parzelle/Groesse... "
                                "Einzelflächen durch; getrennt (z.B. DESTLI1234567892/1/3,4;DESTLI1234567893/1/0,3) "))
             .at(4, 0),
         Row::flex(QStringLiteral("Größe (ha) *"), QStringLiteral("Groesse"))
             .missingWhen(mandatory)
             .unsignedOnly()
             .at(5, 0),
         Row::lookUp(QStringLiteral("Nitratgebiet *"), QStringLiteral("BewirtschaftungsAuflagen"), &m_dsAuflagen,
                     QStringLiteral("ID"), QStringLiteral("Bewirtschaftungsauflagen"))
             .missingWhen(mandatory)
             .at(6, 0),
         Row::choice(QStringLiteral("Nutzungsform *"), QStringLiteral("NutzungsForm"),
                     {QStringLiteral("Ackerland"), QStringLiteral("Grünland"), QStringLiteral("Brache")},
                     {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4")})
             .missingWhen(mandatory)
             .at(0, 1),
         Row::flex(QStringLiteral("Bodenklimaraum *"), QStringLiteral("BKR"), TDatenTyp::dtInteger)
             .missingWhen(mandatory)
             .unsignedOnly()
             .at(1, 1),
         Row::flex(QStringLiteral("Ackerzahl *"), QStringLiteral("AZ"), TDatenTyp::dtInteger)
             .missingWhen(mandatory)
             .unsignedOnly()
             .limits(1, 120, Max_Grenz_Min_Grenz, outOfRange, outOfRange)
             .at(2, 1),
         Row::choice(QStringLiteral("Bodengruppe *"), QStringLiteral("BG"), kSoilGroups,
                     {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                      QStringLiteral("5"), QStringLiteral("6")})
             .missingWhen(mandatory)
             .at(3, 1),
         Row::flex(QStringLiteral("Steingehalt Boden (%) *"), QStringLiteral("SteingehaltKrume"), TDatenTyp::dtInteger)
             .missingWhen(mandatory)
             .unsignedOnly()
             .limits(0, 100, Max_Grenz_Min_Free, QString(),
                     QStringLiteral("Der Steingehalt muss zwischen 0 und 100 % liegen."))
             .at(4, 1),
         Row::flex(QStringLiteral("Durchwurzelungstiefe (cm) *"), QStringLiteral("Durchwurzelungstiefe"),
                   TDatenTyp::dtInteger)
             .missingWhen(mandatory)
             .unsignedOnly()
             .limits(15, 0, Max_Free_Min_Grenz,
                     QStringLiteral("Die Durchwurzelungstiefe muss mindestens 15 cm betragen."), QString())
             .at(5, 1),
         Row::check(QStringLiteral("Humusgehalt > 4 %"), QStringLiteral("HumusGroesserVier")).at(6, 1),
         Row::check(QStringLiteral("ohne Düngung (keine Berechnung)"), QStringLiteral("KeineDuengung")).at(7, 0),
         Row::check(QStringLiteral("sonstige Düngebeschränkung"), QStringLiteral("SonstigDuengebeschraenkung"))
             .at(7, 1)});
    // The Parzelle and Feldblock edits get the form's focus checks in eventFilter.
    for (const char *column : {"Parzelle", "Feldblock"})
        b.input(QString::fromLatin1(column))->installEventFilter(this);

    auto *heading = new QLabel(QStringLiteral("<b>Phosphorangaben</b>"), panel);
    // The heading sits above the phosphorus pair, in grid columns 4 and 5.
    p.grid->addWidget(heading, 0, 4, 1, 2);
    b.add({Row::flex(QStringLiteral("P2O5-Gehalt Boden (mg/100g)"), QStringLiteral("P2O5_Gehalt"))
               .unsignedOnly()
               .at(1, 2),
           Row::flex(QStringLiteral("P-Gehalt Boden (mg/100g)"), QStringLiteral("P_Gehalt")).unsignedOnly().at(2, 2)});
    // Leaving the P edit derives P2O5 from it, and leaving the P2O5 edit does the reverse; this
    // runs only while the field row is being edited, so browsing never changes the row.
    connect(qobject_cast<QLineEdit *>(b.input(QStringLiteral("P_Gehalt"))), &QLineEdit::editingFinished, this, [this] {
        if (m_dsSchlag.State() != DataSetState::Browse)
            run([this] { SetP2O5FromP(m_dsSchlag); });
    });
    connect(qobject_cast<QLineEdit *>(b.input(QStringLiteral("P2O5_Gehalt"))), &QLineEdit::editingFinished, this,
            [this] {
                if (m_dsSchlag.State() != DataSetState::Browse)
                    run([this] { SetPFromP2O5(m_dsSchlag); });
            });
    b.add({Row::flex(QStringLiteral("Analysedatum"), QStringLiteral("P_AnalyseDatum"), TDatenTyp::dtDatum).at(3, 2),
           Row::choice(QStringLiteral("Analysemethode"), QStringLiteral("P_Methode"),
                       {QStringLiteral("CAL"), QStringLiteral("DL"), QStringLiteral("EUF")},
                       {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")})
               .at(4, 2),
           Row::lookUp(QStringLiteral("Phosphorgebiet *"), QStringLiteral("Phosphatgebiet"), &m_dsAuflagenP,
                       QStringLiteral("ID"), QStringLiteral("Bewirtschaftungsauflagen"))
               .missingWhen(mandatory)
               .at(5, 2)});
    auto *rememberRow = new QHBoxLayout;
    QPushButton *remember =
        addButton(panel, QStringLiteral("Datum/ Methode merken"), QStringLiteral("Datum/ Methode merken"), [this] {
            RememberAnalysis(m_dsSchlag, m_remembered);
            if (m_remembered.analysis)
                button(QStringLiteral("Datum/ Methode setzen"))->setEnabled(true);
        });
    QPushButton *apply =
        addButton(panel, QStringLiteral("Datum/ Methode setzen"), QStringLiteral("Datum/ Methode setzen"),
                  [this] { ApplyAnalysis(m_dsSchlag, m_remembered); });
    // The setting button stays disabled until the remember button has remembered an analysis.
    apply->setEnabled(false);
    rememberRow->addWidget(remember);
    rememberRow->addWidget(apply);
    p.grid->addLayout(rememberRow, 6, 4, 1, 2);

    // The radio group spans the first two pairs in row 8; landUseControls shows it only for
    // grassland.
    auto *soilType =
        new TDBRadioGroupMod(QStringLiteral("Abschlag Boden-N-Nachlieferung (Grünland/Feldfutterbau) *"), panel);
    soilType->setObjectName(QStringLiteral("rgGL_Bodenart"));
    soilType->setItems(kGrasslandSoils, {1, 2, 3, 4, 5, 6});
    soilType->setDataSource(&m_dsSchlag, QStringLiteral("GL_Bodenart"));
    soilType->Fehler_Faerben = TFehlerFaeben::cnstFaerbenWenn0orLeer;
    p.grid->addWidget(soilType, 8, 0, 1, 4);
    auto *okRow = new QHBoxLayout;
    okRow->addStretch();
    auto *ok = new TDBOKBitBtn(QStringLiteral("OK"), panel);
    ok->setDataSet(&m_dsSchlag);
    ok->setReAktion(TOKBitBTNReAktion::raSaveOK);
    auto *cancel = new TDBOKBitBtn(QStringLiteral("Abbruch"), panel);
    cancel->setDataSet(&m_dsSchlag);
    cancel->setReAktion(TOKBitBTNReAktion::raCancel);
    // Both return to the field list.
    ok->ZielActivecontrol = grid(QStringLiteral("dbgrdSchlag"));
    cancel->ZielActivecontrol = grid(QStringLiteral("dbgrdSchlag"));
    okRow->addWidget(ok);
    okRow->addWidget(cancel);
    p.grid->addLayout(okRow, 8, 4, 1, 2, Qt::AlignBottom);
    // Stretch goes to the input columns of the first two pairs.
    p.grid->setColumnStretch(1, 1);
    p.grid->setColumnStretch(3, 1);
    // Registration under object names lets control() find the inputs; the radio group is
    // registered by hand below.
    for (QWidget *w : b.inputs())
        registerControl(w->objectName(), w);
    registerControl(soilType->objectName(), soilType);
    layout->addWidget(m_pnlSchlag);
    return page;
}

QWidget *TBedarfForm::buildAnbau()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Suchen"), page));
    // The object name does not start with "edtSuch", so eventFilter names it separately to clear
    // it on focus out.
    top->addWidget(searchEdit(page, QStringLiteral("StringEdit5")));
    top->addSpacing(20);
    top->addWidget(addButton(page, QStringLiteral("Kultur löschen"), QStringLiteral("Kultur löschen"),
                             [this] { btnKulturLoeschenClick(); }));
    QPushButton *add = addButton(page, QStringLiteral("Kultur anlegen"), QStringLiteral("Kultur anlegen"),
                                 [this] { btnHFAnlegenClick(); });
    add->setToolTip(QStringLiteral(
        "Hauptfrucht oder weitere im selben Jahr nach der ausgewählten Hauptfrucht auf der gleichen Fläche "
        "angebaute Kultur hinzufügen."));
    top->addWidget(add);
    QPushButton *addCatch = addButton(page, QStringLiteral("Zwischenfrucht anlegen"),
                                      QStringLiteral("Zwischenfrucht anlegen"), [this] { btnZFAnlegenClick(); });
    addCatch->setToolTip(QStringLiteral("Legt die Zwischenfrucht VOR der Hauptkultur an."));
    top->addWidget(addCatch);
    top->addStretch();
    layout->addLayout(top);

    auto *grids = new QHBoxLayout;
    TDBGridMod *fields = fieldGrid(page, QStringLiteral("dbgrdSchlagKultur"));
    grids->addWidget(fields, 1);
    auto *crops = new TDBGridMod(page);
    crops->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive); // before the rows arrive
    crops->setObjectName(QStringLiteral("dbgrdKultur"));
    crops->setTitleClickSorts(false);
    crops->setDataSet(&m_dsAnbau, {{QStringLiteral("Jahr"), QStringLiteral("Jahr")},
                                   {QStringLiteral("SchlagNr"), QStringLiteral("SchlagNr")},
                                   {QStringLiteral("SchlagName"), QStringLiteral("SchlagName")},
                                   {QStringLiteral("Parzelle"), QStringLiteral("Parzelle")},
                                   {QStringLiteral("Kultur"), QStringLiteral("Kultur nach DüV")},
                                   {QStringLiteral("Ertrag"), QStringLiteral("Ertrag")},
                                   {QStringLiteral("VorfruchtText"), QStringLiteral("Vorfrucht")},
                                   {QStringLiteral("Nitratgebiet"), QStringLiteral("Nitratgebiet")},
                                   {QStringLiteral("FruchtNr"), QStringLiteral("FruchtNr")}});
    // Column 0, the year, is bold; rows of a year after or before the form's year get their own
    // backgrounds, and rows of the form's year get none.
    crops->dataSetModel()->decorate = [this](int row, int column, int role) -> QVariant {
        if (role == Qt::FontRole && column == 0) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        if (role != Qt::BackgroundRole)
            return QVariant();
        const int year = rowValue(m_dsAnbau, row, QStringLiteral("Jahr")).toInt();
        if (year > m_year)
            return kLaterYear;
        if (year < m_year)
            return kEarlierYear;
        return QVariant();
    };
    for (const auto &[column, width] : std::initializer_list<std::pair<int, int>>{
             {0, 48}, {1, 55}, {2, 90}, {3, 55}, {4, 120}, {5, 50}, {6, 105}, {7, 75}, {8, 55}})
        crops->setColumnWidth(column, width);
    m_grids[QStringLiteral("dbgrdKultur")] = crops;
    grids->addWidget(crops, 2);
    // The field grid on this tab is narrower; these widths override the ones set in fieldGrid.
    fields->setColumnWidth(1, 50);
    fields->setColumnWidth(2, 100);
    fields->setColumnWidth(4, 50);
    fields->setColumnWidth(6, 120);
    // The field grid on this page shows the columns that identify a field.
    for (const char *hidden : {"Jahr", "Feldblock", "GroesseHa", "Nitratgebiet"})
        fields->setColumnHidden(QString::fromLatin1(hidden), true);
    layout->addLayout(grids, 1);

    // The order of the three pages gives the indexes that movedInCrops and the add buttons use.
    m_cropPages = new QStackedWidget(page);
    m_cropPages->addWidget(buildCatchCropPanel());
    m_cropPages->addWidget(buildCropPanel());
    m_cropPages->addWidget(new QWidget(page));
    // The empty page shows until a crop row is current.
    m_cropPages->setCurrentIndex(2);
    layout->addWidget(m_cropPages);
    return page;
}

QWidget *TBedarfForm::buildCatchCropPanel()
{
    m_pnlZwischenfrucht = new TADOPanel(this);
    m_pnlZwischenfrucht->setObjectName(QStringLiteral("ADOPanel1"));
    m_pnlZwischenfrucht->setFrameShape(QFrame::StyledPanel);
    m_pnlZwischenfrucht->setDataSet(&m_dsAnbau);
    PanelGrid p(m_pnlZwischenfrucht);
    auto *choice = new THDBLookUpComboBox(m_pnlZwischenfrucht);
    choice->setObjectName(QStringLiteral("cbbZwischenfrucht"));
    choice->setDataSource(&m_dsAnbau, QStringLiteral("HauptfruchtNummer"));
    choice->setListSource(&m_dsZwischenfrucht, QStringLiteral("ID"), QStringLiteral("Fruchtart"));
    choice->Fehler_Faerben = TFehlerFaeben::cnstFaerbenWenn0orLeer;
    choice->OnIsGeaendert = [this](THDBLookUpComboBox &box) {
        // Only a chosen catch crop (ID above 0) fills the row; clearing the choice changes
        // nothing.
        const int id = box.currentData().toInt();
        if (id > 0)
            run([&] { ApplyCatchCropChoice(m_dsAnbau, m_connection, id); });
    };
    registerControl(choice->objectName(), choice);
    p.add(0, 0, QStringLiteral("Zwischenfrucht *"), choice, 3);
    auto *row = new QHBoxLayout;
    auto *ok = new TDBOKBitBtn(QStringLiteral("OK"), m_pnlZwischenfrucht);
    ok->setDataSet(&m_dsAnbau);
    ok->setReAktion(TOKBitBTNReAktion::raSaveOK);
    auto *cancel = new TDBOKBitBtn(QStringLiteral("Abbruch"), m_pnlZwischenfrucht);
    cancel->setDataSet(&m_dsAnbau);
    cancel->setReAktion(TOKBitBTNReAktion::raCancel);
    // After a cancel the panel follows the row that is now current, e.g. the empty page when the
    // only crop was a cancelled insert.
    connect(cancel, &THTBitBtn::clickedAction, this, [this] { movedInCrops(); });
    // Both leave the panel for the crop list, as the field panel's buttons go back to the field list.
    ok->ZielActivecontrol = cancel->ZielActivecontrol = grid(QStringLiteral("dbgrdKultur"));
    QPushButton *remember = addButton(m_pnlZwischenfrucht, QStringLiteral("Zwischenfrucht merken"),
                                      QStringLiteral("Zwischenfrucht merken"), [this] {
                                          // The setting button becomes usable only once a catch
                                          // crop was remembered.
                                          RememberCatchCrop(m_dsAnbau, m_remembered);
                                          if (m_remembered.catchCrop)
                                              button(QStringLiteral("Zwischenfrucht setzen"))->setEnabled(true);
                                      });
    QPushButton *apply =
        addButton(m_pnlZwischenfrucht, QStringLiteral("Zwischenfrucht setzen"), QStringLiteral("Zwischenfrucht setzen"),
                  [this] { ApplyCatchCrop(m_dsAnbau, m_connection, m_remembered); });
    apply->setEnabled(false);
    row->addWidget(remember);
    row->addWidget(apply);
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    p.grid->addLayout(row, 1, 0, 1, 4);
    p.grid->setColumnStretch(1, 1);
    p.grid->setRowStretch(2, 1);
    return m_pnlZwischenfrucht;
}

QWidget *TBedarfForm::buildCropPanel()
{
    m_pnlKultur = new TADOPanel(this);
    m_pnlKultur->setObjectName(QStringLiteral("pnlKultur"));
    m_pnlKultur->setFrameShape(QFrame::StyledPanel);
    m_pnlKultur->setDataSet(&m_dsAnbau);
    QWidget *panel = m_pnlKultur;
    PanelGrid p(panel);
    auto *crop = new THDBLookUpComboBox(panel);
    crop->setObjectName(QStringLiteral("cbbHauptfrucht"));
    crop->setDataSource(&m_dsAnbau, QStringLiteral("HauptfruchtNummer"));
    crop->setListSource(&m_dsKulturen, QStringLiteral("FA_NR"), QStringLiteral("Kultur"));
    crop->Fehler_Faerben = TFehlerFaeben::cnstFaerbenWenn0orLeer;
    // A chosen main crop fills the row, and movedInCrops then follows the crop group it may have
    // changed.
    crop->OnIsGeaendert = [this](THDBLookUpComboBox &box) {
        const int nr = box.currentData().toInt();
        if (nr > 0)
            run([&] {
                ApplyMainCropChoice(m_dsAnbau, m_connection, nr, fieldIsNitrateArea());
                movedInCrops();
            });
    };
    registerControl(crop->objectName(), crop);
    p.add(0, 0, QStringLiteral("Hauptfrucht *"), crop, 2);

    auto *yield = flexEdit(panel, m_dsAnbau, QStringLiteral("TatsErtrag"), TDatenTyp::dtFloat, 1);
    // The yield level is only shown; movedInCrops sets its caption text.
    yield->setRO(true);
    yield->Fehler_Faerben = TFehlerFaeben::cnstFaerbenWenn0orLeer;
    registerControl(yield->objectName(), yield);
    p.grid->addWidget(yield, 1, 1);
    m_lblErtrag = new QLabel(panel);
    m_lblErtrag->setObjectName(QStringLiteral("lblErtrag"));
    p.grid->addWidget(m_lblErtrag, 1, 0);
    m_lblEinheit = new QLabel(panel);
    m_lblEinheit->setObjectName(QStringLiteral("lblEinheit"));
    p.grid->addWidget(m_lblEinheit, 1, 2);
    auto *own = flexEdit(panel, m_dsAnbau, QStringLiteral("Einzelertrag"), TDatenTyp::dtFloat, 1);
    own->IsUnsigned = true;
    registerControl(own->objectName(), own);
    m_lblEinzelertrag = new QLabel(panel);
    p.grid->addWidget(m_lblEinzelertrag, 2, 0);
    p.grid->addWidget(own, 2, 1);
    // Set by hand because this edit is not placed with AddCaptioned, so setRowVisible hides its
    // caption too.
    own->setProperty("captionLabel", QVariant::fromValue<QObject *>(m_lblEinzelertrag));

    // Where the blocking period of arable land begins; the compliance check asks for it after the summer.
    auto *harvest = flexEdit(panel, m_dsAnbau, QStringLiteral("ErnteHauptfrucht"), TDatenTyp::dtDatum);
    harvest->setToolTip(QStringLiteral("Tag, an dem die Ernte der Hauptfrucht abgeschlossen war (Beginn der Sperrfrist "
                                       "auf Ackerland)."));
    registerControl(harvest->objectName(), harvest);
    p.add(2, 1, QStringLiteral("Ernte der Hauptfrucht am"), harvest);

    auto *protein = flexEdit(panel, m_dsAnbau, QStringLiteral("TatsRohprotein"), TDatenTyp::dtFloat, 1);
    // Values outside 8 to 40 bring up the question text; the test mode decides how the edit
    // reacts.
    protein->Minwert = 8;
    protein->MaxWert = 40;
    protein->IsGrossKleinTest = Max_Frag_Min_Frag;
    protein->IsZuGrossString = protein->IsZuKleinString =
        QStringLiteral("Achtung Rohproteingehalt außerhalb des normalen Bereichs (8-40%%), Fortfahren?");
    registerControl(protein->objectName(), protein);
    p.add(3, 0,
          QStringLiteral(
              "tatsächlicher Rohproteingehalt 5-jähriges Mittel   (nur bei Vorliegen eigener Untersuchungsergebnisse)\n"
              "% i. d. TM"),
          protein);
    auto *legumes = flexEdit(panel, m_dsAnbau, QStringLiteral("Leguminosenanteil"), TDatenTyp::dtFloat, 0);
    legumes->IsUnsigned = true;
    // Unsigned with a maximum of 100; both messages use the same text.
    legumes->MaxWert = 100;
    legumes->IsGrossKleinTest = Max_Grenz_Min_Grenz;
    legumes->IsZuGrossString = legumes->IsZuKleinString =
        QStringLiteral("Leguminosenanteil außerhalb des zulässigen Bereichs.");
    registerControl(legumes->objectName(), legumes);
    p.add(4, 0, QStringLiteral("Ertragsanteil Leguminosen (nicht für Ackergras) %"), legumes);
    auto *film = new THDBCheckBox(QStringLiteral("unter Folie"), panel);
    film->setObjectName(QStringLiteral("chkIsFolie"));
    film->setDataSource(&m_dsAnbau, QStringLiteral("IsFolie"));
    registerControl(film->objectName(), film);
    // An empty caption makes the check box span the caption column of its pair.
    p.add(3, 1, QString(), film);
    auto *whole =
        new THDBCheckBox(QStringLiteral("bei Vorfrucht ganze Pflanze geerntet (z.B. maschinelle Porreeernte)"), panel);
    whole->setObjectName(QStringLiteral("chkVorfruchtGanzePflanzeAbgefahren"));
    whole->setDataSource(&m_dsAnbau, QStringLiteral("VorfruchtGanzePflanzeAbgefahren"));
    registerControl(whole->objectName(), whole);
    p.add(4, 1, QString(), whole, 2);

    auto *preceding = new THDBLookUpComboBox(panel);
    preceding->setObjectName(QStringLiteral("cbbVorfrucht"));
    preceding->setDataSource(&m_dsAnbau, QStringLiteral("Vorfrucht"));
    preceding->setListSource(&m_dsKulturen, QStringLiteral("FA_NR"), QStringLiteral("Kultur"));
    preceding->Fehler_Faerben = TFehlerFaeben::cnstFaerbenWenn0orLeer;
    preceding->OnIsGeaendert = [this](THDBLookUpComboBox &box) {
        // As with the main crop, only a chosen preceding crop (above 0) is applied.
        const int nr = box.currentData().toInt();
        if (nr > 0)
            run([&] { ApplyPrecedingCropChoice(m_dsAnbau, m_connection, nr); });
    };
    registerControl(preceding->objectName(), preceding);
    p.add(5, 0, QStringLiteral("Vorfrucht *"), preceding, 2);

    auto *row = new QHBoxLayout;
    const QList<std::pair<QString, std::function<void()>>> pairs{
        {QStringLiteral("Frucht merken"),
         [this] {
             RememberMainCrop(m_dsAnbau, m_remembered);
             if (m_remembered.mainCrop)
                 button(QStringLiteral("Frucht setzen"))->setEnabled(true);
         }},
        {QStringLiteral("Frucht setzen"),
         [this] {
             ApplyMainCrop(m_dsAnbau, m_connection, m_remembered, fieldIsNitrateArea());
             movedInCrops();
         }},
        {QStringLiteral("Vorfrucht merken"),
         [this] {
             RememberPrecedingCrop(m_dsAnbau, m_remembered);
             if (m_remembered.precedingCrop)
                 button(QStringLiteral("Vorfrucht setzen"))->setEnabled(true);
         }},
        {QStringLiteral("Vorfrucht setzen"), [this] { ApplyPrecedingCrop(m_dsAnbau, m_connection, m_remembered); }}};
    for (const auto &[caption, action] : pairs) {
        QPushButton *b = addButton(panel, caption, caption, action);
        // The "setzen" buttons start disabled; each "merken" button enables its partner, found by
        // caption, once something was remembered.
        b->setEnabled(!caption.endsWith(QLatin1String("setzen")));
        row->addWidget(b);
    }
    row->addStretch();
    auto *ok = new TDBOKBitBtn(QStringLiteral("OK"), panel);
    ok->setDataSet(&m_dsAnbau);
    ok->setReAktion(TOKBitBTNReAktion::raSaveOK);
    auto *cancel = new TDBOKBitBtn(QStringLiteral("Abbruch"), panel);
    cancel->setDataSet(&m_dsAnbau);
    cancel->setReAktion(TOKBitBTNReAktion::raCancel);
    connect(cancel, &THTBitBtn::clickedAction, this, [this] { movedInCrops(); });
    // Both buttons send focus back to the crop grid.
    ok->ZielActivecontrol = cancel->ZielActivecontrol = grid(QStringLiteral("dbgrdKultur"));
    row->addWidget(ok);
    row->addWidget(cancel);
    p.grid->addLayout(row, 6, 0, 1, 6);
    p.grid->setColumnStretch(1, 1);
    p.grid->setColumnStretch(3, 1);
    return m_pnlKultur;
}

QWidget *TBedarfForm::buildFieldListPage(Page page, const QString &gridName)
{
    auto *w = new QWidget(this);
    auto *layout = new QVBoxLayout(w);
    // Only the phosphorus tab gets a search edit.
    if (page == Page::Phosphor) {
        auto *top = new QHBoxLayout;
        top->addWidget(new QLabel(QStringLiteral("Suchen"), w));
        top->addWidget(searchEdit(w, QStringLiteral("edtSuchPhosphor")));
        top->addStretch();
        layout->addLayout(top);
    }
    // The grid name is the key under which grid() finds it.
    layout->addWidget(fieldGrid(w, gridName), 1);
    return w;
}

QWidget *TBedarfForm::buildStickstoff()
{
    auto *w = new QWidget(this);
    auto *layout = new QVBoxLayout(w);
    auto *g = new TDBGridMod(w);
    g->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive); // before the rows arrive
    g->setObjectName(QStringLiteral("DBGridAuswertungN"));
    g->setTitleClickSorts(false);
    // A grid over all crops of the year with their field columns, including the nitrogen
    // requirement from Duengebedarf.
    g->setDataSet(&m_dsAlleAnbau, {{QStringLiteral("Jahr"), QStringLiteral("Jahr")},
                                   {QStringLiteral("SchlagNr"), QStringLiteral("Schlag-Nr.")},
                                   {QStringLiteral("SchlagName"), QStringLiteral("SchlagName")},
                                   {QStringLiteral("SchlagFeldblock"), QStringLiteral("Feldblock")},
                                   {QStringLiteral("Parzelle"), QStringLiteral("Parzelle")},
                                   {QStringLiteral("GroesseHa"), QStringLiteral("Größe (ha)")},
                                   {QStringLiteral("Kultur"), QStringLiteral("Kultur nach DüV")},
                                   {QStringLiteral("Duengebedarf"), QStringLiteral("Düngebedarf (kg N/ha)")},
                                   {QStringLiteral("Nitratgebiet"), QStringLiteral("Nitratgebiet")},
                                   {QStringLiteral("BG"), QStringLiteral("BG")}});
    g->dataSetModel()->decorate = [](int, int column, int role) -> QVariant {
        // The field name and parcel columns are bold.
        if (role == Qt::FontRole && (column == 2 || column == 4)) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return QVariant();
    };
    for (const auto &[column, width] : std::initializer_list<std::pair<int, int>>{
             {0, 45}, {1, 75}, {2, 170}, {3, 150}, {4, 65}, {5, 75}, {6, 200}, {7, 150}, {8, 85}})
        g->setColumnWidth(column, width);
    m_grids[QStringLiteral("DBGridAuswertungN")] = g;
    layout->addWidget(g, 1);
    return w;
}

// --- events ---

bool TBedarfForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn && watched == control(QStringLiteral("edtFeldblock"))) {
        auto *edit = static_cast<QLineEdit *>(watched);
        // Queued so the cursor moves to the end after the edit's own focus-in handling.
        QMetaObject::invokeMethod(
            edit, [edit] { edit->setCursorPosition(int(edit->text().length())); }, Qt::QueuedConnection);
    }
    if (event->type() != QEvent::FocusOut)
        return QDialog::eventFilter(watched, event);
    // Search edits are cleared with signals blocked, so clearing them does not run a search;
    // returning false lets the edit still handle its focus loss.
    if (auto *search = qobject_cast<TStringEdit *>(watched);
        (search && search->objectName().startsWith(QLatin1String("edtSuch"))) ||
        watched == control(QStringLiteral("StringEdit5"))) {
        const QSignalBlocker block(watched);
        static_cast<QLineEdit *>(watched)->clear();
        return false;
    }
    // Checks on leaving an input of the field panel for another of its inputs; leaving the panel posts,
    // and the saving rules give the same messages there.
    QWidget *next = QApplication::focusWidget();
    // Checks run only when focus moves to another input of the field panel while the row is being
    // edited.
    const bool staysInPanel = next && m_pnlSchlag->isAncestorOf(next);
    if (!staysInPanel || m_dsSchlag.State() == DataSetState::Browse)
        return QDialog::eventFilter(watched, event);
    if (watched == control(QStringLiteral("edtFeldblock"))) {
        const auto *edit = static_cast<QLineEdit *>(watched);
        // A Feldblock of any length other than 16, e.g. 15 characters, gets the message and the
        // focus back.
        if (edit->text().length() != 16) {
            ShowInfo(QStringLiteral("Bitte exakt 16-stellig eingeben."));
            ControlSupport::RefocusLater(static_cast<QWidget *>(watched));
        }
    } else if (watched == control(QStringLiteral("edtParzelle")) && m_dsSchlag.State() == DataSetState::Insert) {
        // Only a new field is checked for a parcel number already used in the farm-year; a text
        // that is not a whole number is not checked here.
        bool ok = false;
        const int parzelle = static_cast<QLineEdit *>(watched)->text().toInt(&ok);
        if (ok &&
            m_connection.RecordExists(
                QStringLiteral("Schlag"), QString(), QStringLiteral("BetriebsNr = :f AND Jahr = :j AND Parzelle = :p"),
                {{QStringLiteral(":f"), m_farm}, {QStringLiteral(":j"), m_year}, {QStringLiteral(":p"), parzelle}})) {
            ShowInfo(QStringLiteral("Diese Parzelle gibt es schon, bitte andere Nummer vergeben."));
            ControlSupport::RefocusLater(static_cast<QWidget *>(watched));
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TBedarfForm::done(int result)
{
    // A failed post keeps the dialog open.
    if (!postPending())
        return;
    // The field list closes last, after the lists that depend on its current row.
    run([this] {
        m_dsAlleAnbau.Close();
        m_dsAnbau.Close();
        m_dsSchlagLookup.Close();
        m_dsSchlag.Close();
    });
    QDialog::done(result);
}

// --- buttons ---

bool TBedarfForm::searchField(const QString &text)
{
    // Pending field edits are posted first, because locating moves the current row; a failed post
    // ends the search.
    if (!m_dsSchlag.Active())
        return false;
    try {
        PostIfEditing(m_dsSchlag);
    } catch (const EDatabaseError &e) {
        ShowInfo(e.message());
        return false;
    } catch (const EAbort &) {
        return false;
    }
    if (text.trimmed().isEmpty())
        return false;
    // A parcel that is not found gives a beep; the textChanged connection does not use the answer.
    if (LocateField(m_dsSchlag, text))
        return true;
    ControlHooks::Beep();
    return false;
}

void TBedarfForm::btnSchlagHizufuegenClick()
{
    // A new field needs a DuengeJahr row for the farm and year.
    if (!m_connection.RecordExists(QStringLiteral("DuengeJahr"), QString(),
                                   QStringLiteral("BetriebsNr = :f AND Duengejahr = :j"),
                                   {{QStringLiteral(":f"), m_farm}, {QStringLiteral(":j"), m_year}})) {
        ShowInfo(QStringLiteral("Sie müssen erst ein Düngejahr anlegen."));
        showPage(Page::Grunddaten);
        return;
    }
    if (!postPending())
        return;
    // The tab switch comes first because pageChanged sets the tab's filter; turning the filter off
    // afterwards keeps the new row visible.
    showPage(Page::Grunddaten);
    m_dsSchlag.setFiltered(false);
    {
        // The flag is true only for the append and its initial values, and it is restored even
        // when they throw.
        const QScopedValueRollback<bool> inserting(m_insertingField, true);
        m_dsSchlag.Append();
        InitNewField(m_dsSchlag, m_connection, m_farm, m_year);
    }
    // Called directly so the controls follow the new row.
    movedToField();
    // Focus goes to the parcel number, whose duplicate check runs when the edit is left.
    if (QWidget *w = control(QStringLiteral("edtParzelle")))
        w->setFocus(Qt::OtherFocusReason);
}

void TBedarfForm::btnSchlagTeilenClick()
{
    if (!m_dsSchlag.Active() || m_dsSchlag.IsEmpty() || !postPending())
        return;
    const int from = currentParzelle();
    const int to = AskInteger(QStringLiteral("Bitte geben Sie die neue Parzellennummer an."));
    // SplitField decides whether anything happened; only then is the list read again and the new
    // parcel shown and remembered.
    if (!SplitField(m_connection, m_farm, m_year, from, to))
        return;
    m_dsSchlag.Requery();
    locateParzelle(to);
    m_parzelle = to;
}

void TBedarfForm::btnSchlagLoeschenClick()
{
    if (!m_dsSchlag.Active() || m_dsSchlag.IsEmpty())
        return;
    // A field that is not saved yet is only cancelled, without a question.
    if (m_dsSchlag.State() == DataSetState::Insert) {
        m_dsSchlag.Cancel();
        return;
    }
    if (!AskYesNo(QStringLiteral("Schlag wirklich löschen?")))
        return;
    // Pending edits of the field are dropped before it is deleted.
    CancelIfEditing(m_dsSchlag);
    const int parzelle = currentParzelle();
    // The row number keeps the list near the deleted row; deleting row 5 of 5 leaves row 4, since
    // the number is clamped to the new count.
    const int recNo = m_dsSchlag.RecNo();
    DeleteField(m_connection, m_farm, m_year, parzelle);
    m_dsSchlag.Requery();
    if (!m_dsSchlag.IsEmpty())
        m_dsSchlag.setRecNo(std::min(recNo, m_dsSchlag.RecordCount()));
    m_parzelle = currentParzelle();
    movedToField();
}

void TBedarfForm::btnHFAnlegenClick()
{
    if (!m_dsSchlag.Active() || m_dsSchlag.IsEmpty() || !postPending())
        return;
    // On another tab the crop list is closed, and switching to the crop tab opens it for the
    // current field.
    if (!m_dsAnbau.Active())
        showPage(Page::Anbau);
    {
        const QScopedValueRollback<bool> inserting(m_insertingCrop, true);
        // AddCrop inserts under the flag, so BeforeInsert lets the insert through.
        AddCrop(m_dsSchlag, m_dsAnbau, m_connection);
    }
    movedInCrops();
    // The crop panel (page 1) is forced, whatever movedInCrops chose.
    m_cropPages->setCurrentIndex(1);
    if (QWidget *w = control(QStringLiteral("cbbHauptfrucht")))
        w->setFocus(Qt::OtherFocusReason);
}

void TBedarfForm::btnZFAnlegenClick()
{
    if (!m_dsSchlag.Active() || m_dsSchlag.IsEmpty() || !postPending())
        return;
    if (!m_dsAnbau.Active())
        showPage(Page::Anbau);
    const int parzelle = currentParzelle();
    {
        const QScopedValueRollback<bool> inserting(m_insertingCrop, true);
        // Same as for a main crop, but with the catch-crop panel (page 0).
        AddCatchCrop(m_dsAnbau, m_farm, m_year, parzelle);
    }
    m_cropPages->setCurrentIndex(0);
    if (QWidget *w = control(QStringLiteral("cbbZwischenfrucht")))
        w->setFocus(Qt::OtherFocusReason);
}

void TBedarfForm::btnKulturLoeschenClick()
{
    if (!m_dsAnbau.Active() || !m_dsSchlag.Active() || m_dsSchlag.IsEmpty())
        return;
    // An unsaved new crop is only cancelled.
    if (m_dsAnbau.State() == DataSetState::Insert) {
        m_dsAnbau.Cancel();
        movedInCrops();
        return;
    }
    if (m_dsAnbau.IsEmpty())
        return;
    // Parcel and year are read while the row still exists.
    const int parzelle = m_dsAnbau.FieldByName(QStringLiteral("Parzelle"))->AsInteger();
    const int year = m_dsAnbau.FieldByName(QStringLiteral("Jahr"))->AsInteger();
    if (AskYesNo(QStringLiteral("Kultur wirklich löschen?"))) {
        DeleteCrop(m_dsAnbau, m_connection);
    } else {
        // When the deletion is declined, the field's crop reference is still refreshed for that
        // year.
        RefreshFieldCropReference(m_connection, m_farm, year, parzelle);
    }
    // The field list is read again without reopening crops on the way, and reopenCrops then runs
    // once.
    m_calculationRunning = true;
    m_dsSchlag.Requery();
    locateParzelle(parzelle);
    m_calculationRunning = false;
    reopenCrops();
}

void TBedarfForm::btnVorauswahlClick()
{
    if (!postPending())
        return;
    // The crop list is closed during the pre-selection and opened again afterwards, so its filter
    // on Auswahl sees the new choice.
    m_dsKulturen.Close();
    ShowPreSelection(m_connection, m_farm, m_year, this);
    m_dsKulturen.Open();
}
