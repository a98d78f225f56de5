/*
 * Builds a page that shows a nutrient statement. It has a green header panel of read-only figure
 * edits and a 17 × 6 table of N and P figures. The constructor builds both parts once. refresh()
 * recomputes the Statement through ComputeStatement, and fill() then writes every figure into the
 * edits and cells made earlier. Figures are found by name: header edits sit in m_edits under their
 * figure name, and valueOf turns a name into a Statement member through FindFigure. The scope
 * picks the header lines, the caption of LimitRow and whether the 170 kg check applies at all.
 */
#include "records/ui/TNaehrstoffeinsatzSeite.h"

#include "rules/OrdinanceRules.h"
#include "store/Dialogs.h"
#include "store/TextHelpers.h"

#include <QEvent>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

using namespace NutrientStatement;

namespace {
const QColor kPanel(197, 234, 179);
const QColor kExceeded(255, 120, 120);
// Limit in kg N per hectare. limitExceeded compares the rounded farm-wide NSumme_ha against it.
constexpr double kLimit = 170;
// Keys in m_edits for the two edits that are not header lines, so headerEdit can reach them by
// name.
const QString kDate = QStringLiteral("ErstellungsdatumAufzeichnungBedarf");
const QString kYear = QStringLiteral("Duengejahr");

// One line of the upper panel: a caption, a figure with its unit and, optionally, a joiner and a second figure.
struct HeaderLine
{
    const char *caption;
    const char *figure;
    const char *unit;
    const char *joiner = nullptr;
    const char *second = nullptr;
    const char *secondUnit = nullptr;
};

// The vectors are static, so the references returned stay valid. buildHeader and fill walk the
// same list, so every name fill looks up was created as an edit. Any scope other than Nitratgebiet
// gets the farm lines.
const std::vector<HeaderLine> &headerLines(Scope scope)
{
    static const std::vector<HeaderLine> farm{
        {"Gesamtbetrieblicher Düngebedarf (N):", "NBedarf", "kg"},
        {"Gesamtbetrieblicher Düngebedarf (P/P2O5):", "PBedarf", "kg", "/", "P2O5Bedarf", "kg"},
        {"Landwirtschaftliche Fläche des Betriebes:", "Betriebsgroesse", "ha"},
        {"Fläche zur Berechnung der 170-kg-Grenze:", "Flaeche170kg", "ha"},
    };
    static const std::vector<HeaderLine> nitrateArea{
        {"Düngebedarf Nitratgebiet (N):", "NBedarf", "kg"},
        {"Düngebedarf abzüglich 20% (N):", "NBedarfRot", "kg"},
        {"Fläche Nitratgebiet nach §13a:", "FlaecheRotesGebiet", "ha"},
        {"Düngebedarf Nitratgebiet (P/P2O5):", "PBedarf", "kg", "/", "P2O5Bedarf", "kg"},
        {"Mineral-N-Einsatz Nitratgebiet:", "NMinDungRG", "kg", "entspricht", "NMinDungRG_ha", "kg/ha"},
        {"Gesamt-N-Einsatz Nitratgebiet:", "NSummeRGOhneLWT", "kg", "entspricht", "NSummeRGOhneLWT_ha", "kg/ha"},
    };
    return scope == Scope::Nitratgebiet ? nitrateArea : farm;
}

// One row of the statement grid: N label and figure, P label and figure (P2O5 follows from P).
struct GridRow
{
    const char *nLabel;
    const char *nFigure;
    const char *pLabel;
    const char *pFigure;
};

// Entry r-1 describes grid row r, giving 16 entries for rows 1 to 16; row 0 holds the column
// headers. A null figure leaves its cell blank. The entry with a null nLabel is row 15 (LimitRow),
// whose caption buildGrid chooses by scope.
const GridRow kRows[] = {
    {"Mineralische Düngemittel", "NMinDung", "Mineralische Düngemittel", "PMinDung"},
    {"Wirtschaftsdünger tierischer Herkunft", "NTierDung", "Wirtschaftsdünger tierischer Herkunft", "PTierDung"},
    {"davon verfügbarer Stickstoff", "NVerfN", nullptr, nullptr},
    {"Weidehaltung", "NWeide", "Weidehaltung", "PWeide"},
    {"Sonstige organische Düngemittel", "NSonstDung", "Sonstige organische Düngemittel", "PSonstDung"},
    {"davon verfügbarer Stickstoff", "NVerfSonstDung", nullptr, nullptr},
    {"Bodenhilfsstoffe", "NBodenHilf", "Bodenhilfsstoffe", "PBodenHilf"},
    {"Kultursubstrate", "NKulturSubstrat", "Kultursubstrate", "PKulturSubstrat"},
    {"Pflanzenhilfsmittel", "NPflanzenHilf", "Pflanzenhilfsmittel", "PPflanzenHilf"},
    {"Abfälle zur Beseitigung", "NAbfall", "Abfälle zur Beseitigung", "PAbfall"},
    {"Stickstoffbindung durch Leguminosen", "NLegum", nullptr, nullptr},
    {"Sonstige", nullptr, "Sonstige", nullptr},
    {"Summe N-Düngung ohne Weidehaltung und Leguminosen", "NSummeOhneLegumWeide", "Summe P-Düngung ohne Weidehaltung",
     "PSummeOhneWeide"},
    {"Summe Gesamtstickstoff", "NSumme", "Summe Phosphat", "PSumme"},
    {nullptr, "NSumme_ha", nullptr, nullptr}, // the caption depends on the page
    {"Summe verfügbarer Stickstoff", "NSummeVerf", nullptr, nullptr},
};

// Resolves the name to a pointer-to-member of Statement and reads it from s. An unknown name
// yields 0.0 rather than failing, so a misspelt figure shows as 0.
double valueOf(const Statement &s, const char *name)
{
    const Figure *f = FindFigure(QString::fromLatin1(name));
    return f ? s.*(f->value) : 0.0;
}

// Only the exact unit "ha" gets two decimals; "kg/ha" and "kg" give 0.
int decimalsOf(const char *unit)
{
    // Areas keep their decimals; kilograms are shown whole.
    return QLatin1String(unit) == QLatin1String("ha") ? 2 : 0;
}

QLineEdit *figureEdit(QWidget *parent, int width)
{
    auto *e = new QLineEdit(parent);
    e->setReadOnly(true);
    // ClickFocus keeps these display-only edits out of the Tab order.
    e->setFocusPolicy(Qt::ClickFocus);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    e->setFixedWidth(width);
    return e;
}
} // namespace

