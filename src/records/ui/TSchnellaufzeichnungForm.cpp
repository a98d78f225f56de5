/*
 * Quick-entry dialog for fertilization records. Each record is a row of a THF1Book sheet: visible
 * columns hold what is typed, hidden columns carry values taken over from lists. A side panel
 * stacks one data-set grid per list kind plus a search edit, and cellSelected shows the list that
 * fits the selected column. Choosing a list row writes its values into the sheet through
 * takeListRow. Keys reach keyDown/keyPress through the grid hooks: Enter moves along the row via
 * enter(), while "+" and Insert copy from the row above. "Übernehmen" completes and stores all
 * rows; refused rows are tinted and the dialog stays open.
 */
#include "records/ui/TSchnellaufzeichnungForm.h"

#include "controls/ControlHooks.h"
#include "controls/Edits.h"
#include "controls/FlowLayout.h"
#include "controls/Panels.h"
#include "controls/TDBGridMod.h"
#include "controls/THF1Book.h"
#include "masterdata/ui/TVorauswahlForm.h"
#include "records/ApplicationRecords.h"
#include "records/QuickRecording.h"
#include "store/DatabaseError.h"
#include "store/Dialogs.h"
#include "store/TADOModConnection.h"
#include "store/TextHelpers.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cmath>

using namespace QuickRecording;

