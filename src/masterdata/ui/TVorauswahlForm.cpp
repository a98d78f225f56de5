/*
 * A modal dialog for choosing one farm's crops, fertilizers, other substances and animals for a
 * year: five tabs, each a grid over its own TADODataSetMod with filter buttons, a search box and a
 * detail panel of bound controls. The datasets refuse inserts unless m_inserting is set, which
 * insertThrough does around the create actions, and their BeforePost and AfterPost hooks run the
 * PreSelection row preparation. Actions go through run(), which shows database errors and swallows
 * EAbort. Focus events on the organic group and origin boxes require a group to be picked first.
 * Closing posts pending edits, refreshes the farm's records from the master data and closes the
 * datasets.
 */
#include "masterdata/ui/TVorauswahlForm.h"

#include "controls/Choices.h"
#include "controls/ControlHooks.h"
#include "controls/ControlLogic.h"
#include "controls/ControlSupport.h"
#include "controls/DBEdits.h"
#include "controls/Edits.h"
#include "controls/FlowLayout.h"
#include "controls/Panels.h"
#include "controls/TDBGridMod.h"
#include "rules/OrdinanceRules.h"
#include "store/DatabaseError.h"
#include "store/Dialogs.h"
#include "store/TADOModConnection.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

using PreSelection::Page;

namespace {
// setCaption shows this exact text as the window title; any other caption is replaced by the farm
// name and year.
const char *const kFirstYearCaption = "Bitte wählen Sie jetzt die zu verwendenden Kulturen aus.";

// Herkunft_Nr 1 to 3 get their source name, and any other value, including 0, reads "Unbestimmt".
// The detail panels' radio groups offer only 2 and 3.
QString herkunft(int nr)
{
    switch (nr) {
    case 1:
        return QStringLiteral("Richtwert");
    case 2:
        return QStringLiteral("Analyse");
    case 3:
        return QStringLiteral("Deklaration");
    }
    return QStringLiteral("Unbestimmt");
}

// The wrapper for UI actions: an EDatabaseError becomes a message, an EAbort (such as a refused
// insert) ends the action silently, and any other exception passes on.
void run(const std::function<void()> &action)
{
    try {
        action();
    } catch (const EDatabaseError &e) {
        ShowInfo(e.message());
    } catch (const EAbort &) {
    }
}
} // namespace

