/*
 * Shows the year's fields with a nitrate-area flag and, below the list, a scrolling panel for the
 * soil analysis, the crop sequence and the results in kg P2O5 and kg P. Two more data sets feed
 * the crop boxes: one for main, preceding and following crops, one for catch crops. `fieldChanged`
 * reacts to edits. It converts between the P and P2O5 contents, warns about the calculation year,
 * hides inputs for EUF and applies crop choices after the box has written its value. `Berechnen`
 * posts, calculates by row ID, requeries and routes the outcome to messages, focus or the host's
 * signals. `m_applying` keeps writes made by code from starting `fieldChanged` again.
 */
#include "requirement/ui/TPhosphorSeite.h"

#include "controls/Choices.h"
#include "controls/DBEdits.h"
#include "controls/Edits.h"
#include "controls/Panels.h"
#include "controls/TDBGridMod.h"
#include "requirement/FieldsAndCrops.h"
#include "requirement/PhosphateContentClass.h"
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
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

using namespace PhosphateRequirement;

namespace {

QString fixed(const TField *f, int decimals = 2)
{
    // A missing field or a NULL value shows an en dash. Any other value is formatted with the
    // given number of decimals, 2 unless stated.
    return f && !f->IsNull() ? FormatFixed(decimals, f->AsFloat()) : QStringLiteral("–");
}

} // namespace

