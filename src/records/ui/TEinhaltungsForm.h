// Window "Einhaltungsprüfung": the findings of the compliance check of a farm and year, the explanation of
// the chosen finding's rule, the way to the finding's field and the printed report.
#pragma once

#include "records/ComplianceCheck.h"

#include <QDialog>
#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;
class TADOModConnection;

class TEinhaltungsForm : public QDialog
{
    Q_OBJECT
public:
    TEinhaltungsForm(TADOModConnection &connection, int farm, int year, const QString &farmName,
                     QWidget *parent = nullptr);

    // What "Zum Schlag" does with the chosen finding's field. With closeAfter the window closes (it was opened
    // from the records window, which shows the field); otherwise it stays and checks again afterwards.
    void setGoToField(std::function<void(int parzelle)> goToField, bool closeAfter);
    // Checks the records again and shows the findings.
    void refresh();

    const std::vector<ComplianceCheck::Finding> &findings() const { return m_findings; }
    QTableWidget *findingGrid() const { return m_grdBefunde; }
    QLabel *explanation() const { return m_lblErlaeuterung; }
    QPushButton *button(const QString &caption) const;
    // "Bericht drucken": the report "Einhaltungsprüfung" in the preview.
    void print();

private:
    void showExplanation();
    void goToField();

    TADOModConnection &m_connection;
    int m_farm, m_year;
    std::vector<ComplianceCheck::Finding> m_findings;
    QTableWidget *m_grdBefunde = nullptr;
    QLabel *m_lblSumme = nullptr;
    QLabel *m_lblErlaeuterung = nullptr;
    QPushButton *m_btnZumSchlag = nullptr, *m_btnDrucken = nullptr, *m_btnSchliessen = nullptr;
    std::function<void(int)> m_goToField;
    bool m_closeAfter = false;
    bool m_goingToField = false;
};
