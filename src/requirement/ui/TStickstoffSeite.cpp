/*
 * Shows and edits the nitrogen requirement of every crop row of one farm and year: one dataset
 * joins each crop row with its field, a grid lists the rows, and a stack of three panels, one per
 * crop group, shows the current row in the panel its KulturGruppe selects. The constructor builds
 * the query, bar, grid and panels, hooks scrolling and opening to rowChanged and field edits to
 * fieldChanged, and opens the dataset last. Edits of the Nmin layers refresh a plain sum, and
 * edits of the data origins pass through applyOriginRules, which may estimate the third layer.
 * Berechnen checks the current panel, runs the calculation on the row's ID and rereads it, while
 * m_applying keeps the page's own writes from re-entering fieldChanged.
 */
#include "requirement/ui/TStickstoffSeite.h"

#include "controls/Choices.h"
#include "controls/DBEdits.h"
#include "controls/Edits.h"
#include "controls/Panels.h"
#include "controls/TDBGridMod.h"
#include "requirement/RuleCommands.h"
#include "requirement/ui/PageEventAction.h"
#include "requirement/ui/PanelRows.h"
#include "rules/OrdinanceRules.h"
#include "store/Dialogs.h"
#include "store/TADOModConnection.h"
#include "store/TextHelpers.h"

#include <QDateTime>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace NitrogenRequirement;

namespace {

// Panel colours of the three crop groups (the crop panel of the "Anbau" page uses the same).
const char *const kPanelColours[] = {"#E6F0D2", "#D7EBF5", "#F5E6D2"};

// Caption labels of the panels get this prefix, so rowChanged can find captions such as
// "row_Ertragsstufe_1" or "row_Nitratgebiet_3" next to their inputs.
const char *const kRowPrefix = "row_";

// The group number as text, used to build the object-name suffix "_1" to "_3" of each panel's
// widgets.
QString group(int g)
{
    return QString::number(g);
}

} // namespace

