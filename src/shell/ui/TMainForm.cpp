#include "TMainForm.h"

#include "DatabaseError.h"
#include "DatabaseFile.h"
#include "Dialogs.h"
#include "FarmYear.h"
#include "Shutdown.h"
#include "TAnlegenForm.h"
#include "TDBGridMod.h"
#include "TDisclaimerForm.h"
#include "TInfoForm.h"
#include "TextHelpers.h"
#include "ControlHooks.h"
#include "Edits.h"
#include "Panels.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
const char *const kNeedFarm = "Bitte erst einen Betrieb anlegen.";
const char *const kNeedYear = "Bitte erst ein Düngejahr anlegen.";
} // namespace

TMainForm::TMainForm(const ProgramFolder &folder, QWidget *parent)
    : QMainWindow(parent), m_folder(folder), m_dsBetriebe(&m_conDaten), m_dsJahr(&m_conDaten)
{
    setWindowTitle(MainWindowCaption(false, QString(), 0));
    m_disclaimerHook = [this](TADOModConnection &connection) {
        TDisclaimerForm form(connection, this);
        form.exec();
    };
    buildLayout();
    m_dsBetriebe.BeforeScroll = [this](TADODataSetMod &) {
        PostIfEditing(m_dsJahr);
        m_dsJahr.Close();
    };
    m_dsBetriebe.AfterScroll = [this](TADODataSetMod &) { farmChanged(); };
    m_dsJahr.AfterScroll = [this](TADODataSetMod &) { yearChanged(); };
    resize(1008, 768);
}

TMainForm::~TMainForm()
{
    if (m_started && !m_shutDown)
        shutDown();
}

QPushButton *TMainForm::addButton(QLayout *layout, const QString &caption, const std::function<void()> &action)
{
    auto *b = new QPushButton(caption, this);
    b->setToolTipDuration(50000);
    connect(b, &QPushButton::clicked, this, [action] {
        try {
            action();
        } catch (const EDatabaseError &e) {
            ShowInfo(e.message());
        } catch (const EAbort &) {
        }
    });
    layout->addWidget(b);
    m_buttons[caption.trimmed()] = b;
    return b;
}

QPushButton *TMainForm::button(const QString &caption) const
{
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
    addButton(farmColumn, QStringLiteral("Betrieb neu anlegen"), [this] { notAvailable(); });
    addButton(farmColumn, QStringLiteral("Betrieb löschen"), [this] {
        if (requireFarm())
            notAvailable();
    });
    addButton(farmColumn, QStringLiteral("Auswahl übernehmen"), [this] {
        if (requireFarm())
            notAvailable();
    });
    addButton(farmColumn, QStringLiteral("Betriebsliste drucken"), [this] { notAvailable(); });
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
    auto *farmPanel = new QGroupBox(QStringLiteral("Betrieb"), this);
    auto *farmForm = new QFormLayout(farmPanel);
    for (const auto &[column, caption] :
         std::vector<std::pair<QString, QString>>{{QStringLiteral("Betriebsname"), QStringLiteral("Name des Unternehmens")},
                                                  {QStringLiteral("EU_NUMMER"), QStringLiteral("EU-Betriebsnummer")},
                                                  {QStringLiteral("SitzOrt"), QStringLiteral("Ort")},
                                                  {QStringLiteral("Kreis"), QStringLiteral("Kreis")}}) {
        auto *value = new QLabel(this);
        farmForm->addRow(caption, value);
        m_farmValues[column] = value;
    }
    farmColumn->addWidget(farmPanel);
    columns->addLayout(farmColumn, 5);

    // Year column
    auto *yearColumn = new QVBoxLayout;
    addButton(yearColumn, QStringLiteral("Jahr anhängen"), [this] {
        if (requireFarm())
            notAvailable();
    });
    addButton(yearColumn, QStringLiteral("Jahr löschen"), [this] {
        if (m_dsJahr.Active() && !m_dsJahr.IsEmpty())
            notAvailable();
    });
    addButton(yearColumn, QStringLiteral("Flächentausch "), [this] {
        if (requireFarm())
            notAvailable();
    });
    m_grdJahre = new TDBGridMod(this);
    m_grdJahre->setToolTip(QStringLiteral("Bisher angelegte Düngejahre, Neuen Betrieb mit 'Einfg' oder + anlegen, "
                                          "Löschen mit 'Entf' oder -"));
    m_grdJahre->setToolTipDuration(50000);
    m_grdJahre->setDataSet(&m_dsJahr, {{QStringLiteral("BetriebsNr"), QStringLiteral("Betriebs-Nr.")},
                                       {QStringLiteral("Duengejahr"), QStringLiteral("Kalenderjahr")},
                                       {QStringLiteral("BeginDuengejahr"), QStringLiteral("Beginn Düngejahr")},
                                       {QStringLiteral("EndeDuengejahr"), QStringLiteral("Ende Düngejahr")}});
    m_grdJahre->setColumnHidden(QStringLiteral("BeginDuengejahr"), true);
    m_grdJahre->setColumnHidden(QStringLiteral("EndeDuengejahr"), true);
    yearColumn->addWidget(m_grdJahre, 1);
    auto *yearPanel = new QGroupBox(QStringLiteral("Düngejahr"), this);
    auto *yearForm = new QFormLayout(yearPanel);
    for (const auto &[column, caption] : std::vector<std::pair<QString, QString>>{
             {QStringLiteral("Duengejahr"), QStringLiteral("Kalenderjahr")},
             {QStringLiteral("Betriebsgroesse"), QStringLiteral("Betriebsgröße (ha LF)")},
             {QStringLiteral("Ackerland"), QStringLiteral("Ackerland (ha)")},
             {QStringLiteral("Gruenland"), QStringLiteral("Grünland (ha)")}}) {
        auto *value = new QLabel(this);
        yearForm->addRow(caption, value);
        m_yearValues[column] = value;
    }
    yearColumn->addWidget(yearPanel);
    columns->addLayout(yearColumn, 3);

    // Function column
    auto *functions = new QVBoxLayout;
    addButton(functions, QStringLiteral("Vorauswahl"), [this] {
        if (requireFarm())
            notAvailable();
    });
    addButton(functions, QStringLiteral("Erträge"), [this] { notAvailable(); });
    QPushButton *shape = addButton(functions, QStringLiteral("gemerktes Shape setzen "), [this] { notAvailable(); });
    shape->setToolTip(QStringLiteral("Ein vorher mit Merken gesichertes Shape zur Weiterbearbeitung bzw. Übernahme "
                                     "neu öffnen."));
    addButton(functions, QStringLiteral("Düngebedarfsermittlung"), [this] {
        if (requireFarm() && requireYear())
            notAvailable();
    });
    addButton(functions, QStringLiteral("Aufzeichnungspflicht"), [this] {
        if (requireOwnOrganicComplete() && requireFarm() && requireYear())
            notAvailable();
    });
    addButton(functions, QStringLiteral("Aufzeichnung tabellarisch"), [this] {
        if (requireOwnOrganicComplete())
            notAvailable();
    });
    addButton(functions, QStringLiteral("Meldepflichten"), [this] { notAvailable(); });
    addButton(functions, QStringLiteral("Export webKALMO"), [this] { notAvailable(); });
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
    addButton(bottom, QStringLiteral("Taschenrechner"), [] { ControlHooks::ClipboardCalculatorHook()(); });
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
    StartupSequence startup(m_folder, m_conDaten, hooks);
    if (!startup.Run())
        return false;
    m_started = true;
    openLists();
    return true;
}

