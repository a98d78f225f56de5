/*
 * Builds and drives the main window. It has a farm column with a list and an edit panel, a year
 * column with the current farm's fertilisation years and their areas, and a column of buttons that
 * open working windows for the current farm and year. Two data sets on one connection hold the
 * farms and that farm's years. Scrolling the farm list closes and reopens the year list through
 * farmChanged; scrolling the year list applies the year's yields and updates the caption and
 * panels through yearChanged. Further windows are reached through std::function hooks set in the
 * constructor, which lets them open one another. StartUp must succeed before the lists are used,
 * and shutDown, run from closeEvent or the destructor, winds everything down once.
 */
#include "shell/ui/TMainForm.h"

#include "controls/Choices.h"
#include "controls/ControlHooks.h"
#include "controls/ControlSupport.h"
#include "controls/DBEdits.h"
#include "controls/Edits.h"
#include "controls/Panels.h"
#include "controls/TDBGridMod.h"
#include "exchange/KalmoReadIn.h"
#include "exchange/ReportingExport.h"
#include "exchange/ui/TKalmoExportForm.h"
#include "exchange/ui/TPruefListeForm.h"
#include "masterdata/ui/TVorauswahlForm.h"
#include "output/TPDFDruckausgabe.h"
#include "output/ui/ReportPreview.h"
#include "records/ui/TAufzeichnungsForm.h"
#include "records/ui/TEinhaltungsForm.h"
#include "records/ui/TErtragsForm.h"
#include "records/ui/TSchnellaufzeichnungForm.h"
#include "requirement/ui/TBedarfForm.h"
#include "shell/FarmListReport.h"
#include "shell/FarmYear.h"
#include "shell/Shutdown.h"
#include "shell/ui/TAktionsauswahlForm.h"
#include "shell/ui/TAnlegenForm.h"
#include "shell/ui/TDisclaimerForm.h"
#include "shell/ui/TFlaechentauschForm.h"
#include "shell/ui/TInfoForm.h"
#include "shell/ui/TShapeForm.h"
#include "store/DatabaseError.h"
#include "store/DatabaseFile.h"
#include "store/Dialogs.h"
#include "store/TextHelpers.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

namespace {
// Shown by requireFarm and requireYear; stored as UTF-8 C strings and converted with
// QString::fromUtf8 when shown.
const char *const kNeedFarm = "Bitte erst einen Betrieb anlegen.";
const char *const kNeedYear = "Bitte erst ein Düngejahr anlegen.";
} // namespace

// m_startupAhead is created from the folder and begun at once; StartUp later moves it into the
// StartupSequence, after which the member is empty.
TMainForm::TMainForm(const ProgramFolder &folder, QWidget *parent)
    : QMainWindow(parent), m_folder(folder), m_startupAhead(std::make_unique<StartupProbe>(folder)),
      m_dsBetriebe(&m_conDaten), m_dsJahr(&m_conDaten)
{
    // The database file is opened while the window is built (see StartUp).
    m_startupAhead->Begin();
    setWindowTitle(MainWindowCaption(false, QString(), 0));
    m_disclaimerHook = [this](TADOModConnection &connection) {
        TDisclaimerForm form(connection, this);
        form.exec();
    };
    buildLayout();
    // Before the farm list moves, a pending year edit is posted and the year list is closed, so an
    // edit is never carried onto the next farm; AfterScroll then reopens the list through
    // farmChanged.
    m_dsBetriebe.BeforeScroll = [this](TADODataSetMod &) {
        PostIfEditing(m_dsJahr);
        m_dsJahr.Close();
    };
    m_dsBetriebe.AfterScroll = [this](TADODataSetMod &) { farmChanged(); };
    m_dsJahr.AfterScroll = [this](TADODataSetMod &) { yearChanged(); };
    m_dsBetriebe.BeforePost = [](TADODataSetMod &ds) { PrepareFarmRow(ds); };
    // The flag is set on insert and read and cleared by farmSaved after the post.
    m_dsBetriebe.AfterInsert = [this](TADODataSetMod &) { m_farmWasNew = true; };
    m_dsBetriebe.AfterPost = [this](TADODataSetMod &) { farmSaved(); };
    // A new year row starts with Tierauswahl 3 and is tied to the current farm's number.
    m_dsJahr.OnNewRecord = [this](TADODataSetMod &ds) {
        ds.FieldByName(QStringLiteral("Tierauswahl"))->setAsInteger(3);
        ds.FieldByName(QStringLiteral("BetriebsNr"))->setAsInteger(currentFarm());
    };
    m_dsJahr.BeforePost = [](TADODataSetMod &ds) { PrepareYearRow(ds); };
    // The three roughage figures are calculated fields, not stored columns; OnCalcFields fills
    // them from the row's grassland and arable fodder areas each time the row is calculated.
    for (const char *name : {"GFVerhaeltnis", "GFZuschlag", "GFZuschlagProzent"})
        m_dsJahr.AddCalculatedField(QString::fromLatin1(name), FieldType::Float);
    m_dsJahr.OnCalcFields = [](TADODataSetMod &ds) {
        const RoughageFigures r =
            ComputeRoughageFigures(ds.FieldByName(QStringLiteral("GFFlaecheGruenland"))->AsFloat(),
                                   ds.FieldByName(QStringLiteral("GFFlaecheAckerfutter"))->AsFloat());
        ds.FieldByName(QStringLiteral("GFVerhaeltnis"))->setAsFloat(r.verhaeltnis);
        ds.FieldByName(QStringLiteral("GFZuschlag"))->setAsFloat(r.zuschlag);
        ds.FieldByName(QStringLiteral("GFZuschlagProzent"))->setAsFloat(r.prozent);
    };
    m_dsOrte.setConnection(&m_conDaten);
    m_dsOrtsteile.setConnection(&m_conDaten);
    // After the action choice closes, a year appended there is shown through showYear, which does
    // nothing if another farm has become current meanwhile.
    m_actionChoiceHook = [this](int farm) {
        TAktionsauswahlForm form(m_conDaten, farm, this);
        form.setPreSelectionHook(m_preSelectionHook);
        // Imports started from the action choice pass fromMainWindow as false; the button in the
        // main window passes true.
        form.setShapeImportHook([this](int f, int year, bool noCrops) { m_shapeImportHook(f, year, false, noCrops); });
        form.exec();
        if (form.appendedYear() > 0)
            showYear(farm, form.appendedYear());
    };
    m_shapeImportHook = [this](int farm, int year, bool fromMainWindow, bool noCrops) {
        ShapeImport::Options options;
        // The farm's EU number is read through a bound parameter and trimmed before it goes into
        // the import options.
        options.euNumber = m_conDaten
                               .ScalarValue(QStringLiteral("SELECT EU_NUMMER FROM Betriebe WHERE ID = :f"),
                                            {{QStringLiteral(":f"), farm}})
                               .toString()
                               .trimmed();
        options.year = year;
        options.folder = m_folder.path;
        options.keineAktuellenFruechte = noCrops;
        // The second action choice creates fields without this year's crops: the crop list starts
        // with the crops chosen in the pre-selection just before.
        if (noCrops)
            options.kulturVorauswahl = ShapeImport::KulturVorauswahl::NurAusgewaehlte;
        TShapeForm form(m_conDaten, farm, options, fromMainWindow, this);
        form.setYieldWindowHook(m_yieldWindowHook);
        form.setPreSelectionHook([this](int f, int y) { m_preSelectionHook(f, y, QString()); });
        form.setYearListRefreshHook([this](int f, int y) { showYear(f, y); });
        form.exec();
    };
    m_yieldWindowHook = [this](int farm, int year) {
        TErtragsForm form(m_conDaten, farm, year, this);
        form.exec();
    };
    // Opened with parcel 0, so openRequirementWindow skips locating a field.
    m_requirementWindowHook = [this](int farm, int year) { openRequirementWindow(farm, year, 0); };
    m_checkListHook = [this](const std::vector<SubmissionCheck::Finding> &findings) {
        TPruefListeForm form(findings, this);
        form.exec();
        // The answer says whether to continue and may name a finding to open; in
        // btnMeldepflichtenClick a named finding takes precedence over continuing.
        return CheckListAnswer{form.choice() == TPruefListeForm::Choice::Weiter, form.chosenFinding()};
    };
    // Findings are routed by where they were found. Farm and year findings focus the EU number or
    // Ackerland control, yield findings open the yield window, and record, field and crop findings
    // open their window on the finding's parcel.
    m_findingWindowHook = [this](int farm, int year, const SubmissionCheck::Finding &finding) {
        using Place = SubmissionCheck::Place;
        switch (finding.place) {
        case Place::Betrieb:
        case Place::Jahr:
            // control returns nullptr for a column without a registered control, and then no focus
            // is set.
            if (QWidget *w = control(finding.place == Place::Betrieb ? QStringLiteral("EU_NUMMER")
                                                                     : QStringLiteral("Ackerland")))
                w->setFocus();
            break;
        case Place::Ertraege:
            m_yieldWindowHook(farm, year);
            break;
        case Place::Aufzeichnung:
            openRecordsWindow(farm, year, finding.parzelle);
            break;
        case Place::Schlag:
        case Place::Kultur:
            openRequirementWindow(farm, year, finding.parzelle);
            break;
        }
    };
    m_preSelectionHook = [this](int farm, int year, const QString &caption) {
        TVorauswahlForm form(m_conDaten, farm, year, this);
        if (!caption.isEmpty())
            form.setCaption(caption);
        form.exec();
    };
    resize(1008, 768);
}

