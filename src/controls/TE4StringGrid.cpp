/*
 * Shows a fixed-size sheet of text cells in a table view. TSheetModel maps the 1-based columns and
 * rows of its SheetCells to 0-based model indices, formats display text with a precision and can
 * show row 1 as the column titles. TE4StringGrid is the view: it applies option flags, fits column
 * widths, runs user hooks for keys, cell changes, drawing and edit masks, and can find or commit
 * the open editor. Freezing rows or columns lays three TFrozenPane views over the grid's own
 * cells; they share its model, selection model and sizes, follow its scroll bars, and hand keys,
 * wheel turns and edits back to it. TSheetDelegate draws every cell through the grid and sends
 * editor keys into the same hooks.
 */
#include "controls/TE4StringGrid.h"

#include "controls/sheet/SheetFormat.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <array>

namespace {
const QColor kFixedGrey(225, 225, 225);
const QString kTooWide = QStringLiteral("***********************************");

// Text widths as the sum of cached character advances: fitting a full sheet measures hundreds of
// thousands of cells, and kerning does not matter next to the padding of a cell.
class CharWidths
{
public:
    // −1 in the table marks a character not yet measured; only characters below 256 are cached,
    // and others are measured on each call.
    explicit CharWidths(const QFont &font) : m_fm(font) { m_latin.fill(-1); }
    int width(const QString &text)
    {
        int w = 0;
        for (QChar c : text) {
            const char16_t u = c.unicode();
            if (u < 256) {
                int &cached = m_latin[u];
                if (cached < 0)
                    cached = m_fm.horizontalAdvance(c);
                w += cached;
            } else {
                w += m_fm.horizontalAdvance(c);
            }
        }
        // One pixel is added to the sum, so empty text measures 1 and "ab" measures the advance of
        // a plus that of b plus 1.
        return w + 1;
    }

private:
    QFontMetrics m_fm;
    std::array<int, 256> m_latin;
};

// Copies a key event with only its text changed to the given character, so the base view handles
// the character a key hook substituted.
QKeyEvent Replaced(QKeyEvent *event, QChar key)
{
    return QKeyEvent(event->type(), event->key(), event->modifiers(), QString(key), event->isAutoRepeat(),
                     ushort(event->count()));
}
} // namespace

// --- TSheetModel ---

TSheetModel::TSheetModel(QObject *parent) : QAbstractTableModel(parent)
{
}

// Any negative precision is stored as −1; the reset makes views ask again for all display texts,
// which depend on the precision.
void TSheetModel::setGenauigkeit(int precision)
{
    m_precision = precision < 0 ? -1 : precision;
    resetAll();
}

// Every column title is announced as changed, because the mode decides for each one whether row 1
// or the column letters show.
void TSheetModel::setKopfZeileHalten(TKopfZeileHalten mode)
{
    m_kopf = mode;
    emit headerDataChanged(Qt::Horizontal, 0, kSheetCols - 1);
}

// An empty reset pair makes views drop what they read from the model and read it again.
void TSheetModel::resetAll()
{
    beginResetModel();
    endResetModel();
}

// Takes a 1-based column and row: cellChanged(3, 1) refreshes index (0, 2). With cnstHalten it
// also refreshes title section 2, because row 1 then supplies the column titles.
void TSheetModel::cellChanged(int col, int row)
{
    const QModelIndex i = index(row - 1, col - 1);
    emit dataChanged(i, i);
    if (row == 1 && m_kopf == TKopfZeileHalten::cnstHalten)
        emit headerDataChanged(Qt::Horizontal, col - 1, col - 1);
}

int TSheetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kSheetRows;
}

int TSheetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kSheetCols;
}

