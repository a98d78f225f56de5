/*
 * Builds the check-list dialog that shows findings in a read-only three-column grid (severity,
 * parcel, text) and closes with one of three choices. The constructor fills the grid from the
 * moved-in findings. It picks the title, the hint and the caption of the continue button from the
 * purpose and from whether any finding is an error, and wires every button and a double click to
 * finish. finish stores the choice before closing. chosenIndex and chosenFinding, read after the
 * dialog returns, give a row only after "Zum Schlag", and only when the grid's current row lies
 * inside the findings.
 */
#include "exchange/ui/TPruefListeForm.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

// Without a purpose the window is the check list before the reporting files.
TPruefListeForm::TPruefListeForm(std::vector<SubmissionCheck::Finding> findings, QWidget *parent)
    : TPruefListeForm(std::move(findings), Purpose::Meldung, parent)
{
}

TPruefListeForm::TPruefListeForm(std::vector<SubmissionCheck::Finding> findings, Purpose purpose, QWidget *parent)
    : QDialog(parent), m_findings(std::move(findings))
{
    const bool kalmo = purpose == Purpose::WebKalmo;
    setWindowTitle(kalmo ? QStringLiteral("Prüfliste vor dem Export webKALMO")
                         : QStringLiteral("Prüfliste vor der Meldung"));
    auto *layout = new QVBoxLayout(this);
    const bool errors = SubmissionCheck::HasErrors(m_findings);
    // For webKALMO one hint is shown whatever the severities; for reporting the hint depends on
    // whether HasErrors found an error among the findings.
    auto *lblHinweis = new QLabel(
        kalmo ? QStringLiteral("Diese Zeilen würden mit leeren Codes oder Daten in die webKALMO-Dateien geschrieben. "
                               "Mit \"Zum Schlag\" springen Sie zur Zeile; fehlende Codes ergänzen Sie mit "
                               "\"Codeliste importieren\" auf der Seite \"Betrieb\".")
        : errors ? QStringLiteral("Vor dem Schreiben der Meldedateien fehlen noch Angaben oder sind unplausibel. "
                                  "Mit \"Zum Schlag\" öffnen Sie die Stelle, an der die Angabe eingegeben wird.")
                 : QStringLiteral("Es fehlt keine Angabe, einige Werte sind aber auffällig. Bitte prüfen Sie sie "
                                  "vor dem Schreiben der Meldedateien."),
        this);
    lblHinweis->setWordWrap(true);
    layout->addWidget(lblHinweis);

    // One grid row per finding, in list order, so grid row i is finding i; chosenIndex and
    // chosenFinding rely on this.
    m_grdBefunde = new QTableWidget(int(m_findings.size()), 3, this);
    m_grdBefunde->setObjectName(QStringLiteral("grdBefunde"));
    m_grdBefunde->setHorizontalHeaderLabels(
        {QStringLiteral("Schwere"), QStringLiteral("Parzelle"), QStringLiteral("Hinweis")});
    m_grdBefunde->verticalHeader()->hide();
    m_grdBefunde->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grdBefunde->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grdBefunde->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grdBefunde->setWordWrap(true);
    for (int row = 0; row < int(m_findings.size()); ++row) {
        const SubmissionCheck::Finding &f = m_findings[size_t(row)];
        auto *severity = new QTableWidgetItem(SubmissionCheck::SeverityText(f.severity));
        // Errors are drawn in red; every other severity in the same brownish colour.
        severity->setForeground(f.severity == SubmissionCheck::Severity::Fehler ? QColor(180, 0, 0)
                                                                                : QColor(150, 100, 0));
        m_grdBefunde->setItem(row, 0, severity);
        // A parcel number of 0 or below leaves the cell empty, for findings that concern no
        // parcel.
        m_grdBefunde->setItem(row, 1, new QTableWidgetItem(f.parzelle > 0 ? QString::number(f.parzelle) : QString()));
        m_grdBefunde->setItem(row, 2, new QTableWidgetItem(f.text));
    }
    m_grdBefunde->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_grdBefunde->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_grdBefunde->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    // Rows follow the wrapped text at the width the window gives the column.
    m_grdBefunde->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(m_grdBefunde, 1);

    auto *buttons = new QHBoxLayout;
    m_btnZumSchlag = new QPushButton(QStringLiteral("Zum Schlag"), this);
    m_btnZumSchlag->setToolTip(kalmo
                                   ? QStringLiteral("Zeigt die Zeile der gewählten Angabe.")
                                   : QStringLiteral("Öffnet das Fenster, in dem die gewählte Angabe eingegeben wird."));
    // The caption depends only on errors, so it is "Trotzdem exportieren" for both purposes as
    // soon as one finding is an error.
    m_btnWeiter =
        new QPushButton(errors ? QStringLiteral("Trotzdem exportieren") : QStringLiteral("Exportieren"), this);
    m_btnAbbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    buttons->addWidget(m_btnZumSchlag);
    buttons->addStretch();
    buttons->addWidget(m_btnWeiter);
    buttons->addWidget(m_btnAbbrechen);
    layout->addLayout(buttons);

    // Enabled again by the selection handler below; the preselection of row 0 at the end already
    // triggers it when there are findings.
    m_btnZumSchlag->setEnabled(false);
    connect(m_grdBefunde, &QTableWidget::itemSelectionChanged, this,
            [this] { m_btnZumSchlag->setEnabled(!m_grdBefunde->selectedItems().isEmpty()); });
    // Selecting the row first makes it the current row, which chosenIndex reads after the dialog
    // closes.
    connect(m_grdBefunde, &QTableWidget::cellDoubleClicked, this, [this](int row) {
        m_grdBefunde->selectRow(row);
        finish(Choice::ZumSchlag);
    });
    connect(m_btnZumSchlag, &QPushButton::clicked, this, [this] { finish(Choice::ZumSchlag); });
    connect(m_btnWeiter, &QPushButton::clicked, this, [this] { finish(Choice::Weiter); });
    connect(m_btnAbbrechen, &QPushButton::clicked, this, [this] { finish(Choice::Abbrechen); });
    // With an empty list nothing is selected and "Zum Schlag" stays disabled; only continue and
    // cancel are left.
    if (!m_findings.empty())
        m_grdBefunde->selectRow(0);
    resize(760, 420);
}

std::optional<SubmissionCheck::Finding> TPruefListeForm::chosenFinding() const
{
    const int row = chosenIndex();
    if (row < 0)
        return std::nullopt;
    return m_findings[size_t(row)];
}

int TPruefListeForm::chosenIndex() const
{
    const int row = m_grdBefunde->currentRow();
    // Any other choice gives -1 even with a row selected; e.g. "Exportieren" with row 2 current
    // returns -1, "Zum Schlag" with row 2 returns 2.
    return m_choice != Choice::ZumSchlag || row < 0 || row >= int(m_findings.size()) ? -1 : row;
}

void TPruefListeForm::finish(Choice choice)
{
    m_choice = choice;
    // Only cancel rejects. Closing the window without a button leaves m_choice at its initial
    // Abbrechen.
    if (choice == Choice::Abbrechen)
        reject();
    else
        accept();
}