TPhosphorSeite::TPhosphorSeite(TADOModConnection &connection, int farm, int year, QWidget *parent)
    : TBedarfSeite(connection, farm, year, parent), m_dsKulturen(&connection), m_dsZwischenfruechte(&connection)
{
    setObjectName(QStringLiteral("Phosphor"));
    m_ds.setObjectName(QStringLiteral("dsSchlagPhosphor"));
    // Unlike the autumn pages there is no page filter, so every field of the farm and year is
    // listed.
    m_ds.setCommandText(QStringLiteral("SELECT Schlag.*, CASE WHEN %1 THEN 'ja' ELSE "
                                       "'nein' END AS Nitratgebiet FROM Schlag WHERE Schlag.BetriebsNr = :BNR AND "
                                       "Schlag.Jahr = :JAHR ORDER BY Schlag.Parzelle")
                            .arg(OrdinanceRules::SqlIsNitrateArea(QStringLiteral("Schlag.BewirtschaftungsAuflagen"))));
    m_ds.SetParam(QStringLiteral("BNR"), ParamType::Integer, farm);
    m_ds.SetParam(QStringLiteral("JAHR"), ParamType::Integer, year);
    // The crop lists: no fallow for main, preceding and following crops; catch crops only from their groups.
    m_dsKulturen.setCommandText(
        QStringLiteral("SELECT FA_NR, Kultur FROM S_KulturenNP WHERE BetriebsNr = :BetriebsNr AND Auswahl <> 0 AND "
                       "IFNULL(Kultur, '') <> '' AND IFNULL(FRU_ARTGRNR, 0) <> 750 ORDER BY Kultur"));
    m_dsKulturen.SetParam(QStringLiteral("BetriebsNr"), ParamType::Integer, farm);
    // Both lists are opened before the panel is built, so the crop boxes have their rows when they
    // appear.
    m_dsKulturen.Open();
    m_dsZwischenfruechte.setCommandText(
        QStringLiteral("SELECT FA_NR, Kultur FROM S_KulturenNP WHERE BetriebsNr = :BetriebsNr AND Auswahl <> 0 AND "
                       "IFNULL(Kultur, '') <> '' AND FRU_ARTGRNR IN (310, 740) ORDER BY Kultur"));
    m_dsZwischenfruechte.SetParam(QStringLiteral("BetriebsNr"), ParamType::Integer, farm);
    m_dsZwischenfruechte.Open();

    buildBar(RequirementExports::List::Phosphor, QStringLiteral("SuchEditPhosphor"), QStringLiteral("SchlagName"),
             {{BarAction::Berechnen, "btnPhosphorRechnen", QStringLiteral("Berechnen")},
              {BarAction::ExcelExport, "btnPhosphorExcel", QStringLiteral("Excel-Export")},
              {BarAction::CsvExport, "btnPhosphorCsv", QStringLiteral("CSV-Export")},
              {BarAction::Merken, "btnDatumMethodeMerken", QStringLiteral("Datum/ Methode merken")},
              {BarAction::Setzen, "btnDatumMethodeSetzen", QStringLiteral("Datum/ Methode setzen")},
              {BarAction::Drucken, "btnPhosphorDrucken", QStringLiteral("Ergebnis drucken")},
              {BarAction::AlleDrucken, "btnPhosphorAlleDrucken", QStringLiteral("Alle berechneten drucken")},
              {BarAction::Voriger, "btnPhosphorVoriger", QStringLiteral("Voriger")},
              {BarAction::Naechster, "btnPhosphorNaechster", QStringLiteral("Nächster")}});
    // Collected right after the bar exists, because `barButton` looks through it. `applyMethod`
    // hides these three buttons for EUF analyses.
    m_calcButtons = {barButton(BarAction::Berechnen), barButton(BarAction::Drucken), barButton(BarAction::ExcelExport)};
    // Built after the bar, so the grid is linked to the search edit `SuchEditPhosphor`.
    buildGrid(QStringLiteral("DBGridAuswertungP"),
              {{QStringLiteral("Jahr"), QStringLiteral("Jahr")},
               {QStringLiteral("SchlagNr"), QStringLiteral("SchlagNr")},
               {QStringLiteral("SchlagName"), QStringLiteral("SchlagName")},
               {QStringLiteral("Feldblock"), QStringLiteral("Feldblock")},
               {QStringLiteral("Parzelle"), QStringLiteral("Parzelle")},
               {QStringLiteral("Groesse"), QStringLiteral("Größe (ha)")},
               {QStringLiteral("Kultur"), QStringLiteral("aktuelle Kultur nach DüV entspr. Anbau")},
               {QStringLiteral("P_DuengeBedarf"), QStringLiteral("Düngebedarf (kg P/ha)")},
               {QStringLiteral("P2O5_DuengeBedarf"), QStringLiteral("kg P2O5/ha")},
               {QStringLiteral("Nitratgebiet"), QStringLiteral("Nitratgebiet")}});
    buildPanel();

    m_ds.AfterScroll = [this](TADODataSetMod &) { rowChanged(); };
    // `FindField` skips a missing column. The format only changes what the list shows, not the
    // stored two-decimal value.
    m_ds.AfterOpen = [this](TADODataSetMod &ds) {
        // The list shows the requirements in whole kilograms, as the printed report does.
        for (const char *name : {"P_DuengeBedarf", "P2O5_DuengeBedarf"})
            if (TField *f = ds.FindField(QString::fromLatin1(name)))
                f->DisplayFormat = QStringLiteral("0");
        rowChanged();
    };
    connect(&m_ds, &TADODataSetMod::fieldChanged, this, &TPhosphorSeite::fieldChanged);
    m_ds.Open();
}

