// Table model over a dataset: one row per visible dataset row, one column per chosen field.
#pragma once

#include "store/TADODataSetMod.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>
#include <functional>

class DataSetModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    struct Column
    {
        QString field;
        QString title;
    };

    explicit DataSetModel(TADODataSetMod *dataSet, QObject *parent = nullptr);
    void setColumns(const QList<Column> &columns);
    const QList<Column> &columns() const { return m_columns; }
    TADODataSetMod *dataSet() const { return m_dataSet; }
    // Optional decoration of cells (background, text colour); an invalid answer keeps the default.
    std::function<QVariant(int row, int column, int role)> decorate;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    int fieldIndex(int column) const;

    QPointer<TADODataSetMod> m_dataSet;
    QList<Column> m_columns;
    int m_rows = 0;
    bool m_resetting = false;
};
