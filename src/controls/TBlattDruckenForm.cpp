/*
 * Edits the print settings of a THF1Book's sheet: margins, orientation, scale, headings, header
 * and footer texts, and page selection. The settings live in the shared object returned by
 * CurrentSheetPrintSettings. They are loaded once at construction and written back by Recalc on
 * every change, and Recalc also recomputes the page counts from the book's used cells and the
 * printer. m_loading keeps the controls the code itself sets from triggering Recalc. With
 * pageSetupOnly only the settings and OK are shown; otherwise page selection, preview, print and
 * cancel are offered.
 */
#include "controls/TBlattDruckenForm.h"

#include "controls/Choices.h"
#include "controls/THF1Book.h"
#include "store/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
THSpinEdit *MarginEdit(QWidget *parent)
{
    auto *e = new THSpinEdit(parent);
    // Starts at 0 to 200 mm; applyPrinterLimits later raises each minimum to the printer's border.
    e->setRange(0, 200);
    e->setSuffix(QStringLiteral(" mm"));
    e->setFixedWidth(80);
    return e;
}

QLineEdit *ResultEdit(QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setReadOnly(true);
    e->setFixedWidth(50);
    e->setStyleSheet(QStringLiteral("background-color: rgb(252,252,194);"));
    return e;
}
} // namespace

