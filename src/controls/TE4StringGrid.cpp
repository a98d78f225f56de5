#include "TE4StringGrid.h"

#include "sheet/SheetFormat.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <array>

namespace {
const QColor kFixedGrey(225, 225, 225);
const QString kTooWide = QStringLiteral("***********************************");

// Text widths as the sum of cached character advances: fitting a full sheet measures hundreds of
// thousands of cells, and kerning does not matter next to the padding of a cell.
class CharWidths
{
public:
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
        return w + 1;
    }

private:
    QFontMetrics m_fm;
    std::array<int, 256> m_latin;
};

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

void TSheetModel::setGenauigkeit(int precision)
{
    m_precision = precision < 0 ? -1 : precision;
    resetAll();
}

void TSheetModel::setKopfZeileHalten(TKopfZeileHalten mode)
{
    m_kopf = mode;
    emit headerDataChanged(Qt::Horizontal, 0, kSheetCols - 1);
}

void TSheetModel::resetAll()
{
    beginResetModel();
    endResetModel();
}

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

Qt::ItemFlags TSheetModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_editable && index.isValid() && (!CellEditable || CellEditable(index.column() + 1, index.row() + 1)))
        f |= Qt::ItemIsEditable;
    return f;
}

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
    if (!out.isEmpty() && !blank.isEmpty())
        out += QLatin1Char(';') + blank.left(1);
    return out;
}

// --- TE4StringGrid ---

TE4StringGrid::TE4StringGrid(TSheetModel *model, QWidget *parent) : QTableView(parent), m_model(model)
{
    setModel(model);
    setItemDelegate(new TSheetDelegate(this));
    horizontalHeader()->setDefaultSectionSize(34);
    horizontalHeader()->setMinimumSectionSize(4);
    verticalHeader()->setDefaultSectionSize(17);
    verticalHeader()->setMinimumSectionSize(4);
    verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    verticalHeader()->setFixedWidth(34);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setHighlightSections(false);
    const QString headerStyle = QStringLiteral("QHeaderView::section { background-color: rgb(225,225,225); "
                                               "border: 1px solid rgb(160,160,160); padding: 0px 2px; }");
    horizontalHeader()->setStyleSheet(headerStyle);
    verticalHeader()->setStyleSheet(headerStyle);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setWordWrap(false);
    setTabKeyNavigation(true);
    setOptions(m_options);
    connect(model, &TSheetModel::cellEdited, this, [this](int col, int) {
        const int fitted = FittedColWidth(col);
        if (fitted > columnWidth(col - 1))
            setColumnWidth(col - 1, fitted);
    });
    SelectCell(1, 1);
}

void TE4StringGrid::setOptions(const TGridOptions &options)
{
    m_options = options;
    setShowGrid(options.gridLines);
    const auto mode = options.sizing ? QHeaderView::Interactive : QHeaderView::Fixed;
    horizontalHeader()->setSectionResizeMode(mode);
    verticalHeader()->setSectionResizeMode(mode);
    m_model->setEditable(options.editing);
    if (options.editing)
        setEditTriggers(options.alwaysShowEditor
                            ? QAbstractItemView::AllEditTriggers
                            : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                  QAbstractItemView::AnyKeyPressed);
    else
        setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(options.tabs);
    viewport()->update();
}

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

void TE4StringGrid::SelectCell(int col, int row)
{
    const QModelIndex i = m_model->index(std::clamp(row, 1, kSheetRows) - 1, std::clamp(col, 1, kSheetCols) - 1);
    setCurrentIndex(i);
}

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

bool TE4StringGrid::handleKeyRelease(QKeyEvent *event)
{
    if (OnKeyUp) {
        int key = event->key();
        OnKeyUp(key, event->modifiers());
        return key == 0;
    }
    return false;
}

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
    const bool selected = index == m_grid->currentIndex();
    if (m_grid->OnDrawCell)
        m_grid->OnDrawCell(*painter, option.rect, index.column() + 1, index.row() + 1, selected);
    else
        m_grid->DrawDefaultCell(*painter, option.rect, index.column() + 1, index.row() + 1, selected);
}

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

bool TSheetDelegate::eventFilter(QObject *object, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && m_grid->handleKeyPress(static_cast<QKeyEvent *>(event)))
        return true;
    if (event->type() == QEvent::KeyRelease && m_grid->handleKeyRelease(static_cast<QKeyEvent *>(event)))
        return true;
    return QStyledItemDelegate::eventFilter(object, event);
}