TMainForm::~TMainForm()
{
    // Runs the shutdown only when StartUp succeeded and closeEvent has not already run it.
    if (m_started && !m_shutDown)
        shutDown();
}

QPushButton *TMainForm::addButton(QLayout *layout, const QString &caption, const std::function<void()> &action)
{
    auto *b = new QPushButton(caption, this);
    b->setToolTipDuration(50000);
    // Every button action runs inside this handler: a database error becomes a message and EAbort
    // ends the action silently, so neither leaves the Qt slot.
    connect(b, &QPushButton::clicked, this, [action] {
        try {
            action();
        } catch (const EDatabaseError &e) {
            ShowInfo(e.message());
        } catch (const EAbort &) {
        }
    });
    layout->addWidget(b);
    // Buttons are stored under their trimmed caption, so "Flächentausch " is found as
    // "Flächentausch"; a later button with the same trimmed caption replaces the earlier one in
    // the map.
    m_buttons[caption.trimmed()] = b;
    return b;
}

QPushButton *TMainForm::button(const QString &caption) const
{
    // The lookup trims the caption the same way as addButton, and an unknown caption gives
    // nullptr.
    auto it = m_buttons.find(caption.trimmed());
    return it == m_buttons.end() ? nullptr : it->second;
}

void TMainForm::buildLayout()
{
    auto *central = new QWidget(this);
    auto *outer = new QVBoxLayout(central);
    auto *columns = new QHBoxLayout;
    outer->addLayout(columns, 1);

    // Farm column
    auto *farmColumn = new QVBoxLayout;
    addButton(farmColumn, QStringLiteral("Betrieb neu anlegen"), [this] { btnBetriebNeuClick(); });
    addButton(farmColumn, QStringLiteral("Betrieb löschen"), [this] { btnBetriebLoeschenClick(); });
    addButton(farmColumn, QStringLiteral("Auswahl übernehmen"), [this] { btnAuswahlUebernehmenClick(); });
    addButton(farmColumn, QStringLiteral("Betriebsliste drucken"), [this] { printFarmList(); });
    auto *search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("Suchen"), this));
    m_edtSuchen = new TSuchEdit(this);
    m_edtSuchen->setDataset(&m_dsBetriebe);
    m_edtSuchen->SuchFeld = QStringLiteral("Betriebsname");
    search->addWidget(m_edtSuchen);
    search->addStretch();
    farmColumn->addLayout(search);
    m_grdBetriebe = new TDBGridMod(this);
    m_grdBetriebe->setToolTip(QStringLiteral("Bisher angelegte Betriebe."));
    m_grdBetriebe->setToolTipDuration(50000);
    m_grdBetriebe->setDataSet(&m_dsBetriebe, {{QStringLiteral("ID"), QStringLiteral("Betriebs-Nr.")},
                                              {QStringLiteral("Betriebsname"), QStringLiteral("Name des Unternehmens")},
                                              {QStringLiteral("SitzOrt"), QStringLiteral("Ort Betriebs-Sitz")}});
    farmColumn->addWidget(m_grdBetriebe, 1);
    QWidget *farmPanel = buildFarmPanel();
    farmColumn->addWidget(farmPanel);
    columns->addLayout(farmColumn, 5);

    // Year column
    auto *yearColumn = new QVBoxLayout;
    addButton(yearColumn, QStringLiteral("Jahr anhängen"), [this] { btnJahrAnhaengenClick(); });
    addButton(yearColumn, QStringLiteral("Jahr löschen"), [this] { btnJahrLoeschenClick(); });
    // The pending year edit is posted first, and the current farm's name goes to the exchange
    // dialog for its title.
    addButton(yearColumn, QStringLiteral("Flächentausch "), [this] {
        if (!requireFarm() || !requireYear())
            return;
        PostIfEditing(m_dsJahr);
        TFlaechentauschForm form(m_conDaten, currentFarm(),
                                 m_dsBetriebe.FieldByName(QStringLiteral("Betriebsname"))->AsString(), currentYear(),
                                 this);
        form.exec();
    });
    m_grdJahre = new TDBGridMod(this);
    m_grdJahre->setToolTip(QStringLiteral("Bisher angelegte Düngejahre, Neuen Betrieb mit 'Einfg' oder + anlegen, "
                                          "Löschen mit 'Entf' oder -"));
    m_grdJahre->setToolTipDuration(50000);
    m_grdJahre->setDataSet(&m_dsJahr, {{QStringLiteral("BetriebsNr"), QStringLiteral("Betriebs-Nr.")},
                                       {QStringLiteral("Duengejahr"), QStringLiteral("Kalenderjahr")},
                                       {QStringLiteral("BeginDuengejahr"), QStringLiteral("Beginn Düngejahr")},
                                       {QStringLiteral("EndeDuengejahr"), QStringLiteral("Ende Düngejahr")}});
    // The begin and end columns stay bound to the data set but are hidden in the grid.
    m_grdJahre->setColumnHidden(QStringLiteral("BeginDuengejahr"), true);
    m_grdJahre->setColumnHidden(QStringLiteral("EndeDuengejahr"), true);
    yearColumn->addWidget(m_grdJahre, 1);
    QWidget *yearPanel = buildYearPanel();
    yearColumn->addWidget(yearPanel);
    columns->addLayout(yearColumn, 3);

    // Function column
    auto *functions = new QVBoxLayout;
    addButton(functions, QStringLiteral("Vorauswahl"), [this] {
        if (requireFarm())
            openPreSelection();
    });
    addButton(functions, QStringLiteral("Erträge"), [this] { openYieldWindow(currentFarm(), currentYear()); });
    QPushButton *shape = addButton(functions, QStringLiteral("gemerktes Shape setzen "), [this] {
        if (requireFarm() && requireYear())
            m_shapeImportHook(currentFarm(), currentYear(), true, false);
    });
    shape->setToolTip(QStringLiteral("Ein vorher mit Merken gesichertes Shape zur Weiterbearbeitung bzw. Übernahme "
                                     "neu öffnen."));
    addButton(functions, QStringLiteral("Düngebedarfsermittlung"), [this] {
        if (requireFarm() && requireYear())
            m_requirementWindowHook(currentFarm(), currentYear());
    });
    addButton(functions, QStringLiteral("Aufzeichnungspflicht"), [this] {
        if (requireOwnOrganicComplete() && requireFarm() && requireYear())
            openRecordsWindow(currentFarm(), currentYear(), 0);
    });
    addButton(functions, QStringLiteral("Einhaltungsprüfung"), [this] {
        if (requireFarm() && requireYear())
            openComplianceWindow(currentFarm(), currentYear());
    })->setToolTip(QStringLiteral("Die Aufzeichnungen gegen die Grenzen der Düngeverordnung prüfen."));
    addButton(functions, QStringLiteral("Aufzeichnung tabellarisch"), [this] {
        if (!requireOwnOrganicComplete() || !requireFarm() || !requireYear())
            return;
        PostIfEditing(m_dsBetriebe);
        PostIfEditing(m_dsJahr);
        TSchnellaufzeichnungForm form(m_conDaten, currentFarm(), currentYear(), this);
        form.exec();
    });
    addButton(functions, QStringLiteral("Meldepflichten   "), [this] { btnMeldepflichtenClick(); });
    // The export window opens only when OpeningProblem returns an empty text; otherwise that text
    // is shown and nothing opens.
    addButton(functions, QStringLiteral("Export webKALMO"), [this] {
        const QString problem = KalmoReadIn::OpeningProblem(m_conDaten, currentFarm(), currentYear());
        if (!problem.isEmpty()) {
            ShowInfo(problem);
            return;
        }
        TKalmoExportForm form(m_conDaten, currentFarm(), currentYear(), m_folder.path, this);
        form.exec();
    });
    addButton(functions, QStringLiteral("DB komprimieren und schließen"), [this] { compactAndClose(); });
    addButton(functions, QStringLiteral("Info"), [this] {
        TInfoForm info(m_folder.path, this);
        info.exec();
    });
    functions->addStretch();
    columns->addLayout(functions, 2);

    // Bottom row
    auto *bottom = new QHBoxLayout;
    auto *mandatory = new QLabel(QStringLiteral("<span style='color:red'>*</span> Pflichtfelder"), this);
    bottom->addWidget(mandatory);
    bottom->addStretch();
    // The calculator hook is fetched at click time, so whichever hook is set then is the one that
    // runs.
    addButton(bottom, QStringLiteral("Taschenrechner"), [] { ControlHooks::ClipboardCalculatorHook()(); });
    // The print button is not made by addButton: it is entered into m_buttons by hand, and its
    // clicks do not pass through the exception handler.
    auto *print = new TPrintBitBtn(QStringLiteral("Bildschirmdruck"), this);
    bottom->addWidget(print);
    m_buttons[QStringLiteral("Bildschirmdruck")] = print;
    addButton(bottom, QStringLiteral("beenden"), [this] { close(); });
    outer->addLayout(bottom);
    setCentralWidget(central);
}

