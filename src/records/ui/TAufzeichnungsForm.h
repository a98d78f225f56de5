// Window "Düngungsaufzeichnung": the application records of a farm and year, field by field.
#pragma once

#include "records/RecordReports.h"
#include "store/TADODataSetMod.h"

#include <QDialog>
#include <QMap>
#include <functional>

class QLabel;
class QPushButton;
class QWidget;
class TADOModConnection;
class TADOPanel;
class TDBFlexEdit;
class TDBGridMod;
class THDBComboBox;
class THDBLookUpComboBox;
class THPageControl;
class TNaehrstoffeinsatzSeite;
class TSuchEdit;

class TAufzeichnungsForm : public QDialog
{
    Q_OBJECT
public:
    TAufzeichnungsForm(TADOModConnection &connection, int farm, int year, const QString &farmName,
                       QWidget *parent = nullptr);

    // Replaces the pre-selection window (tests).
    void setPreSelectionHook(std::function<void()> hook) { m_preSelectionHook = std::move(hook); }
    // Where the save dialogs start, the templates lie and the reporting files go (default: the executable's folder).
    void setProgramFolder(const QString &folder) { m_programFolder = folder; }

    TADODataSetMod &fields() { return m_dsSchlag; }
    TADODataSetMod &records() { return m_dsDung; }
    TDBGridMod *fieldGrid() const { return m_grdSchlag; }
    TDBGridMod *recordGrid() const { return m_grdDung; }
    THPageControl *pages() const { return m_pages; }
    THPageControl *entryPages() const { return m_entry; }
    // Page 1 (whole farm) or 2 (nitrate area).
    TNaehrstoffeinsatzSeite *balancePage(int index) const { return index == 2 ? m_balanceRed : m_balanceFarm; }
    // Shows page 1 or 2 with its statement computed; false (after the message, the window closing) when the
    // year's farm areas are missing.
    bool showBalancePage(int index);
    QPushButton *button(const QString &caption) const { return m_buttons.value(caption); }
    // Entry controls by page and field ("1/Datum", "4/DngNummer", "3/IsLegumPauschal").
    QWidget *entry(int kategorie, const QString &field) const
    {
        return m_entries.value(QString::number(kategorie) + QLatin1Char('/') + field);
    }

    // The operations behind the buttons.
    void addRecord(int kategorie);
    void deleteRecord();
    void rememberSingle();
    void rememberGrazing();
    void rememberAll();
    void setSingle();
    void setGrazing();
    void setAll();
    // Takes a row of the current page's master list (picked by the user, or the first on entry).
    void takeMasterRow(int number, bool picked);
    void takeTargetCrop(int cropId);
    // "Excel-Export" and "CSV-Export     ": the field records of the year into a file the user chooses.
    void exportWorkbook();
    void exportCsv();
    // The hidden "Datenexport" buttons: a reporting file ("Duengungen_", "Anl5_", "Anl5NG_") into the
    // folder "Meldepflichten_<year>/B_<EU number>" of the program folder. Answers the file, or empty.
    QString exportReportingFile(const QString &prefix);
    // "drucken" (the selected field) and "alle drucken"; each report ends in the preview.
    void printFieldRecords(bool all);
    // "ausdrucken" of the statement pages: the statement, then the detail lists.
    void printStatement(RecordReports::Scope scope);
    // "Einhaltungsprüfung": the compliance check of the year; "Zum Schlag" there selects the field here.
    void openComplianceCheck();
    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildRecordPage();
    QWidget *buildEntryPage(int kategorie);
    void fieldChanged();
    void recordChanged();
    void showLegumeAmount();
    void checkDate();
    void openMasterLists();
    void closeMasterLists();
    void reloadRecords();
    int currentParzelle() const;
    int currentKulturId() const;
    int fieldYear() const;
    // Saves the record being edited; false (after the message) when it cannot be saved.
    bool postPendingRecord();
    RecordReports::PageContext reportContext();

    TADOModConnection &m_connection;
    int m_farm;
    int m_year;
    QString m_farmName;
    TADODataSetMod m_dsSchlag, m_dsDung, m_dsAnbau;
    TADODataSetMod m_dsMinDung, m_dsOrgDung, m_dsTiere, m_dsStoffe;
    QMap<int, QString> m_cropLabels;

    THPageControl *m_pages = nullptr;
    THPageControl *m_entry = nullptr;
    TNaehrstoffeinsatzSeite *m_balanceFarm = nullptr;
    TNaehrstoffeinsatzSeite *m_balanceRed = nullptr;
    TDBGridMod *m_grdSchlag = nullptr;
    TDBGridMod *m_grdDung = nullptr;
    TSuchEdit *m_search = nullptr;
    QMap<QString, QPushButton *> m_buttons;
    QMap<QString, QWidget *> m_entries;
    QMap<int, TADOPanel *> m_panels;
    QLabel *m_legumeAmountLabel = nullptr;

    // Remembered for the "setzen" buttons while the window is open.
    int m_singleId = 0;
    int m_grazingId = 0;
    int m_allProbenId = 0;
    bool m_checkingDate = false;
    std::function<void()> m_preSelectionHook;
    QString m_programFolder;
    QString programFolder() const;
};