// Display gives formatted text, and nothing for an empty raw cell. Edit gives the raw text, so an
// editor shows what was typed. Alignment calls CellDisplayText only for its right-align flag and
// drops the text.
QVariant TSheetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int col = index.column() + 1;
    const int row = index.row() + 1;
    switch (role) {
    case Qt::DisplayRole: {
        const QString raw = m_cells.RawCell(col, row);
        return raw.isEmpty() ? QVariant() : QVariant(CellDisplayText(raw, m_precision));
    }
    case Qt::EditRole:
        return m_cells.RawCell(col, row);
    case Qt::TextAlignmentRole: {
        bool right = false;
        CellDisplayText(m_cells.RawCell(col, row), m_precision, &right);
        return int((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    default:
        return {};
    }
}

// Only EditRole writes. cellEdited is sent only for non-empty text, so clearing a cell never makes
// the grid widen the column.
bool TSheetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    const int col = index.column() + 1;
    const int row = index.row() + 1;
    const QString text = value.toString();
    m_cells.WriteCell(col, row, text);
    cellChanged(col, row);
    if (!text.isEmpty())
        emit cellEdited(col, row);
    return true;
}

// A held title shows row 1's text right-aligned and falls back to the column letters when that
// cell is empty; row numbers count from 1. Both headers get the grey background.
QVariant TSheetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        const int col = section + 1;
        const bool held = m_kopf == TKopfZeileHalten::cnstHalten && !m_cells.ReadCell(col, 1).isEmpty();
        if (role == Qt::DisplayRole)
            return held ? m_cells.ReadCell(col, 1) : ColumnLetters(col);
        if (role == Qt::TextAlignmentRole)
            return int((held ? Qt::AlignRight : Qt::AlignHCenter) | Qt::AlignVCenter);
    } else {
        if (role == Qt::DisplayRole)
            return section + 1;
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignRight | Qt::AlignVCenter);
    }
    if (role == Qt::BackgroundRole)
        return kFixedGrey;
    return {};
}

// A cell is editable only when the whole model is editable and CellEditable, if set, accepts its
// 1-based column and row.
Qt::ItemFlags TSheetModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_editable && index.isValid() && (!CellEditable || CellEditable(index.column() + 1, index.row() + 1)))
        f |= Qt::ItemIsEditable;
    return f;
}

// Turns an edit mask of the form body;middle;blank into a QLineEdit input mask. A leading '!' is
// dropped, '0' and '9' swap (in Qt's masks 9 requires a digit and 0 only allows one), '/' becomes
// '.', the middle part is ignored, and the first blank character follows a ';'. Example:
// "!99/99/0000;1;_" gives "00.00.9999;_".
QString EditMaskToInputMask(const QString &mask)
{
    const QStringList parts = mask.split(QLatin1Char(';'));
    QString body = parts.value(0);
    if (body.startsWith(QLatin1Char('!')))
        body.remove(0, 1);
    // "/" stands for the date separator of the regional settings, which the program requires to be German.
    QString out;
    for (QChar c : body)
        out += c == QLatin1Char('0')   ? QLatin1Char('9')
               : c == QLatin1Char('9') ? QLatin1Char('0')
               : c == QLatin1Char('/') ? QLatin1Char('.')
                                       : c;
    const QString blank = parts.value(2);
    // An empty body gives an empty mask, which QLineEdit treats as no mask, even when a blank
    // character is given.
    if (!out.isEmpty() && !blank.isEmpty())
        out += QLatin1Char(';') + blank.left(1);
    return out;
}

// --- TE4StringGrid ---

namespace {
// Sizes and look of the title row and the number column, the same in the grid and its panes.
void SetUpHeaders(QTableView *view)
{
    view->horizontalHeader()->setDefaultSectionSize(34);
    view->horizontalHeader()->setMinimumSectionSize(4);
    view->verticalHeader()->setDefaultSectionSize(17);
    view->verticalHeader()->setMinimumSectionSize(4);
    view->verticalHeader()->setFixedWidth(34);
    view->horizontalHeader()->setHighlightSections(false);
    view->verticalHeader()->setHighlightSections(false);
    const QString headerStyle = QStringLiteral("QHeaderView::section { background-color: rgb(225,225,225); "
                                               "border: 1px solid rgb(160,160,160); padding: 0px 2px; }");
    view->horizontalHeader()->setStyleSheet(headerStyle);
    view->verticalHeader()->setStyleSheet(headerStyle);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectItems);
    view->setWordWrap(false);
}
} // namespace

// One frozen part of the grid: a view over the grid's cells and current cell that lies above the grid's
// own cells. It never takes the focus (keys go to the grid and its hooks), leaves scrolling to the
// grid, and opens the editors of its own cells.
class TFrozenPane : public QTableView
{
public:
    enum Kind { Left, Top, Corner };

