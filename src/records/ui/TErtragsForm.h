// Window "Ertragserfassung": the farm's actual yields per crop for a fertilization year.
#pragma once

#include "store/TADODataSetMod.h"

#include <QAbstractTableModel>
#include <QDialog>

class QLabel;
class QTableView;

// The editable yield list: Kultur, its unit, previous year's yield, yield, yield in the nitrate area,
// "anderer Ertrag möglich".
class YieldListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Kultur, Einheit, Vorjahr, Ertrag, ErtragNG, Einzelertrag, ColumnCount };
    YieldListModel(TADODataSetMod &list, int year, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    void setSavedTitle(bool on);
    void reload();

private:
    TADODataSetMod &m_list;
    int m_year;
    bool m_savedTitle = false;
};

class TErtragsForm : public QDialog
{
    Q_OBJECT
public:
    TErtragsForm(TADOModConnection &connection, int farm, int year, QWidget *parent = nullptr);
    TADODataSetMod &list() { return m_list; }
    QTableView *grid() const { return m_grid; }
    // Saves the row being edited; false when it was refused (the row stays in editing).
    bool saveRow();
    void toggleEinzelertrag(int row);
    // Enter: saves the row and moves to the next one.
    void saveAndMoveOn();
    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TADODataSetMod m_list;
    int m_year;
    YieldListModel *m_model;
    QTableView *m_grid;
    bool m_moving = false;
};
