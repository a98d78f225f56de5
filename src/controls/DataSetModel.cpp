/*
 * Presents a dataset as a flat Qt table model. The constructor subscribes to the dataset's reset,
 * insert, remove and row-change signals, turns each into the matching model notification and
 * caches the row count in m_rows. Columns are pairs of field name and title set through
 * setColumns. Each cell finds its field by name through fieldIndex and reads that row's value. The
 * optional decorate callback is asked first for every role except display, so callers can colour
 * cells without subclassing.
 */
#include "controls/DataSetModel.h"

#include "store/TADODataSetMod.h"

DataSetModel::DataSetModel(TADODataSetMod *dataSet, QObject *parent) : QAbstractTableModel(parent), m_dataSet(dataSet)
{
    m_rows = dataSet->Active() ? dataSet->RecordCount() : 0;
    // m_resetting makes a repeated aboutToReset open only one reset. dataReset opens a reset
    // itself if none was announced, so begin and end always pair.
    connect(dataSet, &TADODataSetMod::aboutToReset, this, [this] {
        if (!m_resetting) {
            beginResetModel();
            m_resetting = true;
        }
    });
    connect(dataSet, &TADODataSetMod::dataReset, this, [this] {
        if (!m_resetting)
            beginResetModel();
        // m_rows changes only between begin and end, so views never see a count that disagrees
        // with the notifications.
        m_rows = m_dataSet->Active() ? m_dataSet->RecordCount() : 0;
        endResetModel();
        m_resetting = false;
    });
    // Dataset row numbers serve directly as model rows. The count is reread in the matching
    // completion signal, once the dataset already holds the new row.
    connect(dataSet, &TADODataSetMod::aboutToInsertRow, this, [this](int row) { beginInsertRows({}, row, row); });
    connect(dataSet, &TADODataSetMod::rowInserted, this, [this](int) {
        m_rows = m_dataSet->RecordCount();
        endInsertRows();
    });
    connect(dataSet, &TADODataSetMod::aboutToRemoveRow, this, [this](int row) { beginRemoveRows({}, row, row); });
    connect(dataSet, &TADODataSetMod::rowRemoved, this, [this](int) {
        m_rows = m_dataSet->RecordCount();
        endRemoveRows();
    });
    connect(dataSet, &TADODataSetMod::rowChanged, this, [this](int row) {
        // Rows out of range, or an empty column list, emit nothing, because index() would give
        // invalid indexes.
        if (row >= 0 && row < m_rows && !m_columns.isEmpty())
            emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
    });
}

void DataSetModel::setColumns(const QList<Column> &columns)
{
    beginResetModel();
    m_columns = columns;
    endResetModel();
}

int DataSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

int DataSetModel::fieldIndex(int column) const
{
    if (!m_dataSet || column < 0 || column >= m_columns.size())
        return -1;
    // The field is looked up by name on every call, so a column naming a field the dataset lacks
    // just yields -1 and an empty cell.
    const TField *f = m_dataSet->FindField(m_columns[column].field);
    return f ? f->Index() : -1;
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows || !m_dataSet)
        return QVariant();
    const int fi = fieldIndex(index.column());
    if (fi < 0)
        return QVariant();
    const TField *field = m_dataSet->Fields(fi);
    if (decorate && role != Qt::DisplayRole) {
        const QVariant v = decorate(index.row(), index.column(), role);
        if (v.isValid())
            return v;
    }
    // Booleans display as "Ja" or "Nein", and a null value displays as empty text.
    if (role == Qt::DisplayRole && field->DataType() == FieldType::Boolean) {
        const QVariant v = m_dataSet->valueAt(index.row(), fi);
        return v.isNull() ? QString() : (v.toBool() ? QStringLiteral("Ja") : QStringLiteral("Nein"));
    }
    if (role == Qt::DisplayRole)
        return field->displayTextOf(m_dataSet->valueAt(index.row(), fi));
    // Long texts may be cut in the grid; the hint shows them whole.
    if (role == Qt::ToolTipRole && field->DataType() == FieldType::String) {
        const QString text = field->textOf(m_dataSet->valueAt(index.row(), fi));
        // A 41-character text gets a tooltip; a 40-character one does not.
        return text.size() > 40 ? QVariant(text) : QVariant();
    }
    if (role == Qt::TextAlignmentRole)
        return field->IsNumeric() ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                  : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    return QVariant();
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < m_columns.size() ? QVariant(m_columns[section].title) : QVariant();
    // Vertical headers number the rows from 1, so row 0 shows 1.
    return QVariant(section + 1);
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
