/*
 * Shows the findings of the compliance check for one farm and year in a read-only grid, with a
 * count line above it and the selected finding's rule explanation below it. refresh runs the check
 * and refills the grid. Every selection change goes through showExplanation, which also decides
 * whether "Zum Schlag" is enabled. goToField hands the finding's parcel to the callback set by
 * setGoToField, then either closes the window or checks again. print draws the findings already
 * shown, without running the check again.
 */
#include "records/ui/TEinhaltungsForm.h"

#include "output/TPDFDruckausgabe.h"
#include "output/ui/ReportPreview.h"
#include "records/RecordReports.h"
#include "store/Dialogs.h"
#include "store/TADOModConnection.h"
#include "store/TextHelpers.h"

#include <QDate>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

using namespace ComplianceCheck;

namespace {
// Column indexes in the order of the header labels; Text_ is last, so a loop up to Text_ reaches
// every other column.
enum Column { Schwere_, Parzelle_, Schlag_, Frucht_, Regel_, Datum_, Wert_, Grenze_, Text_ };
}

TEinhaltungsForm::TEinhaltungsForm(TADOModConnection &connection, int farm, int year, const QString &farmName,
                                   QWidget *parent)
    : QDialog(parent), m_connection(connection), m_farm(farm), m_year(year)
{
    setWindowTitle(QStringLiteral("Einhaltungsprüfung:  %1 / %2").arg(farmName).arg(year));
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(QStringLiteral("Die Aufzeichnungen des Jahres gegen die Grenzen der Düngeverordnung, wie "
                                            "sie eine Kontrolle prüft. Mit \"Zum Schlag\" öffnen Sie die "
                                            "Aufzeichnungen des Schlags."),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    m_lblSumme = new QLabel(this);
    m_lblSumme->setObjectName(QStringLiteral("lblSumme"));
    layout->addWidget(m_lblSumme);

    // The row count starts at zero because refresh sets it once the findings are known.
    m_grdBefunde = new QTableWidget(0, 9, this);
    m_grdBefunde->setObjectName(QStringLiteral("grdBefunde"));
    m_grdBefunde->setHorizontalHeaderLabels({QStringLiteral("Schwere"), QStringLiteral("Parzelle"),
                                             QStringLiteral("Schlag"), QStringLiteral("Frucht"),
                                             QStringLiteral("Regel"), QStringLiteral("Datum"), QStringLiteral("Wert"),
                                             QStringLiteral("Grenze"), QStringLiteral("Beanstandung")});
    m_grdBefunde->verticalHeader()->hide();
    m_grdBefunde->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grdBefunde->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grdBefunde->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grdBefunde->setWordWrap(true);
    // Every column except the last fits its content; the complaint text in Text_ takes the
    // remaining width.
    for (int col = 0; col < Text_; ++col)
        m_grdBefunde->horizontalHeader()->setSectionResizeMode(col, QHeaderView::ResizeToContents);
    m_grdBefunde->horizontalHeader()->setSectionResizeMode(Text_, QHeaderView::Stretch);
    m_grdBefunde->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(m_grdBefunde, 1);

    m_lblErlaeuterung = new QLabel(this);
    m_lblErlaeuterung->setObjectName(QStringLiteral("lblErlaeuterung"));
    m_lblErlaeuterung->setWordWrap(true);
    m_lblErlaeuterung->setMinimumHeight(70);
    m_lblErlaeuterung->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    layout->addWidget(m_lblErlaeuterung);

    auto *buttons = new QHBoxLayout;
    m_btnZumSchlag = new QPushButton(QStringLiteral("Zum Schlag"), this);
    m_btnZumSchlag->setToolTip(QStringLiteral("Öffnet die Aufzeichnungen des Schlags der gewählten Beanstandung."));
    m_btnDrucken = new QPushButton(QStringLiteral("Bericht drucken"), this);
    m_btnDrucken->setToolTip(QStringLiteral("Der Bericht \"Einhaltungsprüfung\" für die Unterlagen zur Kontrolle."));
    m_btnSchliessen = new QPushButton(QStringLiteral("Schließen"), this);
    // Without auto-default, Enter inside the dialog does not press whichever of these buttons last
    // had focus.
    for (QPushButton *b : {m_btnZumSchlag, m_btnDrucken, m_btnSchliessen})
        b->setAutoDefault(false);
    buttons->addWidget(m_btnZumSchlag);
    buttons->addStretch();
    buttons->addWidget(m_btnDrucken);
    buttons->addWidget(m_btnSchliessen);
    layout->addLayout(buttons);

    connect(m_grdBefunde, &QTableWidget::itemSelectionChanged, this, [this] { showExplanation(); });
    // The clicked row is selected first, because goToField reads the current row.
    connect(m_grdBefunde, &QTableWidget::cellDoubleClicked, this, [this](int row) {
        m_grdBefunde->selectRow(row);
        goToField();
    });
    connect(m_btnZumSchlag, &QPushButton::clicked, this, [this] { goToField(); });
    connect(m_btnDrucken, &QPushButton::clicked, this, [this] { print(); });
    connect(m_btnSchliessen, &QPushButton::clicked, this, [this] { reject(); });
    // Runs last, because refresh and showExplanation write to the labels and to the "Zum Schlag"
    // button created above.
    refresh();
    resize(1100, 560);
}

// Finds a button by its exact caption; answers nullptr when no caption matches.
QPushButton *TEinhaltungsForm::button(const QString &caption) const
{
    for (QPushButton *b : {m_btnZumSchlag, m_btnDrucken, m_btnSchliessen})
        if (b->text() == caption)
            return b;
    return nullptr;
}

void TEinhaltungsForm::setGoToField(std::function<void(int)> goToField, bool closeAfter)
{
    m_goToField = std::move(goToField);
    m_closeAfter = closeAfter;
}

void TEinhaltungsForm::refresh()
{
    {
        // The busy cursor lasts only while the check runs, not while the grid is filled.
        BusyCursor busy;
        m_findings = Run(m_connection, m_farm, m_year);
    }
    // Clears the old items before the row count is set to the new number of findings.
    m_grdBefunde->clearContents();
    m_grdBefunde->setRowCount(int(m_findings.size()));
    for (int row = 0; row < int(m_findings.size()); ++row) {
        const Finding &f = m_findings[size_t(row)];
        auto set = [&](int col, const QString &text, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
            auto *item = new QTableWidgetItem(text);
            item->setTextAlignment(align);
            m_grdBefunde->setItem(row, col, item);
            return item;
        };
        set(Schwere_, SchwereText(f.schwere))
            ->setForeground(f.schwere == Schwere::Fehler ? QColor(180, 0, 0) : QColor(150, 100, 0));
        // A parcel of zero or less marks a finding about the nitrate area as a whole, so the
        // parcel column stays empty and the field column shows "Nitratgebiet".
        const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
        set(Parzelle_, f.parzelle > 0 ? QString::number(f.parzelle) : QString(), right);
        set(Schlag_, f.parzelle > 0 ? f.schlagName : QStringLiteral("Nitratgebiet"));
        set(Frucht_, f.fruchtNr >= 0 ? QString::number(f.fruchtNr) : QString(), right);
        set(Regel_, f.regel);
        set(Datum_, f.datum.isValid() ? f.datum.toString(QStringLiteral("dd.MM.yyyy")) : QString());
        set(Wert_, FormatFixed1(f.wert), right);
        set(Grenze_, FormatFixed1(f.grenze), right);
        set(Text_, f.text);
    }
    // Only Fehler findings count as errors, and the summary reports every other finding as a hint;
    // for example, 5 findings with 2 Fehler give "2 Fehler, 3 Hinweise".
    const auto errors = std::count_if(m_findings.begin(), m_findings.end(),
                                      [](const Finding &f) { return f.schwere == Schwere::Fehler; });
    m_lblSumme->setText(
        m_findings.empty()
            ? QStringLiteral("keine Beanstandung")
            : QStringLiteral("%1 Fehler, %2 Hinweise").arg(errors).arg(qsizetype(m_findings.size()) - errors));
    // Selecting the first row fires itemSelectionChanged. The explicit call below still updates
    // the label and the button when the list is empty.
    if (!m_findings.empty())
        m_grdBefunde->selectRow(0);
    showExplanation();
}

void TEinhaltungsForm::showExplanation()
{
    const int row = m_grdBefunde->currentRow();
    // A finding counts as chosen only if the current row lies inside the findings and something is
    // actually selected, because a current row can exist without a selection.
    const bool chosen = row >= 0 && row < int(m_findings.size()) && !m_grdBefunde->selectedItems().isEmpty();
    // Findings without a parcel (nitrate-area findings) have no field to open.
    m_btnZumSchlag->setEnabled(chosen && m_findings[size_t(row)].parzelle > 0);
    if (!chosen) {
        // With nothing chosen, the label shows text only when there are no findings at all.
        m_lblErlaeuterung->setText(m_findings.empty() ? QStringLiteral("keine Beanstandung") : QString());
        return;
    }
    const QString &rule = m_findings[size_t(row)].regel;
    // The texts are escaped because the label shows rich text for the bold caption.
    m_lblErlaeuterung->setText(QStringLiteral("<b>%1</b><br>%2")
                                   .arg(RuleCaption(rule).toHtmlEscaped(), RuleExplanation(rule).toHtmlEscaped()));
}

void TEinhaltungsForm::goToField()
{
    const int row = m_grdBefunde->currentRow();
    // Ignores the call when no callback is set, when the row is outside the findings, when the
    // finding has no parcel, or when an earlier call is still inside the callback.
    if (m_goingToField || !m_goToField || row < 0 || row >= int(m_findings.size()) ||
        m_findings[size_t(row)].parzelle <= 0)
        return;
    // The flag blocks re-entry, for example from a double-click arriving while the callback is
    // running.
    m_goingToField = true;
    m_goToField(m_findings[size_t(row)].parzelle);
    m_goingToField = false;
    // When the window stays open, the check runs again so the grid shows any changes made to the
    // field's records.
    if (m_closeAfter)
        accept();
    else
        refresh();
}

void TEinhaltungsForm::print()
{
    TPDFDruckausgabe report(0);
    report.SetOrientation(0);
    {
        BusyCursor busy;
        // The report context takes the folder of the database file and today's date.
        const RecordReports::PageContext context = RecordReports::ReadContext(
            m_connection, m_farm, m_year, QFileInfo(m_connection.DatenbankName()).absolutePath(), QDate::currentDate());
        // Prints the findings already in m_findings, as shown in the grid, without running the
        // check again.
        RecordReports::DrawComplianceReport(report, context, m_findings);
    }
    PreviewReport(report, this);
}