namespace {
// The sheet keeps most of the width of a 1024-pixel screen.
constexpr int kPanelWidth = 400;

bool isSearchChar(QChar c)
{
    // Letters, the German umlauts and ß, space and a few punctuation marks start a list search.
    // Digits do not, because they are typed into number columns instead.
    static const QString extra = QStringLiteral("ÄÖÜäöüß $%&()-./:_");
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           extra.contains(c);
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

QString fieldOrder(bool byName)
{
    // The ORDER BY part of the field list. Queries are rebuilt by cutting at " ORDER BY " and
    // appending this.
    return byName ? QStringLiteral("SchlagName, Kultur") : QStringLiteral("Kultur, SchlagName");
}

// Cells of the hidden columns from first to last, column 8 and the crop left out.
QList<int> range(int first, int last)
{
    // Both crop columns are skipped wherever they fall in the span, so none of the copies built
    // from range carry the crop. Example: range(ColBezeichnung, ColBezeichnung) yields just that
    // one column.
    QList<int> cols;
    for (int col = first; col <= last; ++col)
        if (col != ColKultur && col != ColKulturId)
            cols << col;
    return cols;
}
} // namespace

TSchnellaufzeichnungForm::TSchnellaufzeichnungForm(TADOModConnection &connection, int farm, int year, QWidget *parent)
    : QDialog(parent), m_connection(connection), m_farm(farm), m_year(year), m_dsSchlag(&connection),
      m_dsKultur(&connection), m_dsMinDung(&connection), m_dsOrgDung(&connection), m_dsTiere(&connection),
      m_dsStoffe(&connection)
{
    setWindowTitle(QStringLiteral("Schnellaufzeichnung"));
    auto *outer = new QVBoxLayout(this);

    // Top panel
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Schlagname"), this));
    m_lblSchlagName = new QLabel(this);
    m_lblSchlagName->setMinimumWidth(200);
    QFont bold = m_lblSchlagName->font();
    bold.setBold(true);
    m_lblSchlagName->setFont(bold);
    top->addWidget(m_lblSchlagName);
    m_lblHint = new QLabel(this);
    m_lblHint->setWordWrap(true);
    top->addWidget(m_lblHint, 1);
    outer->addLayout(top);
    // The buttons of the top panel stand in a row of their own, which continues on a second line when
    // the window is too narrow for one.
    auto *actions = new FlowLayout;
    // Buttons take no focus, so the sheet keeps the keyboard. They are kept in m_buttons by
    // caption, which is how rememberFertilizer finds "Dünger setzen"; a caption must be looked up
    // exactly as written here, trailing spaces included.
    auto addButton = [this](QLayout *layout, const QString &caption, const QString &hint,
                            const std::function<void()> &action) {
        auto *b = new QPushButton(caption, this);
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        if (!hint.isEmpty())
            b->setToolTip(hint);
        connect(b, &QPushButton::clicked, this, action);
        layout->addWidget(b);
        m_buttons[caption] = b;
        return b;
    };
    addButton(actions, QStringLiteral("Vorauswahl                    "),
              QStringLiteral("Vorauswahl der benötigten Kulturen."), [this] {
                  // The master lists are closed while the pre-selection dialog runs and opened
                  // again afterwards, so they are read anew once it closes.
                  closeMasterLists();
                  ShowPreSelection(m_connection, m_farm, m_year, this, m_preSelectionHook);
                  openMasterLists();
              });
    addButton(actions, QStringLiteral("Übernehmen und Schließen"),
              QStringLiteral("einen erreichten Zwischenstand sichern"), [this] { takeOver(); });
    addButton(actions, QStringLiteral("Verwerfen und Schließen"),
              QStringLiteral("einen gesicherten Zwischenstand laden"), [this] { discard(); });
    addButton(actions, QStringLiteral("Dünger merken"), QString(), [this] { rememberFertilizer(); });
    // Stays disabled until "Dünger merken" has remembered a row.
    addButton(actions, QStringLiteral("Dünger setzen"), QString(), [this] { setFertilizer(); })->setEnabled(false);
    outer->addLayout(actions);

    // Sheet and selection panel
    auto *middle = new QHBoxLayout;
    m_book = new THF1Book(this);
    middle->addWidget(m_book, 1);
    m_selection = buildSelectionPanel();
    middle->addWidget(m_selection);
    outer->addLayout(middle, 1);

    // Bottom bar
    auto *bottom = new QHBoxLayout;
    auto *mandatory = new QLabel(QStringLiteral("* Pflichtfelder"), this);
    mandatory->setStyleSheet(QStringLiteral("color: red"));
    bottom->addWidget(mandatory);
    bottom->addStretch();
    auto *print = new TPrintBitBtn(QStringLiteral("Bildschirmdruck"), this);
    print->setAutoDefault(false);
    bottom->addWidget(print);
    m_buttons[QStringLiteral("Bildschirmdruck")] = print;
    addButton(bottom, QStringLiteral("Taschenrechner"), QString(), [] { ControlHooks::ClipboardCalculatorHook()(); });
    // Goes through the overridden reject(), which asks before typed rows are thrown away.
    addButton(bottom, QStringLiteral("Hauptmenü"), QString(), [this] { reject(); });
    outer->addLayout(bottom);

    // The sheet: captions in rows 1 and 2, data from row 4; the list values stay in hidden columns.
    WriteCaptions(m_book->Model()->cells());
    // The captions are written straight into the cells, so the view is reset to read them again.
    m_book->Model()->resetAll();
    TE4StringGrid *grid = m_book->Grid();
    grid->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
    // Sheet columns are counted from 1 and grid columns from 0, hence col - 1 here and in the
    // widths below.
    for (int col = LastVisibleCol + 1; col <= kSheetCols; ++col)
        grid->setColumnHidden(col - 1, true);
    grid->FitColumnWidths();
    grid->setColumnWidth(ColSchlagName - 1, 160);
    grid->setColumnWidth(ColBezeichnung - 1, 200);
    grid->setColumnWidth(ColKultur - 1, 160);
    // The cursor may go at most one row past the last used data row (or to FirstDataRow on an
    // empty sheet). Example: with rows used up to FirstDataRow + 2, FirstDataRow + 3 is the lowest
    // selectable row, so rows are filled without gaps.
    grid->OnSelectCell = [this](int, int row, bool &can) { can = row <= std::max(FirstDataRow, lastDataRow() + 1); };
    grid->OnKeyPress = [this](QChar &key) { keyPress(key); };
    grid->OnKeyDown = [this](int &key, Qt::KeyboardModifiers modifiers) { keyDown(key, modifiers); };
    grid->OnGetEditMask = [](int col, int row, QString &mask) {
        // The date separator of the German short date.
        if (col == ColDatum && row >= FirstDataRow)
            mask = QStringLiteral("!90.90.00;1;_");
    };
    // The default drawing comes first and the tint is laid over it. The selected cell is left
    // untinted. The lookup key packs the row above bit 16 and the column below it, the same
    // packing takeOver uses when it marks problems.
    grid->OnDrawCell = [this, grid](QPainter &painter, const QRect &rect, int col, int row, bool selected) {
        grid->DrawDefaultCell(painter, rect, col, row, selected);
        if (selected || !m_marked.contains(row))
            return;
        // The refused rows stand out; the cell to correct the most.
        const bool cell = m_markedCells.contains(qint64(row) << 16 | col);
        painter.fillRect(rect, cell ? QColor(255, 0, 0, 110) : QColor(255, 0, 0, 45));
    };
    connect(grid, &TE4StringGrid::cellSelected, this, [this](int col, int row) { cellSelected(col, row); });

    // The lists are opened before the first cellSelected, which points the search edit at one of
    // them. The crop list opens with field 0, i.e. empty, until a row's field is known.
    openFieldList();
    openMasterLists();
    openCropList(0);
    resize(1024, 768);
    // Centres the dialog on the parent's screen; without a parent it keeps the default position.
    if (parent && parent->screen())
        move(parent->screen()->availableGeometry().center() - rect().center());
    go(ColSchlagName, FirstDataRow);
    // Called directly so the hint, name label and list panel match the starting cell.
    cellSelected(ColSchlagName, FirstDataRow);
}

QWidget *TSchnellaufzeichnungForm::buildSelectionPanel()
{
    auto *panel = new QWidget(this);
    panel->setFixedWidth(kPanelWidth);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    m_lists = new QStackedWidget(panel);
    // Each list grid sends Enter through this dialog's eventFilter and double clicks to
    // takeListRow. Both paths take over the current row of the shown list.
    auto addGrid = [&](ListKind kind, TADODataSetMod *ds, const QList<DataSetModel::Column> &columns) {
        auto *grid = new TDBGridMod(m_lists);
        grid->setDataSet(ds, columns);
        grid->setTitleClickSorts(false);
        grid->installEventFilter(this);
        connect(grid, &QAbstractItemView::doubleClicked, this, [this] { takeListRow(); });
        m_lists->addWidget(grid);
        m_grids[kind] = grid;
        return grid;
    };
    TDBGridMod *fields = addGrid(ListKind::Fields, &m_dsSchlag,
                                 {{QStringLiteral("SchlagName"), QStringLiteral("Schlagname")},
                                  {QStringLiteral("Kultur"), QStringLiteral("Kultur")},
                                  {QStringLiteral("Parzelle"), QStringLiteral("Parzelle")},
                                  {QStringLiteral("SchlagNr"), QStringLiteral("Schlagnummer")}});
    // Clicking SchlagName sorts by name, then crop; any other column sorts by crop, then name. The
    // choice sticks in m_sortByName for later reopenings. The clicked column becomes the search
    // field and focus goes to the search edit.
    connect(fields->horizontalHeader(), &QHeaderView::sectionClicked, this, [this, fields](int section) {
        const QString name = fields->dataSetModel()->columns().value(section).field;
        m_sortByName = name == QLatin1String("SchlagName");
        m_dsSchlag.OpenSQL(m_dsSchlag.CommandText().section(QStringLiteral(" ORDER BY "), 0, 0) +
                           QStringLiteral(" ORDER BY ") + fieldOrder(m_sortByName));
        m_search->SuchFeld = name;
        m_search->setFocus();
    });
    addGrid(ListKind::Mineral, &m_dsMinDung, {{QStringLiteral("Duengemittel"), QStringLiteral("Düngemittel")}});
    addGrid(ListKind::Organic, &m_dsOrgDung, {{QStringLiteral("OrgDng"), QStringLiteral("Düngemittel")}});
    addGrid(ListKind::Animals, &m_dsTiere, {{QStringLiteral("TIERART"), QStringLiteral("Weidetiere")}});
    addGrid(ListKind::Substances, &m_dsStoffe, {{QStringLiteral("Stoff"), QStringLiteral("Stoff")}});
    addGrid(ListKind::Crops, &m_dsKultur, {{QStringLiteral("Bezeichnung"), QStringLiteral("gedüngte Kultur")}});
    layout->addWidget(m_lists, 1);
    auto *search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("Suchen"), panel));
    m_search = new TSuchEdit(panel);
    m_search->installEventFilter(this);
    search->addWidget(m_search);
    search->addStretch();
    layout->addLayout(search);
    return panel;
}