TStickstoffSeite::TStickstoffSeite(TADOModConnection &connection, int farm, int year, QWidget *parent)
    : TBedarfSeite(connection, farm, year, parent)
{
    setObjectName(QStringLiteral("Stickstoff"));
    // The farm's state, 0 when it is not set; applyOriginRules passes it to CheckOrigins.
    m_bundesland = connection
                       .ScalarValue(QStringLiteral("SELECT IFNULL(Bundesland, 0) FROM Betriebe WHERE ID = :f"),
                                    {{QStringLiteral(":f"), farm}})
                       .toInt();
    // The crop rows with what the grid and the panels show of their field.
    m_ds.setObjectName(QStringLiteral("dsAlleAnbau"));
    // The LEFT JOIN keeps crop rows without a matching field row (their field columns are then
    // null), FruchtNr >= 1 leaves out rows numbered below 1, and the order keeps all crops of one
    // field next to each other. Nitratgebiet is computed in SQL from the field's management
    // conditions, as "ja" or "nein".
    m_ds.setCommandText(
        QStringLiteral(
            "SELECT Anbau.*, S.SchlagNr AS SchlagNr, S.SchlagName AS SchlagName, S.Feldblock AS S_Feldblock, S.Groesse "
            "AS "
            "Groesse, "
            "S.BG AS S_BG, S.BKR AS S_BKR, S.KeineDuengung AS S_KeineDuengung, S.SonstigDuengebeschraenkung AS "
            "SonstigDuengebeschraenkung, CASE WHEN %1 THEN 'ja' ELSE 'nein' END AS "
            "Nitratgebiet "
            "FROM Anbau LEFT JOIN Schlag S ON S.BetriebsNr = Anbau.BetriebsNr AND S.Jahr = Anbau.Jahr AND S.Parzelle = "
            "Anbau.Parzelle WHERE Anbau.BetriebsNr = :BNR AND Anbau.Jahr = :JAHR AND Anbau.FruchtNr >= 1 "
            "ORDER BY Anbau.Parzelle, Anbau.FruchtNr")
            .arg(OrdinanceRules::SqlIsNitrateArea(QStringLiteral("S.BewirtschaftungsAuflagen"))));
    m_ds.SetParam(QStringLiteral("BNR"), ParamType::Integer, farm);
    m_ds.SetParam(QStringLiteral("JAHR"), ParamType::Integer, year);

    buildBar(RequirementExports::List::Stickstoff, QStringLiteral("SuchEditStickstoff"), QStringLiteral("Kultur"),
             {{BarAction::Berechnen, "btnRechnen_GL", QStringLiteral("Berechnen")},
              {BarAction::ExcelExport, "btnExcelExport", QStringLiteral("Excel-Export")},
              {BarAction::CsvExport, "btnCsvExport", QStringLiteral("CSV-Export")},
              {BarAction::Voriger, "btnVoriger", QStringLiteral("Voriger")},
              {BarAction::Naechster, "btnNaechster", QStringLiteral("Nächster")},
              {BarAction::Merken, "btnNminMerken", QStringLiteral("Nmin merken")},
              {BarAction::Setzen, "btnNminSetzen", QStringLiteral("Nmin setzen")},
              {BarAction::Drucken, "btnErgebnisDrucken", QStringLiteral("Ergebnis drucken")},
              {BarAction::AlleDrucken, "btnAlleDrucken", QStringLiteral("Alle berechneten drucken")}});

    // The order matters: the header-click handler maps a section index into this list, and
    // decorate makes columns 2 and 4 (SchlagName and Parzelle) bold.
    const QList<DataSetModel::Column> columns = {
        {QStringLiteral("Jahr"), QStringLiteral("Jahr")},
        {QStringLiteral("SchlagNr"), QStringLiteral("Schlag-Nr.")},
        {QStringLiteral("SchlagName"), QStringLiteral("SchlagName")},
        {QStringLiteral("S_Feldblock"), QStringLiteral("Feldblock")},
        {QStringLiteral("Parzelle"), QStringLiteral("Parzelle")},
        {QStringLiteral("Groesse"), QStringLiteral("Größe (ha)")},
        {QStringLiteral("Kultur"), QStringLiteral("Kultur nach DüV")},
        {QStringLiteral("Duengebedarf"), QStringLiteral("Düngebedarf (kg N/ha)")},
        {QStringLiteral("Nitratgebiet"), QStringLiteral("Nitratgebiet")},
        {QStringLiteral("S_BG"), QStringLiteral("BG")}};
    buildGrid(QStringLiteral("DBGridAuswertungN"), columns);
    // Only the font role of those two columns is set; every other role and column gets an invalid
    // QVariant.
    m_grid->dataSetModel()->decorate = [](int, int column, int role) -> QVariant {
        if (role == Qt::FontRole && (column == 2 || column == 4)) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return QVariant();
    };
    // A click on a column title makes that column the search field.
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this, columns](int section) { m_such->SuchFeld = columns.value(section).field; });

    m_stack = new QStackedWidget(this);
    m_layout->addWidget(m_stack, 3);
    // The panels must exist before Open, because AfterOpen calls rowChanged, which indexes
    // m_panels and the stack.
    buildPanels();

    // Both scrolling and opening call rowChanged, so the panel and captions also match the first
    // row right after Open.
    m_ds.AfterScroll = [this](TADODataSetMod &) { rowChanged(); };
    m_ds.AfterOpen = [this](TADODataSetMod &) { rowChanged(); };
    connect(&m_ds, &TADODataSetMod::fieldChanged, this, &TStickstoffSeite::fieldChanged);
    // Opened last, so that the handlers above already see the first row.
    m_ds.Open();
}