    // The pane shares the grid's model and selection model, so the current cell is the same in
    // every view. Its own delegate points at the grid, so cells are drawn and edited as in the
    // grid. Focus goes to the grid through the proxy, and the scroll bars stay hidden because the
    // grid sets their values.
    TFrozenPane(TE4StringGrid *grid, Kind kind) : QTableView(grid), m_grid(grid), m_kind(kind)
    {
        setModel(grid->model());
        setSelectionModel(grid->selectionModel());
        setItemDelegate(new TSheetDelegate(grid));
        SetUpHeaders(this);
        setFocusProxy(grid);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        setAutoScroll(false);
        // The left pane shows the title row above the frozen columns and the top pane the row
        // numbers beside the frozen rows; the corner pane lies inside the grid's cells area and
        // shows neither.
        horizontalHeader()->setVisible(kind == Left);
        verticalHeader()->setVisible(kind == Top);
        // The direction the pane does not follow stays at its start.
        if (kind != Top)
            connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
                if (value != 0)
                    horizontalScrollBar()->setValue(0);
            });
        if (kind != Left)
            connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
                if (value != 0)
                    verticalScrollBar()->setValue(0);
            });
    }

    // Sorts a 0-based index by the frozen counts. With two frozen rows and one frozen column: (row
    // 0, column 0) is Corner, (row 5, column 0) is Left, (row 1, column 4) is Top, and (row 5,
    // column 4) belongs to no pane.
    bool holds(const QModelIndex &index) const
    {
        const bool inRows = index.row() < m_grid->m_frozenRows;
        const bool inCols = index.column() < m_grid->m_frozenCols;
        switch (m_kind) {
        case Left:
            return inCols && !inRows;
        case Top:
            return inRows && !inCols;
        case Corner:
            return inRows && inCols;
        }
        return false;
    }

    // Opens an editor in this pane through the base class, bypassing the override below that
    // forwards to the grid, so grid and pane do not call each other in a loop.
    bool editHere(const QModelIndex &index, EditTrigger trigger, QEvent *event)
    {
        return QTableView::edit(index, trigger, event);
    }

    // Panes never scroll themselves; the grid's scrollTo moves its own bars, and the follow
    // connections carry the offset over.
    void scrollTo(const QModelIndex &, ScrollHint) override {}

protected:
    // An editor closed with Tab moves on to a cell that may belong to another part of the grid.
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override
    {
        return m_grid->edit(index, trigger, event);
    }
    // A wheel turn goes to the grid's cells area, so the grid scrolls and the panes follow it.
    void wheelEvent(QWheelEvent *event) override { QCoreApplication::sendEvent(m_grid->viewport(), event); }
    // Keys an editor leaves go on to the grid, the pane's parent, as they would from the grid's own editors.
    void keyPressEvent(QKeyEvent *event) override { event->ignore(); }
    void keyReleaseEvent(QKeyEvent *event) override { event->ignore(); }
    // Double clicks on a pane cell reach the same signal as those on the grid.
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        QTableView::mouseDoubleClickEvent(event);
        emit m_grid->cellDoubleClicked();
    }

private:
    TE4StringGrid *m_grid;
    Kind m_kind;
};

TE4StringGrid::TE4StringGrid(TSheetModel *model, QWidget *parent) : QTableView(parent), m_model(model)
{
    setModel(model);
    setItemDelegate(new TSheetDelegate(this));
    SetUpHeaders(this);
    verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    setTabKeyNavigation(true);
    setOptions(m_options);
    // After a non-empty edit the column grows to fit its widest text, but it is never narrowed
    // here.
    connect(model, &TSheetModel::cellEdited, this, [this](int col, int) {
        const int fitted = FittedColWidth(col);
        if (fitted > columnWidth(col - 1))
            setColumnWidth(col - 1, fitted);
    });
    SelectCell(1, 1);
}

// Panes made later by FreezePanes get the same options applied when they are created.
void TE4StringGrid::setOptions(const TGridOptions &options)
{
    m_options = options;
    m_model->setEditable(options.editing);
    applyOptions(this);
    for (TFrozenPane *pane : {m_leftPane, m_topPane, m_cornerPane})
        if (pane)
            applyOptions(pane);
}

// Without alwaysShowEditor, editing starts by double click, the platform's edit key or any typed
// key. With sizing off, every column and row size is fixed.
void TE4StringGrid::applyOptions(QTableView *view) const
{
    view->setShowGrid(m_options.gridLines);
    const auto mode = m_options.sizing ? QHeaderView::Interactive : QHeaderView::Fixed;
    view->horizontalHeader()->setSectionResizeMode(mode);
    view->verticalHeader()->setSectionResizeMode(mode);
    if (m_options.editing)
        view->setEditTriggers(m_options.alwaysShowEditor
                                  ? QAbstractItemView::AllEditTriggers
                                  : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                        QAbstractItemView::AnyKeyPressed);
    else
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setTabKeyNavigation(m_options.tabs);
    view->viewport()->update();
}