namespace {

PanelRow number(const QString &caption, const char *column, TDatenTyp type = TDatenTyp::dtFloat, int decimals = 1,
                bool mandatory = false)
{
    // A mandatory input is marked while it is NULL, any other is never marked. The defaults are a
    // float with 1 decimal.
    return PanelRow::flex(caption, QString::fromLatin1(column), type, decimals)
        .missingWhen(mandatory ? TFehlerFaeben::cnstFaerbenWennNull : TFehlerFaeben::cnstNichtFaeben);
}

// A result; one without caption stands beside the one before.
PanelRow result(const QString &caption, const char *column, TDatenTyp type, int decimals, int col = 1)
{
    // The P results use column 2 beside their P2O5 twin in column 1, e.g. P_EGes beside P2O5_EGes,
    // because they have no caption of their own.
    const PanelRow r = PanelRow::flex(caption, QString::fromLatin1(column), type, decimals).asReadOnly().inColumn(col);
    return caption.isEmpty() ? r.besidePrevious() : r;
}

// A crop of the calculation period; the measuring base of the chosen crop is shown beside it.
PanelRow crop(const QString &caption, const char *column, TADODataSetMod &list, bool mandatory = false)
{
    // The box stores FA_NR and shows Kultur. The side label is named lblBasis plus the column,
    // which `rowChanged` uses to find it and fill in the measuring base.
    return PanelRow::lookUp(caption, QString::fromLatin1(column), &list, QStringLiteral("FA_NR"),
                            QStringLiteral("Kultur"))
        .missingWhen(mandatory ? TFehlerFaeben::cnstFaerbenWenn0orLeer : TFehlerFaeben::cnstNichtFaeben)
        .withSideLabel(QStringLiteral("lblBasis") + QLatin1String(column));
}

PanelRow removed(const QString &hint, std::function<void()> action)
{
    // The delete button stands in column 5 on the row of the crop before it.
    return PanelRow::button(hint, std::move(action)).besidePrevious().inColumn(5);
}

// A check box at column 0 starts a row; further right it stands beside the row before.
PanelRow check(const QString &caption, const char *column, int col, const QString &hint = QString())
{
    const PanelRow r = PanelRow::check(caption, QString::fromLatin1(column)).inColumn(col).withTip(hint);
    return col != 0 ? r.besidePrevious() : r;
}

PanelRow choice(const QString &caption, const char *column, const char *name, const QStringList &choices,
                const QStringList &values)
{
    // Each caption stores the value at the same index, e.g. Grünland stores "2". The box is marked
    // while 0 or empty.
    return PanelRow::choice(caption, QString::fromLatin1(column), choices, values)
        .missingWhen(TFehlerFaeben::cnstFaerbenWenn0orLeer)
        .withName(QString::fromLatin1(name));
}

} // namespace

