// Read-only grid over a dataset: whole-row selection that follows the dataset's current row.
#pragma once

#include "DataSetModel.h"

#include <QTableView>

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

private:
    void syncSelection();
    DataSetModel *m_model = nullptr;
    bool m_titleSorts = false;
    bool m_syncing = false;
};