// The clamps keep at least one row and one column free. The three panes and all their connections
// are made once, on the first freeze, and kept; later calls only lay them out again, and a zero
// count gives a pane no size, so it is hidden.
void TE4StringGrid::FreezePanes(int rows, int cols)
{
    m_frozenRows = std::clamp(rows, 0, kSheetRows - 1);
    m_frozenCols = std::clamp(cols, 0, kSheetCols - 1);
    const bool frozen = m_frozenRows > 0 || m_frozenCols > 0;
    if (frozen && !m_leftPane) {
        m_leftPane = new TFrozenPane(this, TFrozenPane::Left);
        m_topPane = new TFrozenPane(this, TFrozenPane::Top);
        m_cornerPane = new TFrozenPane(this, TFrozenPane::Corner);
        for (TFrozenPane *pane : {m_leftPane, m_topPane, m_cornerPane})
            applyOptions(pane);
        // Scrolling: the left pane follows the grid up and down, the top pane sideways.
        // A hidden pane (nothing frozen in its direction) has no scroll range and is left alone.
        const auto follow = [this](QScrollBar *from, TFrozenPane *pane, QScrollBar *to) {
            connect(from, &QScrollBar::valueChanged, this, [pane, to](int value) {
                if (pane->isVisible())
                    to->setValue(value);
            });
        };
        // Each pair of connections mirrors a scroll value both ways; QScrollBar sends valueChanged
        // only when the value really changes, so the echo stops after one round.
        follow(verticalScrollBar(), m_leftPane, m_leftPane->verticalScrollBar());
        follow(m_leftPane->verticalScrollBar(), m_leftPane, verticalScrollBar());
        follow(horizontalScrollBar(), m_topPane, m_topPane->horizontalScrollBar());
        follow(m_topPane->horizontalScrollBar(), m_topPane, horizontalScrollBar());
        // Sizes: whichever view's titles the user drags, all views follow.
        for (QTableView *view : std::initializer_list<QTableView *>{this, m_leftPane, m_topPane, m_cornerPane}) {
            connect(view->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int col, int, int size) {
                for (QTableView *v : std::initializer_list<QTableView *>{this, m_leftPane, m_topPane, m_cornerPane})
                    v->setColumnWidth(col, size);
                // The panes are laid out again because their widths and heights come from the
                // frozen section sizes.
                layoutPanes();
            });
            connect(view->verticalHeader(), &QHeaderView::sectionResized, this, [this](int row, int, int size) {
                for (QTableView *v : std::initializer_list<QTableView *>{this, m_leftPane, m_topPane, m_cornerPane})
                    v->setRowHeight(row, size);
                layoutPanes();
            });
        }
        // Rows and columns are not left half under the panes (connected after the panes follow the grid).
        connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { snapToCells(Qt::Horizontal); });
        // Slots run in connection order, so the panes take the new value before snapping may
        // change it again; the snapped value then reaches them through the follow connections.
        connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { snapToCells(Qt::Vertical); });
        // After a model reset the panes copy the grid's sizes again and are placed again.
        connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
            copySectionSizes();
            layoutPanes();
        });
    }
    // Scrolling by pixels lets the free part start exactly at the panes' edge.
    setHorizontalScrollMode(frozen ? ScrollPerPixel : ScrollPerItem);
    setVerticalScrollMode(frozen ? ScrollPerPixel : ScrollPerItem);
    // Also runs when everything is unfrozen: the panes shrink to nothing and the steps go back to
    // 1, which in item scrolling counts one row or column.
    if (m_leftPane) {
        copySectionSizes();
        layoutPanes();
        // A wheel step or an arrow of the scroll bar moves by a whole default row or column.
        horizontalScrollBar()->setSingleStep(frozen ? horizontalHeader()->defaultSectionSize() : 1);
        verticalScrollBar()->setSingleStep(frozen ? rowHeight(m_frozenRows) : 1);
    }
}

