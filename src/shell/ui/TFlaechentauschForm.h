// Window "Flächentausch": moving a field of another farm to the current farm.
#pragma once

#include "store/TADODataSetMod.h"

#include <QDialog>

class TDBGridMod;
class TSuchEdit;
class QLineEdit;
class TADOModConnection;

// Dialog that owns the farm and field data sets by value. The grid and edit pointers are child
// widgets created in the constructor and deleted with the dialog by Qt's parent ownership.
class TFlaechentauschForm : public QDialog
{
    Q_OBJECT
public:
    TFlaechentauschForm(TADOModConnection &connection, int receivingFarm, const QString &receivingName, int year,
                        QWidget *parent = nullptr);
    // These accessors give outside code direct access to the data sets and widgets the dialog
    // works on.
    TADODataSetMod &farms() { return m_farms; }
    TADODataSetMod &fields() { return m_fields; }
    TDBGridMod *farmGrid() const { return m_farmGrid; }
    TDBGridMod *fieldGrid() const { return m_fieldGrid; }
    QLineEdit *fieldSearch() const { return m_fieldSearch; }
    void btnUmsetzenClick();
    void sortFarms(const QString &column);
    void sortFields(const QString &column);

private:
    void openFields();
    // Held by reference: the connection must outlive the dialog.
    TADOModConnection &m_connection;
    // Number of the farm that takes the field; m_year is used both in the field query and in the
    // move.
    int m_receiving;
    int m_year;
    TADODataSetMod m_farms;
    TADODataSetMod m_fields;
    TDBGridMod *m_farmGrid;
    TDBGridMod *m_fieldGrid;
    QLineEdit *m_fieldSearch;
};
