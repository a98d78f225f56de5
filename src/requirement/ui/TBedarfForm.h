// Window "Düngebedarfsermittlung": the fields and crops of a farm's year and the pages of the requirements.
#pragma once

#include "requirement/FieldsAndCrops.h"
#include "store/TADODataSetMod.h"

#include <QDialog>
#include <QHash>
#include <array>
#include <functional>
#include <map>
#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class TADOPanel;
class TDBGridMod;
class THPageControl;
class TStringEdit;
class TStickstoffSeite;
class TPhosphorSeite;
class THerbstSeite;

class TBedarfForm : public QDialog
{
    Q_OBJECT
public:
    using Page = FieldsAndCrops::Page;

    TBedarfForm(TADOModConnection &connection, int farm, int year, QWidget *parent = nullptr);
    ~TBedarfForm() override;

    // Hosting the requirement pages: the widget replaces the page's placeholder (the form takes it over).
    void setPageWidget(Page page, QWidget *widget);
    // Called after the page was entered, with the remembered field number (the field list already stands
    // on it), and when the page is left: an answer replaces the field number to remember.
    void setPageHooks(Page page, std::function<void(int parzelle)> entered, std::function<std::optional<int>()> left);

    Page currentPage() const;
    void showPage(Page page);
    int rememberedParzelle() const { return m_parzelle; }
    // The program folder, below which the reports find the authority logo.
    void setProgramFolder(const QString &folder) { m_programFolder = folder; }
    // Suppresses the re-reading of the crop list while a calculation moves the field list.
    void setCalculationRunning(bool on) { m_calculationRunning = on; }

    TADODataSetMod &dsSchlag() { return m_dsSchlag; }
    TADODataSetMod &dsAnbau() { return m_dsAnbau; }
    TADODataSetMod &dsAlleAnbau() { return m_dsAlleAnbau; }
    TADODataSetMod &dsSchlagLookup() { return m_dsSchlagLookup; }
    TADODataSetMod &dsKulturen() { return m_dsKulturen; }
    THPageControl *pages() const { return m_pages; }
    TADOPanel *pnlSchlag() const { return m_pnlSchlag; }
    TADOPanel *pnlKultur() const { return m_pnlKultur; }
    TADOPanel *pnlZwischenfrucht() const { return m_pnlZwischenfrucht; }
    TDBGridMod *grid(const QString &name) const;
    // Controls by object name (edtFeldblock, cbbHauptfrucht, …) and buttons by caption (page-unique names
    // for the pairs that exist twice, as in button()).
    QWidget *control(const QString &name) const;
    QPushButton *button(const QString &caption) const;
    // The crop sub-page shown: 0 "Zwischenfrucht", 1 "Hauptfrucht", 2 none.
    int cropSubPage() const;

    // The operations of the buttons.
    void btnSchlagHizufuegenClick();
    void btnSchlagTeilenClick();
    void btnSchlagLoeschenClick();
    void btnHFAnlegenClick();
    void btnZFAnlegenClick();
    void btnKulturLoeschenClick();
    void btnVorauswahlClick();
    // The field search of the pages; false (after a beep) when nothing matches.
    bool searchField(const QString &text);

    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct PageHooks
    {
        std::function<void(int)> entered;
        std::function<std::optional<int>()> left;
    };
    void openDataSets();
    void hostNitrogenPage();
    void hostFieldPages();
    // A hosted page stands on another field: the field list follows it.
    void followPage(int parzelle);
    // A field input a calculation needs is missing: it is completed on "Schlag-Grunddaten".
    void completeFieldInput(int parzelle);
    void wireDataSets();
    QWidget *buildGrunddaten();
    QWidget *buildAnbau();
    QWidget *buildFieldListPage(Page page, const QString &gridName);
    QWidget *buildStickstoff();
    QWidget *buildCropPanel();
    QWidget *buildCatchCropPanel();
    QWidget *searchEdit(QWidget *parent, const QString &name);
    TDBGridMod *fieldGrid(QWidget *parent, const QString &name);
    void pageChanged(int index);
    bool postPending();
    void locateParzelle(int parzelle);
    void movedToField();
    void movedInCrops();
    void landUseControls();
    void reopenCrops();
    void reopenAllCrops();
    void positionCropsOnFieldYear();
    int currentParzelle() const;
    bool fieldIsNitrateArea() const;
    void run(const std::function<void()> &action);
    // The report pages of the rows (crop IDs for nitrogen, field IDs otherwise), then the preview.
    void printReport(int kind, const QList<int> &ids);
    void connectNitrogenPrinting(TStickstoffSeite *page);
    void connectPhosphatePrinting(TPhosphorSeite *page);
    void connectAutumnPrinting(THerbstSeite *page);
    QPushButton *addButton(QWidget *parent, const QString &key, const QString &caption,
                           const std::function<void()> &action);
    void registerControl(const QString &name, QWidget *w) { m_controls[name] = w; }

    TADOModConnection &m_connection;
    int m_farm;
    int m_year;
    TADODataSetMod m_dsSchlag, m_dsAnbau, m_dsAlleAnbau, m_dsSchlagLookup, m_dsKulturen, m_dsZwischenfrucht,
        m_dsAuflagen, m_dsAuflagenP;
    FieldsAndCrops::Remembered m_remembered;
    int m_parzelle = 0;
    QString m_programFolder;
    int m_page = 0;
    bool m_calculationRunning = false;
    bool m_insertingField = false;
    bool m_insertingCrop = false;
    bool m_changingPage = false;
    std::array<PageHooks, 6> m_hooks;
    std::array<QWidget *, 6> m_pageContent{};
    THPageControl *m_pages = nullptr;
    QStackedWidget *m_cropPages = nullptr;
    TADOPanel *m_pnlSchlag = nullptr;
    TADOPanel *m_pnlKultur = nullptr;
    TADOPanel *m_pnlZwischenfrucht = nullptr;
    QLabel *m_lblErtrag = nullptr;
    QLabel *m_lblEinzelertrag = nullptr;
    QLabel *m_lblEinheit = nullptr;
    QHash<QString, int> m_fieldColumns;
    std::map<QString, TDBGridMod *> m_grids;
    std::map<QString, QWidget *> m_controls;
    std::map<QString, QPushButton *> m_buttons;
};