// Takes a 1-based column and row and returns the pane that shows that cell, or the grid itself;
// the cast only drops const from this.
QTableView *TE4StringGrid::ViewForCell(int col, int row) const
{
    if (TFrozenPane *pane = paneFor(m_model->index(row - 1, col - 1)))
        return pane;
    return const_cast<TE4StringGrid *>(this);
}

// Before the first freeze all three panes are null and every index belongs to the grid.
TFrozenPane *TE4StringGrid::paneFor(const QModelIndex &index) const
{
    if (!index.isValid())
        return nullptr;
    for (TFrozenPane *pane : {m_leftPane, m_topPane, m_cornerPane})
        if (pane && pane->holds(index))
            return pane;
    return nullptr;
}

// Uses all three panes without checking them, so it runs only once they exist. Only differing
// sizes are set, which keeps a pass over every row and column cheap.
void TE4StringGrid::copySectionSizes()
{
    for (TFrozenPane *pane : {m_leftPane, m_topPane, m_cornerPane}) {
        for (int c = 0; c < kSheetCols; ++c)
            if (pane->columnWidth(c) != columnWidth(c))
                pane->setColumnWidth(c, columnWidth(c));
        for (int r = 0; r < kSheetRows; ++r)
            if (pane->rowHeight(r) != rowHeight(r))
                pane->setRowHeight(r, rowHeight(r));
    }
}

// Hidden columns add nothing: with two frozen columns of 34 and 50 pixels and the second hidden,
// the width is 34.
int TE4StringGrid::frozenWidth() const
{
    int width = 0;
    for (int c = 0; c < m_frozenCols; ++c)
        width += isColumnHidden(c) ? 0 : columnWidth(c);
    return width;
}

int TE4StringGrid::frozenHeight() const
{
    int height = 0;
    for (int r = 0; r < m_frozenRows; ++r)
        height += isRowHidden(r) ? 0 : rowHeight(r);
    return height;
}

// Positions are in the grid's coordinates, taken from its cells viewport. The left pane reaches up
// by the title height so its own title row covers the grid's, and the top pane reaches left by the
// row-number width for the same reason; widths and heights are capped at the cells area.
void TE4StringGrid::layoutPanes()
{
    if (!m_leftPane)
        return;
    const QRect cells = viewport()->geometry();
    const int titleHeight = horizontalHeader()->isVisible() ? horizontalHeader()->height() : 0;
    const int numberWidth = verticalHeader()->isVisible() ? verticalHeader()->width() : 0;
    const int width = std::min(frozenWidth(), cells.width());
    const int height = std::min(frozenHeight(), cells.height());
    m_leftPane->horizontalHeader()->setFixedHeight(titleHeight);
    m_leftPane->horizontalHeader()->setVisible(titleHeight > 0);
    m_topPane->verticalHeader()->setFixedWidth(std::max(numberWidth, 1));
    m_topPane->verticalHeader()->setVisible(numberWidth > 0);
    m_leftPane->setGeometry(cells.x(), cells.y() - titleHeight, width, cells.height() + titleHeight);
    m_topPane->setGeometry(cells.x() - numberWidth, cells.y(), cells.width() + numberWidth, height);
    m_cornerPane->setGeometry(cells.x(), cells.y(), width, height);
    // A pane with no size is hidden, and hidden panes are skipped by the follow connections.
    m_leftPane->setVisible(width > 0);
    m_topPane->setVisible(height > 0);
    m_cornerPane->setVisible(width > 0 && height > 0);
    // Corner above both strips, the strips above the grid's own cells.
    m_leftPane->raise();
    m_topPane->raise();
    m_cornerPane->raise();
    // Hidden panes did not follow the grid, so their offset is brought up to date once they show.
    if (m_leftPane->isVisible())
        m_leftPane->verticalScrollBar()->setValue(verticalScrollBar()->value());
    if (m_topPane->isVisible())
        m_topPane->horizontalScrollBar()->setValue(horizontalScrollBar()->value());
}

// Qt calls this whenever headers or scroll bars are laid out again, so the panes are placed again
// afterwards.
void TE4StringGrid::updateGeometries()
{
    QTableView::updateGeometries();
    layoutPanes();
}

void TE4StringGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    layoutPanes();
}

