#include "TStickstoffSeite.h"

#include "Choices.h"
#include "DBEdits.h"
#include "Dialogs.h"
#include "Edits.h"
#include "FlowLayout.h"
#include "PageEventAction.h"
#include "Panels.h"
#include "RequirementExportActions.h"
#include "RuleCommands.h"
#include "TADOModConnection.h"
#include "TDBGridMod.h"
#include "TextHelpers.h"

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

const char *const kRowPrefix = "row_";

QString group(int g)
{
    return QString::number(g);
}

} // namespace

TStickstoffSeite::TStickstoffSeite(TADOModConnection &connection, int farm, int year, QWidget *parent)
    : QWidget(parent), m_c(connection), m_farm(farm), m_year(year), m_ds(&connection)
{
    setObjectName(QStringLiteral("Stickstoff"));
    m_bundesland = connection
                       .ScalarValue(QStringLiteral("SELECT IFNULL(Bundesland, 0) FROM Betriebe WHERE ID = :f"),
                                    {{QStringLiteral(":f"), farm}})
                       .toInt();
    // The crop rows with what the grid and the panels show of their field.
    m_ds.setObjectName(QStringLiteral("dsAlleAnbau"));
    m_ds.setCommandText(QStringLiteral(
        "SELECT Anbau.*, S.SchlagNr AS SchlagNr, S.SchlagName AS SchlagName, S.Feldblock AS S_Feldblock, S.Groesse AS "
        "Groesse, "
        "S.BG AS S_BG, S.BKR AS S_BKR, S.KeineDuengung AS S_KeineDuengung, S.SonstigDuengebeschraenkung AS "
        "SonstigDuengebeschraenkung, CASE WHEN S.BewirtschaftungsAuflagen = 2 THEN 'ja' ELSE 'nein' END AS "
        "Nitratgebiet "
        "FROM Anbau LEFT JOIN Schlag S ON S.BetriebsNr = Anbau.BetriebsNr AND S.Jahr = Anbau.Jahr AND S.Parzelle = "
        "Anbau.Parzelle WHERE Anbau.BetriebsNr = :BNR AND Anbau.Jahr = :JAHR AND Anbau.FruchtNr >= 1 "
        "ORDER BY Anbau.Parzelle, Anbau.FruchtNr"));
    m_ds.SetParam(QStringLiteral("BNR"), ParamType::Integer, farm);
    m_ds.SetParam(QStringLiteral("JAHR"), ParamType::Integer, year);

    auto *layout = new QVBoxLayout(this);
    // The buttons continue on a second line when the window is too narrow for one.
    auto *bar = new FlowLayout;
    bar->addWidget(new QLabel(QStringLiteral("Suchen"), this));
    m_such = new TSuchEdit(this);
    m_such->setObjectName(QStringLiteral("SuchEditStickstoff"));
    m_such->setDataset(&m_ds);
    m_such->SuchFeld = QStringLiteral("Kultur");
    bar->addWidget(m_such);
    auto button = [&](const char *name, const QString &caption) {
        auto *b = new THTBitBtn(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        bar->addWidget(b);
        return b;
    };
    THTBitBtn *rechnen = button("btnRechnen_GL", QStringLiteral("Berechnen"));
    THTBitBtn *excel = button("btnExcelExport", QStringLiteral("Excel-Export"));
    THTBitBtn *csv = button("btnCsvExport", QStringLiteral("CSV-Export"));
    THTBitBtn *prior = button("btnVoriger", QStringLiteral("Voriger"));
    THTBitBtn *next = button("btnNaechster", QStringLiteral("Nächster"));
    THTBitBtn *merken = button("btnNminMerken", QStringLiteral("Nmin merken"));
    m_btnSetzen = button("btnNminSetzen", QStringLiteral("Nmin setzen"));
    m_btnSetzen->setEnabled(false);
    THTBitBtn *drucken = button("btnErgebnisDrucken", QStringLiteral("Ergebnis drucken"));
    THTBitBtn *alle = button("btnAlleDrucken", QStringLiteral("Alle berechneten drucken"));
    layout->addLayout(bar);
    connect(rechnen, &QPushButton::clicked, this, [this] { Berechnen(); });
    connect(excel, &QPushButton::clicked, this, &TStickstoffSeite::exportExcel);
    connect(csv, &QPushButton::clicked, this, &TStickstoffSeite::exportCsv);
    connect(this, &TStickstoffSeite::exportExcel, this,
            [this] { RequirementExportActions::ExcelExport(m_c, RequirementExports::List::Stickstoff, m_farm, m_year, m_ds); });
    connect(this, &TStickstoffSeite::exportCsv, this,
            [this] { RequirementExportActions::CsvExport(m_c, RequirementExports::List::Stickstoff, m_farm, m_year, m_ds); });
    connect(prior, &QPushButton::clicked, this, [this] {
        PostIfEditing(m_ds);
        m_ds.Prior();
    });
    connect(next, &QPushButton::clicked, this, [this] {
        PostIfEditing(m_ds);
        m_ds.Next();
    });
    connect(merken, &QPushButton::clicked, this, [this] { NminMerken(); });
    connect(m_btnSetzen, &QPushButton::clicked, this, [this] { NminSetzen(); });
    connect(drucken, &QPushButton::clicked, this, &TStickstoffSeite::printResult);
    connect(alle, &QPushButton::clicked, this, &TStickstoffSeite::printAllCalculated);
    // A text beginning with a digit is a field number; any other text a crop name.
    connect(m_such, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (!text.isEmpty() && text.at(0).isDigit()) {
            const int number = text.toInt();
            emit fieldNumberSought(number);
            m_ds.Locate(QStringLiteral("SchlagNr"), {number});
        } else if (!text.isEmpty()) {
            m_such->search(text);
        }
    });

    m_grid = new TDBGridMod(this);
    m_grid->setObjectName(QStringLiteral("DBGridAuswertungN"));
    m_grid->setTitleClickSorts(false);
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
    m_grid->setDataSet(&m_ds, columns);
    m_grid->SuchEdit = m_such;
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
    layout->addWidget(m_grid, 2);

    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack, 3);
    buildPanels();

    m_ds.AfterScroll = [this](TADODataSetMod &) { rowChanged(); };
    m_ds.AfterOpen = [this](TADODataSetMod &) { rowChanged(); };
    connect(&m_ds, &TADODataSetMod::fieldChanged, this, &TStickstoffSeite::fieldChanged);
    m_ds.Open();
}