TBlattDruckenForm::TBlattDruckenForm(THF1Book *book, bool pageSetupOnly, QPrinter *printer, QWidget *parent)
    : QDialog(parent), m_book(book), m_setupOnly(pageSetupOnly), m_printer(printer)
{
    // Without a printer from the caller, the dialog creates and owns a high-resolution one. A
    // printer that is passed in stays the caller's, and Recalc changes its orientation.
    if (!m_printer) {
        m_ownPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_printer = m_ownPrinter.get();
    }
    setWindowTitle(QStringLiteral("Arbeitsblatt drucken"));
    // The fixed height is smaller in setup-only mode, where the page box is hidden.
    setFixedSize(600, pageSetupOnly ? 606 : 723);
    auto *main = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    auto *margins = new QGroupBox(QStringLiteral("Ränder"), this);
    auto *mg = new QGridLayout(margins);
    edtKopf = MarginEdit(margins);
    edtOben = MarginEdit(margins);
    edtLinks = MarginEdit(margins);
    edtUnten = MarginEdit(margins);
    edtFuss = MarginEdit(margins);
    edtRechts = MarginEdit(margins);
    mg->addWidget(new QLabel(QStringLiteral("Kopfzeile"), margins), 0, 0);
    mg->addWidget(edtKopf, 0, 1);
    mg->addWidget(new QLabel(QStringLiteral("Oben"), margins), 1, 0);
    mg->addWidget(edtOben, 1, 1);
    mg->addWidget(new QLabel(QStringLiteral("Links"), margins), 2, 0);
    mg->addWidget(edtLinks, 2, 1);
    mg->addWidget(new QLabel(QStringLiteral("Rechts"), margins), 2, 2);
    mg->addWidget(edtRechts, 2, 3);
    mg->addWidget(new QLabel(QStringLiteral("Unten"), margins), 3, 0);
    mg->addWidget(edtUnten, 3, 1);
    mg->addWidget(new QLabel(QStringLiteral("Fusszeile"), margins), 4, 0);
    mg->addWidget(edtFuss, 4, 1);
    top->addWidget(margins);
    m_pageShape = new QFrame(this);
    m_pageShape->setFrameShape(QFrame::Box);
    m_pageShape->setStyleSheet(QStringLiteral("background-color: white;"));
    auto *shapeBox = new QVBoxLayout;
    shapeBox->addStretch();
    shapeBox->addWidget(m_pageShape, 0, Qt::AlignCenter);
    shapeBox->addStretch();
    top->addLayout(shapeBox);
    main->addLayout(top);

    auto *middle = new QHBoxLayout;
    rgAusrichtung = new THRadioGroup(QStringLiteral("Blattausrichtung"), this);
    rgAusrichtung->setItems({QStringLiteral("Vertikal"), QStringLiteral("Horizontal")});
    middle->addWidget(rgAusrichtung);
    auto *sizeBox = new QGroupBox(QStringLiteral("Datstellungsgröße (Verkleinern in %)"), this);
    auto *sl = new QVBoxLayout(sizeBox);
    cbbGroesse = new THComboBox(sizeBox);
    cbbGroesse->addItems(SheetSizeCaptions());
    sl->addWidget(cbbGroesse);
    chkUeberschriften = new QCheckBox(QStringLiteral("Überschriften"), sizeBox);
    chkWiederholungszeile = new QCheckBox(QStringLiteral("Wiederholungszeile"), sizeBox);
    sl->addWidget(chkUeberschriften);
    sl->addWidget(chkWiederholungszeile);
    middle->addWidget(sizeBox);
    main->addLayout(middle);

    auto *texts = new QFormLayout;
    edtKopftext = new QLineEdit(this);
    edtFusstext = new QLineEdit(this);
    auto *kopfLabel = new QLabel(
        QStringLiteral("Kopftext (&D für Datum, &T für Zeit, &P für Seitennummer, &N für Gesamtseitenzahl)"));
    auto *fussLabel =
        new QLabel(QStringLiteral("Fußtext (&D für Datum, &T für Zeit, &P für Seitennummer, &N für Gesamtseitenzahl)"));
    kopfLabel->setTextFormat(Qt::PlainText);
    fussLabel->setTextFormat(Qt::PlainText);
    texts->setRowWrapPolicy(QFormLayout::WrapAllRows);
    texts->addRow(kopfLabel, edtKopftext);
    texts->addRow(fussLabel, edtFusstext);
    main->addLayout(texts);

    auto *pageBox = new QGroupBox(this);
    auto *pl = new QHBoxLayout(pageBox);
    rgSeitenauswahl = new THRadioGroup(QStringLiteral("Druckseitenauswahl"), pageBox);
    rgSeitenauswahl->setItems({QStringLiteral("nur erstes Blatt"), QStringLiteral("oberste Blattreihe"),
                               QStringLiteral("linke Blattspalte"), QStringLiteral("Blätter von ... bis ..."),
                               QStringLiteral("alle Blätter drucken")});
    pl->addWidget(rgSeitenauswahl);
    auto *counts = new QFormLayout;
    edtVon = new THSpinEdit(pageBox);
    edtBis = new THSpinEdit(pageBox);
    edtVon->setRange(0, 99999);
    edtBis->setRange(0, 99999);
    edtQuer = ResultEdit(pageBox);
    edtHoch = ResultEdit(pageBox);
    edtInsgesamt = ResultEdit(pageBox);
    counts->addRow(QStringLiteral("drucken von Blatt"), edtVon);
    counts->addRow(QStringLiteral("drucken bis Blatt"), edtBis);
    counts->addRow(QStringLiteral("Benötigte Seiten quer"), edtQuer);
    counts->addRow(QStringLiteral("Benötigte Seiten hoch"), edtHoch);
    counts->addRow(QStringLiteral("Benötigte Seiten insgesamt"), edtInsgesamt);
    pl->addLayout(counts);
    main->addWidget(pageBox);
    main->addStretch();

    auto *buttons = new QHBoxLayout;
    btnDrucker = new QPushButton(QStringLiteral("Druckerauswahl"), this);
    btnVorschau = new QPushButton(QStringLiteral("Vorschau"), this);
    btnDrucken = new QPushButton(QStringLiteral("Drucken"), this);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnAbbruch = new QPushButton(QStringLiteral("Abbruch"), this);
    buttons->addWidget(btnDrucker);
    buttons->addStretch();
    buttons->addWidget(btnVorschau);
    buttons->addWidget(btnDrucken);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnAbbruch);
    main->addLayout(buttons);
    // OK appears only in setup-only mode; Drucken, Vorschau and Abbruch only in full mode;
    // Druckerauswahl in both.
    pageBox->setVisible(!pageSetupOnly);
    btnDrucken->setVisible(!pageSetupOnly);
    btnVorschau->setVisible(!pageSetupOnly);
    btnAbbruch->setVisible(!pageSetupOnly);
    btnOK->setVisible(pageSetupOnly);

    // Loading happens before the signals are connected and with m_loading set, so it calls no
    // Recalc; one Recalc follows at the end.
    loadSettings();
    for (THSpinEdit *e : {edtKopf, edtOben, edtLinks, edtUnten, edtFuss, edtRechts, edtVon, edtBis})
        connect(e, &QSpinBox::valueChanged, this, [this] { Recalc(); });
    connect(rgAusrichtung, &THRadioGroup::itemIndexChanged, this, [this] { Recalc(); });
    connect(rgSeitenauswahl, &THRadioGroup::itemIndexChanged, this, [this] { Recalc(); });
    connect(cbbGroesse, &QComboBox::currentIndexChanged, this, [this] { Recalc(); });
    connect(chkUeberschriften, &QCheckBox::toggled, this, [this] { Recalc(); });
    connect(chkWiederholungszeile, &QCheckBox::toggled, this, [this] { Recalc(); });
    connect(btnDrucken, &QPushButton::clicked, this, [this] { Drucken(); });
    connect(btnOK, &QPushButton::clicked, this, &TBlattDruckenForm::OK);
    connect(btnAbbruch, &QPushButton::clicked, this, &TBlattDruckenForm::Abbruch);
    connect(btnVorschau, &QPushButton::clicked, this, &TBlattDruckenForm::Vorschau);
    connect(btnDrucker, &QPushButton::clicked, this, &TBlattDruckenForm::Druckerauswahl);
    Recalc();
}