// Calculated fields and handlers are set before the datasets are opened, so that the first fetch
// already has them. The pages are built after opening because the detail builders read the open
// datasets.
TVorauswahlForm::TVorauswahlForm(TADOModConnection &connection, int farm, int year, QWidget *parent)
    : QDialog(parent), m_connection(connection), m_farm(farm), m_year(year), m_crops(&connection),
      m_mineral(&connection), m_organic(&connection), m_other(&connection), m_animals(&connection),
      m_origins(&connection)
{
    m_sets = {{Page::Crops, &m_crops},
              {Page::Mineral, &m_mineral},
              {Page::Organic, &m_organic},
              {Page::Other, &m_other},
              {Page::Animals, &m_animals}};
    // The value 3 stands when DuengeJahr gives no value; AnimalQuery does not map 3 to a special
    // column, so the DueV column is used.
    int tierauswahl = 3;
    // A failing lookup leaves the remaining values as they were, and the window still opens.
    try {
        m_bundesland = connection
                           .ScalarValue(QStringLiteral("select Bundesland from Betriebe where ID = :f"),
                                        {{QStringLiteral(":f"), farm}})
                           .toInt();
        m_organicYear =
            connection
                .ScalarValue(QStringLiteral("select IsOeko from DuengeJahr where BetriebsNr = :f and Duengejahr = :j"),
                             {{QStringLiteral(":f"), farm}, {QStringLiteral(":j"), year}})
                .toInt() != 0;
        const QVariant t =
            connection.ScalarValue(QStringLiteral("select Tierauswahl from DuengeJahr where BetriebsNr = :f and "
                                                  "Duengejahr = :j"),
                                   {{QStringLiteral(":f"), farm}, {QStringLiteral(":j"), year}});
        if (t.isValid())
            tierauswahl = t.toInt();
    } catch (const EDatabaseError &) {
    }
    // The empty caption differs from kFirstYearCaption, so the title is built from the farm name
    // and year.
    setCaption(QString());
    for (auto &[page, ds] : m_sets) {
        // Herkunft is added for every page; MengenArt, the yield unit text, is added for crops
        // only.
        ds->AddCalculatedField(QStringLiteral("Herkunft"), FieldType::String, 20);
        if (page == Page::Crops)
            ds->AddCalculatedField(QStringLiteral("MengenArt"), FieldType::String, 10);
        // FindField lets a dataset without Herkunft_Nr leave Herkunft empty instead of failing.
        ds->OnCalcFields = [page](TADODataSetMod &d) {
            if (const TField *h = d.FindField(QStringLiteral("Herkunft_Nr")))
                d.FieldByName(QStringLiteral("Herkunft"))->setAsString(herkunft(h->AsInteger()));
            if (page == Page::Crops)
                d.FieldByName(QStringLiteral("MengenArt"))
                    ->setAsString(d.FieldByName(QStringLiteral("Kulturgruppe"))->AsInteger() == 2
                                      ? QStringLiteral("dt/ha TM")
                                      : QStringLiteral("dt/ha FM"));
        };
        // Rows are added only through the create buttons.
        ds->BeforeInsert = [this](TADODataSetMod &) {
            // Throwing EAbort cancels the insert; run() swallows it, so an insert started anywhere
            // but insertThrough has no visible effect.
            if (!m_inserting)
                throw EAbort();
        };
    }
    // Saving through the OK button, the grid or a toggle thus applies the same preparation that
    // PreSelection::Choose applies by hand.
    m_crops.BeforePost = [this](TADODataSetMod &d) { PreSelection::PrepareCropRow(d, m_year); };
    m_mineral.BeforePost = [](TADODataSetMod &d) { PreSelection::PrepareMineralRow(d); };
    m_mineral.AfterPost = [this](TADODataSetMod &) { PreSelection::AfterMineralSaved(m_connection); };
    m_organic.BeforePost = [](TADODataSetMod &d) { PreSelection::PrepareOrganicRow(d); };
    // A newly saved organic row gets its number here, and the note is checked again because the
    // row may be the farm's first organic-farming fertilizer.
    m_organic.AfterPost = [this](TADODataSetMod &) {
        PreSelection::AfterOrganicSaved(m_connection);
        updateOrganicNote();
    };
    m_crops.OpenSQL(PreSelection::CropQuery(farm));
    m_mineral.OpenSQL(PreSelection::MineralQuery(farm));
    // Index 1 (organic) in an organic year and 0 (conventional) otherwise; AppendOwnOrganic uses
    // the same year flag for new rows.
    m_management = m_organicYear ? 1 : 0;
    m_organic.OpenSQL(PreSelection::OrganicQuery(farm, m_management));
    m_other.OpenSQL(PreSelection::OtherQuery(farm));
    m_animals.OpenSQL(PreSelection::AnimalQuery(farm, m_bundesland, tierauswahl));
    // The origin list starts unfiltered; the organic group handlers filter it only while an origin
    // is picked.
    m_origins.OpenSQL(PreSelection::OriginQuery());
    // Every fertilizer and substance states where its values come from.
    for (TADODataSetMod *ds : {&m_mineral, &m_organic, &m_other}) {
        TField *origin = ds->FieldByName(QStringLiteral("Herkunft_Nr"));
        origin->Required = true;
        origin->DisplayLabel = QStringLiteral("Datenherkunft");
    }

    auto *layout = new QVBoxLayout(this);
    m_pages = new THPageControl(this);
    // The tab order must stay Crops, Mineral, Organic, Other, Animals, because createOwnMineral,
    // createOwnOrganic and createSubstance switch to tabs 1, 2 and 3 by index. Each column pair is
    // a field name and a header, and each filter pair is a button caption and a group number.
    m_pages->addTab(buildPage(Page::Crops,
                              {{"Auswahl", "Auswahl"},
                               {"FRU_ARTGR", "FA-Gruppe"},
                               {"Kultur", "Kultur nach DüV"},
                               {"TS", "TS (%)"},
                               {"TatsErtrag", "tatsächlicher Ertrag (dt/ha)"},
                               {"TatsErtragRG", "tats. Ertrag NG (dt/ha)"},
                               {"IsEinzelErtrag", "Einzelertrag"}},
                              {{"Getreide", 100},
                               {"Ölfrüchte", 210},
                               {"Hackfrüchte", 220},
                               {"Körnerlegum.", 300},
                               {"Ackerfutter", 310},
                               {"Grünland", 320},
                               {"Feldgemüse", 710},
                               {"Heil-/Gewürz.", 730},
                               {"Sonst/Ganz.", 740},
                               {"Brache/VF", 750}},
                              QStringLiteral("Kultur")),
                    QStringLiteral("KulturenNP"));
    m_pages->addTab(buildPage(Page::Mineral,
                              {{"Auswahl", "Auswahl"},
                               {"DuengerGruppe", "Dünger-Gruppe"},
                               {"Duengemittel", "Düngemitttel"},
                               {"N", "N (kg/dt)"},
                               {"P2O5", "P205 (kg/dt)"},
                               {"P", "P (kg/dt)"},
                               {"K2O", "K20 (kg/dt)"},
                               {"K", "K (kg/dt)"},
                               {"Herkunft", "Herkunft"}},
                              {{"N-Dünger", 1},
                               {"P-Dünger", 2},
                               {"K-Dünger", 3},
                               {"Kalk-Dünger", 5},
                               {"Mehrnährstoffdünger", 6},
                               {"Eigene", 999}},
                              QStringLiteral("Duengemittel")),
                    QStringLiteral("Mineraldünger"));
    m_pages->addTab(buildPage(Page::Organic,
                              {{"Auswahl", "Auswahl"},
                               {"OrgDngGrp", "Dünger-Gruppe"},
                               {"OrgDng", "Düngemittel"},
                               {"TM", "TM (%)"},
                               {"NT", "N (kg/t bzw.m³ FM)"},
                               {"NH4", "Nverf (kg/t bzw.m³ FM)"},
                               {"P", "P (kg/t bzw.m³ FM)"},
                               {"Herkunft", "Herkunft"}},
                              {{"Gülle", 1},
                               {"Stallmist", 2},
                               {"Jauche", 3},
                               {"Geflügelkot", 4},
                               {"Kompost", 5},
                               {"Sonstige", 6},
                               {"Eigene", 999}},
                              QStringLiteral("OrgDng")),
                    QStringLiteral("organische Dünger"));
    m_pages->addTab(buildPage(Page::Other,
                              {{"StoffGruppe", "Stoff-Gruppe"},
                               {"Stoff", "Stoff"},
                               {"N", "N (kg/t bzw. m³ FM)"},
                               {"P", "P (kg/t bzw. m³ FM)"},
                               {"K", "K (kg/t bzw. m³ FM)"},
                               {"Herkunft", "Herkunft"}},
                              {}, QStringLiteral("Stoff")),
                    QStringLiteral("andere Stoffe"));
    m_pages->addTab(buildPage(Page::Animals,
                              {{"Auswahl", "Auswahl"}, {"TIERART", "Tierart"}, {"KATEGORIE_JAHR", "Bezugsgröße"}},
                              {{"Milchvieh", 1},
                               {"sonstige Rinder", 2},
                               {"Schweine", 3},
                               {"Geflügel", 4},
                               {"Pferde", 5},
                               {"Sonstige", 6}},
                              QStringLiteral("TIERART")),
                    QStringLiteral("Weidehaltung"));
    // Changing tabs resets the filter on every page to "Alle", so a page shows its full list when
    // shown again.
    connect(m_pages, &QTabWidget::currentChanged, this, [this] { resetFilters(); });
    layout->addWidget(m_pages, 1);
    // The note label exists only once the organic page is built, so the note is first set here.
    run([this] { updateOrganicNote(); });
    auto *bottom = new QHBoxLayout;
    auto *back = new QPushButton(QStringLiteral("zurück"), this);
    auto *next = new QPushButton(QStringLiteral("weiter"), this);
    auto *calc = new QPushButton(QStringLiteral("Taschenrechner"), this);
    auto *close = new QPushButton(QStringLiteral("Schließen"), this);
    bottom->addWidget(back);
    bottom->addWidget(next);
    bottom->addStretch();
    bottom->addWidget(calc);
    bottom->addWidget(close);
    layout->addLayout(bottom);
    // The back and next buttons clamp the index to the first and last tab.
    connect(back, &QPushButton::clicked, this,
            [this] { m_pages->setCurrentIndex(std::max(0, m_pages->currentIndex() - 1)); });
    connect(next, &QPushButton::clicked, this,
            [this] { m_pages->setCurrentIndex(std::min(m_pages->count() - 1, m_pages->currentIndex() + 1)); });
    connect(calc, &QPushButton::clicked, this, [] { ControlHooks::ClipboardCalculatorHook()(); });
    // accept() ends in done(), which does the closing work.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Sets the "Alle" filter on each filtered page and highlights its button at start.
    resetFilters();
    resize(1024, 768);
}

TVorauswahlForm::~TVorauswahlForm() = default;

// A database error while reading the farm name leaves the name empty in the title, giving for
// example "Vorauswahl:  / 2024".
void TVorauswahlForm::setCaption(const QString &caption)
{
    if (caption == QString::fromUtf8(kFirstYearCaption)) {
        setWindowTitle(caption);
        return;
    }
    QString name;
    try {
        name = m_connection
                   .ScalarValue(QStringLiteral("select Betriebsname from Betriebe where ID = :f"),
                                {{QStringLiteral(":f"), m_farm}})
                   .toString();
    } catch (const EDatabaseError &) {
    }
    setWindowTitle(QStringLiteral("Vorauswahl:  %1 / %2").arg(name).arg(m_year));
}

// at() throws for a page missing from m_sets; the constructor registers all five pages.
TADODataSetMod &TVorauswahlForm::dataSet(Page page)
{
    return *m_sets.at(page);
}

// m_grids is filled by buildPage, so at() finds a grid only once the constructor has built the
// pages.
TDBGridMod *TVorauswahlForm::grid(Page page) const
{
    return m_grids.at(page);
}