TADOPanel *TStickstoffSeite::makePanel(int g)
{
    auto *panel = new TADOPanel(m_stack);
    panel->setDataSet(&m_ds);
    panel->setObjectName(g == 1   ? QStringLiteral("pnlAuswertAL")
                         : g == 2 ? QStringLiteral("pnlAuswertGL")
                                  : QStringLiteral("pnlAuswertGemuese"));
    panel->setAutoFillBackground(true);
    panel->setStyleSheet(
        QStringLiteral("#%1 { background: %2; }").arg(panel->objectName(), QString::fromLatin1(kPanelColours[g - 1])));
    auto *grid = new QGridLayout(panel);
    grid->setVerticalSpacing(2);
    int row = 0;
    const QString suffix = QLatin1Char('_') + group(g);
    auto label = [&](const QString &caption, const QString &name = QString()) {
        auto *l = new QLabel(caption, panel);
        if (!name.isEmpty())
            l->setObjectName(QString::fromLatin1(kRowPrefix) + name + suffix);
        grid->addWidget(l, row, 0);
        return l;
    };
    auto show = [&](const QString &caption, const char *field, int decimals = 1, const QString &name = QString()) {
        label(caption, name.isEmpty() ? QString::fromLatin1(field) : name);
        auto *e = new TDBFlexEdit(panel);
        e->setObjectName(QString::fromLatin1(field) + suffix);
        e->setDataSource(&m_ds, QString::fromLatin1(field));
        e->Genauigkeit = decimals;
        e->setRO(true);
        e->setMaximumWidth(260);
        grid->addWidget(e, row++, 1);
        return e;
    };

    label(QStringLiteral("Ermittlung Stickstoffdüngebedarf nach DüV am *"));
    auto *datum = new TDBDatumStringEdit(panel);
    datum->setObjectName(QStringLiteral("BerechnungsDatum") + suffix);
    datum->setDataSource(&m_ds, QStringLiteral("BerechnungsDatum"));
    datum->setFehlerFaerben(TFehlerFaeben::cnstFaerbenWennNull);
    datum->setMaximumWidth(120);
    datum->installEventFilter(new PageEventAction(datum, QEvent::MouseButtonDblClick, [this] {
        EnsureEditing(m_ds);
        m_ds.FieldByName(QStringLiteral("BerechnungsDatum"))->setValue(QDateTime(QDate::currentDate(), QTime(0, 0)));
    }));
    grid->addWidget(datum, row++, 1);
    show(g == 3 ? QStringLiteral("1. Kultur nach DüV") : QStringLiteral("1. Kultur"), "Kultur");
    show(QStringLiteral("2. Stickstoffbedarfswert (kg N/ha)"), "Stickstoffbedarfswert");
    if (g == 2) {
        show(QStringLiteral("3. Ertragsniveau laut Tabelle (dt TM/ha)"), "Ertragsniveau");
        show(QStringLiteral("4. Rohproteingehalt laut Tabelle (% RP in der TM)"), "Rohprotein");
        show(QStringLiteral("5."), "TatsErtrag", 1, QStringLiteral("Ertragsstufe"));
        show(QStringLiteral("6. tatsächlicher Rohproteingehalt 5-j. Mittel (% RP TM )"), "TatsRohprotein", 1,
             QStringLiteral("TatsRohprotein"));
        show(QStringLiteral("7. Ertragsdifferenz (dt TM/ha)"), "Ertragsdifferenz");
        show(QStringLiteral("8. Rohproteindifferenz (% RP in der TM)"), "RohproteinDifferenz");
        show(QStringLiteral("9. Stickstoffnachlieferung OrgDung Vorjahr (kg N/ha)"), "StickstoffnachlieferungOD");
        show(QStringLiteral("10. Zu-/Abschlag Ertragsdifferenz (kg N/ha)"), "ZuAbschlagErtrag");
        show(QStringLiteral("11. Zu-/Abschlag Rohproteindifferenz (kg N/ha)"), "ZuAbschlagRohprotein");
        show(QStringLiteral("12. Stickstoffnachlieferung Bodenvorrat (kg N/ha)"), "Stickstoffnachlieferung");
        show(QStringLiteral("13. Stickstoffnachlieferung aus Stickstoffbindung         Leguminosen (kg N/ha)"),
             "StickstoffnachlieferungLegum");
        show(QStringLiteral("14. Stickstoffdüngebedarf (kg N/ha)"), "Duengebedarf", 0);
    } else {
        show(QStringLiteral("3. Ertragsniveau laut Tabelle (dt/ha)"), "Ertragsniveau");
        show(QStringLiteral("4."), "TatsErtrag", 1, QStringLiteral("Ertragsstufe"));
        show(QStringLiteral("5. Ertragsdifferenz (dt/ha)"), "Ertragsdifferenz");
        label(QStringLiteral("6. im Boden verfügbare Stickstoffmenge (kg N/ha)"));
        // The inputs stay direct children of the panel, which checks them for completeness.
        auto *layers = new QHBoxLayout;
        layers->setContentsMargins(0, 0, 0, 0);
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
            if (QLatin1String(field) == QLatin1String("Nmin_60_90")) {
                e->setToolTip(QStringLiteral("Doppelklick für Berechnung der 3. Schicht aus den Schichten 0 - 60 cm."));
                e->installEventFilter(new PageEventAction(e, QEvent::MouseButtonDblClick, [this] { SchaetzeSchicht3(); }));
            }
        }
        layers->addStretch();
        grid->addLayout(layers, row++, 1);
        const QStringList origins{OriginText(1), OriginText(4), OriginText(2)};
        label(QStringLiteral("Datenherkunft Schicht 1 und 2 *"));
        auto *q1 = new THDBComboBox(panel);
        q1->setObjectName(QStringLiteral("Quelle_0_30") + suffix);
        q1->AnzeigeListe = origins;
        q1->setItems({QStringLiteral("1"), QStringLiteral("4"), QStringLiteral("2")});
        q1->setDataSource(&m_ds, QStringLiteral("Quelle_0_30"));
        q1->Fehler_Faerben = TFehlerFaeben::cnstFaerbenWenn0orLeer;
        q1->setMaximumWidth(260);
        grid->addWidget(q1, row++, 1);
        label(QStringLiteral("Datenherkunft Schicht 3 *"));
        auto *q3layout = new QHBoxLayout;
        q3layout->setContentsMargins(0, 0, 0, 0);
        auto *q3 = new THDBComboBox(panel);
        q3->setObjectName(QStringLiteral("Quelle_60_90") + suffix);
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
        connect(clear, &QPushButton::clicked, this, [this] {
            EnsureEditing(m_ds);
            m_ds.FieldByName(QStringLiteral("Quelle_60_90"))->setValue(0);
            for (const char *name : {"Quelle_60_90_1", "Quelle_60_90_3"})
                if (auto *box = findChild<THDBComboBox *>(QString::fromLatin1(name)))
                    box->setCurrentIndex(-1);
        });
        grid->addLayout(q3layout, row++, 1);
        label(QStringLiteral("Bodentiefe nach DüV"));
        auto *depthLayout = new QHBoxLayout;
        depthLayout->setContentsMargins(0, 0, 0, 0);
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
        grid->addLayout(depthLayout, row++, 1);
        show(QStringLiteral("Summe Nmin / Nmin"), "Nmin");
        auto *note = new QLabel(
            QStringLiteral(
                "Ggf. korrigiert nach MDAE, bei Auswahl „Richtwerte Fachbehörde“ korrigiert nach Steingehalt."),
            panel);
        grid->addWidget(note, row++, 1);
        show(QStringLiteral("7. Zu-/Abschlag Ertragsdifferenz (kg N/ha)"), "ZuAbschlagErtrag");
        show(QStringLiteral("8. Stickstoffnachlieferung Bodenvorrat (kg N/ha)"), "Stickstoffnachlieferung");
        if (g == 1) {
            show(QStringLiteral("9.1 Stickstoffnachlieferung OrgDung Vorjahr (kg N/ha)"), "StickstoffnachlieferungOD");
            show(QStringLiteral("9.2 verfügbarer N zu Winterraps/Wintergerste (kg N/ha)"),
                 "StickstoffnachlieferungWRWGH");
        } else {
            show(QStringLiteral("9. Stickstoffnachlieferung OrgDung Vorjahr (kg N/ha)"), "StickstoffnachlieferungOD");
        }
        show(QStringLiteral("10.1. Abschlag Vorfrucht (kg N/ha)"), "VfAbschlag");
        show(QStringLiteral("10.2. Abschlag Zwischenfrucht (kg N/ha)"), "ZfAbschlag");
        if (g == 3) {
            show(QStringLiteral("11. Zuschlag unter Folie (kg N/ha)"), "ZuschlagFolie");
            show(QStringLiteral("12. Stickstoffdüngebedarf kg (N/ha)"), "Duengebedarf", 0);
            auto *box = new THDBCheckBox(
                QStringLiteral("Probenahme mindestens 4 Wochen nach Einarbeitung der Vorfrucht"), panel);
            box->setObjectName(QStringLiteral("Is1MonatVorher") + suffix);
            box->setDataSource(&m_ds, QStringLiteral("Is1MonatVorher"));
            grid->addWidget(box, row++, 0, 1, 2);
        } else {
            show(QStringLiteral("12. Stickstoffdüngebedarf (kg N/ha)"), "Duengebedarf", 0);
        }
    }
    label(QStringLiteral("      Nitratgebiet abzüglich 20 % (kg N/ha)"), QStringLiteral("Nitratgebiet"));
    auto *nitrate = new QLabel(panel);
    nitrate->setObjectName(QStringLiteral("Nitratgebiet") + suffix);
    grid->addWidget(nitrate, row++, 1);
    auto *hinweis = new QLabel(panel);
    hinweis->setObjectName(QStringLiteral("HinweisAuflage") + suffix);
    hinweis->setStyleSheet(QStringLiteral("color: #B00000;"));
    grid->addWidget(hinweis, row++, 0, 1, 2);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(row, 1);
    return panel;
}

