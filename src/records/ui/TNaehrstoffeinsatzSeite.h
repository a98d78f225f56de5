// Page "Betrieblicher Nährstoffeinsatz" of the records window: the farm nutrient statement of the year, for the
// whole farm or for its nitrate area.
#pragma once

#include "records/NutrientStatement.h"

#include <QMap>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TADOModConnection;

class TNaehrstoffeinsatzSeite : public QWidget
{
    Q_OBJECT
public:
    TNaehrstoffeinsatzSeite(TADOModConnection &connection, int farm, int year, NutrientStatement::Scope scope,
                            QWidget *parent = nullptr);

    // Recomputes the statement and fills the page. False (after the message) when the year's farm areas are
    // missing; the page then shows nothing.
    bool refresh();
    const NutrientStatement::Statement &statement() const { return m_statement; }
    NutrientStatement::Scope scope() const { return m_scope; }

    // Writes today's date as the creation date into the year row (the double click on the date).
    void setCreationDateToday();

    QTableWidget *grid() const { return m_grid; }
    // The read-only edit of a header figure ("NBedarf", "Flaeche170kg", "ErstellungsdatumAufzeichnungBedarf").
    QLineEdit *headerEdit(const QString &name) const { return m_edits.value(name); }
    // "ausdrucken" and the hidden "Datenexport"; the reports and the reporting files connect them.
    QPushButton *printButton() const { return m_print; }
    QPushButton *exportButton() const { return m_export; }

    // The grid row of the 170-kg figure.
    static constexpr int LimitRow = 15;
    // Whether the figure of the 170-kg limit is above it.
    bool limitExceeded() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildHeader();
    void buildGrid();
    void fill();

    TADOModConnection &m_connection;
    int m_farm;
    int m_year;
    NutrientStatement::Scope m_scope;
    NutrientStatement::Statement m_statement;

    QTableWidget *m_grid = nullptr;
    QMap<QString, QLineEdit *> m_edits;
    QPushButton *m_print = nullptr;
    QPushButton *m_export = nullptr;
};