void TPhosphorSeite::buildPanel()
{
    m_panel = new TADOPanel(this);
    m_panel->setObjectName(QStringLiteral("pnlPhosphor"));
    m_panel->setDataSet(&m_ds);
    auto *grid = new QGridLayout(m_panel);
    grid->setVerticalSpacing(2);
    auto *heading = new QLabel(QStringLiteral("Ermittlung Phosphordüngebedarf"), m_panel);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    grid->addWidget(heading, 0, 0, 1, 4);
    m_oeko = new QLabel(m_panel);
    m_oeko->setObjectName(QStringLiteral("lblOeko"));
    grid->addWidget(m_oeko, 1, 0, 1, 4);

    PanelStyle style;
    style.flexMaxWidth = 110;
    style.lookUpMinWidth = 260;
    PanelBuilder b(m_panel, grid, m_ds, style);
    // Builder rows start at 2, below the heading in row 0 and the farming-mode label in row 1.
    b.row() = 2;
    QWidget *datum =
        b.add(number(QStringLiteral("Berechnungsdatum *"), "P_BerechnungsDatum", TDatenTyp::dtDatum, 0, true));
    setTodayOnDoubleClick(datum, QStringLiteral("P_BerechnungsDatum"));
    // A key press in the list moves the focus to the calculation date.
    m_grid->installEventFilter(new PageEventAction(m_grid, QEvent::KeyPress, [datum] { datum->setFocus(); }));
    b.add({number(QStringLiteral("P2O5-Gehalt Boden (mg/100g) *"), "P2O5_Gehalt", TDatenTyp::dtFloat, 2, true),
           number(QStringLiteral("P-Gehalt Boden (mg/100g) *"), "P_Gehalt", TDatenTyp::dtFloat, 2, true),
           number(QStringLiteral("Analysedatum *"), "P_AnalyseDatum", TDatenTyp::dtDatum, 0, true),
           choice(QStringLiteral("Analysemethode *"), "P_Methode", "cbbP_MethodeP",
                  {QStringLiteral("CAL"), QStringLiteral("DL"), QStringLiteral("EUF")},
                  {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}),
           choice(QStringLiteral("Nutzungsform *"), "NutzungsForm", "cbbNutzungsFormP",
                  {QStringLiteral("Ackerland"), QStringLiteral("Grünland"), QStringLiteral("Brache")},
                  {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4")}),
           result(QStringLiteral("Einstufung in Gehaltsklasse"), "P_GehaltsKlasse", TDatenTyp::dtString, 0),

           crop(QStringLiteral("Vorfrucht der Hauptfrucht *"), "Vorfrucht", m_dsKulturen, true),
           check(QStringLiteral("NP abgefahren"), "NPVFAbgefahren", 4),
           crop(QStringLiteral("Hauptfrucht *"), "HauptfruchtNummer", m_dsKulturen, true),
           check(QStringLiteral("NP abgefahren"), "NPAbgefahren", 4),
           number(QStringLiteral("Ertragsniveau Hauptfrucht"), "HFEinzelertrag"),
           crop(QStringLiteral("Zwischenfrucht Erntejahr\nnach Ernte Hauptfrucht"), "ZFP0_NR", m_dsZwischenfruechte),
           removed(QStringLiteral("Ausgewählte Zwischenfrucht löschen."), [this] { ZwischenfruchtLoeschen(0); }),
           number(QStringLiteral("Ertragsniveau Zwischenfrucht"), "ZFP0_ERTRAG"),
           crop(QStringLiteral("1. Folgefrucht"), "Folgefrucht_1", m_dsKulturen),
           check(QStringLiteral("NP abgefahren"), "NPFF_1Abgefahren", 4),
           removed(QStringLiteral("Ausgewählte Folgefrucht löschen."), [this] { FolgefruchtLoeschen(1); }),
           number(QStringLiteral("Ertragsniveau 1. Folgefrucht"), "FF1Einzelertrag"),
           crop(QStringLiteral("Zwischenfrucht 1. Folgejahr\nnach Ernte Hauptfrucht"), "ZFP1_NR", m_dsZwischenfruechte),
           removed(QStringLiteral("Ausgewählte Zwischenfrucht 1 löschen."), [this] { ZwischenfruchtLoeschen(1); }),
           number(QStringLiteral("Ertragsniveau 1. Folgezwischenfrucht"), "ZFP1_ERTRAG"),
           crop(QStringLiteral("2. Folgefrucht"), "Folgefrucht_2", m_dsKulturen),
           removed(QStringLiteral("Ausgewählte Folgefrucht löschen."), [this] { FolgefruchtLoeschen(2); }),
           number(QStringLiteral("Ertragsniveau 2. Folgefrucht"), "FF2Einzelertrag"),
           crop(QStringLiteral("Zwischenfrucht 2. Folgejahr\nnach Ernte Hauptfrucht"), "ZFP2_NR", m_dsZwischenfruechte),
           removed(QStringLiteral("Ausgewählte Zwischenfrucht 2 löschen."), [this] { ZwischenfruchtLoeschen(2); }),
           number(QStringLiteral("Ertragsniveau 2. Folgezwischenfrucht"), "ZFP2_ERTRAG"),
           check(QStringLiteral("mehrere Kulturen in einem Jahr"), "GemueseModus", 0,
                 QStringLiteral("Es werden nicht mehrere Jahre, sondern mehrere Kulturen in einem Jahr berechnet")),
           check(QStringLiteral("Berechnung ohne Zu-/Abschlag Gehaltsklasse im aktuellen Jahr"), "OhneZuAbGK", 0,
                 QStringLiteral("Wenn Zu-/Abschlag für das aktuelle Jahr bei dem Schlag schon in einer vorigen "
                                "Berechnung verwendet wurde.")),

           // The results: kg P2O5/ha beside kg P/ha.
           result(QStringLiteral("berechnete Jahre"), "P_Jahre", TDatenTyp::dtInteger, 0),
           PanelRow::label(QStringLiteral("(kg P2O5/ha)")),
           PanelRow::label(QStringLiteral("(kg P/ha)")).besidePrevious().inColumn(2),
           result(QStringLiteral("Phosphorentzug der Kultur/Kulturen"), "P2O5_EGes", TDatenTyp::dtFloat, 2),
           result(QString(), "P_EGes", TDatenTyp::dtFloat, 2, 2),
           result(QStringLiteral("Abschlag Nachlieferung NP Vorfrucht"), "P2O5_AbFruchtNP", TDatenTyp::dtFloat, 2),
           result(QString(), "P_AbVorFruchtNP", TDatenTyp::dtFloat, 2, 2),
           result(QStringLiteral("Zu-/Abschlag Gehaltsklasse"), "P2O5_ZuAbBoden", TDatenTyp::dtFloat, 2),
           result(QString(), "P_ZuAbBoden", TDatenTyp::dtFloat, 2, 2),
           result(QStringLiteral("Phosphordüngebedarf nach DüV"), "P2O5_DuengeBedarf", TDatenTyp::dtFloat, 2),
           result(QString(), "P_DuengeBedarf", TDatenTyp::dtFloat, 2, 2),
           result(QStringLiteral("Phosphordüngebedarf nach Empfehlung der Fachbehörde"), "P2O5_DuengeBedarfFachlich",
                  TDatenTyp::dtFloat, 2),
           result(QString(), "P_DuengeBedarfFachlich", TDatenTyp::dtFloat, 2, 2)});
    // The soil content is not asked for EUF analyses.
    m_contentInputs = {b.caption(QStringLiteral("P2O5_Gehalt")), b.input(QStringLiteral("P2O5_Gehalt")),
                       b.caption(QStringLiteral("P_Gehalt")), b.input(QStringLiteral("P_Gehalt"))};
    // The explanation takes the next free builder row and spans six columns. Column 6 stretches,
    // so the input columns keep their widths.
    m_erlaeuterung = new QLabel(m_panel);
    m_erlaeuterung->setObjectName(QStringLiteral("lblErlaeuterung"));
    m_erlaeuterung->setWordWrap(true);
    grid->addWidget(m_erlaeuterung, b.row()++, 0, 1, 6);
    grid->setColumnStretch(6, 1);
    // The panel is taller than the room below the list at 768 pixels: it scrolls, so that every row keeps
    // its height and the list keeps its rows.
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("sbPhosphor"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(m_panel);
    m_layout->addWidget(scroll, 3);
}

QWidget *TPhosphorSeite::findInput(const QString &objectName) const
{
    // `findChild` searches all descendants, so inputs inside the scroll area are found too.
    return findChild<QWidget *>(objectName);
}

QString TPhosphorSeite::erlaeuterung() const
{
    return m_erlaeuterung->text();
}

void TPhosphorSeite::rowChanged()
{
    // The farming mode is read from DuengeJahr for the farm and year on every row change, and the
    // label follows it even with no rows.
    const bool oeko =
        m_c.ScalarValue(QStringLiteral("SELECT IFNULL(IsOeko, 0) FROM DuengeJahr WHERE BetriebsNr = :f AND "
                                       "Duengejahr = :j"),
                        {{QStringLiteral(":f"), m_farm}, {QStringLiteral(":j"), m_year}})
            .toInt() != 0;
    m_oeko->setText(oeko ? QStringLiteral("Ermittlung Phosphorbedarf für den ökologischen Landbau")
                         : QStringLiteral("Ermittlung Phosphorbedarf für den konventionellen Landbau"));
    // Without a row there is nothing to explain, and the host is not told of any field.
    if (!m_ds.Active() || m_ds.IsEmpty()) {
        m_erlaeuterung->clear();
        return;
    }
    auto f = [this](const char *name) { return m_ds.FieldByName(QString::fromLatin1(name)); };
    // Each crop's side label shows the measuring base of the crop number in its column.
    for (const char *column :
         {"Vorfrucht", "HauptfruchtNummer", "Folgefrucht_1", "Folgefrucht_2", "ZFP0_NR", "ZFP1_NR", "ZFP2_NR"})
        if (auto *base = findChild<QLabel *>(QStringLiteral("lblBasis") + QLatin1String(column)))
            base->setText(MeasuringBase(f(column)->AsInteger()));
    // `false` only shows or hides the inputs for the row's method. It asks nothing and clears
    // nothing.
    applyMethod(false);
    // Every term of the last calculation in one line, so the figures below can be followed.
    if (f("P_Jahre")->AsInteger() > 0 && !f("P2O5_DuengeBedarf")->IsNull())
        m_erlaeuterung->setText(
            QStringLiteral("Berechnung über %1 Jahr(e): Entzug %2 kg P2O5/ha %3 Zu-/Abschlag Gehaltsklasse %4%5 "
                           "%6 kg P2O5/ha − Nachlieferung Nebenprodukte %7 kg P2O5/ha = Bedarf nach DüV %8 kg "
                           "P2O5/ha (%9 kg P/ha); Empfehlung der Fachbehörde %10 kg P2O5/ha (%11 kg P/ha).")
                .arg(f("P_Jahre")->AsInteger())
                .arg(fixed(f("P2O5_EGes")), QStringLiteral("+"), f("P_GehaltsKlasse")->AsString(),
                     f("P_GehaltsKlasse")->AsString() == QLatin1String("D") &&
                             !(f("P_Methode")->AsInteger() == 1 ? f("P2O5_Gehalt")->AsFloat() > 20
                                                                : f("P2O5_Gehalt")->AsFloat() > 25)
                         ? QStringLiteral(" (nach DüV nicht angerechnet)")
                         : QString(),
                     fixed(f("P2O5_ZuAbBoden")), fixed(f("P2O5_AbFruchtNP")), fixed(f("P2O5_DuengeBedarf")),
                     fixed(f("P_DuengeBedarf"), 4))
                .arg(fixed(f("P2O5_DuengeBedarfFachlich")), fixed(f("P_DuengeBedarfFachlich"), 4)));
    else
        m_erlaeuterung->setText(QStringLiteral("Noch nicht berechnet."));
    // Runs last, after the labels show the new row.
    noteField();
}

void TPhosphorSeite::applyMethod(bool ask)
{
    // EUF needs a row whose method is `MethodEUF`. A closed or empty data set shows all inputs.
    const bool euf = m_ds.Active() && !m_ds.IsEmpty() &&
                     m_ds.FieldByName(QStringLiteral("P_Methode"))->AsInteger() == PhosphateContentClass::MethodEUF;
    for (QWidget *w : m_contentInputs)
        w->setVisible(!euf);
    for (QWidget *w : m_calcButtons)
        w->setVisible(!euf);
    // Without `ask`, or for other methods, only visibility changes. For EUF with `ask` the message
    // is shown and the row is cleared under the guard.
    if (!ask || !euf)
        return;
    ShowInfo(EufMessage());
    m_applying = true;
    ClearForEuf(m_ds);
    m_applying = false;
}

void TPhosphorSeite::fieldChanged(TField *field)
{
    // The guard stops writes made by this page's own code, including the conversions below.
    if (m_applying || !field)
        return;
    const QString name = field->FieldName();
    // Converting under the guard stops a loop. An edited P writes P2O5, and that write returns
    // early here instead of converting back.
    m_applying = true;
    if (name == QLatin1String("P_Gehalt"))
        FieldsAndCrops::SetP2O5FromP(m_ds);
    else if (name == QLatin1String("P2O5_Gehalt"))
        FieldsAndCrops::SetPFromP2O5(m_ds);
    m_applying = false;
    // The date check only runs for valid dates. For example a date in 2023 on the page of year
    // 2024 warns, while an empty date does not.
    if (name == QLatin1String("P_BerechnungsDatum")) {
        const QDateTime d = field->AsDateTime();
        if (d.isValid() && d.date().year() != m_year)
            ShowInfo(QStringLiteral("Achtung! Phosphor-Berechnungsdatum liegt nicht im aktuellen Jahr"));
    } else if (name == QLatin1String("P_Methode")) {
        applyMethod(true);
    } else if (name == QLatin1String("HauptfruchtNummer") || name == QLatin1String("Vorfrucht") ||
               name == QLatin1String("Folgefrucht_1") || name == QLatin1String("Folgefrucht_2") ||
               (name.startsWith(QLatin1String("ZFP")) && name.endsWith(QLatin1String("_NR")))) {
        // After the box has finished writing its value.
        QTimer::singleShot(0, this, [this, name] { applyCropChoice(name); });
    }
}

void TPhosphorSeite::applyCropChoice(const QString &column)
{
    if (!m_ds.Active() || m_ds.IsEmpty())
        return;
    // A cleared or unset crop (0 or less) is ignored.
    const int nr = m_ds.FieldByName(column)->AsInteger();
    if (nr <= 0)
        return;
    const int id = currentId();
    // Following crops are applied in the database by row ID and slot, the slot being the column's
    // last digit, e.g. Folgefrucht_2 gives 2. The row is then reread, the message shown and the
    // focus returned to the box "cbb" plus the column when asked for.
    if (column.startsWith(QLatin1String("Folgefrucht_"))) {
        PostIfEditing(m_ds);
        const Choice choice = ApplyFollowingCropChoice(m_c, id, column.right(1).toInt(), nr);
        reread(id);
        if (!choice.message.isEmpty())
            ShowInfo(choice.message);
        if (choice.refocus)
            if (QWidget *w = findInput(QStringLiteral("cbb") + column))
                w->setFocus();
        return;
    }
    // Other crops are written into the current row under the guard. `rowChanged` refreshes the
    // bases and the explanation only when `ApplyCropChoice` answers true.
    m_applying = true;
    const bool applied = ApplyCropChoice(m_ds, m_c, m_farm, m_year, column, nr);
    m_applying = false;
    if (applied)
        rowChanged();
}

void TPhosphorSeite::focusInput(Focus focus)
{
    const char *name = nullptr;
    // Each target maps to an input's object name. Focus values without a case, such as FieldPage,
    // leave the focus where it is.
    switch (focus) {
    case Focus::Datum:
        name = "edtP_BerechnungsDatum";
        break;
    case Focus::Gehalt:
        name = "edtP_Gehalt";
        break;
    case Focus::Vorfrucht:
        name = "cbbVorfrucht";
        break;
    case Focus::Hauptfrucht:
        name = "cbbHauptfruchtNummer";
        break;
    case Focus::Ertrag:
        name = "edtHFEinzelertrag";
        break;
    case Focus::FF1Ertrag:
        name = "edtFF1Einzelertrag";
        break;
    case Focus::FF2Ertrag:
        name = "edtFF2Einzelertrag";
        break;
    case Focus::ZFP0Ertrag:
        name = "edtZFP0_ERTRAG";
        break;
    case Focus::ZFP1Ertrag:
        name = "edtZFP1_ERTRAG";
        break;
    case Focus::ZFP2Ertrag:
        name = "edtZFP2_ERTRAG";
        break;
    default:
        return;
    }
    if (QWidget *w = findInput(QString::fromLatin1(name)))
        w->setFocus();
}

Outcome TPhosphorSeite::Berechnen(bool button)
{
    // Posting first lets the calculation read the saved inputs. It answers NotFound without a row.
    PostIfEditing(m_ds);
    if (!m_ds.Active() || m_ds.IsEmpty())
        return Outcome::NotFound;
    // The ID and field are read before the requery. `reread` needs the ID to find the row again,
    // and the signals carry the field.
    const int id = currentId();
    const int parzelle = m_ds.FieldByName(QStringLiteral("Parzelle"))->AsInteger();
    Result result;
    {
        // The busy cursor lasts only for `Calculate`, ending with this scope before messages are
        // shown.
        BusyCursor busy;
        result = Calculate(m_c, id, button);
    }
    // The list is reread whatever the outcome, so it shows what `Calculate` stored.
    reread(id);
    switch (result.outcome) {
    case Outcome::MissingInput:
        // A missing input on the field or crop pages is sent to the host with the field, and the
        // crop's ID in the crop case. Any other missing input is marked and focused on this panel.
        if (result.focus == Focus::FieldPage)
            emit fieldInputMissing(parzelle);
        else if (result.focus == Focus::CropPage)
            emit cropInputMissing(parzelle, result.cropId);
        else
            ValidateAndFocus(m_panel);
        return result.outcome;
    case Outcome::NoCrops:
        ShowInfo(result.message);
        // Crop ID 0 asks the host for the field's crops without a particular one.
        emit cropInputMissing(parzelle, 0);
        return result.outcome;
    case Outcome::DateMissing:
        for (const QString &w : result.warnings)
            ShowInfo(w);
        // A yes stores today as the calculation date and posts, while a no focuses the date.
        // Either way DateMissing is answered and the calculation is not repeated here.
        if (AskYesNo(result.message)) {
            EnsureEditing(m_ds);
            m_ds.FieldByName(QStringLiteral("P_BerechnungsDatum"))
                ->setValue(QDateTime(QDate::currentDate(), QTime(0, 0)));
            m_ds.Post();
        } else {
            focusInput(Focus::Datum);
        }
        return result.outcome;
    case Outcome::Stopped:
        for (const QString &w : result.warnings)
            ShowInfo(w);
        ShowInfo(result.message);
        if (result.focus == Focus::FieldPage)
            emit fieldInputMissing(parzelle);
        // For FieldPage this finds no input, so only the host's signal moves the focus.
        focusInput(result.focus);
        return result.outcome;
    default:
        break;
    }
    // Other outcomes show the warnings and, when rules failed, a message with their count. The row
    // is then left in edit mode.
    for (const QString &w : result.warnings)
        ShowInfo(w);
    if (result.failures > 0)
        ShowInfo(RuleCommands::FailuresMessage(result.failures));
    EnsureEditing(m_ds);
    return result.outcome;
}

void TPhosphorSeite::DatumMethodeMerken()
{
    if (!m_ds.Active() || m_ds.IsEmpty())
        return;
    PostIfEditing(m_ds);
    // The three values are stored by position. `DatumMethodeSetzen` writes them back in the same
    // order, so both lists must stay alike.
    m_remembered.clear();
    for (const char *f : {"P_BerechnungsDatum", "P_AnalyseDatum", "P_Methode"})
        m_remembered << m_ds.FieldByName(QString::fromLatin1(f))->Value();
    // Enabled even when the remembered values are NULL. Unlike the autumn pages, `Leave` here does
    // not forget them.
    m_btnSetzen->setEnabled(true);
}

void TPhosphorSeite::DatumMethodeSetzen()
{
    // Does nothing before the first Merken or without a row.
    if (m_remembered.isEmpty() || !m_ds.Active() || m_ds.IsEmpty())
        return;
    EnsureEditing(m_ds);
    // The guard skips `fieldChanged` for these writes, so an EUF method is not asked about and
    // nothing is cleared. `rowChanged` afterwards still updates what is shown for the method.
    m_applying = true;
    int i = 0;
    for (const char *f : {"P_BerechnungsDatum", "P_AnalyseDatum", "P_Methode"})
        m_ds.FieldByName(QString::fromLatin1(f))->setValue(m_remembered.at(i++));
    m_applying = false;
    m_ds.Post();
    rowChanged();
}

void TPhosphorSeite::FolgefruchtLoeschen(int which)
{
    if (!m_ds.Active() || m_ds.IsEmpty())
        return;
    // The ID is read before posting. The crop is deleted in the database by row ID and slot, the
    // row is reread, and it is left in edit mode.
    const int id = currentId();
    PostIfEditing(m_ds);
    DeleteFollowingCrop(m_c, id, which);
    reread(id);
    EnsureEditing(m_ds);
}

void TPhosphorSeite::ZwischenfruchtLoeschen(int which)
{
    if (!m_ds.Active() || m_ds.IsEmpty())
        return;
    // Same order as for following crops, with `which` naming the catch crop slot 0, 1 or 2.
    const int id = currentId();
    PostIfEditing(m_ds);
    DeleteCatchCrop(m_c, id, which);
    reread(id);
    EnsureEditing(m_ds);
}