// Filter buttons are keyed by page number and caption; a key that was never registered answers
// nullptr.
QPushButton *TVorauswahlForm::filterButton(Page page, const QString &caption) const
{
    auto it = m_filterButtons.find({int(page), caption});
    return it == m_filterButtons.end() ? nullptr : it->second;
}

// Keys are "caption/page number" for the selection buttons and "eigenen anlegen", and the plain
// caption for the substance creator buttons.
QPushButton *TVorauswahlForm::button(const QString &caption) const
{
    auto it = m_buttons.find(caption);
    return it == m_buttons.end() ? nullptr : it->second;
}

// Names are the ones the detail builders register, such as "TatsErtrag", "Gruppe" or "TaVerfNr";
// unknown names answer nullptr.
QWidget *TVorauswahlForm::edit(const QString &name) const
{
    auto it = m_edits.find(name);
    return it == m_edits.end() ? nullptr : it->second;
}

// Builds one tab: the filter row (not for Other), the search row with its selection buttons, the
// organic note, then the grid beside a scrolling detail panel.
QWidget *TVorauswahlForm::buildPage(Page page, const QList<std::pair<QString, QString>> &columns,
                                    const QList<std::pair<QString, int>> &filters, const QString &searchField)
{
    auto *w = new QWidget(this);
    auto *layout = new QVBoxLayout(w);
    TADODataSetMod &ds = *m_sets.at(page);
    if (page != Page::Other) {
        // The filter buttons continue on a second line when the window is too narrow for one.
        auto *filterRow = new FlowLayout;
        QList<std::pair<QString, QString>> all;
        // Each group number is turned into filter text by the page's own builder; Other never
        // reaches this switch because of the enclosing check.
        for (const auto &[caption, group] : filters) {
            QString filter;
            switch (page) {
            case Page::Crops:
                filter = PreSelection::CropFilter(group);
                break;
            case Page::Mineral:
                filter = PreSelection::MineralFilter(group);
                break;
            case Page::Organic:
                filter = PreSelection::OrganicFilter(group);
                break;
            case Page::Animals:
                filter = PreSelection::AnimalFilter(group);
                break;
            default:
                break;
            }
            all.push_back({caption, filter});
        }
        // Every filtered page also gets "Alle", whose empty filter turns filtering off, and
        // "Ausgewählte".
        all.push_back({QStringLiteral("Alle"), QString()});
        all.push_back({QStringLiteral("Ausgewählte"), PreSelection::ChosenFilter()});
        for (const auto &[caption, filter] : all) {
            auto *b = new QPushButton(caption, w);
            if (caption == QLatin1String("Brache/VF"))
                b->setToolTip(QStringLiteral("Brache und Gemüse nur zur Verwendung als Vorfrucht."));
            filterRow->addWidget(b);
            m_filterButtons[{int(page), caption}] = b;
            // The filter text is captured with each button, so setFilter stores exactly the text
            // that SetAllChoices later reuses.
            connect(b, &QPushButton::clicked, this,
                    [this, page, caption, filter] { setFilter(page, caption, filter); });
        }
        layout->addLayout(filterRow);
    }
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("Suchen"), w));
    auto *search = new TSuchEdit(w);
    search->setDataset(&ds);
    // The search box looks in searchField, the page's name column, of the page's dataset.
    search->SuchFeld = searchField;
    searchRow->addWidget(search);
    if (page != Page::Other) {
        const QList<std::pair<QString, std::function<void()>>> actions{
            {QStringLiteral("alle auswählen"), [this, page] { selectAll(page, true); }},
            {QStringLiteral("alle aufheben"), [this, page] { selectAll(page, false); }},
            {QStringLiteral("verwendete auswählen"), [this, page] { chooseUsed(page); }}};
        for (const auto &[caption, action] : actions) {
            auto *b = new QPushButton(caption, w);
            // run() shows database errors from the bulk updates.
            connect(b, &QPushButton::clicked, this, [action] { run(action); });
            searchRow->addWidget(b);
            m_buttons[caption + QLatin1Char('/') + QString::number(int(page))] = b;
        }
    }
    searchRow->addStretch();
    layout->addLayout(searchRow);
    if (page == Page::Organic) {
        // Only the organic page has the note; updateOrganicNote returns early while it is null.
        m_organicNote = new QLabel(w);
        m_organicNote->setWordWrap(true);
        m_organicNote->setStyleSheet(QStringLiteral("color: rgb(192, 0, 0); font-weight: bold"));
        layout->addWidget(m_organicNote);
    }
    auto *body = new QHBoxLayout;
    auto *grid = new TDBGridMod(w);
    QList<DataSetModel::Column> cols;
    for (const auto &[field, title] : columns)
        cols.push_back({field, title});
    grid->setDataSet(&ds, cols);
    // The form handles the grid's key presses itself: Insert, Enter and type-to-find.
    grid->installEventFilter(this);
    // eventFilter reads this property to know which page a grid shows.
    grid->setProperty("page", int(page));
    // Chosen rows are light yellow in every column but the first, unless selected.
    grid->dataSetModel()->decorate = [&ds, grid](int row, int column, int role) -> QVariant {
        // Row values are read through valueAt, so colouring needs no cursor move; a dataset
        // without an Auswahl field stays uncoloured.
        if (role != Qt::BackgroundRole || column == 0 || grid->currentIndex().row() == row)
            return QVariant();
        const TField *choice = ds.FindField(QStringLiteral("Auswahl"));
        if (choice && ds.valueAt(row, choice->Index()).toBool())
            return QColor(252, 252, 194);
        return QVariant();
    };
    // Other substances have no choice, so double-clicking does nothing on that page.
    if (page != Page::Other)
        connect(grid, &QAbstractItemView::doubleClicked, this, [this, page] { toggleCurrent(page); });
    m_grids[page] = grid;
    body->addWidget(grid, 3);
    QWidget *detail = nullptr;
    switch (page) {
    case Page::Crops:
        detail = buildCropDetail();
        break;
    case Page::Mineral:
        detail = buildMineralDetail();
        break;
    case Page::Organic:
        detail = buildOrganicDetail();
        break;
    case Page::Other:
        detail = buildOtherDetail();
        break;
    case Page::Animals:
        detail = buildAnimalDetail();
        break;
    }
    // The panel scrolls where it is taller than the room left below the filter rows, so that every row
    // keeps its height.
    auto *scroll = new QScrollArea(w);
    // Resizing the panel to the scroll area's width keeps the controls stretched to the space
    // beside the grid.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(detail);
    // It scrolls only upwards: its whole width stays in view, the list beside it gives way.
    scroll->setMinimumWidth(detail->minimumSizeHint().width() + scroll->verticalScrollBar()->sizeHint().width());
    body->addWidget(scroll, 2);
    layout->addLayout(body, 1);
    return w;
}