// Builds the panel of crop group g, which must be 1, 2 or 3: g - 1 indexes kPanelColours and picks
// the panel name (1 arable, 2 grassland, 3 vegetables).
TADOPanel *TStickstoffSeite::makePanel(int g)
{
    auto *panel = new TADOPanel(m_stack);
    panel->setDataSet(&m_ds);
    panel->setObjectName(g == 1   ? QStringLiteral("pnlAuswertAL")
                         : g == 2 ? QStringLiteral("pnlAuswertGL")
                                  : QStringLiteral("pnlAuswertGemuese"));
    panel->setAutoFillBackground(true);
    // The ID selector limits the background to the panel itself, so its child widgets keep their
    // default colours.
    panel->setStyleSheet(
        QStringLiteral("#%1 { background: %2; }").arg(panel->objectName(), QString::fromLatin1(kPanelColours[g - 1])));
    auto *grid = new QGridLayout(panel);
    grid->setVerticalSpacing(2);
    // Every input and caption gets this suffix, e.g. "Nmin_0_30_1", so the same column can exist
    // in three panels under unique object names.
    const QString suffix = QLatin1Char('_') + group(g);
    PanelStyle style;
    style.suffix = suffix;
    // Empty prefixes leave input names as column name plus suffix, which the findChild lookups in
    // rowChanged and the clear button rely on.
    style.editPrefix = style.choicePrefix = style.checkPrefix = QString();
    style.captionPrefix = QString::fromLatin1(kRowPrefix);
    style.flexMaxWidth = 260;
    PanelBuilder b(panel, grid, m_ds, style);
    using Row = PanelRow;
    auto shown = [](const QString &caption, const char *column, int decimals = 1) {
        return Row::shown(caption, QString::fromLatin1(column), decimals);
    };

    QWidget *datum = b.add(
        Row::date(QStringLiteral("Ermittlung Stickstoffdüngebedarf nach DüV am *"), QStringLiteral("BerechnungsDatum"))
            .missingWhen(TFehlerFaeben::cnstFaerbenWennNull)
            .widths(0, 120));
    // A double click on the date writes today's date into BerechnungsDatum.
    setTodayOnDoubleClick(datum, QStringLiteral("BerechnungsDatum"));
    b.add({shown(g == 3 ? QStringLiteral("1. Kultur nach DüV") : QStringLiteral("1. Kultur"), "Kultur"),
           shown(QStringLiteral("2. Stickstoffbedarfswert (kg N/ha)"), "Stickstoffbedarfswert")});
    // Grassland has its own sequence of 14 steps with yield and crude-protein terms and no soil
    // Nmin; groups 1 and 3 share steps 3 to 10.
    if (g == 2) {
        b.add(
            {shown(QStringLiteral("3. Ertragsniveau laut Tabelle (dt TM/ha)"), "Ertragsniveau"),
             shown(QStringLiteral("4. Rohproteingehalt laut Tabelle (% RP in der TM)"), "Rohprotein"),
             shown(QStringLiteral("5."), "TatsErtrag").withCaptionName(QStringLiteral("Ertragsstufe")),
             shown(QStringLiteral("6. tatsächlicher Rohproteingehalt 5-j. Mittel (% RP TM )"), "TatsRohprotein"),
             shown(QStringLiteral("7. Ertragsdifferenz (dt TM/ha)"), "Ertragsdifferenz"),
             shown(QStringLiteral("8. Rohproteindifferenz (% RP in der TM)"), "RohproteinDifferenz"),
             shown(QStringLiteral("9. Stickstoffnachlieferung OrgDung Vorjahr (kg N/ha)"), "StickstoffnachlieferungOD"),
             shown(QStringLiteral("10. Zu-/Abschlag Ertragsdifferenz (kg N/ha)"), "ZuAbschlagErtrag"),
             shown(QStringLiteral("11. Zu-/Abschlag Rohproteindifferenz (kg N/ha)"), "ZuAbschlagRohprotein"),
             shown(QStringLiteral("12. Stickstoffnachlieferung Bodenvorrat (kg N/ha)"), "Stickstoffnachlieferung"),
             shown(QStringLiteral("13. Stickstoffnachlieferung aus Stickstoffbindung         Leguminosen (kg N/ha)"),
                   "StickstoffnachlieferungLegum"),
             shown(QStringLiteral("14. Stickstoffdüngebedarf (kg N/ha)"), "Duengebedarf", 0)});
    } else {
        b.add({shown(QStringLiteral("3. Ertragsniveau laut Tabelle (dt/ha)"), "Ertragsniveau"),
               shown(QStringLiteral("4."), "TatsErtrag").withCaptionName(QStringLiteral("Ertragsstufe")),
               shown(QStringLiteral("5. Ertragsdifferenz (dt/ha)"), "Ertragsdifferenz")});
        // Inserts step 6, the soil layers, between the yield difference and the Nmin sum.
        addSoilNitrogen(b, panel, suffix);
        b.add({shown(QStringLiteral("Summe Nmin / Nmin"), "Nmin"),
               Row::label(QStringLiteral(
                   "Ggf. korrigiert nach MDAE, bei Auswahl „Richtwerte Fachbehörde“ korrigiert nach Steingehalt.")),
               shown(QStringLiteral("7. Zu-/Abschlag Ertragsdifferenz (kg N/ha)"), "ZuAbschlagErtrag"),
               shown(QStringLiteral("8. Stickstoffnachlieferung Bodenvorrat (kg N/ha)"), "Stickstoffnachlieferung")});
        if (g == 1)
            b.add({shown(QStringLiteral("9.1 Stickstoffnachlieferung OrgDung Vorjahr (kg N/ha)"),
                         "StickstoffnachlieferungOD"),
                   shown(QStringLiteral("9.2 verfügbarer N zu Winterraps/Wintergerste (kg N/ha)"),
                         "StickstoffnachlieferungWRWGH")});
        else
            b.add(shown(QStringLiteral("9. Stickstoffnachlieferung OrgDung Vorjahr (kg N/ha)"),
                        "StickstoffnachlieferungOD"));
        b.add({shown(QStringLiteral("10.1. Abschlag Vorfrucht (kg N/ha)"), "VfAbschlag"),
               shown(QStringLiteral("10.2. Abschlag Zwischenfrucht (kg N/ha)"), "ZfAbschlag")});
        // Only the vegetable panel gets the film surcharge and the sampling checkbox.
        if (g == 3)
            b.add({shown(QStringLiteral("11. Zuschlag unter Folie (kg N/ha)"), "ZuschlagFolie"),
                   shown(QStringLiteral("12. Stickstoffdüngebedarf kg (N/ha)"), "Duengebedarf", 0),
                   Row::check(QStringLiteral("Probenahme mindestens 4 Wochen nach Einarbeitung der Vorfrucht"),
                              QStringLiteral("Is1MonatVorher"))
                       .inColumn(0, 2)});
        else
            b.add(shown(QStringLiteral("12. Stickstoffdüngebedarf (kg N/ha)"), "Duengebedarf", 0));
    }
    // The nitrate-area line and the note are filled when a crop is shown.
    b.add({Row::label(QStringLiteral("      Nitratgebiet abzüglich 20 % (kg N/ha)"),
                      QStringLiteral("row_Nitratgebiet") + suffix)
               .inColumn(0),
           Row::label(QString(), QStringLiteral("Nitratgebiet") + suffix).besidePrevious(),
           Row::label(QString(), QStringLiteral("HinweisAuflage") + suffix).inColumn(0, 2)});
    // The note about other fertilising restrictions is written in red; rowChanged sets its text.
    b.input(QStringLiteral("HinweisAuflage") + suffix)->setStyleSheet(QStringLiteral("color: #B00000;"));
    grid->setColumnStretch(2, 1);
    // The stretch on the row after the last one keeps all rows packed at the top of the panel.
    grid->setRowStretch(b.row(), 1);
    return panel;
}

