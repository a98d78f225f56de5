/*
 * A read-only, single-row table view over a DataSetModel that wraps a TADODataSetMod. It keeps the
 * view's current row and the dataset's record number in step in both directions: syncSelection
 * moves the view to the record, and a row the user picks moves the dataset to that row. m_syncing
 * and a shared row-change flag keep these two directions from triggering each other. Clicking a
 * column title can re-sort the dataset by rewriting its command text through SortByTitle.
 */
#include "controls/TDBGridMod.h"

#include "controls/ControlHooks.h"
#include "store/DatabaseError.h"
#include "store/Dialogs.h"
#include "store/TADODataSetMod.h"

#include <QHeaderView>
#include <memory>

TDBGridMod::TDBGridMod(QWidget *parent) : QTableView(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAlternatingRowColors(false);
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Very long texts are cut at the column edge so that the following columns stay in view.
    horizontalHeader()->setMaximumSectionSize(380);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        // Sorting by title happens only when m_titleSorts is set and a dataset has been attached;
        // a database error is shown as a message and the grid stays as it was.
        if (!m_titleSorts || !m_model)
            return;
        try {
            SortByTitle(*m_model->dataSet(), m_model->columns().value(section).field);
        } catch (const EDatabaseError &e) {
            ShowInfo(e.message());
        }
    });
}

void TDBGridMod::setDataSet(TADODataSetMod *dataSet, const QList<DataSetModel::Column> &columns)
{
    m_model = new DataSetModel(dataSet, this);
    m_model->setColumns(columns);
    ControlHooks::ModelCreatedHook()(m_model);
    // While the dataset adds or drops a row (an insert, its cancel, a delete) the view moves its current row
    // on its own; that is no move of the user's, and moving the dataset then would post the very row being
    // dropped. (Connected before the view is, so that the mark is set when the view moves.)
    auto changingRows = std::make_shared<bool>(false);
    for (auto about : {&QAbstractItemModel::rowsAboutToBeInserted, &QAbstractItemModel::rowsAboutToBeRemoved})
        connect(m_model, about, this, [changingRows] { *changingRows = true; });
    for (auto done : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_model, done, this, [this, changingRows] {
            *changingRows = false;
            syncSelection();
        });
    setModel(m_model);
    connect(dataSet, &TADODataSetMod::currentChanged, this, [this](int) { syncSelection(); });
    connect(dataSet, &TADODataSetMod::dataReset, this, [this] { syncSelection(); });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this, changingRows](const QModelIndex &current) {
                // A current row set by syncSelection or by a row insert or removal is not a user
                // move, so the dataset is left alone.
                if (m_syncing || *changingRows || !current.isValid())
                    return;
                TADODataSetMod *ds = m_model->dataSet();
                // View rows are 0-based and record numbers are 1-based: row 4 is record 5.
                if (ds->RecNo() == current.row() + 1)
                    return;
                try {
                    ds->setRecNo(current.row() + 1);
                } catch (const EDatabaseError &e) {
                    ShowInfo(e.message());
                } catch (const EAbort &) {
                }
                // Called even after a failed move, including a silent EAbort, so the view goes
                // back to the record the dataset is really on.
                syncSelection();
            });
    syncSelection();
}

void SortByTitle(TADODataSetMod &ds, const QString &fieldName)
{
    const TField *f = ds.FindField(fieldName);
    if (!f || f->Calculated() || ds.CommandText().isEmpty())
        return;
    QString sql = ds.CommandText();
    // Everything from the first "order by" is dropped; the search is case-sensitive, so only the
    // lower-case spelling is found. For example, "select * from K order by Name" sorted by Ort
    // becomes "select * from K order by Ort".
    const qsizetype cut = sql.indexOf(QStringLiteral("order by"));
    if (cut >= 0)
        sql = sql.left(cut);
    while (sql.endsWith(QLatin1Char(' ')))
        sql.chop(1);
    // A pending edit is posted before the dataset is closed and reopened with the new text.
    PostIfEditing(ds);
    ds.Close();
    // Names sort as a German reader expects (umlauts with their base letter).
    const bool text = f->DataType() == FieldType::String || f->DataType() == FieldType::Memo;
    ds.setCommandText(sql + QStringLiteral(" order by ") + f->FieldName() +
                      (text ? QStringLiteral(" collate DE") : QString()));
    ds.Open();
}

void TDBGridMod::setZeilenGrid(TIsZeilenGrid mode)
{
    m_zeilenGrid = mode;
    // Whatever the mode, the grid is set back to read-only row selection with grid lines.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setShowGrid(true);
}

void TDBGridMod::setColumnHidden(const QString &field, bool hidden)
{
    if (!m_model)
        return;
    const auto &cols = m_model->columns();
    // Every column whose field matches, ignoring case, is hidden or shown; nothing happens before
    // setDataSet.
    for (int i = 0; i < cols.size(); ++i)
        if (cols[i].field.compare(field, Qt::CaseInsensitive) == 0)
            QTableView::setColumnHidden(i, hidden);
}

void TDBGridMod::syncSelection()
{
    if (!m_model)
        return;
    // The guard makes the currentRowChanged handler ignore the row change made here.
    m_syncing = true;
    // An inactive dataset gives -1, so the selection is cleared instead of pointing at a row.
    const int row = m_model->dataSet()->Active() ? m_model->dataSet()->RecNo() - 1 : -1;
    if (row >= 0 && row < m_model->rowCount()) {
        const QModelIndex idx = m_model->index(row, 0);
        selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(idx);
    } else {
        selectionModel()->clearSelection();
    }
    m_syncing = false;
}