bool TMainForm::StartUp()
{
    TAnlegenForm *creation = nullptr;
    StartupHooks hooks;
    // The creation window is made on demand and deleted when the sequence asks to hide it; the
    // hook captures a local of StartUp, so it is valid only while startup.Run is running.
    hooks.creationWindow = [this, &creation](bool visible, bool takeOver) {
        if (visible) {
            creation = new TAnlegenForm(this);
            creation->showWork(takeOver);
        } else {
            delete creation;
            creation = nullptr;
        }
    };
    hooks.disclaimer = m_disclaimerHook;
    StartupSequence startup(m_folder, m_conDaten, hooks, std::move(m_startupAhead));
    // On failure m_started stays false, so neither shutDown nor the destructor does anything
    // later.
    if (!startup.Run())
        return false;
    m_started = true;
    // Commits reach the disk a moment after the last one rather than one by one (see setWriteAheadLog).
    auto *sync = new QTimer(this);
    // The timer is captured so the handler can stop it after the first failure.
    connect(sync, &QTimer::timeout, this, [this, sync] {
        try {
            m_conDaten.SyncCommitted();
        } catch (const EDatabaseError &e) {
            sync->stop(); // (one message, not one every two seconds)
            ShowInfo(QStringLiteral("Die Änderungen konnten nicht auf den Datenträger geschrieben werden: %1")
                         .arg(e.message()));
        }
    });
    sync->start(2000);
    openLists();
    return true;
}