// Builds the soil-nitrogen rows by hand: three layer edits, two origin boxes and the read-only
// depths.
void TStickstoffSeite::addSoilNitrogen(PanelBuilder &b, QWidget *panel, const QString &suffix)
{
    QGridLayout *grid = qobject_cast<QGridLayout *>(panel->layout());
    // Places a caption in column 0 of the builder's current row without advancing it; the layout
    // added with b.row()++ afterwards then shares that row.
    auto label = [&](const QString &caption) { grid->addWidget(new QLabel(caption, panel), b.row(), 0); };
    label(QStringLiteral("6. im Boden verfügbare Stickstoffmenge (kg N/ha)"));
    // The inputs stay direct children of the panel, which checks them for completeness.
    auto *layers = new QHBoxLayout;
    layers->setContentsMargins(0, 0, 0, 0);
    // Each layer edit shows one decimal and is coloured while its value is null.
    for (const auto &[field, caption] : {std::pair{"Nmin_0_30", "0-30 cm *"}, std::pair{"Nmin_30_60", "30-60 cm *"},
                                         std::pair{"Nmin_60_90", "60-90 cm *"}}) {
        layers->addWidget(new QLabel(QString::fromLatin1(caption), panel));
        auto *e = new TDBFlexEdit(panel);
        e->setObjectName(QString::fromLatin1(field) + suffix);
        e->setDataSource(&m_ds, QString::fromLatin1(field));
        e->Genauigkeit = 1;
        e->setFehlerFaerben(TFehlerFaeben::cnstFaerbenWennNull);
        e->setMaximumWidth(70);
        layers->addWidget(e);
        // Only the 60-90 cm edit estimates the third layer on a double click.
        if (QLatin1String(field) == QLatin1String("Nmin_60_90")) {
            e->setToolTip(QStringLiteral("Doppelklick für Berechnung der 3. Schicht aus den Schichten 0 - 60 cm."));
            e->installEventFilter(new PageEventAction(e, QEvent::MouseButtonDblClick, [this] { SchaetzeSchicht3(); }));
        }
    }
    layers->addStretch();
    grid->addLayout(layers, b.row()++, 1);
    // Display order 1, 4, 2 with matching codes; the same list is used for both origin boxes.
    const QStringList origins{OriginText(1), OriginText(4), OriginText(2)};
    b.add(PanelRow::choice(QStringLiteral("Datenherkunft Schicht 1 und 2 *"), QStringLiteral("Quelle_0_30"), origins,
                           {QStringLiteral("1"), QStringLiteral("4"), QStringLiteral("2")})
              .missingWhen(TFehlerFaeben::cnstFaerbenWenn0orLeer)
              .widths(0, 260));
    label(QStringLiteral("Datenherkunft Schicht 3 *"));
    auto *q3layout = new QHBoxLayout;
    q3layout->setContentsMargins(0, 0, 0, 0);
    auto *q3 = new THDBComboBox(panel);
    q3->setObjectName(QStringLiteral("Quelle_60_90") + suffix);
    // The third layer also allows code 3, the value SchaetzeSchicht3 writes before it runs the
    // estimate.
    q3->AnzeigeListe = origins + QStringList{OriginText(3)};
    q3->setItems({QStringLiteral("1"), QStringLiteral("4"), QStringLiteral("2"), QStringLiteral("3")});
    q3->setDataSource(&m_ds, QStringLiteral("Quelle_60_90"));
    q3->Fehler_Faerben = TFehlerFaeben::cnstFaerbenWenn0orLeer;
    q3->setMinimumWidth(260);
    q3layout->addWidget(q3);
    auto *clear = new QPushButton(QStringLiteral("X"), panel);
    clear->setObjectName(QStringLiteral("btnQuelle3Loeschen") + suffix);
    clear->setToolTip(QStringLiteral("Ausgewählte Datenherkunft löschen."));
    clear->setMaximumWidth(28);
    q3layout->addWidget(clear);
    q3layout->addStretch();
    // Writes 0 rather than null, which the box colours as missing; the box is reset by name for
    // groups 1 and 3, the panels that carry soil layers.
    connect(clear, &QPushButton::clicked, this, [this] {
        EnsureEditing(m_ds);
        m_ds.FieldByName(QStringLiteral("Quelle_60_90"))->setValue(0);
        for (const char *name : {"Quelle_60_90_1", "Quelle_60_90_3"})
            if (auto *box = findChild<THDBComboBox *>(QString::fromLatin1(name)))
                box->setCurrentIndex(-1);
    });
    grid->addLayout(q3layout, b.row()++, 1);
    label(QStringLiteral("Bodentiefe nach DüV"));
    auto *depthLayout = new QHBoxLayout;
    depthLayout->setContentsMargins(0, 0, 0, 0);
    // Both depths are read-only whole numbers; a spacing and caption go before the root depth
    // only.
    for (const char *field : {"Probenahmetiefe", "Durchwurzelungstiefe"}) {
        if (QLatin1String(field) == QLatin1String("Durchwurzelungstiefe")) {
            depthLayout->addSpacing(12);
            depthLayout->addWidget(new QLabel(QStringLiteral("bei Durchwurzelungstiefe"), panel));
        }
        auto *e = new TDBFlexEdit(panel);
        e->setObjectName(QString::fromLatin1(field) + suffix);
        e->setDataSource(&m_ds, QString::fromLatin1(field));
        e->Genauigkeit = 0;
        e->setRO(true);
        e->setMaximumWidth(70);
        depthLayout->addWidget(e);
        depthLayout->addWidget(new QLabel(QStringLiteral("cm"), panel));
    }
    depthLayout->addStretch();
    grid->addLayout(depthLayout, b.row()++, 1);
}