TBlattDruckenForm::~TBlattDruckenForm() = default;

void TBlattDruckenForm::loadSettings()
{
    m_loading = true;
    const SheetPrintSettings &s = CurrentSheetPrintSettings();
    edtKopf->setValue(s.kopfAbstand);
    edtOben->setValue(s.oben);
    edtLinks->setValue(s.links);
    edtUnten->setValue(s.unten);
    edtFuss->setValue(s.fussAbstand);
    edtRechts->setValue(s.rechts);
    // Index 1 is "Horizontal", following the order of setItems.
    rgAusrichtung->setItemIndex(s.horizontal ? 1 : 0);
    cbbGroesse->setCurrentIndex(s.groesse);
    chkUeberschriften->setChecked(s.ueberschriften);
    chkWiederholungszeile->setChecked(s.wiederholungszeile);
    rgSeitenauswahl->setItemIndex(s.seitenAuswahl);
    edtVon->setValue(s.vonBlatt);
    edtBis->setValue(s.bisBlatt);
    edtKopftext->setText(m_book->HeaderText());
    edtFusstext->setText(m_book->FooterText());
    m_loading = false;
}

void TBlattDruckenForm::storeSettings()
{
    SheetPrintSettings &s = CurrentSheetPrintSettings();
    s.kopfAbstand = edtKopf->value();
    s.oben = edtOben->value();
    s.links = edtLinks->value();
    s.unten = edtUnten->value();
    s.fussAbstand = edtFuss->value();
    s.rechts = edtRechts->value();
    s.horizontal = rgAusrichtung->ItemIndex() == 1;
    // currentIndex answers -1 when nothing is chosen; that is stored as 0.
    s.groesse = std::max(0, cbbGroesse->currentIndex());
    s.ueberschriften = chkUeberschriften->isChecked();
    s.wiederholungszeile = chkWiederholungszeile->isChecked();
    s.seitenAuswahl = std::max(0, rgSeitenauswahl->ItemIndex());
    const bool range = s.seitenAuswahl == dsVonBis;
    // The range is stored only with the from–to choice; any other choice stores 0 for both, while
    // the edits keep showing their values.
    s.vonBlatt = range ? edtVon->value() : 0;
    s.bisBlatt = range ? edtBis->value() : 0;
    m_book->SetHeaderText(edtKopftext->text());
    m_book->SetFooterText(edtFusstext->text());
}

void TBlattDruckenForm::applyPrinterLimits()
{
    // The margins cannot go below the printer's unprintable border.
    const QMarginsF m = UnprintableBorderMm(*m_printer);
    // Rounded up so the minimum never lies inside the border: 4.2 mm becomes 5.
    const int top = int(std::ceil(m.top()));
    const int left = int(std::ceil(m.left()));
    const int bottom = int(std::ceil(m.bottom()));
    const int right = int(std::ceil(m.right()));
    // Header distance and top margin share the top border, and footer distance and bottom margin
    // share the bottom one. Raising a minimum above a value changes that value and emits
    // valueChanged, which is why Recalc sets m_loading around this call.
    edtKopf->setMinimum(top);
    edtOben->setMinimum(top);
    edtLinks->setMinimum(left);
    edtUnten->setMinimum(bottom);
    edtFuss->setMinimum(bottom);
    edtRechts->setMinimum(right);
}