// Returns a scroll value at which a section boundary lies exactly at the panes' edge. The binary
// search finds the last free section that starts at or before the edge. Nearest then rounds to the
// closer of its start and the next section's start, and Following to the next start. Example with
// 34-pixel columns and one frozen column: offset 50 gives an edge of 84, inside the section from
// 68 to 102. 16 is not more than half of 34, so Nearest returns 34 and Following returns 68.
int TE4StringGrid::alignedOffset(Qt::Orientation orientation, int offset, AlignTo align) const
{
    const QHeaderView *header = orientation == Qt::Horizontal ? horizontalHeader() : verticalHeader();
    const QScrollBar *bar = orientation == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
    const int frozen = orientation == Qt::Horizontal ? frozenWidth() : frozenHeight();
    const int first = orientation == Qt::Horizontal ? m_frozenCols : m_frozenRows;
    // At or past the end the value stays at the maximum, so the last cells stay reachable.
    if (offset >= bar->maximum())
        return bar->maximum();
    // The section at the panes' edge, and where it and the next one start.
    const int edge = offset + frozen;
    int lo = first;
    int hi = header->count() - 1;
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (header->sectionPosition(mid) <= edge)
            lo = mid;
        else
            hi = mid - 1;
    }
    const int start = header->sectionPosition(lo);
    const int next = lo + 1 < header->count() ? header->sectionPosition(lo + 1) : start;
    int aligned = start;
    if (edge > start &&
        (align == AlignTo::Following || (align == AlignTo::Nearest && edge - start > (next - start) / 2)))
        aligned = next;
    return std::clamp(aligned - frozen, 0, bar->maximum());
}

// Setting the snapped value calls this again through valueChanged, but the value is then already
// aligned and nothing changes.
void TE4StringGrid::snapToCells(Qt::Orientation orientation)
{
    if (m_frozenRows == 0 && m_frozenCols == 0)
        return;
    QScrollBar *bar = orientation == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
    const int aligned = alignedOffset(orientation, bar->value(), AlignTo::Nearest);
    if (aligned != bar->value())
        bar->setValue(aligned);
}

// Frozen coordinates are not scrolled; a free cell is brought out separately in each direction.
void TE4StringGrid::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if ((m_frozenRows == 0 && m_frozenCols == 0) || !index.isValid()) {
        QTableView::scrollTo(index, hint);
        return;
    }
    // A frozen row or column is always in sight; the other cells come out from under the panes.
    if (index.column() >= m_frozenCols)
        bringIntoFreePart(Qt::Horizontal, index.column());
    if (index.row() >= m_frozenRows)
        bringIntoFreePart(Qt::Vertical, index.row());
}

// pos is the section's place in the cells area. A section under the panes is scrolled back until
// it starts at their edge. A section running past the end is scrolled by its overflow, but never
// so far that it starts before the edge, so a section wider than the free part shows its start.
// Following then rounds up to a boundary. Example: panes 34 wide, a cells area of 300, and a
// 34-pixel section at 280 overflow by 14, so the value grows by 14 and is then aligned.
void TE4StringGrid::bringIntoFreePart(Qt::Orientation orientation, int section)
{
    const QHeaderView *header = orientation == Qt::Horizontal ? horizontalHeader() : verticalHeader();
    QScrollBar *bar = orientation == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
    const int frozen = orientation == Qt::Horizontal ? frozenWidth() : frozenHeight();
    const int end = orientation == Qt::Horizontal ? viewport()->width() : viewport()->height();
    const int pos = header->sectionViewportPosition(section);
    const int size = header->sectionSize(section);
    if (pos < frozen)
        bar->setValue(bar->value() - (frozen - pos));
    else if (pos + size > end) // as little as needed, with the first free section at the panes' edge
        bar->setValue(
            alignedOffset(orientation, bar->value() + std::min(pos + size - end, pos - frozen), AlignTo::Following));
}

// The editor opens in the view that shows the cell, so a pane does not cover it.
bool TE4StringGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    if (TFrozenPane *pane = paneFor(index))
        return pane->editHere(index, trigger, event);
    return QTableView::edit(index, trigger, event);
}

// 1-based; column 1 when there is no current cell, and SelectedRow does the same for rows.
int TE4StringGrid::SelectedCol() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() + 1 : 1;
}

int TE4StringGrid::SelectedRow() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() + 1 : 1;
}

// Out-of-range values are clamped: SelectCell(0, 0) selects column 1, row 1.
void TE4StringGrid::SelectCell(int col, int row)
{
    const QModelIndex i = m_model->index(std::clamp(row, 1, kSheetRows) - 1, std::clamp(col, 1, kSheetCols) - 1);
    setCurrentIndex(i);
}

