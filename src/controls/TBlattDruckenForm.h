// "Arbeitsblatt drucken": margins, orientation, size, titles, repeated row and page choice of a sheet,
// in print mode or page-setup mode; prints through the platform's printer and its print preview.
#pragma once

#include "controls/sheet/SheetPrint.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QComboBox;
class QFrame;
class QLineEdit;
class QPrinter;
class QPushButton;
class THF1Book;
class THRadioGroup;
class THSpinEdit;

class TBlattDruckenForm : public QDialog
{
    Q_OBJECT

public:
    // Without a printer the system's default printer is used.
    TBlattDruckenForm(THF1Book *book, bool pageSetupOnly, QPrinter *printer = nullptr, QWidget *parent = nullptr);
    ~TBlattDruckenForm() override;

    // Stores the window's values in the settings and recomputes the pages.
    void Recalc();
    // Recalc, print, close with OK; answers what was printed.
    std::vector<PrintedPage> Drucken();
    void OK();
    void Abbruch();
    void Vorschau();
    void Druckerauswahl();

    const SheetPageLayout &Layout() const { return m_layout; }
    SheetPrintJob Job() const;

    THSpinEdit *edtKopf, *edtOben, *edtLinks, *edtUnten, *edtFuss, *edtRechts;
    THRadioGroup *rgAusrichtung;
    QComboBox *cbbGroesse;
    QCheckBox *chkUeberschriften, *chkWiederholungszeile;
    THRadioGroup *rgSeitenauswahl;
    THSpinEdit *edtVon, *edtBis;
    QLineEdit *edtQuer, *edtHoch, *edtInsgesamt;
    QLineEdit *edtKopftext, *edtFusstext;
    QPushButton *btnDrucken, *btnOK, *btnAbbruch, *btnVorschau, *btnDrucker;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void loadSettings();
    void storeSettings();
    void applyPrinterLimits();

    THF1Book *m_book;
    bool m_setupOnly;
    std::unique_ptr<QPrinter> m_ownPrinter;
    QPrinter *m_printer;
    SheetPageLayout m_layout;
    QFrame *m_pageShape;
    bool m_loading = false;
};
