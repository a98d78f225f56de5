// Window "Shape-Import": the import sheet of the area-application attribute table, completed by the user,
// from which the fields of the farm and year are created.
#pragma once

#include "ShapeImport.h"

#include <QDialog>
#include <functional>

class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;
class TADOModConnection;
class THF1Book;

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
    QListWidget *cropList() const { return m_lstKultur; }
    QString euNumber() const { return m_options.euNumber; }

    // "Shape einlesen"; an empty name asks with the file dialog (cancelling does nothing).
    void btnShapeEinlesenClick(const QString &fileName = QString());
    void btnSchlaegeAnlegenClick();
    void btnMerkenClick();
    void btnSetzenClick();
    // The remembered sheet of the farm ("" when the EU number has no digit).
    QString savedSheetFile() const;

    // Opened after the fields were created (the yield window) and by "Vorauswahl".
    void setYieldWindowHook(std::function<void(int, int)> hook) { m_yieldWindow = std::move(hook); }
    void setPreSelectionHook(std::function<void(int, int)> hook) { m_preSelection = std::move(hook); }

private:
    void afterSheetLoaded();
    TADOModConnection &m_connection;
    int m_farm;
    ShapeImport::Options m_options;
    THF1Book *m_sheet;
    QLineEdit *m_edtEuNummer;
    QLineEdit *m_edtJahr;
    QWidget *m_pnlDetail;
    QListWidget *m_lstKultur;
    QListWidget *m_lstVorfrucht;
    QPushButton *m_btnShapeEinlesen;
    QPushButton *m_btnSchlaegeAnlegen;
    QPushButton *m_btnUebersicht;
    QPushButton *m_btnVorauswahl;
    QPushButton *m_btnMerken;
    QPushButton *m_btnSetzen;
    std::function<void(int, int)> m_yieldWindow;
    std::function<void(int, int)> m_preSelection;
};