// A detail panel: captions on the left, the controls (direct children of the panel) on the right.
struct TVorauswahlForm::Detail
{
    TADOPanel *panel;
    QGridLayout *grid;
    // row is the next free grid row; add, buttons and the substance and own buttons all advance
    // it.
    int row = 0;
    // The panel is bound to the dataset, and the caption column gets half the stretch of the
    // control column.
    Detail(QWidget *parent, TADODataSetMod &ds) : panel(new TADOPanel(parent)), grid(new QGridLayout(panel))
    {
        panel->setFrameShape(QFrame::StyledPanel);
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 2);
        panel->setDataSet(&ds);
    }
    // Controls without a caption, such as check boxes that carry their own text, still go into
    // column 1 with column 0 left empty.
    template <class W> W *add(const QString &caption, W *w)
    {
        if (!caption.isEmpty()) {
            auto *label = new QLabel(caption, panel);
            label->setWordWrap(true);
            // The buddy lets the caption's mnemonic move focus to its control.
            label->setBuddy(w);
            grid->addWidget(label, row, 0);
            // Hiding the control hides its caption too.
            w->setProperty("captionLabel", QVariant::fromValue<QObject *>(label));
        }
        // Group boxes keep their preferred height rather than growing into free space.
        if (qobject_cast<QGroupBox *>(w))
            w->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        grid->addWidget(w, row++, 1);
        return w;
    }
    TDBFlexEdit *number(const QString &caption, TADODataSetMod &ds, const QString &field, int decimals = 2)
    {
        auto *e = new TDBFlexEdit(panel);
        // A float edit with the given number of decimal places, two unless stated.
        e->DatenTyp = TDatenTyp::dtFloat;
        e->Genauigkeit = decimals;
        e->setDataSource(&ds, field);
        return add(caption, e);
    }
    TDBStringEdit *text(const QString &caption, TADODataSetMod &ds, const QString &field, bool ro = false)
    {
        auto *e = new TDBStringEdit(panel);
        e->setDataSource(&ds, field);
        e->setRO(ro);
        return add(caption, e);
    }
    // OK saves and Abbruch cancels the dataset's pending edit; withCancel false leaves out
    // Abbruch. The button row spans both columns.
    void buttons(TADODataSetMod &ds, bool withCancel = true)
    {
        auto *row = new QHBoxLayout;
        auto *ok = new TDBOKBitBtn(QStringLiteral("OK"), panel);
        ok->setDataSet(&ds);
        ok->setReAktion(TOKBitBTNReAktion::raSaveOK);
        row->addStretch();
        row->addWidget(ok);
        if (withCancel) {
            auto *cancel = new TDBOKBitBtn(QStringLiteral("Abbruch"), panel);
            cancel->setDataSet(&ds);
            cancel->setReAktion(TOKBitBTNReAktion::raCancel);
            row->addWidget(cancel);
        }
        grid->addLayout(row, this->row++, 0, 1, 2);
    }
    // Free space goes below the last row.
    ~Detail() { grid->setRowStretch(row, 1); }
};

namespace {

// Shows or hides a detail control with its caption.
void setRowVisible(QWidget *w, bool visible)
{
    // The caption is found through the property that add() stored, so a control added without a
    // caption is hidden alone.
    w->setVisible(visible);
    if (auto *label = qobject_cast<QWidget *>(w->property("captionLabel").value<QObject *>()))
        label->setVisible(visible);
}

// Whenever a nutrient edit is left, its partner value follows.
void follow(TDBFlexEdit *from, Page page, TADODataSetMod &ds)
{
    // Reacts only while the edit's row is being edited, so leaving an edit on a browsed row writes
    // nothing; the link's field name selects the partner rule.
    QObject::connect(from, &QLineEdit::editingFinished, from, [from, page, &ds] {
        if (from->link().editing())
            run([&] { PreSelection::FollowNutrient(page, ds, from->link().fieldName()); });
    });
}
} // namespace

// The crop panel: name, yields with grassland fresh-mass helpers, the single-yield check box, the
// choice and OK/Abbruch.
QWidget *TVorauswahlForm::buildCropDetail()
{
    Detail d(this, m_crops);
    d.text(QStringLiteral("Kultur"), m_crops, QStringLiteral("Kultur"), true);
    // Up to 2020 the yield is a three-year mean and the nitrate-area yield is hidden; later
    // regimes use five-year captions.
    const bool upTo2020 = OrdinanceRules::RegimeOf(m_year) == OrdinanceRules::Regime::UpTo2020;
    auto *yield = d.number(
        upTo2020 ? QStringLiteral("Tatsächlicher durchschnittlicher Ertrag im 3-jährigen Mittel des Betriebes")
                 : QStringLiteral("Tatsächlicher durchschnittlicher Ertrag im 5-jährigen Mittel des Betriebes"),
        m_crops, QStringLiteral("TatsErtrag"), 1);
    m_edits[QStringLiteral("TatsErtrag")] = yield;
    auto *unit = d.text(QStringLiteral("Einheit"), m_crops, QStringLiteral("MengenArt"), true);
    // The fresh-mass edits are bound to no field: refreshFresh fills them, and their
    // editingFinished handlers write the dry value back.
    auto *fresh = d.add(QStringLiteral("dt FM/ha"), new TIntEdit(d.panel));
    m_edits[QStringLiteral("FM")] = fresh;
    auto *yieldRG = d.number(QStringLiteral("Tatsächlicher durchschnittlicher Ertrag Nitratgebiet 2015-2019 "), m_crops,
                             QStringLiteral("TatsErtragRG"), 1);
    m_edits[QStringLiteral("TatsErtragRG")] = yieldRG;
    auto *freshRG = d.add(QStringLiteral("dt FM/ha"), new TIntEdit(d.panel));
    m_edits[QStringLiteral("FMRG")] = freshRG;
    // The nitrate-area yield row depends on the regime, while its fresh-mass helper depends on
    // HasNitrateAreaRules.
    setRowVisible(yieldRG, !upTo2020);
    auto *einzel = d.add(
        QString(), new THDBCheckBox(upTo2020 ? QStringLiteral("Verwendung anderer Ertragsniveaus im 3-jährigen Mittel")
                                             : QStringLiteral("Verwendung anderer Ertragsniveaus im 5-jährigen Mittel"),
                                    d.panel));
    einzel->setToolTip(
        QStringLiteral("Setzt das Vorhandensein von einzelschlagbezogenen Ertragsdaten für alle Schläge mit dieser "
                       "Kultur voraus."));
    einzel->setDataSource(&m_crops, QStringLiteral("IsEinzelErtrag"));
    auto *choice = d.add(QString(), new THDBCheckBox(QStringLiteral("Auswahl"), d.panel));
    choice->setDataSource(&m_crops, QStringLiteral("Auswahl"));
    d.buttons(m_crops);
    // unit is kept only for its caption row.
    Q_UNUSED(unit);
    // The yields are checked when their edit is left; a value outside the range becomes 0.
    for (auto *e : {yield, yieldRG}) {
        // Acts only while the row is being edited. A zero or in-range value comes back from
        // AcceptedYield unchanged; an out-of-range one has shown its message there and is
        // overwritten with 0.
        connect(e, &QLineEdit::editingFinished, this, [this, e] {
            if (!e->link().editing())
                return;
            const double ertragsniveau = m_crops.FieldByName(QStringLiteral("Ertragsniveau"))->AsFloat();
            if (PreSelection::AcceptedYield(e->value(), ertragsniveau) != e->value())
                run([&] { e->link().setValue(0.0); });
        });
    }
    // Grassland yields are entered as fresh mass too: 1 dt dry matter = 5 dt fresh mass.
    auto refreshFresh = [this, fresh, freshRG] {
        // Only grassland rows (Kulturgruppe 2) in an open, non-empty list show the helpers; for
        // example, TatsErtrag 80 shows 400.
        const bool grass = m_crops.Active() && !m_crops.IsEmpty() &&
                           m_crops.FieldByName(QStringLiteral("Kulturgruppe"))->AsInteger() == 2;
        setRowVisible(fresh, grass);
        setRowVisible(freshRG, grass && OrdinanceRules::HasNitrateAreaRules(m_year));
        if (grass) {
            fresh->setAsInteger(
                PreSelection::FreshMassFromDry(m_crops.FieldByName(QStringLiteral("TatsErtrag"))->AsFloat()));
            freshRG->setAsInteger(
                PreSelection::FreshMassFromDry(m_crops.FieldByName(QStringLiteral("TatsErtragRG"))->AsFloat()));
        }
    };
    // A moved cursor and a changed row both recompute the helpers.
    connect(&m_crops, &TADODataSetMod::currentChanged, this, refreshFresh);
    connect(&m_crops, &TADODataSetMod::rowChanged, this, refreshFresh);
    // The fresh value is converted back to dry matter. An unchanged result leaves the row alone,
    // so merely leaving the edit starts no edit. Otherwise the value goes through AcceptedYield:
    // 400 dt FM stores 80 if that is in range, else 0 after the message.
    for (auto [edit, field] :
         {std::pair{fresh, QStringLiteral("TatsErtrag")}, std::pair{freshRG, QStringLiteral("TatsErtragRG")}})
        connect(edit, &QLineEdit::editingFinished, this, [this, edit, field] {
            run([&] {
                const double dry = PreSelection::DryFromFreshMass(edit->AsInteger());
                if (dry == m_crops.FieldByName(field)->AsFloat())
                    return;
                EditIfBrowsing(m_crops);
                const double ertragsniveau = m_crops.FieldByName(QStringLiteral("Ertragsniveau"))->AsFloat();
                m_crops.FieldByName(field)->setAsFloat(PreSelection::AcceptedYield(dry, ertragsniveau));
            });
        });
    // Sets the helpers for the row that is current when the panel is built.
    refreshFresh();
    return d.panel;
}