TNaehrstoffeinsatzSeite::TNaehrstoffeinsatzSeite(TADOModConnection &connection, int farm, int year, Scope scope,
                                                 QWidget *parent)
    : QWidget(parent), m_connection(connection), m_farm(farm), m_year(year), m_scope(scope)
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(buildHeader());
    // buildGrid creates m_grid, so it has to run before the grid is added. Stretch factor 1 gives
    // the table all spare height.
    buildGrid();
    layout->addWidget(m_grid, 1);
}

QWidget *TNaehrstoffeinsatzSeite::buildHeader()
{
    auto *panel = new QWidget(this);
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, kPanel);
    panel->setPalette(palette);
    auto *outer = new QHBoxLayout(panel);
    auto *grid = new QGridLayout;
    // The trailing stretch keeps the captions and figures packed to the left of the panel.
    outer->addLayout(grid);
    outer->addStretch();

    const bool nitrateArea = m_scope == Scope::Nitratgebiet;
    int row = 0;
    grid->addWidget(new QLabel(nitrateArea ? QStringLiteral("Jährlicher Nährstoffeinsatz Nitratgebiet  für N und P für "
                                                            "das Düngejahr (01.01. - 31.12.):")
                                           : QStringLiteral("Jährlicher betrieblicher Nährstoffeinsatz für N und P für "
                                                            "das Düngejahr (01.01. - 31.12.):"),
                               panel),
                    row, 0);
    auto *year = figureEdit(panel, 90);
    QFont bold = year->font();
    bold.setBold(true);
    year->setFont(bold);
    // The year is written only here; fill never rewrites it.
    year->setText(QString::number(m_year));
    grid->addWidget(year, row++, 1);
    m_edits[kYear] = year;

    grid->addWidget(new QLabel(QStringLiteral("Erstellungsdatum:"), panel), row, 0);
    auto *date = figureEdit(panel, 90);
    date->setToolTip(QStringLiteral("Doppelklick: heutiges Datum eintragen"));
    // The page's eventFilter turns a double click on this edit into setCreationDateToday.
    date->installEventFilter(this);
    grid->addWidget(date, row++, 1);
    m_edits[kDate] = date;

    // Caption goes in column 0, figure in 1 and unit in 2. A line with a second figure also fills
    // the joiner (3), second edit (4) and its unit (5). Each edit is stored under its figure name
    // for fill.
    for (const HeaderLine &line : headerLines(m_scope)) {
        grid->addWidget(new QLabel(QString::fromUtf8(line.caption), panel), row, 0);
        auto *first = figureEdit(panel, 90);
        grid->addWidget(first, row, 1);
        m_edits[QString::fromLatin1(line.figure)] = first;
        grid->addWidget(new QLabel(QString::fromUtf8(line.unit), panel), row, 2);
        if (line.second) {
            grid->addWidget(new QLabel(QString::fromUtf8(line.joiner), panel), row, 3, Qt::AlignCenter);
            auto *second = figureEdit(panel, 90);
            grid->addWidget(second, row, 4);
            m_edits[QString::fromLatin1(line.second)] = second;
            grid->addWidget(new QLabel(QString::fromUtf8(line.secondUnit), panel), row, 5);
        }
        ++row;
    }

    auto *buttons = new QVBoxLayout;
    m_print = new QPushButton(QStringLiteral("ausdrucken"), panel);
    m_print->setAutoDefault(false);
    m_export = new QPushButton(QStringLiteral("Datenexport"), panel);
    m_export->setAutoDefault(false);
    m_export->setVisible(false);
    buttons->addWidget(m_print);
    buttons->addWidget(m_export);
    buttons->addStretch();
    outer->addLayout(buttons);
    return panel;
}