void TSchnellaufzeichnungForm::openFieldList()
{
    m_dsSchlag.Close();
    // Only this farm's fields of this year whose KeineDuengung is not set, with a missing value
    // counting as not set.
    m_dsSchlag.setCommandText(QStringLiteral("SELECT Parzelle, SchlagNr, SchlagName, Kultur, Groesse FROM Schlag "
                                             "WHERE BetriebsNr = :f AND Jahr = :j AND IFNULL(KeineDuengung, 0) = 0 "
                                             "ORDER BY ") +
                              fieldOrder(m_sortByName));
    m_dsSchlag.SetParam(QStringLiteral("f"), ParamType::Integer, m_farm);
    m_dsSchlag.SetParam(QStringLiteral("j"), ParamType::Integer, m_year);
    m_dsSchlag.Open();
}

void TSchnellaufzeichnungForm::openCropList(int parzelle)
{
    m_dsKultur.Close();
    // Crops of the given field for this year and the next. Bezeichnung joins year and crop with a
    // space, and a missing crop gives just the year and the space.
    m_dsKultur.setCommandText(QStringLiteral(
        "SELECT ID, Jahr, Parzelle, Kultur, CAST(Jahr AS TEXT) || ' ' || IFNULL(Kultur, '') AS Bezeichnung FROM Anbau "
        "WHERE BetriebsNr = :f AND Jahr >= :j AND Jahr <= :j + 1 AND Parzelle = :p ORDER BY Kultur"));
    m_dsKultur.SetParam(QStringLiteral("f"), ParamType::Integer, m_farm);
    m_dsKultur.SetParam(QStringLiteral("j"), ParamType::Integer, m_year);
    // Without a field number the list stays empty.
    m_dsKultur.SetParam(QStringLiteral("p"), ParamType::Integer, parzelle > 0 ? parzelle : -1);
    m_dsKultur.Open();
}

void TSchnellaufzeichnungForm::openMasterLists()
{
    using namespace ApplicationRecords;
    // One master list per ApplicationRecords category, each filtered to this farm by
    // OpenMasterList.
    const std::pair<TADODataSetMod *, int> lists[] = {
        {&m_dsMinDung, Mineral}, {&m_dsOrgDung, Organisch}, {&m_dsTiere, Beweidung}, {&m_dsStoffe, AndereStoffe}};
    for (const auto &[ds, kategorie] : lists)
        OpenMasterList(*ds, kategorie, m_farm);
}

void TSchnellaufzeichnungForm::closeMasterLists()
{
    for (TADODataSetMod *ds : {&m_dsMinDung, &m_dsOrgDung, &m_dsTiere, &m_dsStoffe})
        ds->Close();
}