void TMainForm::openLists()
{
    // While m_startingUp is set, farmChanged leaves the year list on its first row.
    m_startingUp = true;
    m_dsOrte.setCommandText(PlaceListQuery());
    // Both place lists are opened with the same BLCODE parameter value.
    m_dsOrte.SetParam(QStringLiteral("BLCODE"), ParamType::Integer, 12);
    m_dsOrte.Open();
    m_dsOrtsteile.setCommandText(PlacePartListQuery());
    m_dsOrtsteile.SetParam(QStringLiteral("BLCODE"), ParamType::Integer, 12);
    m_dsOrtsteile.Open();
    m_dsBetriebe.OpenSQL(FarmListQuery());
    // The farm list is positioned on its last farm. An empty list has no row to scroll to, so
    // farmChanged is called directly to clear the year list and panels.
    m_dsBetriebe.Last();
    if (m_dsBetriebe.IsEmpty())
        farmChanged();
    m_startingUp = false;
}

int TMainForm::currentFarm() const
{
    // Returns 0 for a closed or empty farm list; callers treat only values above 0 as a chosen
    // farm.
    if (!m_dsBetriebe.Active() || m_dsBetriebe.IsEmpty())
        return 0;
    return m_dsBetriebe.FieldByName(QStringLiteral("ID"))->AsInteger();
}

int TMainForm::currentYear() const
{
    if (!m_dsJahr.Active() || m_dsJahr.IsEmpty())
        return 0;
    return m_dsJahr.FieldByName(QStringLiteral("Duengejahr"))->AsInteger();
}

void TMainForm::farmChanged()
{
    PostIfEditing(m_dsJahr);
    m_dsJahr.Close();
    m_dsJahr.setCommandText(YearListQuery());
    // BNR is the current farm's number, or 0 when there is none.
    m_dsJahr.SetParam(QStringLiteral("BNR"), ParamType::Integer, currentFarm());
    m_dsJahr.Open();
    // At start-up the first year of the farm, otherwise its last year.
    if (!m_startingUp)
        m_dsJahr.Last();
    // An empty year list fires no AfterScroll, so yearChanged is called by hand to refresh the
    // caption and panels.
    if (m_dsJahr.IsEmpty())
        yearChanged();
    updatePanels();
}

void TMainForm::showYear(int farm, int year)
{
    // A refresh meant for a farm that is no longer current is dropped.
    if (currentFarm() != farm)
        return;
    farmChanged();
    // If the year is not in the reloaded list, the list stays on the row farmChanged chose.
    m_dsJahr.Locate(QStringLiteral("Duengejahr"), {year});
}

// The requirement and records windows work on the farm's rows directly: pending edits of the panels
// are saved first. From the check list they open on the field of the finding.
void TMainForm::openRequirementWindow(int farm, int year, int parzelle)
{
    PostIfEditing(m_dsJahr);
    PostIfEditing(m_dsBetriebe);
    TBedarfForm form(m_conDaten, farm, year, this);
    form.setProgramFolder(m_folder.path);
    // Only a positive parcel number moves the field list; 0 opens the window on its first row.
    if (parzelle > 0)
        form.dsSchlag().Locate(QStringLiteral("Parzelle"), {parzelle});
    form.exec();
}

void TMainForm::openRecordsWindow(int farm, int year, int parzelle)
{
    PostIfEditing(m_dsBetriebe);
    PostIfEditing(m_dsJahr);
    TAufzeichnungsForm form(m_conDaten, farm, year,
                            m_dsBetriebe.FieldByName(QStringLiteral("Betriebsname"))->AsString(), this);
    form.setProgramFolder(m_folder.path);
    if (parzelle > 0)
        form.fields().Locate(QStringLiteral("Parzelle"), {parzelle});
    form.exec();
}

void TMainForm::openComplianceWindow(int farm, int year)
{
    PostIfEditing(m_dsBetriebe);
    PostIfEditing(m_dsJahr);
    TEinhaltungsForm form(m_conDaten, farm, year, m_dsBetriebe.FieldByName(QStringLiteral("Betriebsname"))->AsString(),
                          this);
    // A field chosen in the compliance window opens the records window on that parcel for the same
    // farm and year.
    form.setGoToField([this, farm, year](int parzelle) { openRecordsWindow(farm, year, parzelle); }, false);
    form.exec();
}

void TMainForm::yearChanged()
{
    // Yields are applied only for a real year, not for an empty list.
    if (currentYear() > 0)
        ApplyYearYields(m_conDaten, currentFarm(), currentYear());
    updateCaption();
    updatePanels();
    // The user moved to another year in the list: its yields are checked at once.
    if (m_grdJahre && m_grdJahre->hasFocus() && currentYear() > 0)
        openYieldWindow(currentFarm(), currentYear());
}

