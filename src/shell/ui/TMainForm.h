// The main window: farm list, year list and the buttons that open every other window.
#pragma once

#include "exchange/SubmissionCheck.h"
#include "shell/ProgramFolder.h"
#include "shell/Startup.h"
#include "store/TADODataSetMod.h"
#include "store/TADOModConnection.h"

#include <QMainWindow>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class TSuchEdit;
class TADOPanel;
class TDBFlexEdit;
class TDBStringEdit;
class THDBLookUpComboBox;
class QPushButton;
class TDBGridMod;

class TMainForm : public QMainWindow
{
    Q_OBJECT

public:
    explicit TMainForm(const ProgramFolder &folder, QWidget *parent = nullptr);
    ~TMainForm() override;

    // Replaces the disclaimer window (tests answer it themselves).
    void setDisclaimerHook(std::function<void(TADOModConnection &)> hook) { m_disclaimerHook = std::move(hook); }
    // Replace the action choice and the yield window (tests).
    void setActionChoiceHook(std::function<void(int farm)> hook) { m_actionChoiceHook = std::move(hook); }
    void setYieldWindowHook(std::function<void(int farm, int year)> hook) { m_yieldWindowHook = std::move(hook); }
    // The shape import for (farm, year, fromMainWindow, "aktuelleFrüchte nicht einlesen").
    void setShapeImportHook(std::function<void(int, int, bool, bool)> hook) { m_shapeImportHook = std::move(hook); }
    // Shows the pre-selection window for (farm, year); an empty caption keeps the window's own.
    void setPreSelectionHook(std::function<void(int farm, int year, const QString &caption)> hook)
    {
        m_preSelectionHook = std::move(hook);
    }
    // Shows the requirement window for (farm, year).
    void setRequirementWindowHook(std::function<void(int farm, int year)> hook)
    {
        m_requirementWindowHook = std::move(hook);
    }
    // The check list before the reporting files: answers whether to go on with the export, or the finding
    // whose field is to be opened instead (tests answer it themselves).
    struct CheckListAnswer
    {
        bool proceed = false;
        std::optional<SubmissionCheck::Finding> openAt;
    };
    void setCheckListHook(std::function<CheckListAnswer(const std::vector<SubmissionCheck::Finding> &)> hook)
    {
        m_checkListHook = std::move(hook);
    }
    // Opens the window in which the input of a finding is entered, on its field.
    void setFindingWindowHook(std::function<void(int farm, int year, const SubmissionCheck::Finding &)> hook)
    {
        m_findingWindowHook = std::move(hook);
    }
    // "Meldepflichten": the check list first, then the reporting files of the current farm and year.
    void btnMeldepflichtenClick();
    // Runs the start-up; false when the program has to end.
    bool StartUp();

    TADOModConnection &conDaten() { return m_conDaten; }
    TADODataSetMod &dsBetriebe() { return m_dsBetriebe; }
    TADODataSetMod &dsJahr() { return m_dsJahr; }
    // Buttons by caption (trimmed), for the wiring of later windows and for tests.
    QPushButton *button(const QString &caption) const;
    TDBGridMod *grdBetriebe() const { return m_grdBetriebe; }
    TDBGridMod *grdJahre() const { return m_grdJahre; }
    TSuchEdit *edtSuchen() const { return m_edtSuchen; }
    TADOPanel *pnlBetrieb() const { return m_pnlBetrieb; }
    TADOPanel *pnlJahr() const { return m_pnlJahr; }
    QWidget *control(const QString &column) const;
    TADODataSetMod &dsOrte() { return m_dsOrte; }
    TADODataSetMod &dsOrtsteile() { return m_dsOrtsteile; }

    // The farm and year operations of the buttons.
    void btnBetriebNeuClick();
    void btnBetriebLoeschenClick();
    void btnAuswahlUebernehmenClick();
    void btnJahrAnhaengenClick();
    void btnJahrLoeschenClick();

    // Re-reads the year list when `farm` is the current farm and selects `year` (after the action choice
    // appended it and after the shape import created its fields).
    void showYear(int farm, int year);

    // The current farm's ID, 0 without farm; the current year, 0 without year.
    int currentFarm() const;
    int currentYear() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QPushButton *addButton(QLayout *layout, const QString &caption, const std::function<void()> &action);
    void buildLayout();
    QWidget *buildFarmPanel();
    QWidget *buildYearPanel();
    void farmSaved();
    // The area check of the year panel; false when it asked for the areas.
    bool checkAreas();
    void openYieldWindow(int farm, int year);
    void openRequirementWindow(int farm, int year, int parzelle);
    void openRecordsWindow(int farm, int year, int parzelle);
    void openComplianceWindow(int farm, int year);
    void openPreSelection();
    void printFarmList();
    void openLists();
    void farmChanged();
    void yearChanged();
    void updateCaption();
    void updatePanels();
    bool requireFarm();
    bool requireYear();
    bool requireOwnOrganicComplete();
    void notAvailable();
    void compactAndClose();
    void shutDown();

    ProgramFolder m_folder;
    std::unique_ptr<StartupProbe> m_startupAhead;
    TADOModConnection m_conDaten;
    TADODataSetMod m_dsBetriebe;
    TADODataSetMod m_dsJahr;
    TADODataSetMod m_dsOrte;
    TADODataSetMod m_dsOrtsteile;
    std::function<void(TADOModConnection &)> m_disclaimerHook;
    std::function<void(int)> m_actionChoiceHook;
    std::function<void(int, int)> m_yieldWindowHook;
    std::function<void(int, int, bool, bool)> m_shapeImportHook;
    std::function<void(int, int, const QString &)> m_preSelectionHook;
    std::function<void(int, int)> m_requirementWindowHook;
    std::function<CheckListAnswer(const std::vector<SubmissionCheck::Finding> &)> m_checkListHook;
    std::function<void(int, int, const SubmissionCheck::Finding &)> m_findingWindowHook;
    bool m_farmWasNew = false;
    bool m_started = false;
    bool m_shutDown = false;
    bool m_startingUp = false;
    bool m_cancellingYear = false;

    TDBGridMod *m_grdBetriebe = nullptr;
    TDBGridMod *m_grdJahre = nullptr;
    TSuchEdit *m_edtSuchen = nullptr;
    std::map<QString, QPushButton *> m_buttons;
    TADOPanel *m_pnlBetrieb = nullptr;
    TADOPanel *m_pnlJahr = nullptr;
    QLabel *m_bkrNote = nullptr;
    std::map<QString, QWidget *> m_controls;
};
