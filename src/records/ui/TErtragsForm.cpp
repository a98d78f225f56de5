/*
 * Lets the user enter the farm's actual yields per crop for one year in an editable table.
 * YieldListModel maps each dataset record to a grid row, row r being record number r+1, and writes
 * edits into the dataset's current record. The dataset is saved by saveRow, not by the model.
 * TErtragsForm calls saveRow whenever the current row changes, on Enter, when the single-yield
 * flag is toggled, and when the window closes, and refuses to move on if saving fails. Row
 * preparation happens through BeforePost before each post.
 */
#include "records/ui/TErtragsForm.h"

#include "controls/ControlHooks.h"
#include "controls/ControlLogic.h"
#include "records/Yields.h"
#include "rules/OrdinanceRules.h"
#include "store/DatabaseError.h"
#include "store/Dialogs.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Takes the colour as 0xRRGGBB and adds a full alpha byte so the resulting QRgb is opaque.
QColor rgb(unsigned v)
{
    return QColor(QRgb(0xFF000000u | v));
}
} // namespace

YieldListModel::YieldListModel(TADODataSetMod &list, int year, QObject *parent)
    : QAbstractTableModel(parent), m_list(list), m_year(year)
{
    // A changed dataset row repaints every column of that grid row; a negative row is ignored.
    connect(&list, &TADODataSetMod::rowChanged, this, [this](int row) {
        if (row >= 0)
            emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    });
    // Moving to another record takes the previous-year header back from its saved title to the
    // year-based one.
    connect(&list, &TADODataSetMod::currentChanged, this, [this](int) {
        m_savedTitle = false;
        emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
    });
}

// Resets with no change in between, so views query the row count and every cell again.
void YieldListModel::reload()
{
    beginResetModel();
    endResetModel();
}

int YieldListModel::rowCount(const QModelIndex &parent) const
{
    // A closed dataset shows as an empty table.
    return parent.isValid() || !m_list.Active() ? 0 : m_list.RecordCount();
}

int YieldListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant YieldListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    // Reads the field from the dataset row at this grid row; a field the query lacks yields an
    // invalid QVariant, which reads as 0 in number checks.
    auto value = [&](const QString &field) {
        const TField *f = m_list.FindField(field);
        return f ? m_list.valueAt(index.row(), f->Index()) : QVariant();
    };
    const double e = value(QStringLiteral("Ertragsniveau")).toDouble();
    // Read-only columns get their own background. A yield outside the range allowed for the row's
    // Ertragsniveau gets the error colour. The check runs whether the role is display or
    // background, so the colour follows the stored value.
    if (role == Qt::BackgroundRole) {
        if (index.column() == Kultur || index.column() == Einheit || index.column() == Vorjahr)
            return rgb(ControlColors::ReadOnly);
        // An empty nitrate-area yield is not used (farms without nitrate-area fields): only a figure
        // that was entered can be out of range there, as when saving.
        const double ng = value(QStringLiteral("TatsErtragRG")).toDouble();
        if ((index.column() == Ertrag &&
             !OrdinanceRules::YieldInRange(value(QStringLiteral("TatsErtrag")).toDouble(), e)) ||
            (index.column() == ErtragNG && ng > 0 && !OrdinanceRules::YieldInRange(ng, e)))
            return rgb(ControlColors::Error);
        return QVariant();
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    // Null or missing values show as empty. Otherwise up to 15 significant digits are shown with a
    // decimal comma, so 7.5 shows as "7,5".
    auto number = [](const QVariant &v) {
        if (!v.isValid() || v.isNull())
            return QString();
        QString s = QString::number(v.toDouble(), 'g', 15);
        s.replace(QLatin1Char('.'), QLatin1Char(','));
        return s;
    };
    switch (index.column()) {
    case Kultur:
        return value(QStringLiteral("Kultur"));
    case Einheit:
        return Yields::Unit(value(QStringLiteral("Kulturgruppe")).toInt());
    case Vorjahr: {
        // The previous-year value comes from a column chosen by the year; when no column exists
        // for that year, the cell stays empty.
        const QString col = Yields::PreviousYearColumn(m_year);
        return col.isEmpty() ? QVariant() : QVariant(number(value(col)));
    }
    case Ertrag:
        return number(value(QStringLiteral("TatsErtrag")));
    case ErtragNG:
        return number(value(QStringLiteral("TatsErtragRG")));
    case Einzelertrag: {
        const QVariant v = value(QStringLiteral("IsEinzelErtrag"));
        return v.isNull() ? QString() : (v.toBool() ? QStringLiteral("Ja") : QStringLiteral("Nein"));
    }
    }
    return QVariant();
}