// The mineral panel: name, nutrients, data origin, choice, OK/Abbruch and the own buttons; only
// own fertilizers can be edited.
QWidget *TVorauswahlForm::buildMineralDetail()
{
    Detail d(this, m_mineral);
    m_edits[QStringLiteral("Duengemittel")] =
        d.text(QStringLiteral("Düngemittel"), m_mineral, QStringLiteral("Duengemittel"));
    d.number(QStringLiteral("N (kg/dt)"), m_mineral, QStringLiteral("N"));
    auto *p = d.number(QStringLiteral("P (kg/dt)"), m_mineral, QStringLiteral("P"));
    auto *p2o5 = d.number(QStringLiteral("P2O5 (kg/dt)"), m_mineral, QStringLiteral("P2O5"));
    auto *k = d.number(QStringLiteral("K (kg/dt)"), m_mineral, QStringLiteral("K"));
    auto *k2o = d.number(QStringLiteral("K2O (kg/dt)"), m_mineral, QStringLiteral("K2O"));
    // Entering P fills P2O5 and the other way round, and the same holds for K and K2O.
    for (auto *e : {p, p2o5, k, k2o})
        follow(e, Page::Mineral, m_mineral);
    auto *origin = d.add(QStringLiteral("Datenherkunft"), new TDBRadioGroupMod(QString(), d.panel));
    // The stored values are 2 for Analyse and 3 for Deklaration, the numbers herkunft() names;
    // Richtwert (1) cannot be chosen here.
    origin->setItems({QStringLiteral("Analyse"), QStringLiteral("Deklaration")}, {2, 3});
    origin->setDataSource(&m_mineral, QStringLiteral("Herkunft_Nr"));
    origin->Fehler_Faerben = TFehlerFaeben::cnstFaerbenWenn0orLeer;
    auto *choice = d.add(QString(), new THDBCheckBox(QStringLiteral("Auswahl"), d.panel));
    choice->setDataSource(&m_mineral, QStringLiteral("Auswahl"));
    d.buttons(m_mineral);
    // "eigenen anlegen" appends through createOwnMineral.
    addOwnButtons(d, Page::Mineral, [this] { createOwnMineral(); });
    // Shipped fertilizers are shown read-only; own ones can be edited.
    auto refresh = [this, origin, panel = d.panel] {
        // A row counts as own while it is being inserted or when its group is 999. Its
        // direct-child edits then become writable, and read-only otherwise; the search for direct
        // children finds them all because add() parents every control on the panel.
        const bool own = m_mineral.Active() && !m_mineral.IsEmpty() &&
                         (m_mineral.State() == DataSetState::Insert ||
                          m_mineral.FieldByName(QStringLiteral("DuengerGruppeNr"))->AsInteger() == 999);
        for (auto *e : panel->findChildren<TDBFlexEdit *>(Qt::FindDirectChildrenOnly))
            e->setRO(!own);
        for (auto *e : panel->findChildren<TDBStringEdit *>(Qt::FindDirectChildrenOnly))
            e->setRO(!own);
        origin->setEnabled(own);
    };
    connect(&m_mineral, &TADODataSetMod::currentChanged, this, refresh);
    // stateChanged covers entering and leaving insert, when ownership changes without the cursor
    // moving.
    connect(&m_mineral, &TADODataSetMod::stateChanged, this, refresh);
    refresh();
    return d.panel;
}