TDBGridMod *TSchnellaufzeichnungForm::gridOf(ListKind kind) const
{
    return m_grids.value(kind);
}

TDBGridMod *TSchnellaufzeichnungForm::currentList() const
{
    return gridOf(m_shown);
}

TADODataSetMod *TSchnellaufzeichnungForm::dataSetOf(ListKind kind)
{
    // None, and any kind not listed, gives nullptr; showList passes that to the search edit and
    // takeListRow stops on it.
    switch (kind) {
    case ListKind::Fields:
        return &m_dsSchlag;
    case ListKind::Mineral:
        return &m_dsMinDung;
    case ListKind::Organic:
        return &m_dsOrgDung;
    case ListKind::Animals:
        return &m_dsTiere;
    case ListKind::Substances:
        return &m_dsStoffe;
    case ListKind::Crops:
        return &m_dsKultur;
    default:
        return nullptr;
    }
}

TSchnellaufzeichnungForm::ListKind TSchnellaufzeichnungForm::categoryList(int row) const
{
    using namespace ApplicationRecords;
    // The row's hidden category number decides the list. An empty or unknown number gives None, so
    // no list shows for Bezeichnung and startSearch does nothing.
    switch (m_book->ReadCellInteger(ColKategorieNr, row)) {
    case Mineral:
        return ListKind::Mineral;
    case Organisch:
        return ListKind::Organic;
    case Beweidung:
        return ListKind::Animals;
    case AndereStoffe:
        return ListKind::Substances;
    default:
        return ListKind::None;
    }
}

int TSchnellaufzeichnungForm::lastDataRow() const
{
    // Answers FirstDataRow - 1 when nothing is used at or below the data start, so loops from
    // FirstDataRow to it run zero times.
    return m_book->LastUsedRow() >= FirstDataRow ? m_book->LastUsedRow() : FirstDataRow - 1;
}

bool TSchnellaufzeichnungForm::hasRows() const
{
    // A row counts when RowIsEmpty says it is not empty; the first such row is enough.
    for (int row = FirstDataRow; row <= lastDataRow(); ++row)
        if (!RowIsEmpty(m_book->Cells(), row))
            return true;
    return false;
}

void TSchnellaufzeichnungForm::cellSelected(int col, int row)
{
    // Hint and field label follow every selected cell; the label is empty above the data rows.
    m_lblHint->setText(ColumnHelp(col));
    m_lblSchlagName->setText(row >= FirstDataRow ? m_book->ReadCell(ColSchlagName, row) : QString());
    if (row < FirstDataRow) {
        showList(ListKind::None);
        return;
    }
    QList<DataSetModel::Column> columns;
    QString order;
    // The three field columns share the single field grid, each with its own column set, sort
    // order and search field. Bezeichnung shows the list of the row's category. Kultur reloads the
    // crops of the row's field. Every other column hides the panel.
    switch (col) {
    case ColParzelle:
        order = QStringLiteral("Parzelle, SchlagName");
        columns = {{QStringLiteral("Parzelle"), QStringLiteral("Parzelle")},
                   {QStringLiteral("SchlagName"), QStringLiteral("Schlagname")}};
        m_search->SuchFeld = QStringLiteral("Parzelle");
        break;
    case ColSchlagNr:
        order = QStringLiteral("SchlagNr, SchlagName");
        columns = {{QStringLiteral("SchlagNr"), QStringLiteral("Schlagnr.")},
                   {QStringLiteral("SchlagName"), QStringLiteral("Schlagname")}};
        m_search->SuchFeld = QStringLiteral("SchlagNr");
        break;
    case ColSchlagName:
        order = fieldOrder(m_sortByName);
        columns = {{QStringLiteral("SchlagName"), QStringLiteral("Schlagname")},
                   {QStringLiteral("Kultur"), QStringLiteral("Kultur")},
                   {QStringLiteral("Parzelle"), QStringLiteral("Parzelle")},
                   {QStringLiteral("SchlagNr"), QStringLiteral("Schlagnummer")}};
        m_search->SuchFeld = m_sortByName ? QStringLiteral("SchlagName") : QStringLiteral("Kultur");
        break;
    case ColBezeichnung:
        m_search->SuchFeld = ApplicationRecords::MasterListColumns(m_book->ReadCellInteger(ColKategorieNr, row)).name;
        showList(categoryList(row));
        return;
    case ColKultur:
        openCropList(m_book->ReadCellInteger(ColParzelle, row));
        m_search->SuchFeld = QStringLiteral("Kultur");
        showList(ListKind::Crops);
        return;
    default:
        showList(ListKind::None);
        return;
    }
    // The field list is reopened only when its query does not already end with the wanted order.
    // Moving between cells of one column therefore does not query again.
    if (!m_dsSchlag.CommandText().endsWith(QStringLiteral("ORDER BY ") + order))
        m_dsSchlag.OpenSQL(m_dsSchlag.CommandText().section(QStringLiteral(" ORDER BY "), 0, 0) +
                           QStringLiteral(" ORDER BY ") + order);
    m_grids[ListKind::Fields]->dataSetModel()->setColumns(columns);
    showList(ListKind::Fields);
}

