// Window "Exportmodul webKALMO": reads the farm-year into the working tables, lets the user check and
// complete each row, copies values between rows ("merken"/"setzen") and writes the import files.
#pragma once

#include "exchange/ui/TPruefListeForm.h"
#include "store/TADODataSetMod.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QListWidget;
class QPushButton;
class QTableWidget;
class TADOPanel;
class TDBGridMod;
class THPageControl;

class TKalmoExportForm : public QDialog
{
    Q_OBJECT
public:
    enum Page { Betrieb, Anbau, Orgdung, Mindung, Nmin };
    TKalmoExportForm(TADOModConnection &connection, int farm, int year, const QString &programFolder,
                     QWidget *parent = nullptr);
    ~TKalmoExportForm() override;

    // The buttons of a page, by caption ("Anbau neu einlesen", "Export webKALMO" ...).
    QPushButton *button(Page page, const QString &caption) const;
    TADODataSetMod &rows(Page page);
    TADOPanel *panel(Page page) const;
    THPageControl *pages() const { return m_pages; }
    int remembered(Page page) const;

    // The code-list buttons after their file dialogs.
    void exportCodeList(const QString &name, const QString &file);
    void importCodeList(const QString &name, const QString &file);

    // The code lists on the page "Betrieb": origin, rows and the farm's items without a code (of the
    // list chosen in the grid).
    QTableWidget *grdCodelisten() const { return m_grdCodelisten; }
    QListWidget *lstOhneCode() const { return m_lstOhneCode; }

    // Shows the findings of the rows before a page's file is written and answers the choice with the
    // index of the chosen finding ("Zum Schlag"); the check-list window unless replaced.
    using CheckListHook =
        std::function<std::pair<TPruefListeForm::Choice, int>(const std::vector<SubmissionCheck::Finding> &)>;
    void setCheckListHook(CheckListHook hook) { m_checkListHook = std::move(hook); }

private:
    struct WorkPage;
    QWidget *buildFarmPage();
    QWidget *buildWorkPage(Page page);
    void readIn(Page page);
    void openRows(Page page);
    void remember(Page page);
    void setFromRemembered(Page page);
    void writeFile(Page page);
    void showCodeLists();
    void showMissingCodes();

    TADOModConnection &m_connection;
    int m_farm;
    int m_year;
    QString m_programFolder;
    THPageControl *m_pages = nullptr;
    TADODataSetMod m_farmRow;
    TADODataSetMod m_yearRow;
    TADODataSetMod m_cropCodes;
    TADODataSetMod m_organicCodes;
    TADODataSetMod m_mineralCodes;
    std::vector<std::unique_ptr<WorkPage>> m_work; // Anbau … Nmin
    QPushButton *m_farmExport = nullptr;
    QComboBox *m_lists = nullptr;
    QTableWidget *m_grdCodelisten = nullptr;
    QListWidget *m_lstOhneCode = nullptr;
    CheckListHook m_checkListHook;
};