void TNaehrstoffeinsatzSeite::buildGrid()
{
    // 17 rows are header row 0 plus the 16 rows of kRows. The 6 columns are number, N label, kg N,
    // P label, kg P and kg P2O5.
    m_grid = new QTableWidget(17, 6, this);
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    m_grid->setStyleSheet(QStringLiteral("QTableWidget::item { padding-left: 3px; padding-right: 6px; }"));
    // All columns and rows of the statement in view at 1024 x 768.
    const int widths[] = {30, 400, 70, 300, 70, 70};
    for (int c = 0; c < 6; ++c)
        m_grid->setColumnWidth(c, widths[c]);
    for (int r = 0; r < 17; ++r)
        m_grid->setRowHeight(r, 23);

    // Every cell gets an item here, so fill can call item(r, c)->setText without a null check.
    // Header row and label columns are left-aligned, numbers right-aligned.
    auto put = [&](int r, int c, const QString &text) {
        auto *item = new QTableWidgetItem(text);
        const bool left = r == 0 || c == 1 || c == 3;
        item->setTextAlignment((left ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignTop);
        m_grid->setItem(r, c, item);
    };
    const char *const headers[] = {"", "Stickstoff", "kg N", "Phosphat", "kg P", "kg P2O5"};
    for (int c = 0; c < 6; ++c)
        put(0, c, QString::fromUtf8(headers[c]));
    for (int r = 1; r <= 16; ++r) {
        // Row 13, the sum without grazing and legumes, carries no number.
        put(r, 0, r < 13 ? QString::number(r) : r == 13 ? QString() : QString::number(r - 1));
        const GridRow &g = kRows[r - 1];
        QString nLabel = g.nLabel ? QString::fromUtf8(g.nLabel) : QString();
        if (r == LimitRow)
            nLabel = m_scope == Scope::Nitratgebiet
                         ? QStringLiteral("Summe Gesamtstickstoff in kg N/ha im Nitratgebiet")
                         : QStringLiteral("Summe Gesamt-N in kg N/ha LF nach § 6(4) DüV (170 kg-N-Grenze)");
        put(r, 1, nLabel);
        // Columns 2–5 start empty; column 3 is then overwritten with the P label.
        for (int c = 2; c < 6; ++c)
            put(r, c, QString());
        put(r, 3, g.pLabel ? QString::fromUtf8(g.pLabel) : QString());
    }
}

bool TNaehrstoffeinsatzSeite::refresh()
{
    // m_statement is replaced before the check, so statement() returns the new result even when
    // refresh answers false and fill is skipped.
    m_statement = ComputeStatement(m_connection, m_farm, m_year, m_scope);
    const QString missing = MissingAreasMessage(m_statement);
    if (!missing.isEmpty()) {
        ShowInfo(missing);
        return false;
    }
    fill();
    return true;
}

void TNaehrstoffeinsatzSeite::fill()
{
    const Statement &s = m_statement;
    // An invalid (unset) date shows as an empty edit.
    m_edits[kDate]->setText(s.ErstellungsdatumAufzeichnungBedarf.isValid()
                                ? s.ErstellungsdatumAufzeichnungBedarf.toString(QStringLiteral("dd.MM.yyyy"))
                                : QString());
    for (const HeaderLine &line : headerLines(m_scope)) {
        m_edits[QString::fromLatin1(line.figure)]->setText(FormatFixed(decimalsOf(line.unit), valueOf(s, line.figure)));
        if (line.second)
            m_edits[QString::fromLatin1(line.second)]->setText(
                FormatFixed(decimalsOf(line.secondUnit), valueOf(s, line.second)));
    }
    for (int r = 1; r <= 16; ++r) {
        const GridRow &g = kRows[r - 1];
        // Each row shows N in column 2 and P in column 4 with one decimal. Column 5 is derived
        // from P by OrdinanceRules::P2O5OfP. Rows without a P figure leave columns 4 and 5 blank.
        m_grid->item(r, 2)->setText(g.nFigure ? FormatFixed(1, valueOf(s, g.nFigure)) : QString());
        const double p = g.pFigure ? valueOf(s, g.pFigure) : 0.0;
        m_grid->item(r, 4)->setText(g.pFigure ? FormatFixed(1, p) : QString());
        m_grid->item(r, 5)->setText(g.pFigure ? FormatFixed(1, OrdinanceRules::P2O5OfP(p)) : QString());
    }
    // The highlight is set or cleared on every fill, so a later refresh that falls back under the
    // limit removes the bold, the red background and the tooltip.
    QTableWidgetItem *limit = m_grid->item(LimitRow, 2);
    QFont font = limit->font();
    font.setBold(limitExceeded());
    limit->setFont(font);
    limit->setBackground(limitExceeded() ? QBrush(kExceeded) : QBrush());
    limit->setToolTip(limitExceeded() ? QStringLiteral("Die 170-kg-N-Grenze ist überschritten.") : QString());
}

bool TNaehrstoffeinsatzSeite::limitExceeded() const
{
    // Compared as shown, to one decimal.
    return m_scope == Scope::Gesamtbetrieb && std::round(m_statement.NSumme_ha * 10) / 10 > kLimit;
}

void TNaehrstoffeinsatzSeite::setCreationDateToday()
{
    // The page is refreshed only when SetCreationDate reports success, so the date edit then shows
    // the stored date.
    if (SetCreationDate(m_connection, m_farm, m_year, QDate::currentDate()))
        refresh();
}

bool TNaehrstoffeinsatzSeite::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true swallows the double click, so the edit does not also react to it itself.
    if (event->type() == QEvent::MouseButtonDblClick && watched == m_edits.value(kDate)) {
        setCreationDateToday();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