void TSchnellaufzeichnungForm::showList(ListKind kind)
{
    m_shown = kind;
    // The search edit always follows the shown list and gets nullptr for None.
    m_search->setDataset(dataSetOf(kind));
    if (kind == ListKind::None)
        m_selection->hide();
    else {
        m_lists->setCurrentWidget(m_grids[kind]);
        m_selection->show();
    }
    // The sheet takes the room of a collapsed panel at once, not at the next layout pass.
    layout()->activate();
}

// ---- Keys

bool TSchnellaufzeichnungForm::editorOpen() const
{
    return m_book->Grid()->OpenEditor() != nullptr;
}

bool TSchnellaufzeichnungForm::commitEditor()
{
    return m_book->Grid()->CommitEditor();
}

void TSchnellaufzeichnungForm::go(int col, int row)
{
    m_book->SelectCell(col, row);
    m_book->Grid()->setFocus();
}

void TSchnellaufzeichnungForm::keyDown(int &key, Qt::KeyboardModifiers)
{
    // Setting key to 0 consumes the key before the grid handles it.
    const int col = m_book->SelectedCol();
    const int row = m_book->SelectedRow();
    // Only these columns accept typed text. The other visible columns are filled from lists or by
    // special keys in keyPress.
    const bool typable = col == ColParzelle || col == ColSchlagNr || col == ColDatum || col == ColMenge ||
                         col == ColTiere || col == ColTage;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        key = 0;
        // The open editor is committed first so enter() sees the typed value, e.g. a field number
        // to look up.
        commitEditor();
        if (row >= FirstDataRow)
            enter(col, row);
        return;
    case Qt::Key_Insert:
        key = 0;
        // Insert copies the rest of the row above, starting at the current column; the first data
        // row has nothing above it.
        if (row > FirstDataRow) {
            commitEditor();
            copyRest(row - 1, row, col);
        }
        return;
    case Qt::Key_Backspace:
        if (row < FirstDataRow || (!typable && col != ColHerbst)) {
            key = 0;
            return;
        }
        // With no editor open, Backspace clears the whole cell. With an editor open it deletes a
        // character as usual.
        if (!editorOpen()) {
            key = 0;
            m_book->WriteCell(col, row, QString());
        }
        return;
    case Qt::Key_F2:
        // F2 opens the editor only in columns that accept typing.
        if (row < FirstDataRow || !typable)
            key = 0;
        return;
    default:
        return;
    }
}

void TSchnellaufzeichnungForm::keyPress(QChar &key)
{
    const int col = m_book->SelectedCol();
    const int row = m_book->SelectedRow();
    const QChar typed = key;
    // Control characters pass through untouched so the grid keeps its own Backspace, Enter, Tab
    // and Escape handling.
    if (typed == QLatin1Char('\b') || typed == QLatin1Char('\r') || typed == QLatin1Char('\n') ||
        typed == QLatin1Char('\t') || typed == QChar(0x1b))
        return;
    key = QChar(); // what is not taken below is ignored
    if (row < FirstDataRow)
        return;
    const bool plus = typed == QLatin1Char('+');
    // "+" takes over from the row above, which the first data row lacks; in the date column it means today.
    if (plus && row == FirstDataRow && col != ColDatum)
        return;
    // Commits a pending edit so the copies below read and overwrite stored cell values rather than
    // racing an open editor.
    if (plus)
        commitEditor();
    switch (col) {
    case ColParzelle:
    case ColSchlagNr:
    case ColSchlagName:
        if (plus) {
            copyFieldFromAbove(row);
            // Field number, field number column and name are all taken over by "+", and the cursor
            // moves on to the date.
            go(ColDatum, row);
        } else if (col != ColSchlagName && isDigit(typed))
            key = typed;
        else if (col == ColSchlagName && isSearchChar(typed))
            startSearch(ListKind::Fields, typed);
        return;
    case ColDatum: {
        if (isDigit(typed) || typed == QLatin1Char('.')) {
            key = typed;
            return;
        }
        // "+" writes today. "-" writes the day before the cell's date, or yesterday when the cell
        // holds no valid date; e.g. a cell on the 1st of a month gets the last day of the month
        // before. "?" opens the date picker and leaves the cell unchanged when it is cancelled.
        if (typed != QLatin1Char('+') && typed != QLatin1Char('-') && typed != QLatin1Char('?'))
            return;
        commitEditor();
        const QDate today = QDate::currentDate();
        QDate date = today;
        if (typed == QLatin1Char('-')) {
            const QDate current = ParseSheetDate(m_book->ReadCell(ColDatum, row));
            date = (current.isValid() ? current : today).addDays(-1);
        } else if (typed == QLatin1Char('?')) {
            const QDate current = ParseSheetDate(m_book->ReadCell(ColDatum, row));
            const std::optional<QDate> picked = ControlHooks::DatePickerHook()(current.isValid() ? current : today);
            if (!picked)
                return;
            date = *picked;
        }
        m_book->WriteCell(ColDatum, row, FormatSheetDate(date));
        return;
    }
    case ColMenge:
    case ColTiere:
    case ColTage:
        if (isDigit(typed) || (col == ColMenge && typed == QLatin1Char(','))) {
            key = typed;
        } else if (typed == QLatin1Char('?')) {
            commitEditor();
            const double value = ControlHooks::CalculatorHook()();
            // A calculator result of 0 is taken as "nothing" and leaves the cell as it was.
            // Quantities keep three decimals; animals and days are rounded, e.g. 12.6 gives 13.
            if (value != 0)
                m_book->WriteCell(col, row,
                                  col == ColMenge ? FormatFixed3(value) : QString::number(std::lround(value)));
        } else if (plus) {
            copyCells(row - 1, row, {col});
            enter(col, row);
        }
        return;
    case ColKategorie:
        if (plus) {
            copyCells(row - 1, row, {ColKategorie, ColKategorieNr});
            enter(col, row);
        } else if (const auto letter = CategoryOfLetter(typed)) {
            writeCategory(row, letter->kategorie);
            go(ColBezeichnung, row);
        }
        return;
    case ColBezeichnung:
        if (plus)
            copyCells(row - 1, row, range(ColBezeichnung, ColBezeichnung) + range(ColOrgDngGrpNummer, ColDngNummer));
        else if (isSearchChar(typed))
            startSearch(categoryList(row), typed);
        return;
    case ColKultur:
        if (plus)
            copyCells(row - 1, row, {ColKultur, ColKulturId});
        else if (isSearchChar(typed))
            startSearch(ListKind::Crops, typed);
        return;
    case ColHerbst:
        // "x" toggles the mark and space clears it.
        if (typed == QLatin1Char('x') || typed == QLatin1Char('X'))
            m_book->WriteCell(ColHerbst, row,
                              m_book->ReadCell(ColHerbst, row).isEmpty() ? QStringLiteral("x") : QString());
        else if (typed == QLatin1Char(' '))
            m_book->WriteCell(ColHerbst, row, QString());
        else if (plus) {
            copyCells(row - 1, row, {ColHerbst});
            enter(col, row);
        }
        return;
    default:
        return;
    }
}