void TMainForm::updateCaption()
{
    const bool selected = m_dsJahr.Active() && !m_dsJahr.IsEmpty();
    const QString name = m_dsBetriebe.Active() && !m_dsBetriebe.IsEmpty()
                             ? m_dsBetriebe.FieldByName(QStringLiteral("Betriebsname"))->AsString()
                             : QString();
    setWindowTitle(MainWindowCaption(selected, name, currentYear()));
}

void TMainForm::updatePanels()
{
    // A farm being inserted has no ID above 0 yet; the Insert state keeps its panel enabled so the
    // new row can be filled in.
    const bool farm = currentFarm() > 0 || m_dsBetriebe.State() == DataSetState::Insert;
    m_pnlBetrieb->setEnabled(farm);
    m_pnlJahr->setEnabled(currentYear() > 0);
}

QWidget *TMainForm::control(const QString &column) const
{
    auto it = m_controls.find(column);
    return it == m_controls.end() ? nullptr : it->second;
}

bool TMainForm::requireFarm()
{
    if (currentFarm() > 0)
        return true;
    ShowInfo(QString::fromUtf8(kNeedFarm));
    return false;
}

bool TMainForm::requireYear()
{
    if (currentYear() > 0)
        return true;
    ShowInfo(QString::fromUtf8(kNeedYear));
    return false;
}

void TMainForm::btnMeldepflichtenClick()
{
    // The files are written from the stored rows: pending edits of the panels first.
    PostIfEditing(m_dsBetriebe);
    PostIfEditing(m_dsJahr);
    const int farm = currentFarm(), year = currentYear();
    // Without farm or year the export's own checks give their messages.
    if (farm > 1 && year > 0) {
        const std::vector<SubmissionCheck::Finding> findings = SubmissionCheck::Check(m_conDaten, farm, year);
        if (!findings.empty()) {
            const CheckListAnswer answer = m_checkListHook(findings);
            if (answer.openAt) {
                m_findingWindowHook(farm, year, *answer.openAt);
                return;
            }
            if (!answer.proceed)
                return;
        }
    }
    ReportingExport::Result result;
    {
        // The busy cursor ends with the block, so it is restored before any message appears.
        BusyCursor busy;
        result = ReportingExport::Run(m_conDaten, farm, year, m_folder.path);
    }
    if (!result.ok)
        ShowInfo(result.problem);
    else
        ShowFileLocation(ReportingExport::FinishedText(m_folder.path, year));
}

bool TMainForm::requireOwnOrganicComplete()
{
    if (OwnOrganicFertilizersComplete(m_conDaten, currentFarm()))
        return true;
    ShowInfo(OwnOrganicFertilizersMessage());
    return false;
}

void TMainForm::notAvailable()
{
    ShowInfo(QStringLiteral("Diese Funktion ist in dieser Programmversion noch nicht verfügbar."));
}

void TMainForm::compactAndClose()
{
    // Farm and year are read before the data sets close, because currentFarm and currentYear
    // return 0 for closed sets.
    const int farm = currentFarm();
    const int year = currentYear();
    PostIfEditing(m_dsJahr);
    PostIfEditing(m_dsBetriebe);
    m_dsJahr.Close();
    m_dsBetriebe.Close();
    StampAndClose(m_conDaten, farm, year);
    CompactDatabase(m_folder.database(), QStringLiteral("FEHLER!\n Die Datenbank wurde nicht gepackt!"));
    // close() reaches closeEvent and therefore shutDown.
    close();
}

void TMainForm::shutDown()
{
    // Guarded, so closeEvent and the destructor together run it at most once, and never after a
    // failed StartUp.
    if (m_shutDown || !m_started)
        return;
    m_shutDown = true;
    const int farm = currentFarm();
    const int year = currentYear();
    // Posting errors are swallowed, so a failed post cannot stop the closing, stamping and backup
    // steps.
    for (TADODataSetMod *ds : {&m_dsJahr, &m_dsBetriebe}) {
        try {
            PostIfEditing(*ds);
        } catch (...) {
        }
    }
    m_dsJahr.Close();
    m_dsBetriebe.Close();
    StampAndClose(m_conDaten, farm, year);
    // A non-empty text from RotateBackups is a problem report and is shown to the user.
    const QString backupProblem = RotateBackups(m_folder);
    if (!backupProblem.isEmpty())
        ShowInfo(backupProblem);
    RemoveStrayFiles(m_folder);
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    shutDown();
    event->accept();
}

namespace {
// "EU-Betriebsnummer": digits and a few other characters only, at most 12 digits, exactly 12 on leaving.
class TEuNummerEdit : public TDBStringEdit
{
public:
    using TDBStringEdit::TDBStringEdit;

protected:
    // Only a single printable character is checked; control keys and multi-character text go to
    // the default handling. The length counts the text left after the selection is replaced, so
    // "1234" with "34" selected counts as 2. Returning true swallows the key after a beep.
    bool handleTyping(QKeyEvent *event) override
    {
        const QString t = event->text();
        if (t.size() != 1 || t.at(0).unicode() < 32)
            return false;
        const int length = int(text().size() - (hasSelectedText() ? selectedText().size() : 0));
        if (EuNumberKeyAllowed(t.at(0), length))
            return false;
        ControlHooks::Beep();
        return true;
    }
    void afterExit() override
    {
        // No check is made without a linked field, or when the field is null and the user changed
        // nothing.
        if (!m_link.field() || (!m_dirty && m_link.field()->IsNull()))
            return;
        if (!EuNumberValid(text().trimmed())) {
            ShowInfo(EuNumberMessage());
            // Remembering the text keeps refusesPost from showing the same message again for it.
            m_toldText = text().trimmed();
            ControlSupport::RefocusLater(this);
        }
    }
    // A farm is not saved with a wrong number; the message is not repeated for the same text.
    bool refusesPost() override
    {
        const TField *f = m_link.field();
        const QString number = f && !f->IsNull() ? f->AsString().trimmed() : QString();
        // An empty number does not block the post; only a non-empty invalid one does.
        if (number.isEmpty() || EuNumberValid(number))
            return false;
        if (number != m_toldText) {
            ShowInfo(EuNumberMessage());
            m_toldText = number;
        }
        return true;
    }

private:
    QString m_toldText;
};

QLabel *caption(const QString &text, bool mandatory, QWidget *parent)
{
    // A mandatory caption gets a red star as rich text, matching the "Pflichtfelder" note at the
    // bottom of the window.
    return new QLabel(mandatory ? text + QStringLiteral(" <span style='color:red'>*</span>") : text, parent);
}
} // namespace