QWidget *TVorauswahlForm::buildOrganicDetail()
{
    Detail d(this, m_organic);
    // The management radio is bound to no field; it only chooses which OrganicQuery the list runs.
    m_managementGroup = d.add(QString(), new THRadioGroup(QStringLiteral("Bewirtschaftung"), d.panel));
    m_managementGroup->setItems(
        {QStringLiteral("konventionell"), QStringLiteral("ökologisch"), QStringLiteral("Alle")});
    m_managementGroup->setItemIndex(m_management);
    connect(m_managementGroup, &THRadioGroup::itemIndexChanged, this, [this](int i) { setManagement(i); });
    auto *group = d.add(QStringLiteral("Org.-Dünger-Gruppe"), new THComboBox(d.panel));
    // Group numbers ride along as item data. The box is not bound: the activated handler writes
    // the row, and refresh sets the index from OrgDngGrpNummer.
    const QList<std::pair<QString, int>> groups{{QStringLiteral("Stallmist"), 2}, {QStringLiteral("Gülle"), 1},
                                                {QStringLiteral("Jauche"), 3},    {QStringLiteral("Geflügelkot"), 4},
                                                {QStringLiteral("Kompost"), 5},   {QStringLiteral("Sonstige"), 6}};
    for (const auto &[name, nr] : groups)
        group->addItem(name, nr);
    m_edits[QStringLiteral("Gruppe")] = group;
    m_edits[QStringLiteral("OrgDng")] = d.text(QStringLiteral("Düngemittel"), m_organic, QStringLiteral("OrgDng"));
    // The lookup stores TaVerfNr in the row and shows Gruppe_TA from the origins list.
    auto *origin = d.add(QStringLiteral("Tierart/Verfahren"), new THDBLookUpComboBox(d.panel));
    origin->setListSource(&m_origins, QStringLiteral("TaVerfNr"), QStringLiteral("Gruppe_TA"));
    origin->setDataSource(&m_organic, QStringLiteral("TaVerfNr"));
    m_edits[QStringLiteral("TaVerfNr")] = origin;
    d.number(QStringLiteral("Trockenmasse (%)"), m_organic, QStringLiteral("TM"));
    d.number(QStringLiteral("N (kg/t bzw. m³ FM)"), m_organic, QStringLiteral("NT"));
    auto *nh4 = d.number(QStringLiteral("Nverf (kg/t bzw. m³ FM)"), m_organic, QStringLiteral("NH4"));
    nh4->setToolTip(
        QStringLiteral("Bei organischen Düngemitteln entspricht der verfügbare Stickstoff dem verfügbaren N bzw. "
                       "Ammonium-N nach Deklaration, Richtwert oder Analyse."));
    auto *p = d.number(QStringLiteral("P (kg/t bzw. m³ FM)"), m_organic, QStringLiteral("P"));
    // This edit and the shipped P2O5 edit below take turns: refresh shows the one that fits the
    // current row.
    auto *p2o5 = d.number(QStringLiteral("P2O5 (kg/t bzw. m³ FM)"), m_organic, QStringLiteral("P2O5_Gehalt"));
    // Shipped fertilizers carry their P2O5 in P2O5; own ones are entered into P2O5_Gehalt.
    auto *p2o5Shipped = d.number(QStringLiteral("P2O5 (kg/t bzw. m³ FM)"), m_organic, QStringLiteral("P2O5"));
    // Only P and P2O5_Gehalt follow each other; the shipped P2O5 edit is always read-only.
    for (auto *e : {p, p2o5})
        follow(e, Page::Organic, m_organic);
    d.text(QStringLiteral("Düngerart-Kürzel"), m_organic, QStringLiteral("D_Kuerzel"), true);
    auto *herkunftGroup = d.add(QStringLiteral("Datenherkunft"), new TDBRadioGroupMod(QString(), d.panel));
    herkunftGroup->setItems({QStringLiteral("Analyse"), QStringLiteral("Deklaration")}, {2, 3});
    herkunftGroup->setDataSource(&m_organic, QStringLiteral("Herkunft_Nr"));
    auto *art = d.add(QStringLiteral("Art der Erzeugung"), new TDBRadioGroupMod(QString(), d.panel));
    // ökologisch is stored as 0 and konventionell as 1, the values OrganicQuery filters on.
    art->setItems({QStringLiteral("konventionell"), QStringLiteral("ökologisch")}, {1, 0});
    art->setDataSource(&m_organic, QStringLiteral("OEKO_GRUPPE"));
    auto *choice = d.add(QString(), new THDBCheckBox(QStringLiteral("Auswahl"), d.panel));
    choice->setDataSource(&m_organic, QStringLiteral("Auswahl"));
    d.buttons(m_organic);
    addOwnButtons(d, Page::Organic, [this] { createOwnOrganic(); });
    // The group choice: writes number and text; the origins follow the chosen group.
    connect(group, &QComboBox::activated, this, [this, group](int index) {
        // Picking a group puts the row into edit and stores the group's number and name. The
        // origins are then filtered to that group and whichever origin is current is copied. The
        // filter is removed again so the lookup can show any row's origin.
        run([&] {
            EditIfBrowsing(m_organic);
            m_organic.FieldByName(QStringLiteral("OrgDngGrpNummer"))->setAsInteger(group->itemData(index).toInt());
            m_organic.FieldByName(QStringLiteral("OrgDngGrp"))->setAsString(group->itemText(index));
            m_origins.setFilter(QStringLiteral("GruppeNr = %1").arg(group->itemData(index).toInt()));
            m_origins.setFiltered(true);
            PreSelection::ApplyOrigin(m_organic, m_origins);
            m_origins.setFiltered(false);
        });
    });
    // eventFilter watches focus on these two boxes, so a group has to be set before the group box
    // is left or the origin box is entered.
    group->installEventFilter(this);
    origin->installEventFilter(this);
    // A changed lookup value copies that origin's values; a TaVerfNr not found in the origins
    // changes nothing.
    origin->OnIsGeaendert = [this](THDBLookUpComboBox &) {
        run([this] {
            if (m_origins.Locate(QStringLiteral("TaVerfNr"),
                                 {m_organic.FieldByName(QStringLiteral("TaVerfNr"))->Value()}))
                PreSelection::ApplyOrigin(m_organic, m_origins);
        });
    };
    // A row is own while it is being inserted or when IstEigen is 1. Shipped rows get read-only
    // edits and disabled origin, production, name, group and origin boxes, and they show the
    // shipped P2O5 instead of the entered one.
    auto refresh = [this, group, p2o5, p2o5Shipped, herkunftGroup, art, panel = d.panel] {
        const bool own = m_organic.Active() && !m_organic.IsEmpty() &&
                         (m_organic.State() == DataSetState::Insert ||
                          m_organic.FieldByName(QStringLiteral("IstEigen"))->AsInteger() == 1);
        for (auto *e : panel->findChildren<TDBFlexEdit *>(Qt::FindDirectChildrenOnly))
            e->setRO(!own);
        p2o5Shipped->setRO(true);
        herkunftGroup->setEnabled(own);
        art->setEnabled(own);
        setRowVisible(p2o5, own);
        setRowVisible(p2o5Shipped, !own);
        m_edits[QStringLiteral("OrgDng")]->setEnabled(own);
        group->setEnabled(own);
        m_edits[QStringLiteral("TaVerfNr")]->setEnabled(own);
        // findData answers -1 for a number not in the box, which clears the shown group;
        // leaveGroup then asks for a group while the row is being edited.
        if (m_organic.Active() && !m_organic.IsEmpty())
            group->setCurrentIndex(
                group->findData(m_organic.FieldByName(QStringLiteral("OrgDngGrpNummer"))->AsInteger()));
    };
    connect(&m_organic, &TADODataSetMod::currentChanged, this, refresh);
    connect(&m_organic, &TADODataSetMod::stateChanged, this, refresh);
    refresh();
    return d.panel;
}