// Only the two yield columns accept edits. The text is written into the record, which is left in
// edit mode, and is not posted here.
bool YieldListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || (index.column() != Ertrag && index.column() != ErtragNG))
        return false;
    try {
        // Record numbers are one-based, so grid row 0 is record 1; the dataset is moved only when
        // it is on another record.
        if (m_list.RecNo() != index.row() + 1)
            m_list.setRecNo(index.row() + 1);
        EnsureEditing(m_list);
        const QString field = index.column() == Ertrag ? QStringLiteral("TatsErtrag") : QStringLiteral("TatsErtragRG");
        const QString text = value.toString().trimmed();
        // Blank input clears the field to null instead of storing zero; any other text is
        // converted by the field itself.
        if (text.isEmpty())
            m_list.FieldByName(field)->Clear();
        else
            m_list.FieldByName(field)->setAsString(text);
        return true;
    } catch (const EDatabaseError &e) {
        ShowInfo(e.message());
    } catch (const EAbort &) {
    }
    return false;
}

QVariant YieldListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // For example, with m_year 2024 the columns read "betrieblicher Ertrag 2024" and "verwendeter
    // Ertrag 2023"; with a year of 0 or less, no year is appended.
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QVariant();
    // The unit differs between the rows (dry matter for grassland): each row shows its own.
    const QString year = [](int y) { return y > 0 ? QStringLiteral(" %1").arg(y) : QString(); }(m_year);
    const QString previous = m_year > 0 ? QStringLiteral(" %1").arg(m_year - 1) : QString();
    switch (section) {
    case Kultur:
        return QStringLiteral("Kultur");
    case Einheit:
        return QStringLiteral("Einheit");
    case Vorjahr:
        // After a save, the previous-year column shows the saved title until the current record
        // changes again.
        if (m_savedTitle)
            return QStringLiteral("Durchschnittsertrag Vorjahr");
        return QStringLiteral("verwendeter Ertrag") + previous;
    case Ertrag:
        return QStringLiteral("betrieblicher Ertrag") + year;
    case ErtragNG:
        return QStringLiteral("betrieblicher Ertrag NG") + year;
    case Einzelertrag:
        return QStringLiteral("anderer Ertrag möglich");
    }
    return QVariant();
}

Qt::ItemFlags YieldListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Every cell is selectable, but only the two yield columns can be edited.
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == Ertrag || index.column() == ErtragNG)
        f |= Qt::ItemIsEditable;
    return f;
}

void YieldListModel::setSavedTitle(bool on)
{
    m_savedTitle = on;
    emit headerDataChanged(Qt::Horizontal, Vorjahr, Vorjahr);
}