QWidget *TMainForm::buildFarmPanel()
{
    m_pnlBetrieb = new TADOPanel(this);
    m_pnlBetrieb->setFrameShape(QFrame::StyledPanel);
    m_pnlBetrieb->setDataSet(&m_dsBetriebe);
    auto *grid = new QGridLayout(m_pnlBetrieb);
    int row = 0;
    // row is captured by reference and advanced by each call; every edit is registered in
    // m_controls so that control() can find it by column.
    auto addEdit = [&](const QString &label, const QString &column, bool mandatory, TDBStringEdit *edit) {
        edit->setParent(m_pnlBetrieb);
        edit->setDataSource(&m_dsBetriebe, column);
        if (mandatory)
            edit->setFehlerFaerben(TFehlerFaeben::cnstFaerbenWenn0orLeer);
        grid->addWidget(caption(label, mandatory, m_pnlBetrieb), row, 0);
        grid->addWidget(edit, row++, 1);
        m_controls[column] = edit;
        return edit;
    };
    addEdit(QStringLiteral("Name des Unternehmens"), QStringLiteral("Betriebsname"), false, new TDBStringEdit);
    addEdit(QStringLiteral("EU-Betriebsnummer"), QStringLiteral("EU_NUMMER"), true, new TEuNummerEdit);
    auto *seat = new QLabel(QStringLiteral("<b>Sitz des Unternehmens</b>"), m_pnlBetrieb);
    grid->addWidget(seat, row++, 0, 1, 2);
    addEdit(QStringLiteral("Straße/Nr."), QStringLiteral("SitzStrasse"), false, new TDBStringEdit);

    auto *ort = new THDBLookUpComboBox(m_pnlBetrieb);
    ort->setMaxVisibleItems(20);
    ort->Fehler_Faerben = TFehlerFaeben::cnstFaerbenWenn0orLeer;
    ort->setListSource(&m_dsOrte, QStringLiteral("OrtsNr"), QStringLiteral("Ort"));
    ort->setDataSource(&m_dsBetriebe, QStringLiteral("SitzOrtNr"));
    grid->addWidget(caption(QStringLiteral("Ort"), true, m_pnlBetrieb), row, 0);
    grid->addWidget(ort, row++, 1);
    m_controls[QStringLiteral("SitzOrtNr")] = ort;
    auto *teil = new THDBLookUpComboBox(m_pnlBetrieb);
    teil->setMaxVisibleItems(20);
    teil->Fehler_Faerben = TFehlerFaeben::cnstFaerbenWenn0orLeer;
    teil->setListSource(&m_dsOrtsteile, QStringLiteral("OrtsteilNr"), QStringLiteral("ORTSTEIL"));
    teil->setDataSource(&m_dsBetriebe, QStringLiteral("SitzOrtsTeilNr"));
    grid->addWidget(caption(QStringLiteral("Ortsteil"), true, m_pnlBetrieb), row, 0);
    grid->addWidget(teil, row++, 1);
    m_controls[QStringLiteral("SitzOrtsTeilNr")] = teil;
    // Choosing a place copies it (and its current place part); the place-part list shows the parts of the place.
    auto placeChosen = [this](THDBLookUpComboBox &) {
        try {
            if (m_dsOrte.Locate(QStringLiteral("OrtsNr"),
                                {m_dsBetriebe.FieldByName(QStringLiteral("SitzOrtNr"))->Value()})) {
                CopyPlace(m_dsBetriebe, m_dsOrte);
                m_dsOrtsteile.setFilter(QStringLiteral("OrtsNr = ") +
                                        m_dsOrte.FieldByName(QStringLiteral("OrtsNr"))->AsString());
                m_dsOrtsteile.setFiltered(true);
                CopyPlacePart(m_dsBetriebe, m_dsOrtsteile);
                m_dsOrtsteile.setFiltered(false);
            }
        } catch (const EDatabaseError &e) {
            ShowInfo(e.message());
        }
    };
    ort->OnIsGeaendert = placeChosen;
    teil->OnIsGeaendert = [this](THDBLookUpComboBox &) {
        try {
            if (m_dsOrtsteile.Locate(QStringLiteral("OrtsteilNr"),
                                     {m_dsBetriebe.FieldByName(QStringLiteral("SitzOrtsTeilNr"))->Value()}))
                CopyPlacePart(m_dsBetriebe, m_dsOrtsteile);
        } catch (const EDatabaseError &e) {
            ShowInfo(e.message());
        }
    };
    // Entering "Ortsteil" lists the parts of the chosen place only, positioned on the farm's own part;
    // nothing is chosen before the user chooses.
    teil->OnEnter = [this](THDBLookUpComboBox &) {
        if (!m_dsBetriebe.Active() || !m_dsOrtsteile.Active())
            return;
        try {
            const QString place = m_dsBetriebe.FieldByName(QStringLiteral("SitzOrtNr"))->AsString();
            // With no place chosen the filter uses 0, so the filter text is still a valid
            // expression.
            m_dsOrtsteile.setFilter(QStringLiteral("OrtsNr = ") + (place.isEmpty() ? QStringLiteral("0") : place));
            m_dsOrtsteile.setFiltered(true);
            const QVariant part = m_dsBetriebe.FieldByName(QStringLiteral("SitzOrtsTeilNr"))->Value();
            if (!part.isNull())
                m_dsOrtsteile.Locate(QStringLiteral("OrtsteilNr"), {part});
        } catch (const EDatabaseError &e) {
            ShowInfo(e.message());
        }
    };
    // Leaving the combo removes the filter again; a database error while doing so is ignored.
    teil->OnExit = [this](THDBLookUpComboBox &) {
        try {
            m_dsOrtsteile.setFiltered(false);
        } catch (const EDatabaseError &) {
        }
    };
    addEdit(QStringLiteral("PLZ"), QStringLiteral("SitzPLZ"), true, new TDBStringEdit);
    addEdit(QStringLiteral("Telefon/Fax"), QStringLiteral("SitzTelefon"), false, new TDBStringEdit);
    addEdit(QStringLiteral("E-Mail"), QStringLiteral("SitzEmail"), false, new TDBStringEdit);
    // Kreis and KreisNr are read-only here and are filled from the chosen place.
    addEdit(QStringLiteral("Kreis"), QStringLiteral("Kreis"), false, new TDBStringEdit)->setRO(true);
    addEdit(QStringLiteral("Kreisnummer"), QStringLiteral("KreisNr"), false, new TDBStringEdit)->setRO(true);
    // The place list carries no soil-climate areas yet: the user enters the farm's own, which the
    // nitrogen requirement needs.
    auto *bkr = new TDBIntEdit;
    bkr->IsUnsigned = true;
    addEdit(QStringLiteral("Bodenklimaraum des Betriebes"), QStringLiteral("BKR"), true, bkr);
    auto *bkrNote =
        new QLabel(QStringLiteral("<span style='color:red'>Bitte Boden-Klima-Raum eintragen</span>"), m_pnlBetrieb);
    bkrNote->setToolTip(QStringLiteral("Der Boden-Klima-Raum wird für die Stickstoff-Bedarfsermittlung benötigt."));
    grid->addWidget(bkrNote, row++, 1);
    m_bkrNote = bkrNote;
    // The note is hidden without a farm and shown while the farm's BKR is 0 or below. The four
    // connections keep it current on moves, reloads, edits and state changes.
    auto showBkrNote = [this] {
        const bool missing = m_dsBetriebe.Active() && !m_dsBetriebe.IsEmpty() &&
                             m_dsBetriebe.FieldByName(QStringLiteral("BKR"))->AsInteger() <= 0;
        m_bkrNote->setVisible(missing);
    };
    connect(&m_dsBetriebe, &TADODataSetMod::currentChanged, this, showBkrNote);
    connect(&m_dsBetriebe, &TADODataSetMod::dataReset, this, showBkrNote);
    connect(&m_dsBetriebe, &TADODataSetMod::fieldChanged, this, showBkrNote);
    connect(&m_dsBetriebe, &TADODataSetMod::stateChanged, this, showBkrNote);
    auto *ok = new TDBOKBitBtn(QStringLiteral("OK"), m_pnlBetrieb);
    ok->setDataSet(&m_dsBetriebe);
    // After OK the focus goes back to the farm list.
    ok->ZielActivecontrol = m_grdBetriebe;
    auto *cancel = new TDBOKBitBtn(QStringLiteral("Abbruch"), m_pnlBetrieb);
    cancel->setDataSet(&m_dsBetriebe);
    cancel->setReAktion(TOKBitBTNReAktion::raCancel);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, row, 0, 1, 2);
    return m_pnlBetrieb;
}

