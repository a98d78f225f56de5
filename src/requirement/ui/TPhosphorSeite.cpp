#include "TPhosphorSeite.h"

#include "Choices.h"
#include "DBEdits.h"
#include "Dialogs.h"
#include "Edits.h"
#include "FieldsAndCrops.h"
#include "FlowLayout.h"
#include "PageEventAction.h"
#include "Panels.h"
#include "PhosphateContentClass.h"
#include "RequirementExportActions.h"
#include "RuleCommands.h"
#include "SqlStatement.h"
#include "TADOModConnection.h"
#include "TDBGridMod.h"
#include "TextHelpers.h"

#include <QDateTime>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

using namespace PhosphateRequirement;

namespace {

QString fixed(const TField *f, int decimals = 2)
{
    return f && !f->IsNull() ? FormatFixed(decimals, f->AsFloat()) : QStringLiteral("–");
}

} // namespace

TPhosphorSeite::TPhosphorSeite(TADOModConnection &connection, int farm, int year, QWidget *parent)
    : QWidget(parent), m_c(connection), m_farm(farm), m_year(year), m_ds(&connection), m_dsKulturen(&connection),
      m_dsZwischenfruechte(&connection)
{
    setObjectName(QStringLiteral("Phosphor"));
    m_ds.setObjectName(QStringLiteral("dsSchlagPhosphor"));
    m_ds.setCommandText(QStringLiteral("SELECT Schlag.*, CASE WHEN Schlag.BewirtschaftungsAuflagen = 2 THEN 'ja' ELSE "
                                       "'nein' END AS Nitratgebiet FROM Schlag WHERE Schlag.BetriebsNr = :BNR AND "
                                       "Schlag.Jahr = :JAHR ORDER BY Schlag.Parzelle"));
    m_ds.SetParam(QStringLiteral("BNR"), ParamType::Integer, farm);
    m_ds.SetParam(QStringLiteral("JAHR"), ParamType::Integer, year);
    // The crop lists: no fallow for main, preceding and following crops; catch crops only from their groups.
    m_dsKulturen.setCommandText(
        QStringLiteral("SELECT FA_NR, Kultur FROM S_KulturenNP WHERE BetriebsNr = :BetriebsNr AND Auswahl <> 0 AND "
                       "IFNULL(Kultur, '') <> '' AND IFNULL(FRU_ARTGRNR, 0) <> 750 ORDER BY Kultur"));
    m_dsKulturen.SetParam(QStringLiteral("BetriebsNr"), ParamType::Integer, farm);
    m_dsKulturen.Open();
    m_dsZwischenfruechte.setCommandText(
        QStringLiteral("SELECT FA_NR, Kultur FROM S_KulturenNP WHERE BetriebsNr = :BetriebsNr AND Auswahl <> 0 AND "
                       "IFNULL(Kultur, '') <> '' AND FRU_ARTGRNR IN (310, 740) ORDER BY Kultur"));
    m_dsZwischenfruechte.SetParam(QStringLiteral("BetriebsNr"), ParamType::Integer, farm);
    m_dsZwischenfruechte.Open();

    auto *layout = new QVBoxLayout(this);
    // The buttons continue on a second line when the window is too narrow for one.
    auto *bar = new FlowLayout;
    bar->addWidget(new QLabel(QStringLiteral("Suchen"), this));
    m_such = new TSuchEdit(this);
    m_such->setObjectName(QStringLiteral("SuchEditPhosphor"));
    m_such->setDataset(&m_ds);
    m_such->SuchFeld = QStringLiteral("SchlagName");
    bar->addWidget(m_such);
    auto button = [&](const char *name, const QString &caption) {
        auto *b = new THTBitBtn(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        bar->addWidget(b);
        return b;
    };
    THTBitBtn *rechnen = button("btnPhosphorRechnen", QStringLiteral("Berechnen"));
    THTBitBtn *excel = button("btnPhosphorExcel", QStringLiteral("Excel-Export"));
    THTBitBtn *csv = button("btnPhosphorCsv", QStringLiteral("CSV-Export"));
    THTBitBtn *merken = button("btnDatumMethodeMerken", QStringLiteral("Datum/ Methode merken"));
    m_btnSetzen = button("btnDatumMethodeSetzen", QStringLiteral("Datum/ Methode setzen"));
    m_btnSetzen->setEnabled(false);
    THTBitBtn *drucken = button("btnPhosphorDrucken", QStringLiteral("Ergebnis drucken"));
    THTBitBtn *alle = button("btnPhosphorAlleDrucken", QStringLiteral("Alle berechneten drucken"));
    THTBitBtn *prior = button("btnPhosphorVoriger", QStringLiteral("Voriger"));
    THTBitBtn *next = button("btnPhosphorNaechster", QStringLiteral("Nächster"));
    layout->addLayout(bar);
    m_calcButtons = {rechnen, drucken, excel};
    connect(rechnen, &QPushButton::clicked, this, [this] { Berechnen(true); });
    connect(excel, &QPushButton::clicked, this, &TPhosphorSeite::exportExcel);
    connect(csv, &QPushButton::clicked, this, &TPhosphorSeite::exportCsv);
    connect(this, &TPhosphorSeite::exportExcel, this,
            [this] { RequirementExportActions::ExcelExport(m_c, RequirementExports::List::Phosphor, m_farm, m_year, m_ds); });
    connect(this, &TPhosphorSeite::exportCsv, this,
            [this] { RequirementExportActions::CsvExport(m_c, RequirementExports::List::Phosphor, m_farm, m_year, m_ds); });
    connect(merken, &QPushButton::clicked, this, [this] { DatumMethodeMerken(); });
    connect(m_btnSetzen, &QPushButton::clicked, this, [this] { DatumMethodeSetzen(); });
    connect(drucken, &QPushButton::clicked, this, &TPhosphorSeite::printResult);
    connect(alle, &QPushButton::clicked, this, &TPhosphorSeite::printAllCalculated);
    connect(prior, &QPushButton::clicked, this, [this] {
        PostIfEditing(m_ds);
        m_ds.Prior();
    });
    connect(next, &QPushButton::clicked, this, [this] {
        PostIfEditing(m_ds);
        m_ds.Next();
    });
    connect(m_such, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (!text.isEmpty() && text.at(0).isDigit())
            m_ds.Locate(QStringLiteral("SchlagNr"), {text.toInt()});
        else if (!text.isEmpty())
            m_such->search(text);
    });

    m_grid = new TDBGridMod(this);
    m_grid->setObjectName(QStringLiteral("DBGridAuswertungP"));
    m_grid->setTitleClickSorts(false);
    m_grid->setDataSet(&m_ds, {{QStringLiteral("Jahr"), QStringLiteral("Jahr")},
                               {QStringLiteral("SchlagNr"), QStringLiteral("SchlagNr")},
                               {QStringLiteral("SchlagName"), QStringLiteral("SchlagName")},
                               {QStringLiteral("Feldblock"), QStringLiteral("Feldblock")},
                               {QStringLiteral("Parzelle"), QStringLiteral("Parzelle")},
                               {QStringLiteral("Groesse"), QStringLiteral("Größe (ha)")},
                               {QStringLiteral("Kultur"), QStringLiteral("aktuelle Kultur nach DüV entspr. Anbau")},
                               {QStringLiteral("P_DuengeBedarf"), QStringLiteral("Düngebedarf (kg P/ha)")},
                               {QStringLiteral("P2O5_DuengeBedarf"), QStringLiteral("kg P2O5/ha")},
                               {QStringLiteral("Nitratgebiet"), QStringLiteral("Nitratgebiet")}});
    m_grid->SuchEdit = m_such;
    layout->addWidget(m_grid, 2);

    m_panel = new TADOPanel(this);
    m_panel->setObjectName(QStringLiteral("pnlPhosphor"));
    m_panel->setDataSet(&m_ds);
    auto *grid = new QGridLayout(m_panel);
    grid->setVerticalSpacing(2);
    int row = 0;
    auto *heading = new QLabel(QStringLiteral("Ermittlung Phosphordüngebedarf"), m_panel);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    grid->addWidget(heading, row++, 0, 1, 4);
    m_oeko = new QLabel(m_panel);
    m_oeko->setObjectName(QStringLiteral("lblOeko"));
    grid->addWidget(m_oeko, row++, 0, 1, 4);

    auto label = [&](const QString &caption, int r, int col = 0) {
        auto *l = new QLabel(caption, m_panel);
        grid->addWidget(l, r, col);
        return l;
    };
    auto edit = [&](const char *field, TDatenTyp type, int decimals, bool mandatory, int r, int col = 1) {
        auto *e = new TDBFlexEdit(m_panel);
        e->DatenTyp = type;
        e->Genauigkeit = decimals;
        e->setObjectName(QStringLiteral("edt") + QLatin1String(field));
        e->setDataSource(&m_ds, QString::fromLatin1(field));
        if (mandatory)
            e->setFehlerFaerben(TFehlerFaeben::cnstFaerbenWennNull);
        e->setMaximumWidth(110);
        grid->addWidget(e, r, col);
        return e;
    };
    auto crop = [&](const char *field, bool catchCrop, bool mandatory, int r) {
        auto *box = new THDBLookUpComboBox(m_panel);
        box->setObjectName(QStringLiteral("cbb") + QLatin1String(field));
        box->setListSource(catchCrop ? &m_dsZwischenfruechte : &m_dsKulturen, QStringLiteral("FA_NR"),
                           QStringLiteral("Kultur"));
        box->setDataSource(&m_ds, QString::fromLatin1(field));
        if (mandatory)
            box->Fehler_Faerben = TFehlerFaeben::cnstFaerbenWenn0orLeer;
        box->setMinimumWidth(260);
        grid->addWidget(box, r, 1);
        auto *base = new QLabel(m_panel);
        base->setObjectName(QStringLiteral("lblBasis") + QLatin1String(field));
        grid->addWidget(base, r, 3);
        return box;
    };
    auto check = [&](const char *field, const QString &caption, int r, int col) {
        auto *cb = new THDBCheckBox(caption, m_panel);
        cb->setObjectName(QStringLiteral("cb") + QLatin1String(field));
        cb->setDataSource(&m_ds, QString::fromLatin1(field));
        grid->addWidget(cb, r, col);
        return cb;
    };
    auto deleteButton = [&](const QString &hint, int r, std::function<void()> action) {
        auto *b = new QPushButton(QStringLiteral("X"), m_panel);
        b->setToolTip(hint);
        b->setMaximumWidth(28);
        grid->addWidget(b, r, 5);
        connect(b, &QPushButton::clicked, this, std::move(action));
        return b;
    };

    label(QStringLiteral("Berechnungsdatum *"), row);
    auto *datum = edit("P_BerechnungsDatum", TDatenTyp::dtDatum, 0, true, row++);
    datum->installEventFilter(new PageEventAction(datum, QEvent::MouseButtonDblClick, [this] {
        if (!m_ds.Active() || m_ds.IsEmpty())
            return;
        EnsureEditing(m_ds);
        m_ds.FieldByName(QStringLiteral("P_BerechnungsDatum"))->setValue(QDateTime(QDate::currentDate(), QTime(0, 0)));
    }));
    m_grid->installEventFilter(new PageEventAction(m_grid, QEvent::KeyPress, [datum] { datum->setFocus(); }));
    QLabel *l1 = label(QStringLiteral("P2O5-Gehalt Boden (mg/100g) *"), row);
    QWidget *p2o5 = edit("P2O5_Gehalt", TDatenTyp::dtFloat, 2, true, row++);
    QLabel *l2 = label(QStringLiteral("P-Gehalt Boden (mg/100g) *"), row);
    QWidget *p = edit("P_Gehalt", TDatenTyp::dtFloat, 2, true, row++);
    m_contentInputs = {l1, p2o5, l2, p};
    label(QStringLiteral("Analysedatum *"), row);
    edit("P_AnalyseDatum", TDatenTyp::dtDatum, 0, true, row++);
    label(QStringLiteral("Analysemethode *"), row);
    auto *method = new THDBComboBox(m_panel);
    method->setObjectName(QStringLiteral("cbbP_MethodeP"));
    method->AnzeigeListe = {QStringLiteral("CAL"), QStringLiteral("DL"), QStringLiteral("EUF")};
    method->setItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    method->setDataSource(&m_ds, QStringLiteral("P_Methode"));
    method->Fehler_Faerben = TFehlerFaeben::cnstFaerbenWenn0orLeer;
    grid->addWidget(method, row++, 1);
    label(QStringLiteral("Nutzungsform *"), row);
    auto *use = new THDBComboBox(m_panel);
    use->setObjectName(QStringLiteral("cbbNutzungsFormP"));
    use->AnzeigeListe = {QStringLiteral("Ackerland"), QStringLiteral("Grünland"), QStringLiteral("Brache")};
    use->setItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4")});
    use->setDataSource(&m_ds, QStringLiteral("NutzungsForm"));
    use->Fehler_Faerben = TFehlerFaeben::cnstFaerbenWenn0orLeer;
    grid->addWidget(use, row++, 1);
    label(QStringLiteral("Einstufung in Gehaltsklasse"), row);
    edit("P_GehaltsKlasse", TDatenTyp::dtString, 0, false, row++)->setRO(true);

    label(QStringLiteral("Vorfrucht der Hauptfrucht *"), row);
    crop("Vorfrucht", false, true, row);
    check("NPVFAbgefahren", QStringLiteral("NP abgefahren"), row++, 4);
    label(QStringLiteral("Hauptfrucht *"), row);
    crop("HauptfruchtNummer", false, true, row);
    check("NPAbgefahren", QStringLiteral("NP abgefahren"), row++, 4);
    label(QStringLiteral("Ertragsniveau Hauptfrucht"), row);
    edit("HFEinzelertrag", TDatenTyp::dtFloat, 1, false, row++);
    label(QStringLiteral("Zwischenfrucht Erntejahr\nnach Ernte Hauptfrucht"), row);
    crop("ZFP0_NR", true, false, row);
    deleteButton(QStringLiteral("Ausgewählte Zwischenfrucht löschen."), row++, [this] { ZwischenfruchtLoeschen(0); });
    label(QStringLiteral("Ertragsniveau Zwischenfrucht"), row);
    edit("ZFP0_ERTRAG", TDatenTyp::dtFloat, 1, false, row++);
    label(QStringLiteral("1. Folgefrucht"), row);
    crop("Folgefrucht_1", false, false, row);
    check("NPFF_1Abgefahren", QStringLiteral("NP abgefahren"), row, 4);
    deleteButton(QStringLiteral("Ausgewählte Folgefrucht löschen."), row++, [this] { FolgefruchtLoeschen(1); });
    label(QStringLiteral("Ertragsniveau 1. Folgefrucht"), row);
    edit("FF1Einzelertrag", TDatenTyp::dtFloat, 1, false, row++);
    label(QStringLiteral("Zwischenfrucht 1. Folgejahr\nnach Ernte Hauptfrucht"), row);
    crop("ZFP1_NR", true, false, row);
    deleteButton(QStringLiteral("Ausgewählte Zwischenfrucht 1 löschen."), row++, [this] { ZwischenfruchtLoeschen(1); });
    label(QStringLiteral("Ertragsniveau 1. Folgezwischenfrucht"), row);
    edit("ZFP1_ERTRAG", TDatenTyp::dtFloat, 1, false, row++);
    label(QStringLiteral("2. Folgefrucht"), row);
    crop("Folgefrucht_2", false, false, row);
    deleteButton(QStringLiteral("Ausgewählte Folgefrucht löschen."), row++, [this] { FolgefruchtLoeschen(2); });
    label(QStringLiteral("Ertragsniveau 2. Folgefrucht"), row);
    edit("FF2Einzelertrag", TDatenTyp::dtFloat, 1, false, row++);
    label(QStringLiteral("Zwischenfrucht 2. Folgejahr\nnach Ernte Hauptfrucht"), row);
    crop("ZFP2_NR", true, false, row);
    deleteButton(QStringLiteral("Ausgewählte Zwischenfrucht 2 löschen."), row++, [this] { ZwischenfruchtLoeschen(2); });
    label(QStringLiteral("Ertragsniveau 2. Folgezwischenfrucht"), row);
    edit("ZFP2_ERTRAG", TDatenTyp::dtFloat, 1, false, row++);
    check("GemueseModus", QStringLiteral("mehrere Kulturen in einem Jahr"), row++, 0)
        ->setToolTip(QStringLiteral("Es werden nicht mehrere Jahre, sondern mehrere Kulturen in einem Jahr berechnet"));
    check("OhneZuAbGK", QStringLiteral("Berechnung ohne Zu-/Abschlag Gehaltsklasse im aktuellen Jahr"), row++, 0)
        ->setToolTip(QStringLiteral("Wenn Zu-/Abschlag für das aktuelle Jahr bei dem Schlag schon in einer vorigen "
                                    "Berechnung verwendet wurde."));

    // The results: kg P2O5/ha beside kg P/ha.
    label(QStringLiteral("berechnete Jahre"), row);
    edit("P_Jahre", TDatenTyp::dtInteger, 0, false, row++)->setRO(true);
    label(QStringLiteral("(kg P2O5/ha)"), row, 1);
    label(QStringLiteral("(kg P/ha)"), row++, 2);
    for (const auto &[caption, p2o5Field, pField] :
         {std::tuple{"Phosphorentzug der Kultur/Kulturen", "P2O5_EGes", "P_EGes"},
          std::tuple{"Abschlag Nachlieferung NP Vorfrucht", "P2O5_AbFruchtNP", "P_AbVorFruchtNP"},
          std::tuple{"Zu-/Abschlag Gehaltsklasse", "P2O5_ZuAbBoden", "P_ZuAbBoden"},
          std::tuple{"Phosphordüngebedarf nach DüV", "P2O5_DuengeBedarf", "P_DuengeBedarf"},
          std::tuple{"Phosphordüngebedarf nach Empfehlung der Fachbehörde", "P2O5_DuengeBedarfFachlich",
                     "P_DuengeBedarfFachlich"}}) {
        label(QString::fromUtf8(caption), row);
        edit(p2o5Field, TDatenTyp::dtFloat, 2, false, row, 1)->setRO(true);
        edit(pField, TDatenTyp::dtFloat, 2, false, row++, 2)->setRO(true);
    }
    m_erlaeuterung = new QLabel(m_panel);
    m_erlaeuterung->setObjectName(QStringLiteral("lblErlaeuterung"));
    m_erlaeuterung->setWordWrap(true);
    grid->addWidget(m_erlaeuterung, row++, 0, 1, 6);
    grid->setColumnStretch(6, 1);
    // The panel is taller than the room below the list at 768 pixels: it scrolls, so that every row keeps
    // its height and the list keeps its rows.
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("sbPhosphor"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(m_panel);
    layout->addWidget(scroll, 3);

    m_ds.AfterScroll = [this](TADODataSetMod &) { rowChanged(); };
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

QWidget *TPhosphorSeite::findInput(const QString &objectName) const
{
    return findChild<QWidget *>(objectName);
}

int TPhosphorSeite::currentId() const
{
    return m_ds.Active() && !m_ds.IsEmpty() ? m_ds.FieldByName(QStringLiteral("ID"))->AsInteger() : 0;
}

QString TPhosphorSeite::erlaeuterung() const
{
    return m_erlaeuterung->text();
}

void TPhosphorSeite::rowChanged()
{
    const bool oeko =
        m_c.ScalarValue(QStringLiteral("SELECT IFNULL(IsOeko, 0) FROM DuengeJahr WHERE BetriebsNr = :f AND "
                                       "Duengejahr = :j"),
                        {{QStringLiteral(":f"), m_farm}, {QStringLiteral(":j"), m_year}})
            .toInt() != 0;
    m_oeko->setText(oeko ? QStringLiteral("Ermittlung Phosphorbedarf für den ökologischen Landbau")
                         : QStringLiteral("Ermittlung Phosphorbedarf für den konventionellen Landbau"));
    if (!m_ds.Active() || m_ds.IsEmpty()) {
        m_erlaeuterung->clear();
        return;
    }
    auto f = [this](const char *name) { return m_ds.FieldByName(QString::fromLatin1(name)); };
    for (const char *column :
         {"Vorfrucht", "HauptfruchtNummer", "Folgefrucht_1", "Folgefrucht_2", "ZFP0_NR", "ZFP1_NR", "ZFP2_NR"})
        if (auto *base = findChild<QLabel *>(QStringLiteral("lblBasis") + QLatin1String(column)))
            base->setText(MeasuringBase(f(column)->AsInteger()));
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
    const int parzelle = f("Parzelle")->AsInteger();
    if (parzelle != m_lastParzelle) {
        m_lastParzelle = parzelle;
        emit fieldSelected(parzelle);
    }
}

void TPhosphorSeite::applyMethod(bool ask)
{
    const bool euf = m_ds.Active() && !m_ds.IsEmpty() &&
                     m_ds.FieldByName(QStringLiteral("P_Methode"))->AsInteger() == PhosphateContentClass::MethodEUF;
    for (QWidget *w : m_contentInputs)
        w->setVisible(!euf);
    for (QWidget *w : m_calcButtons)
        w->setVisible(!euf);
    if (!ask || !euf)
        return;
    ShowInfo(EufMessage());
    EnsureEditing(m_ds);
    m_applying = true;
    for (const char *name :
         {"P_DuengeBedarf", "P_DuengeBedarfFachlich", "P2O5_DuengeBedarf", "P2O5_DuengeBedarfFachlich", "P_EGes",
          "P2O5_EGes", "P_AbVorFruchtNP", "P2O5_AbVorFruchtNP", "P_ZuAbBoden", "P2O5_ZuAbBoden"})
        m_ds.FieldByName(QString::fromLatin1(name))->setValue(0);
    m_ds.FieldByName(QStringLiteral("P_GehaltsKlasse"))->Clear();
    m_applying = false;
}

void TPhosphorSeite::fieldChanged(TField *field)
{
    if (m_applying || !field)
        return;
    const QString name = field->FieldName();
    m_applying = true;
    if (name == QLatin1String("P_Gehalt"))
        FieldsAndCrops::SetP2O5FromP(m_ds);
    else if (name == QLatin1String("P2O5_Gehalt"))
        FieldsAndCrops::SetPFromP2O5(m_ds);
    m_applying = false;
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
    const int nr = m_ds.FieldByName(column)->AsInteger();
    if (nr <= 0)
        return;
    const int id = currentId();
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
    SqlStatement stmt(m_c.handle(), QStringLiteral("SELECT Kultur, TatsErtrag, TatsErtragRG FROM S_KulturenNP WHERE "
                                                   "BetriebsNr = :f AND FA_NR = :nr ORDER BY ID LIMIT 1"));
    stmt.bind({{QStringLiteral(":f"), m_farm}, {QStringLiteral(":nr"), nr}});
    if (!stmt.step())
        return;
    EnsureEditing(m_ds);
    m_applying = true;
    if (column == QLatin1String("HauptfruchtNummer")) {
        const bool nitrate =
            m_year > 2020 && m_ds.FieldByName(QStringLiteral("BewirtschaftungsAuflagen"))->AsInteger() == 2;
        m_ds.FieldByName(QStringLiteral("HFEinzelertrag"))->setValue(nitrate ? stmt.value(2) : stmt.value(1));
        m_ds.FieldByName(QStringLiteral("HF_Name"))->setValue(stmt.value(0));
    } else if (column == QLatin1String("Vorfrucht")) {
        m_ds.FieldByName(QStringLiteral("VF_Name"))->setValue(stmt.value(0));
        m_ds.FieldByName(QStringLiteral("VFEinzelertrag"))
            ->setValue(stmt.value(1).isNull() ? QVariant() : QVariant(std::nearbyint(stmt.value(1).toDouble())));
    } else {
        const QString prefix = column.left(5); // ZFPn_
        m_ds.FieldByName(prefix + QStringLiteral("P2O5"))->setValue(0);
        m_ds.FieldByName(prefix + QStringLiteral("NAME"))->setValue(stmt.value(0));
    }
    m_applying = false;
    rowChanged();
}

void TPhosphorSeite::reread(int id)
{
    m_ds.DisableControls();
    m_ds.Requery();
    if (id > 0)
        m_ds.Locate(QStringLiteral("ID"), {id});
    m_ds.EnableControls();
    rowChanged();
}

void TPhosphorSeite::focusInput(Focus focus)
{
    const char *name = nullptr;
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
    PostIfEditing(m_ds);
    if (!m_ds.Active() || m_ds.IsEmpty())
        return Outcome::NotFound;
    const int id = currentId();
    const int parzelle = m_ds.FieldByName(QStringLiteral("Parzelle"))->AsInteger();
    Result result;
    {
        BusyCursor busy;
        result = Calculate(m_c, id, button);
    }
    reread(id);
    switch (result.outcome) {
    case Outcome::MissingInput:
        if (result.focus == Focus::FieldPage)
            emit fieldInputMissing(parzelle);
        else if (result.focus == Focus::CropPage)
            emit cropInputMissing(parzelle, result.cropId);
        else
            ValidateAndFocus(m_panel);
        return result.outcome;
    case Outcome::NoCrops:
        ShowInfo(result.message);
        emit cropInputMissing(parzelle, 0);
        return result.outcome;
    case Outcome::DateMissing:
        for (const QString &w : result.warnings)
            ShowInfo(w);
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
        focusInput(result.focus);
        return result.outcome;
    default:
        break;
    }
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
    m_remembered.clear();
    for (const char *f : {"P_BerechnungsDatum", "P_AnalyseDatum", "P_Methode"})
        m_remembered << m_ds.FieldByName(QString::fromLatin1(f))->Value();
    m_btnSetzen->setEnabled(true);
}

void TPhosphorSeite::DatumMethodeSetzen()
{
    if (m_remembered.isEmpty() || !m_ds.Active() || m_ds.IsEmpty())
        return;
    EnsureEditing(m_ds);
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
    const int id = currentId();
    PostIfEditing(m_ds);
    DeleteCatchCrop(m_c, id, which);
    reread(id);
    EnsureEditing(m_ds);
}

void TPhosphorSeite::Enter(int parzelle)
{
    reread(0);
    if (parzelle != 0)
        m_ds.Locate(QStringLiteral("Parzelle"), {parzelle});
    rowChanged();
}

int TPhosphorSeite::Leave()
{
    PostIfEditing(m_ds);
    return m_ds.Active() && !m_ds.IsEmpty() ? m_ds.FieldByName(QStringLiteral("Parzelle"))->AsInteger() : 0;
}
