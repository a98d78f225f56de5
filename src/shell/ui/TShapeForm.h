// Window "Shape-Import": the import sheet of the area-application attribute table, completed by the user,
// from which the fields of the farm and year are created.
#pragma once

#include "shell/ShapeImport.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QWidget;
class TADOModConnection;
class THF1Book;
class THRadioGroup;

class TShapeForm : public QDialog
{
    Q_OBJECT
public:
    // fromMainWindow: the sheet only comes from "Setzen" ("Shape einlesen" is disabled).
    TShapeForm(TADOModConnection &connection, int farm, const ShapeImport::Options &options, bool fromMainWindow,
               QWidget *parent = nullptr);

    THF1Book *sheet() const { return m_sheet; }
    QPushButton *button(const QString &caption) const;
    int year() const { return m_options.year; }
    QString euNumber() const { return m_options.euNumber; }
    QListWidget *list(ShapeImport::ChoiceList which) const { return m_lists[int(which)]; }
    QListWidget *cropList() const { return list(ShapeImport::ChoiceList::Kultur); }
    THRadioGroup *kulturVorauswahl() const { return m_rgKulturVorauswahl; }
    QCheckBox *nurVorausgewaehlte() const { return m_cbNurVorausgewaehlt; }
    QLineEdit *edtZeile() const { return m_edtZeile; }
    QLineEdit *edtParzelle() const { return m_edtParzelle; }
    QLabel *lblHinweis() const { return m_lblHinweis; }
    QWidget *detailPanel() const { return m_pnlDetail; }

    // "Shape einlesen"; an empty name asks with the file dialog (cancelling does nothing).
    void btnShapeEinlesenClick(const QString &fileName = QString());
    void btnSchlaegeAnlegenClick();
    void btnMerkenClick();
    void btnSetzenClick();
    void btnVorigerClick();
    void btnNaechsterClick();
    // The remembered sheet of the farm ("" when the EU number has no digit).
    QString savedSheetFile() const;
    QString folder() const;
    // Double click (or Enter) on a list entry: writes it into the selected data row.
    void choose(ShapeImport::ChoiceList which, QListWidgetItem *item);

    // Opened after the fields were created (the yield window) and by "Vorauswahl".
    void setYieldWindowHook(std::function<void(int, int)> hook) { m_yieldWindow = std::move(hook); }
    void setPreSelectionHook(std::function<void(int, int)> hook) { m_preSelection = std::move(hook); }
    // "Shape einlesen"'s file dialog; answers the chosen file, "" when cancelled.
    void setFileChooser(std::function<QString()> chooser) { m_fileChooser = std::move(chooser); }
    // The main window re-reads its year list and selects the year once the fields exist.
    void setYearListRefreshHook(std::function<void(int, int)> hook) { m_yearListRefresh = std::move(hook); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void afterSheetLoaded();
    void cellSelected(int col, int row);
    void typedKey(QChar &key);
    void enterKey(int &key);
    void setCurrentCellText(const QString &text);
    void loadCropList();
    void loadPreviousCropList();
    void loadCatchCropList();
    void positionLists(int row);
    void searchList(ShapeImport::ChoiceList which, QChar letter);

    TADOModConnection &m_connection;
    int m_farm;
    ShapeImport::Options m_options;
    THF1Book *m_sheet;
    QLineEdit *m_edtEuNummer;
    QLineEdit *m_edtJahr;
    QLabel *m_lblHinweis;
    QWidget *m_pnlDetail;
    QWidget *m_pnlListen;
    QListWidget *m_lists[3] = {};
    THRadioGroup *m_rgKulturVorauswahl;
    QCheckBox *m_cbNurVorausgewaehlt;
    QLineEdit *m_edtZeile;
    QLineEdit *m_edtParzelle;
    QPushButton *m_btnShapeEinlesen;
    QPushButton *m_btnSchlaegeAnlegen;
    QPushButton *m_btnUebersicht;
    QPushButton *m_btnVorauswahl;
    QPushButton *m_btnMerken;
    QPushButton *m_btnSetzen;
    std::function<void(int, int)> m_yieldWindow;
    std::function<void(int, int)> m_preSelection;
    std::function<void(int, int)> m_yearListRefresh;
    std::function<QString()> m_fileChooser;
};