QWidget *TMainForm::buildYearPanel()
{
    m_pnlJahr = new TADOPanel(this);
    m_pnlJahr->setFrameShape(QFrame::StyledPanel);
    m_pnlJahr->setDataSet(&m_dsJahr);
    auto *grid = new QGridLayout(m_pnlJahr);
    int row = 0;
    // Each call adds one labelled number edit in the next row and registers it in m_controls;
    // read-only edits skip the range settings.
    auto addNumber = [&](const QString &label, const QString &column, bool mandatory, bool ro, TDatenTyp type) {
        auto *edit = new TDBFlexEdit(m_pnlJahr);
        edit->DatenTyp = type;
        edit->Genauigkeit = 1;
        edit->setDataSource(&m_dsJahr, column);
        if (mandatory)
            edit->setFehlerFaerben(TFehlerFaeben::cnstFaerbenWennNull);
        if (!ro) {
            // Areas are never negative; a figure above any farm's size is questioned.
            edit->IsUnsigned = true;
            edit->MaxWert = kPlausibleAreaHa;
            edit->IsGrossKleinTest = Max_Frag_Min_Free;
            edit->IsZuGrossString = QStringLiteral("Die Fläche ist größer als %s ha. Ist der Wert richtig?");
        }
        edit->setRO(ro);
        auto *l = caption(label, mandatory, m_pnlJahr);
        l->setWordWrap(true);
        grid->addWidget(l, row, 0);
        grid->addWidget(edit, row++, 1);
        m_controls[column] = edit;
        return edit;
    };
    addNumber(QStringLiteral("Kalenderjahr"), QStringLiteral("Duengejahr"), false, true, TDatenTyp::dtInteger);
    addNumber(QStringLiteral("Betriebsgröße (ha LF)"), QStringLiteral("Betriebsgroesse"), false, true,
              TDatenTyp::dtFloat);
    addNumber(QStringLiteral("Ackerland (ha)"), QStringLiteral("Ackerland"), true, false, TDatenTyp::dtFloat);
    addNumber(QStringLiteral("Grünland (ha)"), QStringLiteral("Gruenland"), true, false, TDatenTyp::dtFloat);
    auto *oeko = new THDBCheckBox(QStringLiteral("Bewirtschaftung ökologisch"), m_pnlJahr);
    oeko->setDataSource(&m_dsJahr, QStringLiteral("IsOeko"));
    grid->addWidget(oeko, row++, 1);
    m_controls[QStringLiteral("IsOeko")] = oeko;
    addNumber(QStringLiteral("Fläche zur Berechnung der 170-kg-Grenze (ha) nach § 6 (4) DüV"),
              QStringLiteral("Flaeche170kg"), true, false, TDatenTyp::dtFloat);
    auto *ok = new TDBOKBitBtn(QStringLiteral("OK"), m_pnlJahr);
    ok->setDataSet(&m_dsJahr);
    ok->setReAktion(TOKBitBTNReAktion::raSaveOK);
    // The list gets the focus only when the areas are complete; otherwise "Ackerland" keeps it, and
    // the area check does not run a second time for the same click.
    connect(ok, &THTBitBtn::clickedAction, this, [this] {
        if (checkAreas())
            m_grdJahre->setFocus(Qt::OtherFocusReason);
    });
    auto *cancel = new TDBOKBitBtn(QStringLiteral("Abbruch"), m_pnlJahr);
    cancel->setDataSet(&m_dsJahr);
    cancel->setReAktion(TOKBitBTNReAktion::raCancel);
    // The flag is set by the cancel action and cleared again on the plain click; while it is set,
    // leaving the panel does not check the areas.
    connect(cancel, &THTBitBtn::clickedAction, this, [this] { m_cancellingYear = true; });
    cancel->ZielActivecontrol = m_grdJahre;
    connect(cancel, &QPushButton::clicked, this, [this] { m_cancellingYear = false; });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, row, 0, 1, 2);
    connect(m_pnlJahr, &TADOPanel::left, this, [this] {
        // Cancelling, and going to delete the year or the farm, demand no input.
        const bool cancelled = std::exchange(m_cancellingYear, false);
        QWidget *now = QApplication::focusWidget();
        if (m_shutDown || cancelled || !now || m_pnlJahr->isAncestorOf(now) ||
            now == button(QStringLiteral("Jahr löschen")) || now == button(QStringLiteral("Betrieb löschen")))
            return;
        checkAreas();
    });
    return m_pnlJahr;
}

