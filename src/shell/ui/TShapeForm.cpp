#include "TShapeForm.h"

#include "ControlHooks.h"
#include "DatabaseError.h"
#include "Dialogs.h"
#include "THF1Book.h"
#include "TADOModConnection.h"
#include "TE4StringGrid.h"
#include "SqlStatement.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The wait cursor for the long steps.
struct WaitCursor
{
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};
} // namespace

TShapeForm::TShapeForm(TADOModConnection &connection, int farm, const ShapeImport::Options &options, bool fromMainWindow,
                       QWidget *parent)
    : QDialog(parent), m_connection(connection), m_farm(farm), m_options(options)
{
    setWindowTitle(QStringLiteral("Shape-Import"));
    setModal(true);
    resize(1100, 700);
    auto *layout = new QVBoxLayout(this);
    auto *buttons = new QHBoxLayout;
    auto add = [&](const QString &caption, const QString &hint, void (TShapeForm::*slot)()) {
        auto *b = new QPushButton(caption, this);
        b->setToolTip(hint);
        buttons->addWidget(b);
        if (slot)
            connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    m_btnShapeEinlesen = add(QStringLiteral("Shape einlesen"),
                             QStringLiteral("Einlesen der zum Shape des elektronischen Agrarantrages gehörenden DBF-Datei."),
                             nullptr);
    connect(m_btnShapeEinlesen, &QPushButton::clicked, this, [this] { btnShapeEinlesenClick(); });
    m_btnSchlaegeAnlegen = add(QStringLiteral("Schläge anlegen"),
                               QStringLiteral("Anlegen der Schläge mit allen bisher zur Verfügung stehenden Daten aus den hier "
                                              "getätigten Eingaben."),
                               &TShapeForm::btnSchlaegeAnlegenClick);
    m_btnUebersicht = new QPushButton(QStringLiteral("Übersicht/Detail"), this);
    buttons->addWidget(m_btnUebersicht);
    m_btnVorauswahl = new QPushButton(QStringLiteral("Vorauswahl"), this);
    m_btnVorauswahl->setToolTip(QStringLiteral("Vorauswahl der benötigten Kulturen."));
    buttons->addWidget(m_btnVorauswahl);
    connect(m_btnVorauswahl, &QPushButton::clicked, this, [this] {
        if (m_preSelection)
            m_preSelection(m_farm, m_options.year);
    });
    m_btnMerken = add(QStringLiteral("Merken"), QStringLiteral("einen erreichten Zwischenstand sichern"), &TShapeForm::btnMerkenClick);
    m_btnSetzen = add(QStringLiteral("Setzen"), QStringLiteral("einen gesicherten Zwischenstand laden"), &TShapeForm::btnSetzenClick);
    buttons->addStretch();
    auto *fields = new QFormLayout;
    m_edtEuNummer = new QLineEdit(m_options.euNumber, this);
    m_edtEuNummer->setReadOnly(true);
    m_edtJahr = new QLineEdit(m_options.year > 0 ? QString::number(m_options.year) : QString(), this);
    m_edtJahr->setReadOnly(true);
    fields->addRow(QStringLiteral("EU-Betriebsnummer"), m_edtEuNummer);
    fields->addRow(QStringLiteral("Jahr"), m_edtJahr);
    buttons->addLayout(fields);
    layout->addLayout(buttons);

    m_sheet = new THF1Book(this);
    layout->addWidget(m_sheet, 1);
    ShapeImport::WriteHeadings(m_sheet->Model()->cells());
    m_sheet->Model()->resetAll();

    m_pnlDetail = new QWidget(this);
    auto *detail = new QHBoxLayout(m_pnlDetail);
    // The lists write the chosen crop, previous crop or catch crop into the selected data row.
    auto list = [&](const QString &caption, const QString &sql, int nameCol, int keyCol) {
        auto *box = new QVBoxLayout;
        box->addWidget(new QLabel(caption, m_pnlDetail));
        auto *w = new QListWidget(m_pnlDetail);
        SqlStatement q(m_connection.handle(), sql);
        q.bind({{QStringLiteral(":BNR"), m_farm}});
        while (q.step()) {
            auto *item = new QListWidgetItem(q.value(0).toString().trimmed(), w);
            item->setData(Qt::UserRole, q.value(1));
        }
        connect(w, &QListWidget::itemDoubleClicked, this, [this, nameCol, keyCol](QListWidgetItem *item) {
            const int row = m_sheet->SelectedRow();
            if (row < ShapeImport::FirstDataRow || m_sheet->ReadCell(ShapeImport::ColParzelle, row).isEmpty())
                return;
            m_sheet->WriteCell(nameCol, row, item->text());
            m_sheet->WriteCell(keyCol, row, item->data(Qt::UserRole).toString());
        });
        box->addWidget(w);
        detail->addLayout(box);
        return w;
    };
    m_lstKultur = list(QStringLiteral("Kultur (Auswahl mit Doppelklick)"),
                       QStringLiteral("select Kultur, FA_NR from S_KulturenNP where BetriebsNr = :BNR and Ertragsniveau > 0 and "
                                      "kultur is not null%1 and FRU_ARTGRNR <> 750 order by Kultur")
                           .arg(m_options.keineAktuellenFruechte ? QStringLiteral(" and Auswahl = 1") : QString()),
                       ShapeImport::ColKultur, ShapeImport::ColKulturNr);
    m_lstVorfrucht = list(QStringLiteral("Vorfrucht (Auswahl mit Doppelklick)"),
                          QStringLiteral("select Kultur, FA_NR from S_KulturenNP where BetriebsNr = :BNR and Ertragsniveau > 0 "
                                         "and kultur is not null and Auswahl = 1 order by Kultur"),
                          ShapeImport::ColVorfrucht, ShapeImport::ColVorfruchtNr);
    list(QStringLiteral("Zwischenfrucht (nur bei AL)"), QStringLiteral("select Fruchtart, ID from S_Zwifru order by Fruchtart"),
         ShapeImport::ColZwischenfrucht, ShapeImport::ColZwischenfruchtNr);
    layout->addWidget(m_pnlDetail);
    m_pnlDetail->hide();
    connect(m_btnUebersicht, &QPushButton::clicked, this, [this] { m_pnlDetail->setVisible(!m_pnlDetail->isVisible()); });

    m_btnSchlaegeAnlegen->setEnabled(false);
    m_btnUebersicht->setEnabled(false);
    m_btnMerken->setEnabled(false);
    const QString saved = savedSheetFile();
    m_btnSetzen->setEnabled(!saved.isEmpty() && QFileInfo::exists(saved));
    m_btnShapeEinlesen->setEnabled(!fromMainWindow);
}

QPushButton *TShapeForm::button(const QString &caption) const
{
    for (QPushButton *b : findChildren<QPushButton *>())
        if (b->text() == caption)
            return b;
    return nullptr;
}

QString TShapeForm::savedSheetFile() const
{
    // The sheet is remembered in the current folder under the digits of the EU number only, so that no
    // typed character can lead the file elsewhere.
    return ShapeImport::SavedSheetFileName(QDir::currentPath(), m_options.euNumber);
}

void TShapeForm::btnShapeEinlesenClick(const QString &chosen)
{
    QString fileName = chosen;
    if (fileName.isEmpty()) {
        QString filter;
        fileName = SheetHooks::FileDialogHook()(false, QStringLiteral("dBase-Dateien (*.DBF) (*.dbf);;Shapes (*.SHP) (*.shp)"),
                                                QStringLiteral("Bitte Shape-Datei aus Nutzungsnachweis zum Import auswählen"),
                                                &filter);
        if (fileName.isEmpty())
            return;
    }
    if (!ShapeImport::IsPartAreaFile(fileName)) {
        ShowInfo(QStringLiteral("Bitte ..._teilflaechen.dbf auswählen"));
        return;
    }
    try {
        WaitCursor wait;
        ShapeImport::ReadAttributeTable(m_connection, m_farm, fileName, m_options, m_sheet->Model()->cells());
    } catch (const EDatabaseError &e) {
        ShapeImport::WriteHeadings(m_sheet->Model()->cells());
        m_sheet->Model()->resetAll();
        ShowInfo(e.message());
        return;
    }
    m_edtEuNummer->setText(m_options.euNumber);
    m_edtJahr->setText(m_options.year > 0 ? QString::number(m_options.year) : QString());
    afterSheetLoaded();
    ShowInfo(QStringLiteral("Import abgeschlossen. Bitte Schlaginformationen eintragen, Zuordnung der Kulturen prüfen bzw. "
                            "fehlende Daten ergänzen. Danach weiter mit Button \"Schläge anlegen\"."));
}

void TShapeForm::afterSheetLoaded()
{
    m_sheet->Model()->resetAll();
    m_sheet->RecalcUsedRange();
    m_btnSchlaegeAnlegen->setEnabled(true);
    m_btnUebersicht->setEnabled(true);
    m_btnMerken->setEnabled(true);
    m_pnlDetail->show();
    m_sheet->SelectCell(ShapeImport::ColSchlagNr, ShapeImport::FirstDataRow);
    m_sheet->setFocus();
}

void TShapeForm::btnSchlaegeAnlegenClick()
{
    if (!AskYesNo(QStringLiteral("Schläge jetzt übernehmen?")))
        return;
    if (m_options.year <= 0) {
        ShowInfo(QStringLiteral("Bitte legen zuerst ein Düngejahr an!"));
        reject();
        return;
    }
    ShapeImport::CreateResult result;
    {
        WaitCursor wait;
        result = ShapeImport::CreateFields(m_connection, m_farm, m_options.year, m_sheet->Cells());
    }
    if (!result.ok) {
        // Nothing was created; the sheet stays for corrections.
        ShowInfo(result.message);
        return;
    }
    if (m_yieldWindow)
        m_yieldWindow(m_farm, m_options.year);
    ControlHooks::Beep();
    ShowInfo(QStringLiteral("Fertig"));
    accept();
}

void TShapeForm::btnMerkenClick()
{
    const QString file = savedSheetFile();
    if (file.isEmpty()) {
        ShowInfo(QStringLiteral("Ohne EU-Betriebsnummer kann der Zwischenstand nicht gesichert werden."));
        return;
    }
    if (m_sheet->SaveTextFile(file))
        m_btnSetzen->setEnabled(true);
}

void TShapeForm::btnSetzenClick()
{
    const QString file = savedSheetFile();
    if (file.isEmpty() || !QFileInfo::exists(file)) {
        ShowInfo(QStringLiteral("Für die EU-Betriebsnummer %1 ist kein Zwischenstand gesichert.").arg(m_options.euNumber));
        return;
    }
    if (m_sheet->LoadTextFile(file))
        afterSheetLoaded();
}