void TStickstoffSeite::buildPanels()
{
    for (int g = 1; g <= 3; ++g) {
        m_panels[g - 1] = makePanel(g);
        m_stack->addWidget(m_panels[g - 1]);
    }
}

TADOPanel *TStickstoffSeite::panel(int kulturGruppe) const
{
    return kulturGruppe >= 1 && kulturGruppe <= 3 ? m_panels[kulturGruppe - 1] : nullptr;
}

TADOPanel *TStickstoffSeite::currentPanel() const
{
    return qobject_cast<TADOPanel *>(m_stack->currentWidget());
}

QWidget *TStickstoffSeite::findInput(const QString &objectName) const
{
    return findChild<QWidget *>(objectName);
}

int TStickstoffSeite::currentId() const
{
    return m_ds.Active() && !m_ds.IsEmpty() ? m_ds.FieldByName(QStringLiteral("ID"))->AsInteger() : 0;
}

void TStickstoffSeite::rowChanged()
{
    if (!m_ds.Active() || m_ds.IsEmpty())
        return;
    const int g = m_ds.FieldByName(QStringLiteral("KulturGruppe"))->AsInteger();
    const int index = g >= 1 && g <= 3 ? g - 1 : 0;
    m_stack->setCurrentIndex(index);
    const QString suffix = QLatin1Char('_') + group(index + 1);
    const bool after2020 = m_year > 2020;
    const bool nitrateArea = m_ds.FieldByName(QStringLiteral("RotesGebiet"))->AsInteger() == 2;
    TADOPanel *p = m_panels[index];
    auto find = [p](const QString &name) { return p->findChild<QWidget *>(name); };
    for (const QString &name : {QStringLiteral("row_Nitratgebiet") + suffix, QStringLiteral("Nitratgebiet") + suffix})
        if (QWidget *w = find(name))
            w->setVisible(after2020 && nitrateArea);
    if (auto *value = qobject_cast<QLabel *>(find(QStringLiteral("Nitratgebiet") + suffix))) {
        const QVariant v = NitrateAreaValue(m_ds.FieldByName(QStringLiteral("Duengebedarf"))->Value());
        value->setText(v.isValid() ? FormatFixed(0, v.toDouble()) : QString());
    }
    if (auto *hinweis = qobject_cast<QLabel *>(find(QStringLiteral("HinweisAuflage") + suffix))) {
        hinweis->setVisible(after2020);
        hinweis->setText(
            m_ds.FieldByName(QStringLiteral("SonstigDuengebeschraenkung"))->AsInteger() != 0
                ? QStringLiteral(
                      "Sonstige Düngebeschränkung ausgewählt. Ggf. niedrigerer Düngebedarf als nach DüV möglich.")
                : QString());
    }
    for (const char *name : {"row_StickstoffnachlieferungWRWGH_1", "StickstoffnachlieferungWRWGH_1"})
        if (QWidget *w = findChild<QWidget *>(QString::fromLatin1(name)))
            w->setVisible(after2020);
    if (auto *caption = qobject_cast<QLabel *>(find(QStringLiteral("row_Ertragsstufe") + suffix))) {
        const QString step = index == 1 ? QStringLiteral("5.") : QStringLiteral("4.");
        const QString unit = index == 1 ? QStringLiteral("(dt TM/ha)") : QStringLiteral("(dt/ha)");
        caption->setText(!after2020 ? QStringLiteral("%1 tatsächliches Ertragsniveau 3-j. Mittel %2").arg(step, unit)
                         : nitrateArea
                             ? QStringLiteral("%1 tats. Ertragsniveau Mittel 2015-2019 %2").arg(step, unit)
                             : QStringLiteral("%1 tatsächliches Ertragsniveau 5-j. Mittel %2").arg(step, unit));
    }
    if (auto *caption = qobject_cast<QLabel *>(find(QStringLiteral("row_TatsRohprotein_2"))))
        caption->setText(after2020 ? QStringLiteral("6. tatsächlicher Rohproteingehalt 5-j. Mittel (% RP TM )")
                                   : QStringLiteral("6. tatsächlicher Rohproteingehalt 3-j. Mittel (% RP TM )"));
    const int parzelle = m_ds.FieldByName(QStringLiteral("Parzelle"))->AsInteger();
    if (parzelle != m_lastParzelle) {
        m_lastParzelle = parzelle;
        emit fieldSelected(parzelle);
    }
}

