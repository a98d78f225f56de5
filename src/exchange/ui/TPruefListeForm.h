// Window "Prüfliste vor der Meldung": the missing or implausible inputs of the farm-year, with a way to the
// field concerned and a way on to the reporting files. The webKALMO export shows its findings in the same
// window before it writes a file.
#pragma once

#include "exchange/SubmissionCheck.h"

#include <QDialog>
#include <optional>

class QPushButton;
class QTableWidget;

class TPruefListeForm : public QDialog
{
    Q_OBJECT
public:
    enum class Choice { Abbrechen, Weiter, ZumSchlag };
    enum class Purpose { Meldung, WebKalmo };

    TPruefListeForm(std::vector<SubmissionCheck::Finding> findings, QWidget *parent = nullptr);
    TPruefListeForm(std::vector<SubmissionCheck::Finding> findings, Purpose purpose, QWidget *parent = nullptr);

    Choice choice() const { return m_choice; }
    // The finding to go to after "Zum Schlag" (or a double click on it), and its index in the list.
    std::optional<SubmissionCheck::Finding> chosenFinding() const;
    int chosenIndex() const;

    QTableWidget *grdBefunde() const { return m_grdBefunde; }
    QPushButton *btnZumSchlag() const { return m_btnZumSchlag; }
    QPushButton *btnWeiter() const { return m_btnWeiter; }
    QPushButton *btnAbbrechen() const { return m_btnAbbrechen; }

private:
    void finish(Choice choice);

    std::vector<SubmissionCheck::Finding> m_findings;
    Choice m_choice = Choice::Abbrechen;
    QTableWidget *m_grdBefunde;
    QPushButton *m_btnZumSchlag;
    QPushButton *m_btnWeiter;
    QPushButton *m_btnAbbrechen;
};