void TSchnellaufzeichnungForm::enter(int col, int row)
{
    // Decides the next cell from whether the current cell is filled and whether the row already
    // has a field name.
    const bool filled = !m_book->ReadCell(col, row).isEmpty();
    const bool hasName = !m_book->ReadCell(ColSchlagName, row).isEmpty();
    switch (col) {
    case ColParzelle:
        // A field number is looked up only while the row has no field name yet. On a hit the field
        // is written at once and the cursor jumps to the date.
        if (!filled || hasName)
            go(ColSchlagNr, row);
        else if (lookUpField("Parzelle", m_book->ReadCell(ColParzelle, row))) {
            writeField(row);
            go(ColDatum, row);
        } else
            go(ColSchlagNr, row);
        return;
    case ColSchlagNr:
        // On a hit Locate has moved the field list to that field, and focus goes to the list so
        // Enter there takes it over.
        if (!filled || hasName || !lookUpField("SchlagNr", m_book->ReadCell(ColSchlagNr, row)))
            go(ColSchlagName, row);
        else
            m_grids[ListKind::Fields]->setFocus(); // the user confirms the field with Enter
        return;
    case ColSchlagName:
        if (filled)
            go(ColDatum, row);
        else if (currentList())
            currentList()->setFocus();
        return;
    case ColBezeichnung:
    case ColKultur:
        // An empty list-driven cell sends focus to the shown list, so Enter or a double click
        // there fills it.
        if (filled)
            go(col + 1, row);
        else if (currentList())
            currentList()->setFocus();
        return;
    case ColDatum:
    case ColKategorie:
        if (filled)
            go(col + 1, row);
        return;
    case ColHerbst:
        // Grazing rows go on to the animal count; all others start the next row at the field name.
        if (m_book->ReadCellInteger(ColKategorieNr, row) == ApplicationRecords::Beweidung)
            go(ColTiere, row);
        else
            go(ColSchlagName, row + 1);
        return;
    case ColTage:
        // Days is the last entry of a row.
        go(ColSchlagName, row + 1);
        return;
    case ColMenge:
    case ColTiere:
        go(col + 1, row);
        return;
    default:
        return;
    }
}

void TSchnellaufzeichnungForm::startSearch(ListKind kind, QChar first)
{
    // Searches only in the list already shown for the cell; the typed character becomes the start
    // of the search text.
    if (kind == ListKind::None || m_shown != kind)
        return;
    m_search->setFocus();
    m_search->setText(QString(first));
}

bool TSchnellaufzeichnungForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return QDialog::eventFilter(watched, event);
    // Enter in the search edit hands focus to the shown list without taking a row, so the user can
    // check the match first.
    if (watched == m_search) {
        if (currentList())
            currentList()->setFocus();
        return true;
    }
    for (TDBGridMod *grid : m_grids)
        if (watched == grid) {
            takeListRow();
            return true;
        }
    return QDialog::eventFilter(watched, event);
}

// ---- Lists