void TStickstoffSeite::buildPanels()
{
    // Panel g goes to stack index g - 1, the mapping rowChanged uses to select a panel.
    for (int g = 1; g <= 3; ++g) {
        m_panels[g - 1] = makePanel(g);
        m_stack->addWidget(m_panels[g - 1]);
    }
}

TADOPanel *TStickstoffSeite::panel(int kulturGruppe) const
{
    // Returns nullptr for any group outside 1 to 3.
    return kulturGruppe >= 1 && kulturGruppe <= 3 ? m_panels[kulturGruppe - 1] : nullptr;
}

TADOPanel *TStickstoffSeite::currentPanel() const
{
    return qobject_cast<TADOPanel *>(m_stack->currentWidget());
}

QWidget *TStickstoffSeite::findInput(const QString &objectName) const
{
    // Searches the whole page and returns the first match, so names need their group suffix to be
    // unambiguous.
    return findChild<QWidget *>(objectName);
}

void TStickstoffSeite::rowChanged()
{
    // Nothing changes on an inactive or empty dataset; the last panel stays shown.
    if (!m_ds.Active() || m_ds.IsEmpty())
        return;
    const int g = m_ds.FieldByName(QStringLiteral("KulturGruppe"))->AsInteger();
    // A group outside 1 to 3 falls back to the arable panel, e.g. KulturGruppe 0 shows index 0
    // with suffix "_1".
    const int index = g >= 1 && g <= 3 ? g - 1 : 0;
    m_stack->setCurrentIndex(index);
    const QString suffix = QLatin1Char('_') + group(index + 1);
    const bool after2020 = OrdinanceRules::HasNitrateAreaRules(m_year);
    const bool nitrateArea =
        OrdinanceRules::IsNitrateArea(m_ds.FieldByName(QStringLiteral("RotesGebiet"))->AsInteger());
    TADOPanel *p = m_panels[index];
    auto find = [p](const QString &name) { return p->findChild<QWidget *>(name); };
    // The nitrate-area line shows only when the year has nitrate-area rules and the field lies in
    // such an area.
    for (const QString &name : {QStringLiteral("row_Nitratgebiet") + suffix, QStringLiteral("Nitratgebiet") + suffix})
        if (QWidget *w = find(name))
            w->setVisible(after2020 && nitrateArea);
    if (auto *value = qobject_cast<QLabel *>(find(QStringLiteral("Nitratgebiet") + suffix))) {
        // The reduced value is formatted without decimals; an invalid result leaves the label
        // empty.
        const QVariant v = NitrateAreaValue(m_ds.FieldByName(QStringLiteral("Duengebedarf"))->Value());
        value->setText(v.isValid() ? FormatFixed(0, v.toDouble()) : QString());
    }
    if (auto *hinweis = qobject_cast<QLabel *>(find(QStringLiteral("HinweisAuflage") + suffix))) {
        // The note is visible from the rule year on, but has text only when
        // SonstigDuengebeschraenkung is non-zero.
        hinweis->setVisible(after2020);
        hinweis->setText(
            m_ds.FieldByName(QStringLiteral("SonstigDuengebeschraenkung"))->AsInteger() != 0
                ? QStringLiteral(
                      "Sonstige Düngebeschränkung ausgewählt. Ggf. niedrigerer Düngebedarf als nach DüV möglich.")
                : QString());
    }
    // Searched over the whole page because only the arable panel has these widgets; they are
    // hidden before the rule year whatever panel is shown.
    for (const char *name : {"row_StickstoffnachlieferungWRWGH_1", "StickstoffnachlieferungWRWGH_1"})
        if (QWidget *w = findChild<QWidget *>(QString::fromLatin1(name)))
            w->setVisible(after2020);
    // Grassland numbers the step "5." in dt TM/ha, the others "4." in dt/ha. Before the rule year
    // the caption names a 3-year mean, in a nitrate area the 2015-2019 mean, otherwise a 5-year
    // mean; e.g. grassland in a nitrate area reads "5. tats. Ertragsniveau Mittel 2015-2019 (dt
    // TM/ha)".
    if (auto *caption = qobject_cast<QLabel *>(find(QStringLiteral("row_Ertragsstufe") + suffix))) {
        const QString step = index == 1 ? QStringLiteral("5.") : QStringLiteral("4.");
        const QString unit = index == 1 ? QStringLiteral("(dt TM/ha)") : QStringLiteral("(dt/ha)");
        caption->setText(!after2020 ? QStringLiteral("%1 tatsächliches Ertragsniveau 3-j. Mittel %2").arg(step, unit)
                         : nitrateArea
                             ? QStringLiteral("%1 tats. Ertragsniveau Mittel 2015-2019 %2").arg(step, unit)
                             : QStringLiteral("%1 tatsächliches Ertragsniveau 5-j. Mittel %2").arg(step, unit));
    }
    // Only the grassland panel has this caption; its mean is 5-year from the rule year on and
    // 3-year before.
    if (auto *caption = qobject_cast<QLabel *>(find(QStringLiteral("row_TatsRohprotein_2"))))
        caption->setText(after2020 ? QStringLiteral("6. tatsächlicher Rohproteingehalt 5-j. Mittel (% RP TM )")
                                   : QStringLiteral("6. tatsächlicher Rohproteingehalt 3-j. Mittel (% RP TM )"));
    noteField();
}