bool TMainForm::checkAreas()
{
    // Without a year the areas cannot be entered (the year panel is disabled): "Jahr anhängen" is the way on.
    if (currentFarm() <= 0 || !m_dsJahr.Active() || m_dsJahr.IsEmpty() || !YearAreasMissing(m_dsJahr))
        return true;
    ShowInfo(AreasMessage());
    if (QWidget *w = control(QStringLiteral("Ackerland")))
        w->setFocus(Qt::OtherFocusReason);
    return false;
}

void TMainForm::farmSaved()
{
    const int farm = currentFarm();
    // Farm numbers of 1 and below skip the follow-up steps.
    if (farm <= 1)
        return;
    const bool wasNew = m_farmWasNew;
    m_farmWasNew = false;
    AfterFarmSaved(m_conDaten, farm);
    // The year list is reloaded for the saved farm; a farm that still has no year is offered the
    // action choice at once.
    farmChanged();
    if (m_dsJahr.IsEmpty() && m_actionChoiceHook)
        m_actionChoiceHook(farm);
    Q_UNUSED(wasNew);
    checkAreas();
}

void TMainForm::openYieldWindow(int farm, int year)
{
    if (m_yieldWindowHook)
        m_yieldWindowHook(farm, year);
    // The window may have changed the farm's yields of the year columns.
    if (currentYear() > 0)
        ApplyYearYields(m_conDaten, currentFarm(), currentYear());
}

void TMainForm::printFarmList()
{
    // A pending farm edit is posted so that the printed list includes it.
    PostIfEditing(m_dsBetriebe);
    TPDFDruckausgabe report(1);
    report.SetOrientation(1);
    FarmListReport::Draw(m_conDaten, report, m_folder.path, QDate::currentDate());
    PreviewReport(report, this);
}

void TMainForm::openPreSelection()
{
    // The window works on the farm's rows directly: pending edits of the panels are saved first.
    PostIfEditing(m_dsBetriebe);
    PostIfEditing(m_dsJahr);
    if (m_preSelectionHook)
        m_preSelectionHook(currentFarm(), currentYear(), QString());
    if (currentYear() > 0)
        ApplyYearYields(m_conDaten, currentFarm(), currentYear());
}

void TMainForm::btnBetriebNeuClick()
{
    // Append puts the farm list into Insert state; farmChanged then refreshes the year list, and
    // updatePanels keeps the farm panel enabled for the new row.
    m_dsBetriebe.Append();
    farmChanged();
    if (QWidget *w = control(QStringLiteral("Betriebsname")))
        w->setFocus(Qt::OtherFocusReason);
}

void TMainForm::btnBetriebLoeschenClick()
{
    if (!requireFarm())
        return;
    if (!AskYesNo(QStringLiteral("Betrieb mit allen Daten wirklich löschen?")))
        return;
    // Deleting the last farm leaves no row to scroll to, so farmChanged runs directly to clear the
    // year list and panels.
    m_dsBetriebe.Delete();
    if (m_dsBetriebe.IsEmpty())
        farmChanged();
}

void TMainForm::btnAuswahlUebernehmenClick()
{
    if (!requireFarm())
        return;
    const int from = AskInteger(QStringLiteral("Von welcher Betriebsnummer soll die Auswahl übernommen werden?"));
    // A number of 0 or below ends without copying.
    if (from <= 0)
        return;
    CopyChoices(m_conDaten, from, currentFarm());
    openYieldWindow(currentFarm(), currentYear());
}

void TMainForm::btnJahrAnhaengenClick()
{
    if (!requireFarm())
        return;
    PostIfEditing(m_dsJahr);
    const int farm = currentFarm();
    // A farm without years is sent to the action choice instead of appending a year.
    if (m_dsJahr.IsEmpty()) {
        if (m_actionChoiceHook)
            m_actionChoiceHook(farm);
        return;
    }
    m_dsJahr.Last();
    // The new year is one past the last year in the list: a last year N gives N + 1.
    const int year = currentYear() + 1;
    FarmYear::AppendOptions options;
    options.copyFields = [] { return AskYesNo(QStringLiteral("Schläge aus Vorjahr mit übernehmen?")); };
    // Once the year is appended, the list is reloaded, moved to the new last row, and the focus
    // goes to Ackerland for the areas.
    options.appended = [this] {
        farmChanged();
        m_dsJahr.Last();
        if (QWidget *w = control(QStringLiteral("Ackerland")))
            w->setFocus(Qt::OtherFocusReason);
    };
    const FarmYear::AppendResult result = FarmYear::Append(m_conDaten, farm, year, options);
    if (!result.ok) {
        ShowInfo(result.problem);
        return;
    }
    // The yield window opens only after a successful append.
    openYieldWindow(farm, year);
}

void TMainForm::btnJahrLoeschenClick()
{
    if (!m_dsJahr.Active() || m_dsJahr.IsEmpty())
        return;
    if (!AskYesNo(QStringLiteral("Jahr wirklich löschen?")))
        return;
    // Deleting the current year scrolls the list; the caption is refreshed here as well, because
    // an emptied list scrolls nowhere.
    m_dsJahr.Delete();
    updateCaption();
}