SheetPrintJob TBlattDruckenForm::Job() const
{
    SheetPrintJob job;
    job.cells = &m_book->Cells();
    // The book counts columns and rows from 1 and the grid from 0; an empty sheet (last used
    // column 0) gives no widths.
    for (int c = 1; c <= m_book->LastUsedCol(); ++c)
        job.geometry.colWidths.push_back(m_book->Grid()->columnWidth(c - 1));
    for (int r = 1; r <= m_book->LastUsedRow(); ++r)
        job.geometry.rowHeights.push_back(m_book->Grid()->rowHeight(r - 1));
    job.headerText = m_book->HeaderText();
    job.footerText = m_book->FooterText();
    job.precision = m_book->Genauigkeit();
    job.fontFamily = m_book->Grid()->font().family();
    return job;
}

void TBlattDruckenForm::Recalc()
{
    if (m_loading)
        return;
    // Storing comes first, so the orientation and the layout below use the values now shown.
    storeSettings();
    const SheetPrintSettings &s = CurrentSheetPrintSettings();
    // Set before the limits and the layout are read from the printer.
    m_printer->setPageOrientation(s.horizontal ? QPageLayout::Landscape : QPageLayout::Portrait);
    m_loading = true;
    applyPrinterLimits();
    m_loading = false;
    // Kept so that Drucken can check which pages the choice selects.
    m_layout = LayoutForPrinter(Job(), *m_printer, s);
    edtQuer->setText(QString::number(m_layout.across));
    edtHoch->setText(QString::number(m_layout.down));
    edtInsgesamt->setText(QString::number(m_layout.total()));
    edtVon->setEnabled(s.seitenAuswahl == dsVonBis);
    edtBis->setEnabled(s.seitenAuswahl == dsVonBis);
    // The page sketch is 85 × 120 upright and swaps to 120 × 85 for landscape.
    m_pageShape->setFixedSize(s.horizontal ? QSize(120, 85) : QSize(85, 120));
}

std::vector<PrintedPage> TBlattDruckenForm::Drucken()
{
    Recalc();
    const auto pages = PrintSheet(Job(), *m_printer, CurrentSheetPrintSettings());
    // Failure is reported only when the choice selects pages but nothing was printed; the dialog
    // then stays open. A choice that selects no pages closes the dialog without a message.
    if (pages.empty() && !ChosenPages(m_layout, CurrentSheetPrintSettings().seitenAuswahl,
                                      CurrentSheetPrintSettings().vonBlatt, CurrentSheetPrintSettings().bisBlatt)
                              .empty()) {
        ShowInfo(QStringLiteral("Der Drucker kann nicht angesprochen werden, es wurde nichts gedruckt."));
        return pages;
    }
    accept();
    return pages;
}

void TBlattDruckenForm::OK()
{
    Recalc();
    accept();
}

void TBlattDruckenForm::Abbruch()
{
    // Cancelling still stores the current settings through Recalc before rejecting.
    Recalc();
    reject();
}

void TBlattDruckenForm::Vorschau()
{
    Recalc();
    // The preview draws on its own printer each time it asks, using the same job and the current
    // settings.
    QPrintPreviewDialog preview(m_printer, this);
    preview.setWindowTitle(QStringLiteral("Druckvorschau"));
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter *printer) { PrintSheet(Job(), *printer, CurrentSheetPrintSettings()); });
    preview.exec();
}

void TBlattDruckenForm::Druckerauswahl()
{
    Recalc();
    QPrintDialog dialog(m_printer, this);
    dialog.setWindowTitle(QStringLiteral("Druckerauswahl"));
    if (dialog.exec() == QDialog::Accepted) {
        m_loading = true;
        // The printer dialog can change the orientation; the radio group follows it with m_loading
        // set, and the Recalc after it stores the change.
        rgAusrichtung->setItemIndex(m_printer->pageLayout().orientation() == QPageLayout::Landscape ? 1 : 0);
        m_loading = false;
    }
    Recalc();
}

void TBlattDruckenForm::closeEvent(QCloseEvent *event)
{
    // Closing the window this way also stores the settings.
    Recalc();
    QDialog::closeEvent(event);
}