// A column is at least 34 pixels or the width of its letters plus 8, and each filled cell asks for
// its display text plus 8; m_maxColWidth caps the result only when positive. Widths are measured
// exactly, row by row.
int TE4StringGrid::FittedColWidth(int col) const
{
    const QFontMetrics fm(font());
    int width = std::max(34, QFontMetrics(horizontalHeader()->font()).horizontalAdvance(ColumnLetters(col)) + 8);
    const SheetCells &cells = m_model->cells();
    for (int row = 1; row <= cells.LastUsedRow(); ++row) {
        const QString raw = cells.RawCell(col, row);
        if (raw.isEmpty())
            continue;
        width = std::max(width, fm.horizontalAdvance(CellDisplayText(raw, m_model->Genauigkeit())) + 4 + 4);
    }
    if (m_maxColWidth > 0)
        width = std::min(width, m_maxColWidth);
    return width;
}

// Applies the same rule as FittedColWidth to every used column in one pass, but with cached
// advances, which add one pixel to each text width. Columns after the last used one keep their
// widths.
void TE4StringGrid::FitColumnWidths()
{
    const SheetCells &cells = m_model->cells();
    CharWidths fm(font());
    const QFontMetrics hm(horizontalHeader()->font());
    std::vector<int> widths(cells.LastUsedCol());
    for (int c = 1; c <= cells.LastUsedCol(); ++c)
        widths[c - 1] = std::max(34, hm.horizontalAdvance(ColumnLetters(c)) + 8);
    // One walk over the filled cells instead of a look-up per column and row.
    for (int row = 1; row <= cells.LastUsedRow(); ++row)
        for (const auto &[c, raw] : cells.RowCells(row))
            if (c <= cells.LastUsedCol())
                widths[c - 1] = std::max(widths[c - 1], fm.width(CellDisplayText(raw, m_model->Genauigkeit())) + 8);
    for (int c = 1; c <= cells.LastUsedCol(); ++c) {
        int w = widths[c - 1];
        if (m_maxColWidth > 0)
            w = std::min(w, m_maxColWidth);
        setColumnWidth(c - 1, w);
    }
}

// Searches every line edit under the grid, including those in the panes, since the panes are the
// grid's children.
QLineEdit *TE4StringGrid::OpenEditor() const
{
    // Closed editors are hidden before they are deleted.
    for (QLineEdit *edit : findChildren<QLineEdit *>())
        if (!edit->isHidden())
            return edit;
    return nullptr;
}

// Returns false when no editor is open. commitData makes the owning view write the editor's text
// into the model, and closeEditor then closes the editor.
bool TE4StringGrid::CommitEditor()
{
    QLineEdit *edit = OpenEditor();
    if (!edit)
        return false;
    // The editor belongs to the view whose cells area holds it.
    auto *view = qobject_cast<QAbstractItemView *>(edit->parentWidget()->parentWidget());
    QAbstractItemDelegate *delegate = view ? view->itemDelegate() : itemDelegate();
    emit delegate->commitData(edit);
    emit delegate->closeEditor(edit, QAbstractItemDelegate::NoHint);
    return true;
}

// Draws the current cell dark blue with yellow text and other cells white with black text.
// Right-aligned text wider than the cell less 2 pixels each side is replaced by a row of
// asterisks, while left-aligned text is just clipped. save and restore leave the caller's painter
// unchanged.
void TE4StringGrid::DrawDefaultCell(QPainter &painter, const QRect &rect, int col, int row, bool selected) const
{
    painter.save();
    painter.fillRect(rect, selected ? QColor(Qt::darkBlue) : QColor(Qt::white));
    painter.setPen(selected ? QColor(Qt::yellow) : QColor(Qt::black));
    painter.setFont(font());
    bool right = false;
    const QString text = CellDisplayText(m_model->cells().RawCell(col, row), m_model->Genauigkeit(), &right);
    if (!text.isEmpty()) {
        const QRect inner = rect.adjusted(2, 0, -2, 0);
        if (right) {
            const bool fits = painter.fontMetrics().horizontalAdvance(text) <= inner.width();
            painter.setClipRect(rect);
            painter.drawText(inner, Qt::AlignRight | Qt::AlignVCenter, fits ? text : kTooWide);
        } else {
            painter.setClipRect(rect);
            painter.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, text);
        }
    }
    if (selected && m_options.drawFocusSelected) {
        painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
    }
    painter.restore();
}