void TStickstoffSeite::fieldChanged(TField *field)
{
    // m_applying is set while the page itself writes fields, so those writes are not handled again
    // here.
    if (m_applying || !field)
        return;
    const QString name = field->FieldName();
    if (name == QLatin1String("Nmin_0_30") || name == QLatin1String("Nmin_30_60") ||
        name == QLatin1String("Nmin_60_90")) {
        // The plain sum until the calculation puts the root-zone value in its place.
        m_applying = true;
        m_ds.FieldByName(QStringLiteral("Nmin"))
            ->setValue(PlainNminSum(m_ds.FieldByName(QStringLiteral("Nmin_0_30"))->Value(),
                                    m_ds.FieldByName(QStringLiteral("Nmin_30_60"))->Value(),
                                    m_ds.FieldByName(QStringLiteral("Nmin_60_90"))->Value()));
        m_applying = false;
    } else if (name == QLatin1String("Quelle_0_30") || name == QLatin1String("Quelle_60_90")) {
        // After the box has finished writing its value.
        QTimer::singleShot(0, this, [this] { applyOriginRules(); });
    } else if (name == QLatin1String("BerechnungsDatum")) {
        // A date outside the page's year only informs; the value stays.
        if (DateOutsideYear(field->Value(), m_year))
            ShowInfo(DateOutsideYearMessage());
    }
}

