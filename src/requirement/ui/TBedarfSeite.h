// The skeleton the requirement pages share: the page's list and its data set, the button bar with the
// search, "Voriger"/"Nächster", the merken/setzen pair, the exports and the signals to the host.
#pragma once

#include "controls/DataSetModel.h"
#include "requirement/RequirementExports.h"
#include "store/TADODataSetMod.h"

#include <QWidget>
#include <initializer_list>

class FlowLayout;
class QVBoxLayout;
class TDBGridMod;
class THTBitBtn;
class TSuchEdit;

class TBedarfSeite : public QWidget
{
    Q_OBJECT
public:
    TBedarfSeite(TADOModConnection &connection, int farm, int year, QWidget *parent = nullptr);

    // Entering the page: the list is read again and positioned on the field.
    virtual void Enter(int parzelle);
    // Leaving the page: pending edits are saved; answers the current row's field (0 without rows).
    virtual int Leave();

    TDBGridMod *grid() const { return m_grid; }

signals:
    // The current row's field changed: the host positions its field list.
    void fieldSelected(int parzelle);
    // A search text beginning with a digit: the host positions its field list on that SchlagNr.
    void fieldNumberSought(int schlagNr);
    void exportExcel();
    void exportCsv();
    void printResult();
    void printAllCalculated();

protected:
    // What a button of the bar does.
    enum class BarAction {
        Berechnen,
        ExcelExport,
        CsvExport,
        Voriger,
        Naechster,
        Merken,
        Setzen,
        Drucken,
        AlleDrucken
    };
    struct BarButton
    {
        BarAction action;
        const char *name;
        QString caption;
    };
    // The bar in the order given, after a search edit when `searchName` is given; the setzen button
    // waits for merken.
    void buildBar(RequirementExports::List list, const QString &searchName, const QString &searchField,
                  std::initializer_list<BarButton> buttons);
    THTBitBtn *barButton(BarAction action) const;
    // The page's list below the bar.
    TDBGridMod *buildGrid(const QString &name, const QList<DataSetModel::Column> &columns);
    // A double-click on the input sets the column to today.
    void setTodayOnDoubleClick(QWidget *input, const QString &column);

    virtual void calculate() = 0;
    virtual void remember() = 0;
    virtual void applyRemembered() = 0;
    virtual void rowChanged() = 0;
    // Tells the host when the current row stands on another field than before.
    void noteField();
    void reread(int id);
    bool hasRow() const { return m_ds.Active() && !m_ds.IsEmpty(); }
    int currentId() const;

    TADOModConnection &m_c;
    int m_farm;
    int m_year;
    TADODataSetMod m_ds;
    QVBoxLayout *m_layout = nullptr;
    TDBGridMod *m_grid = nullptr;
    TSuchEdit *m_such = nullptr;
    THTBitBtn *m_btnSetzen = nullptr;

private:
    QList<std::pair<BarAction, THTBitBtn *>> m_barButtons;
    int m_lastParzelle = -1;
};
