// Window "Exportmodul webKALMO": reads the farm-year into the working tables, lets the user check and
// complete each row, copies values between rows ("merken"/"setzen") and writes the import files.
#pragma once

#include "TADODataSetMod.h"

#include <QDialog>
#include <memory>
#include <vector>

class QPushButton;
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

private:
    struct WorkPage;
    QWidget *buildFarmPage();
    QWidget *buildWorkPage(Page page);
    void readIn(Page page);
    void openRows(Page page);
    void remember(Page page);
    void setFromRemembered(Page page);
    void writeFile(Page page);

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
};