void TStickstoffSeite::applyOriginRules()
{
    if (!m_ds.Active() || m_ds.IsEmpty())
        return;
    // CheckOrigins yields the origin the third layer should have, messages to show and whether to
    // estimate the layer.
    const OriginCheck check = CheckOrigins(m_ds.FieldByName(QStringLiteral("Quelle_0_30"))->Value(),
                                           m_ds.FieldByName(QStringLiteral("Quelle_60_90"))->Value(), m_bundesland);
    m_applying = true;
    const QVariant before = m_ds.FieldByName(QStringLiteral("Quelle_60_90"))->Value();
    // Writes only on a real change; a null stored value and an invalid target count as equal, so
    // no edit is started for nothing.
    if (before != check.q3 && !(before.isNull() && !check.q3.isValid())) {
        EnsureEditing(m_ds);
        // Guarded by m_applying, so this write does not queue another applyOriginRules.
        m_ds.FieldByName(QStringLiteral("Quelle_60_90"))->setValue(check.q3.isValid() ? check.q3 : QVariant());
    }
    m_applying = false;
    // Messages are shown after the guard is cleared, so nothing is left blocked while a message
    // box is open.
    for (const QString &message : check.messages)
        ShowInfo(message);
    if (check.estimate)
        SchaetzeSchicht3();
}