// Returns true when the event is used up. OnKeyDown can set the key to 0 to swallow it. OnKeyPress
// sees the first character of the text and can null it to swallow it, or replace it. A replacement
// goes straight into a focused line edit, such as an open editor; otherwise it reaches the table
// as a new event and may start an editor with the new character.
bool TE4StringGrid::handleKeyPress(QKeyEvent *event)
{
    if (OnKeyDown) {
        int key = event->key();
        OnKeyDown(key, event->modifiers());
        if (key == 0)
            return true;
    }
    if (OnKeyPress && !event->text().isEmpty()) {
        QChar key = event->text().at(0);
        const QChar before = key;
        OnKeyPress(key);
        if (key.isNull())
            return true;
        if (key != before) {
            QKeyEvent replaced = Replaced(event, key);
            QWidget *target = QApplication::focusWidget();
            if (target && target != this && target != viewport()) {
                if (auto *edit = qobject_cast<QLineEdit *>(target)) {
                    edit->insert(QString(key));
                    return true;
                }
            }
            QTableView::keyPressEvent(&replaced);
            return true;
        }
    }
    return false;
}

// OnKeyUp swallows the release by setting the key to 0; without the hook nothing is swallowed.
bool TE4StringGrid::handleKeyRelease(QKeyEvent *event)
{
    if (OnKeyUp) {
        int key = event->key();
        OnKeyUp(key, event->modifiers());
        return key == 0;
    }
    return false;
}

// OnSelectCell gets the 1-based cell and can refuse it, and the current cell is then put back to
// the previous one. m_reverting keeps the nested call caused by that reset from asking the hook
// again or sending cellSelected.
void TE4StringGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    if (!m_reverting && current.isValid() && OnSelectCell) {
        bool can = true;
        OnSelectCell(current.column() + 1, current.row() + 1, can);
        if (!can && previous.isValid()) {
            m_reverting = true;
            selectionModel()->setCurrentIndex(previous, QItemSelectionModel::ClearAndSelect);
            m_reverting = false;
            return;
        }
    }
    QTableView::currentChanged(current, previous);
    if (!m_reverting && current.isValid())
        emit cellSelected(current.column() + 1, current.row() + 1);
}

// The hooks run before the table's own key handling and can stop it.
void TE4StringGrid::keyPressEvent(QKeyEvent *event)
{
    if (handleKeyPress(event))
        return;
    QTableView::keyPressEvent(event);
}

void TE4StringGrid::keyReleaseEvent(QKeyEvent *event)
{
    if (handleKeyRelease(event))
        return;
    QTableView::keyReleaseEvent(event);
}

void TE4StringGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTableView::mouseDoubleClickEvent(event);
    emit cellDoubleClicked();
}

// --- TSheetDelegate ---

void TSheetDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // selected means the grid's current cell, not the selection; every cell is drawn by the hook
    // when one is set, otherwise by DrawDefaultCell.
    const bool selected = index == m_grid->currentIndex();
    if (m_grid->OnDrawCell)
        m_grid->OnDrawCell(*painter, option.rect, index.column() + 1, index.row() + 1, selected);
    else
        m_grid->DrawDefaultCell(*painter, option.rect, index.column() + 1, index.row() + 1, selected);
}

// The hook may give a mask for the 1-based cell, and an empty mask leaves the editor unmasked; the
// frame is removed so the editor fits the cell.
QWidget *TSheetDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        if (m_grid->OnGetEditMask) {
            QString mask;
            m_grid->OnGetEditMask(index.column() + 1, index.row() + 1, mask);
            if (!mask.isEmpty())
                edit->setInputMask(EditMaskToInputMask(mask));
        }
        edit->setFrame(false);
    }
    return editor;
}

// The delegate filters its editors' events, so the key hooks see keys typed in an editor before
// the delegate's own handling of them does.
bool TSheetDelegate::eventFilter(QObject *object, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && m_grid->handleKeyPress(static_cast<QKeyEvent *>(event)))
        return true;
    if (event->type() == QEvent::KeyRelease && m_grid->handleKeyRelease(static_cast<QKeyEvent *>(event)))
        return true;
    return QStyledItemDelegate::eventFilter(object, event);
}