bool TSchnellaufzeichnungForm::lookUpField(const char *column, const QString &value)
{
    // A value that is not a whole number fails without querying. On success Locate makes the found
    // field the current row, which writeField then reads.
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok && m_dsSchlag.Locate(QString::fromLatin1(column), {number});
}

void TSchnellaufzeichnungForm::writeHidden(int col, int row, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        m_book->WriteCell(col, row, QString());
    else if (value.typeId() == QMetaType::QString)
        m_book->WriteCell(col, row, value.toString());
    else
        m_book->WriteCellNumber(col, row, value.toDouble());
}

void TSchnellaufzeichnungForm::writeField(int row)
{
    // Reads the current row of the field list, so the caller must have positioned it by
    // lookUpField or by choosing in the list.
    auto v = [this](const char *name) { return m_dsSchlag.FieldByName(QString::fromLatin1(name))->Value(); };
    writeHidden(ColSchlagName, row, v("SchlagName"));
    writeHidden(ColSchlagNr, row, v("SchlagNr"));
    writeHidden(ColParzelle, row, v("Parzelle"));
    writeHidden(ColGroesse, row, v("Groesse"));
    m_lblSchlagName->setText(m_book->ReadCell(ColSchlagName, row));
}

void TSchnellaufzeichnungForm::writeCategory(int row, int kategorie)
{
    m_book->WriteCell(ColKategorie, row, CategoryLabel(kategorie));
    m_book->WriteCellInteger(ColKategorieNr, row, kategorie);
}

void TSchnellaufzeichnungForm::takeListRow()
{
    const int row = m_book->SelectedRow();
    TADODataSetMod *ds = dataSetOf(m_shown);
    // Nothing is taken above the data rows, without a shown list, or from a closed or empty data
    // set.
    if (row < FirstDataRow || !ds || !ds->Active() || ds->IsEmpty())
        return;
    auto v = [ds](const char *name) { return ds->FieldByName(QString::fromLatin1(name))->Value(); };
    auto put = [&](int col, const char *name) { writeHidden(col, row, v(name)); };
    // After a fertilizer, animal or substance is chosen, the cursor goes to the crop column.
    int next = ColKultur;
    switch (m_shown) {
    case ListKind::Fields:
        writeField(row);
        next = ColDatum;
        break;
    case ListKind::Mineral:
        put(ColBezeichnung, "Duengemittel");
        put(ColDngNummer, "DuengeMittelNr");
        put(ColGruppeNr, "DuengerGruppeNr");
        // For mineral fertilizers both ColNT and ColNH4N take the data set's N column.
        put(ColNT, "N");
        put(ColNH4N, "N");
        put(ColP2O5, "P2O5");
        put(ColP, "P");
        put(ColHerkunftNr, "Herkunft_Nr");
        break;
    case ListKind::Organic:
        put(ColBezeichnung, "OrgDng");
        put(ColDngNummer, "OrgDngNummer");
        put(ColOrgDngGrpNummer, "OrgDngGrpNummer");
        put(ColGruppeNr, "GruppeNr");
        put(ColNT, "NT");
        put(ColNH4N, "NH4");
        put(ColP2O5, "P2O5");
        put(ColP, "P");
        put(ColTaVerfNr, "TaVerfNr");
        put(ColAnrechenbarAL, "N_AnrechenbarALWert");
        put(ColAnrechenbarGL, "N_AnrechenbarGLWert");
        put(ColHerkunftNr, "Herkunft_Nr");
        break;
    case ListKind::Animals: {
        put(ColBezeichnung, "TIERART");
        put(ColDngNummer, "TA_NR");
        // The grazing N is computed by GrazingNT from N output and grazing loss and rounded to
        // four decimals, e.g. 12.345678 gives 123456.78, rounded 123457, i.e. 12.3457.
        const double nt = ApplicationRecords::GrazingNT(v("N_ANFALL").toDouble(), v("VERLUST_WEIDE").toDouble());
        m_book->WriteCellNumber(ColNT, row, std::round(nt * 10000) / 10000);
        put(ColP, "P_ANFALL");
        put(ColGruppeNr, "TIERGRUPPE_NR");
        break;
    }
    case ListKind::Substances:
        put(ColBezeichnung, "Stoff");
        put(ColDngNummer, "StoffNr");
        put(ColGruppeNr, "StoffGruppeNr");
        put(ColTaVerfNr, "StoffGruppeNr");
        put(ColNT, "N");
        put(ColNH4N, "NH4");
        put(ColP2O5, "P2O5");
        put(ColP, "P");
        put(ColHerkunftNr, "Herkunft_Nr");
        break;
    case ListKind::Crops:
        put(ColKultur, "Kultur");
        put(ColKulturId, "ID");
        next = ColHerbst;
        break;
    default:
        return;
    }
    go(next, row);
}

// ---- Copying

void TSchnellaufzeichnungForm::copyCells(int fromRow, int toRow, const QList<int> &cols)
{
    // Target cells are overwritten even when the source cell is empty, so copying clears what the
    // source row lacks.
    for (int col : cols)
        m_book->WriteCell(col, toRow, m_book->ReadCell(col, fromRow));
}