void TStickstoffSeite::SchaetzeSchicht3()
{
    if (!m_ds.Active() || m_ds.IsEmpty())
        return;
    auto v = [this](const char *f) { return m_ds.FieldByName(QString::fromLatin1(f))->Value(); };
    // Returns silently when CanEstimateLayer3 rejects the layers and the origin of layers 1 and 2.
    if (!CanEstimateLayer3(v("Nmin_0_30"), v("Nmin_30_60"), v("Nmin_60_90"), v("Quelle_0_30")))
        return;
    // The row ID is taken before Post and the command, and reread brings that same row back
    // afterwards.
    const int id = currentId();
    m_running = true;
    try {
        EnsureEditing(m_ds);
        m_applying = true;
        // The origin code 3 is written and posted before EstimateLayer3 runs on the connection, so
        // the command works on the stored row.
        m_ds.FieldByName(QStringLiteral("Quelle_60_90"))->setValue(3);
        m_applying = false;
        m_ds.Post();
        // A non-zero count of failures is reported in one message.
        if (const int failures = EstimateLayer3(m_c, id))
            ShowInfo(RuleCommands::FailuresMessage(failures));
    } catch (...) {
        m_applying = false;
        m_running = false;
        throw;
    }
    m_running = false;
    // Reloads the row so the grid and panel show the values the command wrote.
    reread(id);
    emit fieldSelected(m_ds.FieldByName(QStringLiteral("Parzelle"))->AsInteger());
    // Leaves the row in edit mode again after the reread.
    EnsureEditing(m_ds);
}

NitrogenRequirement::Outcome TStickstoffSeite::Berechnen()
{
    // Pending edits are posted first so the calculation reads them from the database.
    PostIfEditing(m_ds);
    if (!m_ds.Active() || m_ds.IsEmpty())
        return Outcome::NotFound;
    TADOPanel *p = currentPanel();
    // An incomplete panel marks and focuses its missing inputs, and nothing is calculated.
    if (p && !p->IsComplete()) {
        ValidateAndFocus(p);
        return Outcome::MissingInput;
    }
    const int id = currentId();
    // The field number is read before the calculation and reread, for the signal below.
    const int parzelle = m_ds.FieldByName(QStringLiteral("Parzelle"))->AsInteger();
    m_running = true;
    Result result;
    {
        // The busy cursor covers only the calculation and is restored before any message is shown.
        BusyCursor busy;
        result = Calculate(m_c, id);
    }
    m_running = false;
    reread(id);
    // A missing field input is reported by signal to the host instead of as a message; failures
    // are reported in every case.
    if (result.outcome == Outcome::MissingInput && result.fieldInput)
        emit fieldInputMissing(parzelle);
    else if (!result.message.isEmpty())
        ShowInfo(result.message);
    if (result.failures > 0)
        ShowInfo(RuleCommands::FailuresMessage(result.failures));
    return result.outcome;
}

void TStickstoffSeite::NminMerken()
{
    // Does nothing on an inactive or empty dataset, so the Setzen button stays as it was.
    if (!m_ds.Active() || m_ds.IsEmpty())
        return;
    // Posting first makes the remembered values include unsaved edits.
    PostIfEditing(m_ds);
    m_remembered.clear();
    // The order of these six fields is the index order NminSetzen reads back.
    for (const char *f : {"Nmin_0_30", "Nmin_30_60", "Nmin_60_90", "Quelle_0_30", "Quelle_60_90", "BerechnungsDatum"})
        m_remembered << m_ds.FieldByName(QString::fromLatin1(f))->Value();
    m_btnSetzen->setEnabled(true);
}

void TStickstoffSeite::NminSetzen()
{
    // Does nothing until something has been remembered.
    if (m_remembered.isEmpty() || !m_ds.Active() || m_ds.IsEmpty())
        return;
    EnsureEditing(m_ds);
    // The guard stops each write from triggering the layer sum or the origin rules, so Nmin is set
    // from the remembered layers afterwards.
    m_applying = true;
    int i = 0;
    for (const char *f : {"Nmin_0_30", "Nmin_30_60", "Nmin_60_90", "Quelle_0_30", "Quelle_60_90", "BerechnungsDatum"})
        m_ds.FieldByName(QString::fromLatin1(f))->setValue(m_remembered.at(i++));
    m_ds.FieldByName(QStringLiteral("Nmin"))
        ->setValue(PlainNminSum(m_remembered.at(0), m_remembered.at(1), m_remembered.at(2)));
    m_applying = false;
    // Posts at once, so the copied values are stored without a further edit.
    m_ds.Post();
}