void TMainForm::openLists()
{
    m_startingUp = true;
    m_dsBetriebe.OpenSQL(FarmListQuery());
    m_dsBetriebe.Last();
    if (m_dsBetriebe.IsEmpty())
        farmChanged();
    m_startingUp = false;
}

int TMainForm::currentFarm() const
{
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
    m_dsJahr.SetParam(QStringLiteral("BNR"), ParamType::Integer, currentFarm());
    m_dsJahr.Open();
    // At start-up the first year of the farm, otherwise its last year.
    if (!m_startingUp)
        m_dsJahr.Last();
    if (m_dsJahr.IsEmpty())
        yearChanged();
    updatePanels();
}

void TMainForm::yearChanged()
{
    if (currentYear() > 0)
        ApplyYearYields(m_conDaten, currentFarm(), currentYear());
    updateCaption();
    updatePanels();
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
    for (auto &[column, label] : m_farmValues)
        label->setText(currentFarm() > 0 ? m_dsBetriebe.FieldByName(column)->AsString() : QString());
    for (auto &[column, label] : m_yearValues) {
        if (currentYear() == 0) {
            label->clear();
            continue;
        }
        const TField *f = m_dsJahr.FieldByName(column);
        label->setText(f->DataType() == FieldType::Float ? FormatFixed1(f->AsFloat()) : f->AsString());
    }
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
    const int farm = currentFarm();
    const int year = currentYear();
    PostIfEditing(m_dsJahr);
    PostIfEditing(m_dsBetriebe);
    m_dsJahr.Close();
    m_dsBetriebe.Close();
    StampAndClose(m_conDaten, farm, year);
    CompactDatabase(m_folder.database(), QStringLiteral("FEHLER!\n Die Datenbank wurde nicht gepackt!"));
    close();
}

void TMainForm::shutDown()
{
    if (m_shutDown || !m_started)
        return;
    m_shutDown = true;
    const int farm = currentFarm();
    const int year = currentYear();
    for (TADODataSetMod *ds : {&m_dsJahr, &m_dsBetriebe}) {
        try {
            PostIfEditing(*ds);
        } catch (...) {
        }
    }
    m_dsJahr.Close();
    m_dsBetriebe.Close();
    StampAndClose(m_conDaten, farm, year);
    RotateBackups(m_folder);
    RemoveStrayFiles(m_folder);
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    shutDown();
    event->accept();
}