void TSchnellaufzeichnungForm::copyFieldFromAbove(int row)
{
    copyCells(row - 1, row, {ColParzelle, ColSchlagNr, ColSchlagName, ColGroesse});
    m_lblSchlagName->setText(m_book->ReadCell(ColSchlagName, row));
}

// Used by Insert and "Dünger setzen". The comparisons rely on the column order field number, field
// number column, name, date, category, Bezeichnung, crop, and so on.
void TSchnellaufzeichnungForm::copyRest(int fromRow, int toRow, int col)
{
    if (col <= ColSchlagName) {
        // When the target row already has a field, only date onwards and the category and
        // fertilizer values are copied. Otherwise the field columns and ColGroesse onwards come
        // along too.
        if (!m_book->ReadCell(ColSchlagName, toRow).isEmpty())
            copyCells(fromRow, toRow, range(ColDatum, LastVisibleCol) + range(ColKategorieNr, ColDngNummer));
        else
            copyCells(fromRow, toRow, range(ColParzelle, LastVisibleCol) + range(ColGroesse, ColDngNummer));
        m_lblSchlagName->setText(m_book->ReadCell(ColSchlagName, toRow));
        go(ColDatum, toRow);
        return;
    }
    // From the category on, all category and fertilizer values follow. From Bezeichnung, only the
    // fertilizer values from ColOrgDngGrpNummer on. From the crop, only ColHerbst onwards, the
    // crop itself excluded. A hidden column copies nothing.
    if (col <= ColKategorie)
        copyCells(fromRow, toRow, range(col, LastVisibleCol) + range(ColKategorieNr, ColDngNummer));
    else if (col == ColBezeichnung)
        copyCells(fromRow, toRow, range(col, LastVisibleCol) + range(ColOrgDngGrpNummer, ColDngNummer));
    else if (col == ColKultur)
        copyCells(fromRow, toRow, range(ColHerbst, LastVisibleCol));
    else if (col <= LastVisibleCol)
        copyCells(fromRow, toRow, range(col, LastVisibleCol));
    else
        return;
    // After the last cell of a row the cursor moves to the next row's field name; otherwise it
    // moves one column right.
    if (col == ColHerbst || col == ColTage)
        go(ColSchlagName, toRow + 1);
    else
        go(col + 1, toRow);
}

void TSchnellaufzeichnungForm::rememberFertilizer()
{
    const int row = m_book->SelectedRow();
    if (row < FirstDataRow)
        return;
    // Only the row number is kept, so setFertilizer copies what that row holds at the moment it is
    // used.
    m_rememberedRow = row;
    m_buttons[QStringLiteral("Dünger setzen")]->setEnabled(true);
}

void TSchnellaufzeichnungForm::setFertilizer()
{
    const int row = m_book->SelectedRow();
    // Copies only into rows below the remembered one, starting at the currently selected column.
    if (m_rememberedRow < FirstDataRow || row <= m_rememberedRow)
        return;
    commitEditor();
    copyRest(m_rememberedRow, row, m_book->SelectedCol());
}

// ---- Storing and closing

void TSchnellaufzeichnungForm::takeOver()
{
    // Commits a pending edit so the last typed value is stored with the rest.
    commitEditor();
    if (!AskYesNo(QStringLiteral("Datensätze wirklich übernehmen?")))
        return;
    StoreResult result;
    {
        // BusyCursor lives only in this block, so the normal cursor is back before any message
        // box. A database error leaves the marks and the dialog as they were.
        BusyCursor busy;
        try {
            // Rows read from a file carry names without the list values.
            CompleteFromLists(m_connection, m_farm, m_year, m_book->Model()->cells());
            result = StoreRows(m_connection, m_farm, m_year, m_book->Model()->cells());
        } catch (const EDatabaseError &e) {
            ShowInfo(e.message());
            return;
        }
    }
    // Marks are rebuilt from scratch on each attempt, so rows that now pass lose their tint.
    m_marked.clear();
    m_markedCells.clear();
    for (const RowProblem &p : result.problems) {
        m_marked.insert(p.row);
        m_markedCells.insert(qint64(p.row) << 16 | p.col);
    }
    // Resetting the model repaints the sheet with the new tint.
    m_book->Model()->resetAll();
    if (!result.problems.isEmpty()) {
        ShowInfo(result.Message());
        // The cursor goes to the first refused cell and the dialog stays open for correction.
        go(result.problems.first().col, result.problems.first().row);
        return;
    }
    accept();
}

void TSchnellaufzeichnungForm::discard()
{
    // Both questions must be answered yes; QDialog::reject is called directly to avoid asking
    // again through reject().
    if (AskYesNo(QStringLiteral("Wirklich alle getätigten Eingaben verwerfen und schließen?")) &&
        AskYesNo(QStringLiteral("Wirklich alle verwerfen?")))
        QDialog::reject();
}

void TSchnellaufzeichnungForm::reject()
{
    // Typed rows exist only in the sheet: closing without storing asks as "Verwerfen und Schließen" does.
    if (hasRows())
        discard();
    else
        QDialog::reject();
}