TErtragsForm::TErtragsForm(TADOModConnection &connection, int farm, int year, QWidget *parent)
    : QDialog(parent), m_list(&connection), m_year(year)
{
    setWindowTitle(QStringLiteral("Ertragserfassung"));
    // Each post first prepares the row for the form's year.
    m_list.BeforePost = [this](TADODataSetMod &ds) { Yields::PrepareRow(ds, m_year); };
    m_list.OpenSQL(Yields::ListQuery(farm));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(Yields::TopLabel(year), this));
    m_model = new YieldListModel(m_list, year, this);
    ControlHooks::ModelCreatedHook()(m_model);
    m_grid = new QTableView(this);
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // The nitrate-area yield column and its note are hidden for years without nitrate-area rules.
    m_grid->setColumnHidden(YieldListModel::ErtragNG, !OrdinanceRules::HasNitrateAreaRules(year));
    m_grid->installEventFilter(this);
    // The filter is also installed on the viewport, but eventFilter acts only on key presses sent
    // to the grid itself.
    m_grid->viewport()->installEventFilter(this);
    layout->addWidget(m_grid, 1);
    layout->addWidget(new QLabel(Yields::NoteLabel(year), this));
    auto *ng = new QLabel(
        QStringLiteral("Für Nitratgebiete (NG) nach §13a dagegen das Mittel der Jahre 2015 - 2019 angeben."), this);
    ng->setVisible(OrdinanceRules::HasNitrateAreaRules(year));
    layout->addWidget(ng);
    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    auto *cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Leaving a row saves it first. If the save is refused, the grid goes back to the previous
    // cell. m_moving keeps that jump back from running this handler again.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current, const QModelIndex &previous) {
                if (m_moving || !current.isValid())
                    return;
                if (previous.isValid() && !saveRow()) {
                    m_moving = true;
                    m_grid->setCurrentIndex(previous);
                    m_moving = false;
                    return;
                }
                // Moves the dataset record along with the grid's current row.
                m_list.setRecNo(current.row() + 1);
            });
    connect(m_grid, &QTableView::doubleClicked, this,
            [this](const QModelIndex &index) { toggleEinzelertrag(index.row()); });
    // Enter in a cell editor confirms the value and then, as Enter on the list, saves the row.
    connect(m_grid->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget *, QAbstractItemDelegate::EndEditHint hint) {
                // Enter in an editor closes it with SubmitModelCache. Saving is deferred to the
                // event loop so that it runs only after the editor has handed its value to
                // setData.
                if (hint == QAbstractItemDelegate::SubmitModelCache)
                    QTimer::singleShot(0, this, [this] { saveAndMoveOn(); });
            });
    // Wide enough for every column with its full title (as far as the screen allows).
    int width = m_grid->verticalHeader()->sizeHint().width() + 2 * m_grid->frameWidth() +
                m_grid->verticalScrollBar()->sizeHint().width() + 2 * layout->contentsMargins().left() + 4;
    // Column widths are measured after fitting to content, so each visible column adds the larger
    // of its title width and its content width to the frame, header, scrollbar and margin widths
    // added above.
    m_grid->resizeColumnsToContents();
    for (int col = 0; col < YieldListModel::ColumnCount; ++col)
        if (!m_grid->isColumnHidden(col))
            width += std::max(m_grid->horizontalHeader()->sectionSizeHint(col), m_grid->columnWidth(col));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        width = std::min(width, screen->availableGeometry().width());
    // The width is capped at the screen width, but never goes below 760.
    resize(std::max(760, width), 520);
    // Setting the first row as current fires currentRowChanged with no previous index, which only
    // positions the dataset on record 1.
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(0, YieldListModel::Ertrag));
}

// After a successful save the same column one row down becomes current; on the last row, the
// cursor stays where it is.
void TErtragsForm::saveAndMoveOn()
{
    const QModelIndex current = m_grid->currentIndex();
    // Moving the current index fires currentRowChanged, which finds the row already saved and only
    // positions the dataset.
    if (saveRow() && current.row() + 1 < m_model->rowCount())
        m_grid->setCurrentIndex(m_model->index(current.row() + 1, current.column()));
}

bool TErtragsForm::saveRow()
{
    // A record that is not in edit mode has nothing to save and counts as saved.
    if (m_list.State() != DataSetState::Edit)
        return true;
    try {
        m_list.Post();
        // Only a successful post switches the previous-year header to its saved title.
        m_model->setSavedTitle(true);
        return true;
    } catch (const EAbort &) {
    } catch (const EDatabaseError &e) {
        ShowInfo(e.message());
    }
    return false;
}

void TErtragsForm::toggleEinzelertrag(int row)
{
    // A pending edit is saved before the flag is toggled; a refused save or a row outside the
    // records leaves the flag untouched.
    if (row < 0 || row >= m_list.RecordCount() || !saveRow())
        return;
    try {
        m_list.setRecNo(row + 1);
        m_list.Edit();
        TField *f = m_list.FieldByName(QStringLiteral("IsEinzelErtrag"));
        // Flips the stored flag and posts it right away, so one double-click toggles Ja/Nein.
        f->setAsBoolean(!f->AsBoolean());
        saveRow();
    } catch (const EDatabaseError &e) {
        ShowInfo(e.message());
    }
}

bool TErtragsForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Enter typed in a cell editor reaches the list too: the editor's own confirmation saves
        // then (once, with the value just typed).
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && QApplication::focusWidget() == m_grid) {
            // The event is consumed so the grid does not also handle Enter.
            saveAndMoveOn();
            return true;
        }
        // Escape with a pending edit discards it, and consuming the event keeps the dialog open.
        // Without a pending edit, Escape passes on and closes the window through done.
        if (key->key() == Qt::Key_Escape && m_list.State() == DataSetState::Edit) {
            CancelIfEditing(m_list);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TErtragsForm::done(int result)
{
    // Closing saves the row being edited, whichever button closes: a typed yield is not lost on
    // "Abbrechen". A refused row keeps the window open; Escape in the grid discards it.
    if (!saveRow())
        return;
    // The dataset is closed only once nothing is left unsaved, before the dialog finishes.
    m_list.Close();
    QDialog::done(result);
}