// Other substances are editable in every row and have no choice box.
QWidget *TVorauswahlForm::buildOtherDetail()
{
    Detail d(this, m_other);
    m_edits[QStringLiteral("Stoff")] = d.text(QStringLiteral("Stoffbezeichnung"), m_other, QStringLiteral("Stoff"));
    d.text(QStringLiteral("Stoffgruppe"), m_other, QStringLiteral("StoffGruppe"), true);
    d.number(QStringLiteral("TM (%)"), m_other, QStringLiteral("TM"));
    d.number(QStringLiteral("N (kg/t bzw. m³ FM)"), m_other, QStringLiteral("N"));
    d.number(QStringLiteral("Nverf (kg/t bzw. m³ FM)"), m_other, QStringLiteral("NH4"));
    auto *p = d.number(QStringLiteral("P (kg/t bzw. m³ FM)"), m_other, QStringLiteral("P"));
    auto *p2o5 = d.number(QStringLiteral("P2O5 (kg/t bzw. m³ FM)"), m_other, QStringLiteral("P2O5"));
    for (auto *e : {p, p2o5})
        follow(e, Page::Other, m_other);
    auto *origin = d.add(QStringLiteral("Datenherkunft"), new TDBRadioGroupMod(QString(), d.panel));
    origin->setItems({QStringLiteral("Analyse"), QStringLiteral("Deklaration")}, {2, 3});
    origin->setDataSource(&m_other, QStringLiteral("Herkunft_Nr"));
    d.buttons(m_other);
    // Kinds 1 to 4 get their group name from SubstanceKindName.
    const QList<std::pair<QString, int>> creators{{QStringLiteral("Pflanzenhilfsmittel anlegen"), 1},
                                                  {QStringLiteral("Kultursubstrat anlegen"), 2},
                                                  {QStringLiteral("Bodenhilfsstoff anlegen"), 3},
                                                  {QStringLiteral("Abfall zur Beseitigung anlegen"), 4}};
    for (const auto &[caption, kind] : creators) {
        auto *b = new QPushButton(caption, d.panel);
        d.grid->addWidget(b, d.row++, 0, 1, 2);
        m_buttons[caption] = b;
        connect(b, &QPushButton::clicked, this, [this, kind] { run([this, kind] { createSubstance(kind); }); });
    }
    auto *remove = new QPushButton(QStringLiteral("Stoff löschen"), d.panel);
    d.grid->addWidget(remove, d.row++, 0, 1, 2);
    // DeleteOwn treats every substance as own, so only the confirmation comes between the click
    // and the delete.
    connect(remove, &QPushButton::clicked, this, [this] { run([this] { deleteOwn(Page::Other); }); });
    return d.panel;
}

// Animals are read-only except for the choice, and their panel has no Abbruch button.
QWidget *TVorauswahlForm::buildAnimalDetail()
{
    Detail d(this, m_animals);
    d.text(QStringLiteral("Tierart-Name"), m_animals, QStringLiteral("TIERART"), true);
    d.text(QStringLiteral("Nährstoffanfall (kg N/a)"), m_animals, QStringLiteral("N_ANFALL"), true);
    d.text(QStringLiteral("Nährstoffanfall (kg P/a)"), m_animals, QStringLiteral("P_ANFALL"), true);
    d.text(QStringLiteral("Bezugseinheit"), m_animals, QStringLiteral("KATEGORIE_JAHR"), true);
    auto *choice = d.add(QString(), new THDBCheckBox(QStringLiteral("Auswahl"), d.panel));
    choice->setDataSource(&m_animals, QStringLiteral("Auswahl"));
    d.buttons(m_animals, false);
    return d.panel;
}

// Only the create button is registered in m_buttons, under "eigenen anlegen/page number"; the
// delete button is not.
void TVorauswahlForm::addOwnButtons(Detail &d, Page page, const std::function<void()> &create)
{
    auto *row = new QHBoxLayout;
    auto *createButton = new QPushButton(QStringLiteral("eigenen anlegen"), d.panel);
    auto *remove = new QPushButton(QStringLiteral("eigenen löschen"), d.panel);
    row->addWidget(createButton);
    row->addWidget(remove);
    d.grid->addLayout(row, d.row++, 0, 1, 2);
    m_buttons[QStringLiteral("eigenen anlegen/%1").arg(int(page))] = createButton;
    connect(createButton, &QPushButton::clicked, this, [create] { run(create); });
    connect(remove, &QPushButton::clicked, this, [this, page] { run([this, page] { deleteOwn(page); }); });
}

// Rows may be appended only through this method.
void TVorauswahlForm::insertThrough(const std::function<void()> &append)
{
    // Rows may be appended only here; any other insert is refused by the datasets.
    m_inserting = true;
    // The flag is cleared on both paths and the exception rethrown for run() to handle, so a
    // failed append leaves inserts refused again.
    try {
        append();
    } catch (...) {
        m_inserting = false;
        throw;
    }
    m_inserting = false;
}

// A pending edit is posted first. The filter text is stored for selectAll and reopenOrganic and
// then applied, and only the pressed button turns red and bold. An empty filter switches filtering
// off.
void TVorauswahlForm::setFilter(Page page, const QString &caption, const QString &filter)
{
    run([&] {
        TADODataSetMod &ds = dataSet(page);
        PostIfEditing(ds);
        m_filters[page] = filter;
        ds.setFilter(filter);
        ds.setFiltered(!filter.isEmpty());
        for (auto &[key, b] : m_filterButtons)
            if (key.first == int(page))
                b->setStyleSheet(key.second == caption ? QStringLiteral("color: red; font-weight: bold;")
                                                       : QStringLiteral("color: black;"));
    });
}

void TVorauswahlForm::resetFilters()
{
    // Other has no filter buttons, so it is skipped.
    for (auto &[page, ds] : m_sets)
        if (page != Page::Other)
            setFilter(page, QStringLiteral("Alle"), QString());
}

// A pending edit is posted before toggling, because ToggleCrop and ToggleChoice start their own
// edit of the current row; crops may ask for a yield.
void TVorauswahlForm::toggleCurrent(Page page)
{
    run([&] {
        TADODataSetMod &ds = dataSet(page);
        PostIfEditing(ds);
        if (page == Page::Crops)
            PreSelection::ToggleCrop(ds, m_year);
        else
            PreSelection::ToggleChoice(ds);
    });
}

// Called inside run() by the button. The cursor's record number is clamped to the new count, so a
// list that goes from 12 rows to 10 while the cursor is on record 12 ends on record 10.
void TVorauswahlForm::selectAll(Page page, bool chosen)
{
    TADODataSetMod &ds = dataSet(page);
    PostIfEditing(ds);
    const int recNo = ds.RecNo();
    PreSelection::SetAllChoices(m_connection, page, m_farm, m_filters[page], chosen);
    ds.setRecNo(std::min(recNo, ds.RecordCount()));
}

// Same position handling as selectAll, around the choice of used entries.
void TVorauswahlForm::chooseUsed(Page page)
{
    TADODataSetMod &ds = dataSet(page);
    PostIfEditing(ds);
    const int recNo = ds.RecNo();
    PreSelection::ChooseUsed(m_connection, page, m_farm);
    ds.setRecNo(std::min(recNo, ds.RecordCount()));
}

// Switches to the mineral tab and its "Eigene" filter first, so the new row appears among the own
// ones; then it appends the row and focuses the name.
void TVorauswahlForm::createOwnMineral()
{
    m_pages->setCurrentIndex(1);
    setFilter(Page::Mineral, QStringLiteral("Eigene"), PreSelection::MineralFilter(999));
    insertThrough([&] { PreSelection::AppendOwnMineral(m_mineral, m_farm); });
    m_edits[QStringLiteral("Duengemittel")]->setFocus(Qt::OtherFocusReason);
}

// Does the same for organic fertilizers on the organic tab, with the year deciding the production
// type.
void TVorauswahlForm::createOwnOrganic()
{
    m_pages->setCurrentIndex(2);
    setFilter(Page::Organic, QStringLiteral("Eigene"), PreSelection::OrganicFilter(999));
    insertThrough([&] { PreSelection::AppendOwnOrganic(m_organic, m_farm, m_organicYear); });
    m_edits[QStringLiteral("OrgDng")]->setFocus(Qt::OtherFocusReason);
}

// The Other tab has no filter to set; the new substance gets the next number and the name edit
// gets focus.
void TVorauswahlForm::createSubstance(int kind)
{
    m_pages->setCurrentIndex(3);
    insertThrough([&] { PreSelection::AppendSubstance(m_other, m_connection, m_farm, kind); });
    m_edits[QStringLiteral("Stoff")]->setFocus(Qt::OtherFocusReason);
}