void TStickstoffSeite::fieldChanged(TField *field)
{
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
        if (DateOutsideYear(field->Value(), m_year))
            ShowInfo(DateOutsideYearMessage());
    }
}

void TStickstoffSeite::applyOriginRules()
{
    if (!m_ds.Active() || m_ds.IsEmpty())
        return;
    const OriginCheck check = CheckOrigins(m_ds.FieldByName(QStringLiteral("Quelle_0_30"))->Value(),
                                           m_ds.FieldByName(QStringLiteral("Quelle_60_90"))->Value(), m_bundesland);
    m_applying = true;
    const QVariant before = m_ds.FieldByName(QStringLiteral("Quelle_60_90"))->Value();
    if (before != check.q3 && !(before.isNull() && !check.q3.isValid())) {
        EnsureEditing(m_ds);
        m_ds.FieldByName(QStringLiteral("Quelle_60_90"))->setValue(check.q3.isValid() ? check.q3 : QVariant());
    }
    m_applying = false;
    for (const QString &message : check.messages)
        ShowInfo(message);
    if (check.estimate)
        SchaetzeSchicht3();
}

void TStickstoffSeite::reread(int id)
{
    m_ds.DisableControls();
    m_ds.Requery();
    if (id > 0)
        m_ds.Locate(QStringLiteral("ID"), {id});
    m_ds.EnableControls();
    rowChanged();
}

