// Read-only grid over a dataset: whole-row selection that follows the dataset's current row.
#pragma once

#include "controls/ControlLogic.h"
#include "controls/DataSetModel.h"

#include <QPointer>
#include <QTableView>

// Re-sorts a query dataset by a field: the query is cut before its "order by" and gets the field's.
void SortByTitle(TADODataSetMod &ds, const QString &fieldName);

class TDBGridMod : public QTableView
{
    Q_OBJECT

public:
    explicit TDBGridMod(QWidget *parent = nullptr);
    void setDataSet(TADODataSetMod *dataSet, const QList<DataSetModel::Column> &columns);
    DataSetModel *dataSetModel() const { return m_model; }
    // A click on a column title re-sorts the dataset by that field.
    void setTitleClickSorts(bool on) { m_titleSorts = on; }
    void setColumnHidden(const QString &field, bool hidden);
    TIsZeilenGrid ZeilenGrid() const { return m_zeilenGrid; }
    void setZeilenGrid(TIsZeilenGrid mode);
    // Stored reference to the search edit of the grid.
    QPointer<QWidget> SuchEdit;

private:
    void syncSelection();
    DataSetModel *m_model = nullptr;
    bool m_titleSorts = true;
    TIsZeilenGrid m_zeilenGrid = TIsZeilenGrid::ZeilenGrid;
    bool m_syncing = false;
};