// Cancels any pending edit, which drops an unsaved new row, before DeleteOwn judges the current
// row.
void TVorauswahlForm::deleteOwn(Page page)
{
    TADODataSetMod &ds = dataSet(page);
    CancelIfEditing(ds);
    PreSelection::DeleteOwn(ds, page);
}

// Stores the radio index and reloads the list; run() shows database errors.
void TVorauswahlForm::setManagement(int index)
{
    m_management = index;
    run([this] { reopenOrganic(); });
}

void TVorauswahlForm::reopenOrganic()
{
    // A pending edit is posted before the query changes. The page's stored filter is set again on
    // the reopened dataset, and the note follows the new management.
    PostIfEditing(m_organic);
    m_organic.OpenSQL(PreSelection::OrganicQuery(m_farm, m_management));
    const QString filter = m_filters[Page::Organic];
    m_organic.setFilter(filter);
    m_organic.setFiltered(!filter.isEmpty());
    updateOrganicNote();
}

void TVorauswahlForm::updateOrganicNote()
{
    // Null until the organic page is built; the label is hidden when there is no note.
    if (!m_organicNote)
        return;
    const QString note = PreSelection::OrganicListNote(m_connection, m_farm, m_management);
    m_organicNote->setText(note);
    m_organicNote->setVisible(!note.isEmpty());
}

namespace {
bool editing(const TADODataSetMod &ds)
{
    // Edit and Insert count as editing; Browse does not.
    return ds.State() == DataSetState::Edit || ds.State() == DataSetState::Insert;
}
} // namespace

// Complains only while an organic row is being edited and the box shows no group. The refocus is
// deferred so it does not clash with the focus change in progress; answers false in that case.
bool TVorauswahlForm::leaveGroup()
{
    auto *group = static_cast<QComboBox *>(m_edits.at(QStringLiteral("Gruppe")));
    if (!editing(m_organic) || group->currentIndex() >= 0)
        return true;
    ShowInfo(QStringLiteral("Bitte erst Gruppe auswählen"));
    ControlSupport::RefocusLater(group);
    return false;
}

bool TVorauswahlForm::enterOrigin()
{
    // Outside editing, the origin box can be entered freely. Otherwise both the box and the row's
    // OrgDngGrpNummer must hold a group; the origins are then filtered to it, and the first origin
    // is selected and copied into the row at once.
    if (!editing(m_organic))
        return true;
    auto *group = static_cast<QComboBox *>(m_edits.at(QStringLiteral("Gruppe")));
    const int nr = m_organic.FieldByName(QStringLiteral("OrgDngGrpNummer"))->AsInteger();
    if (group->currentIndex() < 0 || nr <= 0) {
        ShowInfo(QStringLiteral("Bitte erst Org-Dünger-Gruppe auswählen"));
        ControlSupport::RefocusLater(group);
        return false;
    }
    run([&] {
        m_origins.setFilter(QStringLiteral("GruppeNr = %1").arg(nr));
        m_origins.setFiltered(true);
        m_origins.First();
        auto *origin = static_cast<THDBLookUpComboBox *>(m_edits.at(QStringLiteral("TaVerfNr")));
        origin->selectFirst();
        PreSelection::ApplyOrigin(m_organic, m_origins);
    });
    return true;
}

void TVorauswahlForm::leaveOrigin()
{
    // Removes the group filter once the origin box loses focus, so the lookup shows every origin
    // again.
    m_origins.setFiltered(false);
}

bool TVorauswahlForm::eventFilter(QObject *watched, QEvent *event)
{
    // Opening a drop-down list, a message or another window is not entering or leaving a box: the
    // focus comes back, and checking again then would repeat the message without end.
    const bool focusEvent = event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut;
    QWidget *now = QApplication::focusWidget();
    // passing covers popup and window-activation reasons, and focus that moves to a widget in
    // another window.
    const bool passing = focusEvent && (static_cast<QFocusEvent *>(event)->reason() == Qt::PopupFocusReason ||
                                        static_cast<QFocusEvent *>(event)->reason() == Qt::ActiveWindowFocusReason ||
                                        (event->type() == QEvent::FocusOut && now && now->window() != window()));
    // Leaving the group box without a group shows the message and moves focus back to it.
    if (watched == edit(QStringLiteral("Gruppe")) && event->type() == QEvent::FocusOut && !passing)
        leaveGroup();
    if (watched == edit(QStringLiteral("TaVerfNr")) && !passing) {
        // Without a group the list is not opened at all, neither by the click that brought the focus.
        if (event->type() == QEvent::FocusIn && !enterOrigin()) {
            // The flag swallows the mouse press and release of the click that brought the focus;
            // the zero-delay timer clears it once the queued events have been handled.
            m_swallowOriginClick = true;
            QTimer::singleShot(0, this, [this] { m_swallowOriginClick = false; });
            return true;
        }
        if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) &&
            m_swallowOriginClick)
            return true;
        if (event->type() == QEvent::FocusOut)
            leaveOrigin();
    }
    auto *grid = qobject_cast<TDBGridMod *>(watched);
    // Key handling for the grids; every key not handled here goes on to QDialog.
    if (grid && event->type() == QEvent::KeyPress) {
        const auto page = Page(grid->property("page").toInt());
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Insert)
            return true; // rows come only from the create buttons
        // Enter toggles the current row and moves to the next, so a list can be worked down with
        // Enter; Other has no choice.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && page != Page::Other) {
            toggleCurrent(page);
            run([&] { dataSet(page).Next(); });
            return true;
        }
        const QString t = key->text();
        // A single printable, non-space character locates a row by searching the page's name
        // column for it.
        if (t.size() == 1 && t.at(0).isPrint() && !t.at(0).isSpace()) {
            static const std::map<Page, QString> names{{Page::Crops, QStringLiteral("Kultur")},
                                                       {Page::Mineral, QStringLiteral("Duengemittel")},
                                                       {Page::Organic, QStringLiteral("OrgDng")},
                                                       {Page::Other, QStringLiteral("Stoff")},
                                                       {Page::Animals, QStringLiteral("TIERART")}};
            run([&] { dataSet(page).Locate(names.at(page), {t}, {true, true}); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TVorauswahlForm::done(int result)
{
    // done() runs for accept and reject alike. Each dataset is posted without messages, the
    // records are refreshed, any edit that would not post is cancelled, and every dataset, the
    // origins included, is closed.
    for (auto &[page, ds] : m_sets)
        PostQuiet(*ds);
    // Its result is not checked; a failed statement has already shown its text.
    PreSelection::UpdateRecordsFromMasterData(m_connection, m_farm);
    for (auto &[page, ds] : m_sets) {
        CancelIfEditing(*ds);
        ds->Close();
    }
    m_origins.Close();
    QDialog::done(result);
}

void ShowPreSelection(TADOModConnection &connection, int farm, int year, QWidget *parent,
                      const std::function<void()> &replacement)
{
    // A non-empty replacement runs instead of the dialog; otherwise the dialog is shown modally
    // and ends through done().
    if (replacement) {
        replacement();
        return;
    }
    TVorauswahlForm form(connection, farm, year, parent);
    form.exec();
}