void TStickstoffSeite::SchaetzeSchicht3()
{
    if (!m_ds.Active() || m_ds.IsEmpty())
        return;
    auto v = [this](const char *f) { return m_ds.FieldByName(QString::fromLatin1(f))->Value(); };
    if (!CanEstimateLayer3(v("Nmin_0_30"), v("Nmin_30_60"), v("Nmin_60_90"), v("Quelle_0_30")))
        return;
    const int id = currentId();
    m_running = true;
    try {
        EnsureEditing(m_ds);
        m_applying = true;
        m_ds.FieldByName(QStringLiteral("Quelle_60_90"))->setValue(3);
        m_applying = false;
        m_ds.Post();
        if (const int failures = EstimateLayer3(m_c, id))
            ShowInfo(RuleCommands::FailuresMessage(failures));
    } catch (...) {
        m_applying = false;
        m_running = false;
        throw;
    }
    m_running = false;
    reread(id);
    emit fieldSelected(m_ds.FieldByName(QStringLiteral("Parzelle"))->AsInteger());
    EnsureEditing(m_ds);
}

NitrogenRequirement::Outcome TStickstoffSeite::Berechnen()
{
    PostIfEditing(m_ds);
    if (!m_ds.Active() || m_ds.IsEmpty())
        return Outcome::NotFound;
    TADOPanel *p = currentPanel();
    if (p && !p->IsComplete()) {
        ValidateAndFocus(p);
        return Outcome::MissingInput;
    }
    const int id = currentId();
    const int parzelle = m_ds.FieldByName(QStringLiteral("Parzelle"))->AsInteger();
    m_running = true;
    Result result;
    {
        BusyCursor busy;
        result = Calculate(m_c, id);
    }
    m_running = false;
    reread(id);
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
    if (!m_ds.Active() || m_ds.IsEmpty())
        return;
    PostIfEditing(m_ds);
    m_remembered.clear();
    for (const char *f : {"Nmin_0_30", "Nmin_30_60", "Nmin_60_90", "Quelle_0_30", "Quelle_60_90", "BerechnungsDatum"})
        m_remembered << m_ds.FieldByName(QString::fromLatin1(f))->Value();
    m_btnSetzen->setEnabled(true);
}

void TStickstoffSeite::NminSetzen()
{
    if (m_remembered.isEmpty() || !m_ds.Active() || m_ds.IsEmpty())
        return;
    EnsureEditing(m_ds);
    m_applying = true;
    int i = 0;
    for (const char *f : {"Nmin_0_30", "Nmin_30_60", "Nmin_60_90", "Quelle_0_30", "Quelle_60_90", "BerechnungsDatum"})
        m_ds.FieldByName(QString::fromLatin1(f))->setValue(m_remembered.at(i++));
    m_ds.FieldByName(QStringLiteral("Nmin"))
        ->setValue(PlainNminSum(m_remembered.at(0), m_remembered.at(1), m_remembered.at(2)));
    m_applying = false;
    m_ds.Post();
}

void TStickstoffSeite::Enter(int parzelle)
{
    reread(0);
    if (parzelle != 0)
        m_ds.Locate(QStringLiteral("Parzelle"), {parzelle});
    rowChanged();
}

int TStickstoffSeite::Leave()
{
    PostIfEditing(m_ds);
    return m_ds.Active() && !m_ds.IsEmpty() ? m_ds.FieldByName(QStringLiteral("Parzelle"))->AsInteger() : 0;
}
