/*
 * Shape import dialog: it reads a part-area attribute table into a spreadsheet (`THF1Book`), lets
 * the user complete each row with crop, previous crop and catch crop from three lists, and creates
 * the farm's fields from the sheet. Control runs from `btnShapeEinlesenClick` (or `btnSetzenClick`
 * with a saved sheet) through `afterSheetLoaded`, then through the key, list and navigation
 * handlers that write into the selected row, and ends in `btnSchlaegeAnlegenClick`. The selected
 * sheet cell is the shared state: `cellSelected` and `positionLists` filter and select the lists
 * from it, and `choose` writes list picks back into it. `m_options` carries the year, EU number
 * and crop pre-selection mode.
 */
#include "shell/ui/TShapeForm.h"

#include "controls/Choices.h"
#include "controls/ControlHooks.h"
#include "controls/Panels.h"
#include "controls/TE4StringGrid.h"
#include "controls/THF1Book.h"
#include "records/Yields.h"
#include "requirement/RuleCommands.h"
#include "store/DatabaseError.h"
#include "store/Dialogs.h"
#include "store/SqlStatement.h"
#include "store/TADOModConnection.h"
#include "store/TextHelpers.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QVBoxLayout>

using namespace ShapeImport;

namespace {
// Item data roles: beside its display text, each list item carries its key, the crop's use code
// and the pre-selection flag, so `positionLists` can rebuild a `CropChoice` from the item without
// querying again.
constexpr int KeyRole = Qt::UserRole;
constexpr int UseCodeRole = Qt::UserRole + 1;
constexpr int ChosenRole = Qt::UserRole + 2;

// Replaces the whole list; each row's kultur becomes the visible text and its other three fields
// go into the roles above.
void Fill(QListWidget *list, const QList<CropChoice> &rows)
{
    list->clear();
    for (const CropChoice &row : rows) {
        auto *item = new QListWidgetItem(row.kultur, list);
        item->setData(KeyRole, row.faNr);
        item->setData(UseCodeRole, row.useCode);
        item->setData(ChosenRole, row.auswahl);
    }
}

// Returns the first visible item with the given key. Hidden (filtered-out) crops are skipped, so a
// row is never shown with a hidden item as current. An empty key returns nullptr, which clears the
// list's current item.
QListWidgetItem *ItemWithKey(QListWidget *list, const QString &key)
{
    if (key.isEmpty())
        return nullptr;
    for (int i = 0; i < list->count(); ++i)
        if (!list->item(i)->isHidden() && list->item(i)->data(KeyRole).toString() == key)
            return list->item(i);
    return nullptr;
}
} // namespace

// Builds the button bar, the sheet and the hidden detail panel, and fills all three lists. At the
// end only "Shape einlesen" (unless opened from the main window) and "Setzen" (if a saved sheet
// exists) can be used.
TShapeForm::TShapeForm(TADOModConnection &connection, int farm, const ShapeImport::Options &options,
                       bool fromMainWindow, QWidget *parent)
    : QDialog(parent), m_connection(connection), m_farm(farm), m_options(options)
{
    setWindowTitle(QStringLiteral("Shape-Import"));
    setModal(true);
    resize(1100, 700);
    auto *layout = new QVBoxLayout(this);
    auto *buttons = new QHBoxLayout;
    // A null slot means the caller connects the button itself, as with the lambdas below.
    auto add = [&](const QString &caption, const QString &hint, void (TShapeForm::*slot)()) {
        auto *b = new QPushButton(caption, this);
        b->setToolTip(hint);
        buttons->addWidget(b);
        if (slot)
            connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    m_btnShapeEinlesen =
        add(QStringLiteral("Shape einlesen"),
            QStringLiteral("Einlesen der zum Shape des elektronischen Agrarantrages gehörenden DBF-Datei."), nullptr);
    // Connected through a lambda because `btnShapeEinlesenClick` takes a file name, so it does not
    // fit the no-argument member pointer that `add` expects.
    connect(m_btnShapeEinlesen, &QPushButton::clicked, this, [this] { btnShapeEinlesenClick(); });
    m_btnSchlaegeAnlegen =
        add(QStringLiteral("Schläge anlegen"),
            QStringLiteral("Anlegen der Schläge mit allen bisher zur Verfügung stehenden Daten aus den hier "
                           "getätigten Eingaben."),
            &TShapeForm::btnSchlaegeAnlegenClick);
    m_btnUebersicht = add(QStringLiteral("Übersicht/Detail"), QString(), nullptr);
    m_btnVorauswahl = add(QStringLiteral("Vorauswahl"), QStringLiteral("Vorauswahl der benötigten Kulturen."), nullptr);
    // The pre-selection hook may be unset; the two lists are reloaded in either case.
    connect(m_btnVorauswahl, &QPushButton::clicked, this, [this] {
        if (m_preSelection)
            m_preSelection(m_farm, m_options.year);
        // The pre-selection decides what "nur ausgewählte Kulturen" and the previous-crop list offer.
        loadCropList();
        loadPreviousCropList();
    });
    m_btnMerken = add(QStringLiteral("Merken"), QStringLiteral("einen erreichten Zwischenstand sichern"),
                      &TShapeForm::btnMerkenClick);
    m_btnSetzen = add(QStringLiteral("Setzen"), QStringLiteral("einen gesicherten Zwischenstand laden"),
                      &TShapeForm::btnSetzenClick);
    buttons->addWidget(new TPrintBitBtn(QStringLiteral("Bildschirmdruck"), this));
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

    m_lblHinweis = new QLabel(this);
    layout->addWidget(m_lblHinweis);
    m_sheet = new THF1Book(this);
    layout->addWidget(m_sheet, 1);
    // The headings go straight into the cell store, so the model is reset to make the view show
    // them.
    WriteHeadings(m_sheet->Model()->cells());
    m_sheet->Model()->resetAll();
    // The headings and the columns that name the part area stay in sight while scrolling.
    m_sheet->FreezePanes(FirstDataRow - 1, ColKultur);
    TE4StringGrid *grid = m_sheet->Grid();
    // Columns that `IsSelectableColumn` rejects cannot receive the cursor at all.
    grid->OnSelectCell = [](int col, int, bool &canSelect) { canSelect = IsSelectableColumn(col); };
    // Both handlers may consume the key by clearing it, so the grid does not process it as well.
    grid->OnKeyPress = [this](QChar &key) { typedKey(key); };
    grid->OnKeyDown = [this](int &key, Qt::KeyboardModifiers) { enterKey(key); };
    grid->OnGetEditMask = [](int col, int, QString &mask) {
        if (col == ColPDatum)
            mask = AnalysisDateMask();
    };
    // The headings and the columns filled by keys or lists never open the cell editor.
    m_sheet->Model()->CellEditable = [](int col, int row) { return row >= FirstDataRow && IsTypedColumn(col); };
    connect(grid, &TE4StringGrid::cellSelected, this, &TShapeForm::cellSelected);
    connect(m_sheet->Model(), &TSheetModel::cellEdited, this, [this](int col, int row) {
        // A date editor left without digits leaves only its separators behind.
        if (col == ColPDatum && !m_sheet->ReadCell(col, row).contains(QRegularExpression(QStringLiteral("\\d"))))
            m_sheet->WriteCell(col, row, QString());
    });

    // Bottom panel: the three lists, the crop choice and the row navigation.
    m_pnlDetail = new QWidget(this);
    // Bottom panel: the pre-selection choice, the three lists side by side, and the row fields
    // with navigation buttons on the right.
    auto *detail = new QHBoxLayout(m_pnlDetail);
    detail->setContentsMargins(0, 0, 0, 0);
    m_pnlListen = new QWidget(m_pnlDetail);
    auto *lists = new QHBoxLayout(m_pnlListen);
    lists->setContentsMargins(0, 0, 0, 0);
    // Each list gets this dialog as event filter so that Enter and letter keys reach
    // `eventFilter`; a double-click picks the item for the selected row. The widget is stored
    // under its `ChoiceList` index.
    auto makeList = [&](ChoiceList which, const QString &caption, QVBoxLayout *box) {
        box->addWidget(new QLabel(caption, m_pnlListen));
        auto *w = new QListWidget(m_pnlListen);
        w->installEventFilter(this);
        connect(w, &QListWidget::itemDoubleClicked, this,
                [this, which](QListWidgetItem *item) { choose(which, item); });
        box->addWidget(w, 1);
        m_lists[int(which)] = w;
    };
    auto *choiceBox = new QVBoxLayout;
    m_rgKulturVorauswahl = new THRadioGroup(QStringLiteral("Kultur-Vorauswahl"), m_pnlListen);
    m_rgKulturVorauswahl->setItems({QStringLiteral("Zu InVeKoS passende Kulturen"),
                                    QStringLiteral("nur ausgewählte Kulturen"),
                                    QStringLiteral("alle Kulturen anzeigen")});
    // Set before the `itemIndexChanged` connection below, so the initial value does not trigger a
    // reload.
    m_rgKulturVorauswahl->setItemIndex(int(m_options.kulturVorauswahl));
    choiceBox->addWidget(m_rgKulturVorauswahl);
    choiceBox->addStretch();
    lists->addLayout(choiceBox);
    auto *cropBox = new QVBoxLayout;
    makeList(ChoiceList::Kultur, QStringLiteral("Kultur (Auswahl mit Doppelklick)"), cropBox);
    lists->addLayout(cropBox, 1);
    auto *previousBox = new QVBoxLayout;
    makeList(ChoiceList::Vorfrucht, QStringLiteral("Vorfrucht (Auswahl mit Doppelklick)"), previousBox);
    // Checked by default, so the previous-crop list starts restricted to pre-selected crops.
    m_cbNurVorausgewaehlt = new QCheckBox(QStringLiteral("nur vorausgewählte Kulturen anzeigen"), m_pnlListen);
    m_cbNurVorausgewaehlt->setChecked(true);
    previousBox->addWidget(m_cbNurVorausgewaehlt);
    lists->addLayout(previousBox, 1);
    auto *catchBox = new QVBoxLayout;
    catchBox->addWidget(new QLabel(QStringLiteral("Zwischenfrucht (nur bei AL)"), m_pnlListen));
    makeList(ChoiceList::Zwischenfrucht, QStringLiteral("Zwischenfrucht (Auswahl mit Doppelklick)"), catchBox);
    lists->addLayout(catchBox, 1);
    detail->addWidget(m_pnlListen, 1);

    auto *navigation = new QVBoxLayout;
    auto *position = new QFormLayout;
    m_edtZeile = new QLineEdit(m_pnlDetail);
    m_edtZeile->setReadOnly(true);
    m_edtZeile->setMaximumWidth(80);
    m_edtParzelle = new QLineEdit(m_pnlDetail);
    m_edtParzelle->setReadOnly(true);
    m_edtParzelle->setMaximumWidth(80);
    position->addRow(QStringLiteral("Zeile"), m_edtZeile);
    position->addRow(QStringLiteral("Parzelle"), m_edtParzelle);
    navigation->addLayout(position);
    auto *btnVoriger = new QPushButton(QStringLiteral("Voriger"), m_pnlDetail);
    auto *btnNaechster = new QPushButton(QStringLiteral("Nächster"), m_pnlDetail);
    connect(btnVoriger, &QPushButton::clicked, this, &TShapeForm::btnVorigerClick);
    connect(btnNaechster, &QPushButton::clicked, this, &TShapeForm::btnNaechsterClick);
    navigation->addWidget(btnVoriger);
    navigation->addWidget(btnNaechster);
    navigation->addStretch();
    detail->addLayout(navigation);
    layout->addWidget(m_pnlDetail);
    // The detail panel stays hidden until a sheet is loaded; "Übersicht/Detail" then toggles it.
    m_pnlDetail->setFixedHeight(230);
    m_pnlDetail->hide();
    connect(m_btnUebersicht, &QPushButton::clicked, this,
            [this] { m_pnlDetail->setVisible(!m_pnlDetail->isVisible()); });

    // Initial fill. `positionLists` does nothing here while no data row with a parcel is selected.
    loadCropList();
    loadPreviousCropList();
    loadCatchCropList();
    connect(m_rgKulturVorauswahl, &THRadioGroup::itemIndexChanged, this, [this](int index) {
        // A negative index (no radio item chosen) keeps the previous mode.
        if (index < 0)
            return;
        // The mode is stored in the options so that `positionLists` filters with the same mode the
        // list was loaded with.
        m_options.kulturVorauswahl = KulturVorauswahl(index);
        loadCropList();
    });
    connect(m_cbNurVorausgewaehlt, &QCheckBox::toggled, this, [this] { loadPreviousCropList(); });

    // Kept as a member so that `btnShapeEinlesenClick` asks for a file only when it was not given
    // one.
    m_fileChooser = [this] {
        // Both spellings of the extensions: the file systems here tell them apart.
        return QFileDialog::getOpenFileName(
            this, QStringLiteral("Bitte Shape-Datei aus Nutzungsnachweis zum Import auswählen"), folder(),
            QStringLiteral("dBase-Dateien (*.DBF) (*.dbf *.DBF);;Shapes (*.SHP) (*.shp *.SHP)"));
    };
    m_btnSchlaegeAnlegen->setEnabled(false);
    m_btnUebersicht->setEnabled(false);
    m_btnMerken->setEnabled(false);
    const QString saved = savedSheetFile();
    // "Setzen" is usable only when a save file name can be formed and that file exists.
    m_btnSetzen->setEnabled(!saved.isEmpty() && QFileInfo::exists(saved));
    m_btnShapeEinlesen->setEnabled(!fromMainWindow);
    // Sets the hint label and the list panel's visibility for the initially selected cell.
    cellSelected(m_sheet->SelectedCol(), m_sheet->SelectedRow());
}

// Exact text match over every child push button, including the navigation buttons; the first match
// wins and nullptr is returned when none matches.
QPushButton *TShapeForm::button(const QString &caption) const
{
    for (QPushButton *b : findChildren<QPushButton *>())
        if (b->text() == caption)
            return b;
    return nullptr;
}

QString TShapeForm::folder() const
{
    // An empty folder option falls back to the working directory; both the file dialog and the
    // saved sheet use it.
    return m_options.folder.isEmpty() ? QDir::currentPath() : m_options.folder;
}

QString TShapeForm::savedSheetFile() const
{
    // The sheet is remembered in the current folder under the digits of the EU number only, so that no
    // typed character can lead the file elsewhere.
    return SavedSheetFileName(folder(), m_options.euNumber);
}

// Reloads the crop rows for the current pre-selection mode, then re-applies the selected row's
// filter and selection.
void TShapeForm::loadCropList()
{
    Fill(m_lists[int(ChoiceList::Kultur)], CropListRows(m_connection, m_farm, m_options.kulturVorauswahl));
    positionLists(m_sheet->SelectedRow());
}

// Reloads the previous crops as restricted by the checkbox and re-selects the row's current value.
void TShapeForm::loadPreviousCropList()
{
    Fill(m_lists[int(ChoiceList::Vorfrucht)],
         PreviousCropRows(m_connection, m_farm, m_cbNurVorausgewaehlt->isChecked()));
    positionLists(m_sheet->SelectedRow());
}

// Catch crops come from `S_Zwifru`, ordered by name and keyed by `ID`. They carry no use code or
// pre-selection flag and are never filtered per row.
void TShapeForm::loadCatchCropList()
{
    QListWidget *list = m_lists[int(ChoiceList::Zwischenfrucht)];
    list->clear();
    SqlStatement q(m_connection.handle(), QStringLiteral("select Fruchtart, ID from S_Zwifru order by Fruchtart"));
    while (q.step()) {
        auto *item = new QListWidgetItem(q.value(0).toString().trimmed(), list);
        item->setData(KeyRole, q.value(1));
    }
}

// Nothing happens on heading rows or rows without a parcel, so the lists keep their last filter
// and selection there.
void TShapeForm::positionLists(int row)
{
    if (row < FirstDataRow || m_sheet->ReadCell(ColParzelle, row).isEmpty())
        return;
    // The crop list offers what fits the row's declared use (or the chosen crops), each crop once.
    QListWidget *crops = m_lists[int(ChoiceList::Kultur)];
    const CropFilter filter = CropListFilter(m_options.kulturVorauswahl, m_sheet->ReadCell(ColNutzungCode, row),
                                             m_options.keineAktuellenFruechte);
    QSet<int> shown;
    for (int i = 0; i < crops->count(); ++i) {
        QListWidgetItem *item = crops->item(i);
        const CropChoice choice{item->text(), item->data(KeyRole).toInt(), item->data(UseCodeRole).toString(),
                                item->data(ChosenRole).toBool()};
        // Only the first accepted item of each crop number stays visible: if two accepted items
        // both have `faNr` 12, the second is hidden.
        const bool visible = filter.accepts(choice) && !shown.contains(choice.faNr);
        item->setHidden(!visible);
        if (visible)
            shown.insert(choice.faNr);
    }
    // In each list the item whose key matches the row's key column becomes current and is scrolled
    // into view; an empty or unmatched key clears the selection.
    for (ChoiceList which : {ChoiceList::Kultur, ChoiceList::Vorfrucht, ChoiceList::Zwischenfrucht}) {
        QListWidget *list = m_lists[int(which)];
        QListWidgetItem *item = ItemWithKey(list, m_sheet->ReadCell(ListKeyColumn(which), row));
        list->setCurrentItem(item);
        if (item)
            list->scrollToItem(item);
    }
}

// Shows the row number and parcel, and a hint for the column, prefixed with the field name on data
// rows. For example a name "Acker 3" gives "Acker 3: <hint>". The lists are shown only on data
// rows that have a parcel.
void TShapeForm::cellSelected(int col, int row)
{
    m_edtZeile->setText(QString::number(row));
    m_edtParzelle->setText(m_sheet->ReadCell(ColParzelle, row));
    const QString name = row >= FirstDataRow ? m_sheet->ReadCell(ColSchlagName, row) : QString();
    const QString hint = ColumnHint(col);
    m_lblHinweis->setText(name.isEmpty() ? hint : name + QStringLiteral(": ") + hint);
    const bool dataRow = row >= FirstDataRow && !m_sheet->ReadCell(ColParzelle, row).isEmpty();
    m_pnlListen->setVisible(dataRow);
    if (dataRow)
        positionLists(row);
}

// Writes into the open cell editor when there is one; writing the cell directly would be
// overwritten when the editor closes.
void TShapeForm::setCurrentCellText(const QString &text)
{
    // With the cell editor open, its text is what reaches the cell when it closes.
    if (QLineEdit *edit = m_sheet->Grid()->OpenEditor()) {
        edit->setText(text);
        return;
    }
    m_sheet->WriteCell(m_sheet->SelectedCol(), m_sheet->SelectedRow(), text);
}

// `TypedKey` decides from the column, the key and the cell's current text. Any reaction other than
// Pass consumes the key, even on heading rows where nothing else happens.
void TShapeForm::typedKey(QChar &key)
{
    const int col = m_sheet->SelectedCol();
    const int row = m_sheet->SelectedRow();
    const KeyReaction reaction = TypedKey(col, key, m_sheet->ReadCell(col, row));
    // The letter is kept before the key is cleared, because the list search needs it.
    const QChar typed = key;
    if (reaction.kind == KeyReaction::Pass)
        return;
    key = QChar();
    if (row < FirstDataRow)
        return;
    switch (reaction.kind) {
    case KeyReaction::SetCell:
        setCurrentCellText(reaction.text);
        break;
    case KeyReaction::Calculator: {
        const double value = ControlHooks::CalculatorHook()();
        // A calculator result of 0 counts as no result and leaves the cell unchanged; other values
        // are written with three decimals.
        if (value != 0)
            setCurrentCellText(FormatFixed(3, value));
        break;
    }
    case KeyReaction::DatePicker: {
        // The picker opens at the date in the cell when it parses, otherwise at today.
        const QDate start = AnalysisDate(m_sheet->ReadCell(col, row)).value_or(QDate::currentDate());
        if (const std::optional<QDate> chosen = ControlHooks::DatePickerHook()(start))
            setCurrentCellText(chosen->toString(QStringLiteral("dd.MM.yyyy")));
        break;
    }
    case KeyReaction::SearchList:
        searchList(reaction.list, typed);
        break;
    default:
        break;
    }
}

// Only Return and Enter are handled. The key is zeroed so the grid does not move by itself, and
// `CellAfterEnter` picks the next cell.
void TShapeForm::enterKey(int &key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return;
    key = 0;
    const auto [col, row] = CellAfterEnter(m_sheet->SelectedCol(), m_sheet->SelectedRow());
    m_sheet->SelectCell(col, row);
    m_sheet->Grid()->setFocus();
}

// Only works while both the detail panel and the list panel are visible. `FirstStartingWith`
// indexes the visible texts only, so `items` maps its result back to the widget item. Focus moves
// to the list even when nothing matches.
void TShapeForm::searchList(ChoiceList which, QChar letter)
{
    if (!m_pnlDetail->isVisible() || !m_pnlListen->isVisible())
        return;
    QListWidget *list = m_lists[int(which)];
    QList<QString> texts;
    QList<QListWidgetItem *> items;
    for (int i = 0; i < list->count(); ++i)
        if (!list->item(i)->isHidden()) {
            texts << list->item(i)->text();
            items << list->item(i);
        }
    const int found = FirstStartingWith(texts, letter);
    if (found >= 0) {
        list->setCurrentItem(items.at(found));
        list->scrollToItem(items.at(found));
    }
    list->setFocus();
}

// In one of the three lists, Enter takes the current item for the selected row and moves the sheet
// to the column after that list's name column; letters jump within the list. Any other key or
// widget goes to the default handling.
bool TShapeForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        for (ChoiceList which : {ChoiceList::Kultur, ChoiceList::Vorfrucht, ChoiceList::Zwischenfrucht}) {
            if (watched != m_lists[int(which)])
                continue;
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                const int row = m_sheet->SelectedRow();
                choose(which, m_lists[int(which)]->currentItem());
                m_sheet->SelectCell(ListNameColumn(which) + 1, row);
                m_sheet->Grid()->setFocus();
                return true;
            }
            if (!key->text().isEmpty() && key->text().at(0).isLetter()) {
                // Uppercased before searching.
                searchList(which, key->text().at(0).toUpper());
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Writes the item's text into the list's name column and its key into the key column of the
// selected row. Null items, heading rows and rows without a parcel are ignored.
void TShapeForm::choose(ChoiceList which, QListWidgetItem *item)
{
    const int row = m_sheet->SelectedRow();
    if (!item || row < FirstDataRow || m_sheet->ReadCell(ColParzelle, row).isEmpty())
        return;
    m_sheet->WriteCell(ListNameColumn(which), row, item->text());
    m_sheet->WriteCell(ListKeyColumn(which), row, item->data(KeyRole).toString());
}

// `PreviousRow` and `NextRow` choose the target row; the cursor always lands in the crop column.
void TShapeForm::btnVorigerClick()
{
    m_sheet->SelectCell(ColKultur, PreviousRow(m_sheet->SelectedRow()));
    m_sheet->Grid()->setFocus();
}

void TShapeForm::btnNaechsterClick()
{
    m_sheet->SelectCell(ColKultur, NextRow(m_sheet->SelectedRow()));
    m_sheet->Grid()->setFocus();
}

// Uses the given file name or asks for one; an empty name means the user cancelled. Only part-area
// attribute tables are accepted.
void TShapeForm::btnShapeEinlesenClick(const QString &chosen)
{
    const QString fileName = chosen.isEmpty() ? m_fileChooser() : chosen;
    if (fileName.isEmpty())
        return;
    if (!IsPartAreaFile(fileName)) {
        ShowInfo(QStringLiteral("Bitte ..._teilflaechen.dbf auswählen"));
        return;
    }
    try {
        // The busy cursor lives only inside the try block, so it is gone before any message box
        // appears.
        BusyCursor busy;
        ReadAttributeTable(m_connection, m_farm, fileName, m_options, m_sheet->Model()->cells());
    } catch (const EDatabaseError &e) {
        // After a database error the headings are rewritten and the view reset before the message
        // appears; the buttons stay as they were.
        WriteHeadings(m_sheet->Model()->cells());
        m_sheet->Model()->resetAll();
        ShowInfo(e.message());
        return;
    }
    // The read may change the options, so both fields are refreshed from them.
    m_edtEuNummer->setText(m_options.euNumber);
    m_edtJahr->setText(m_options.year > 0 ? QString::number(m_options.year) : QString());
    afterSheetLoaded();
    ShowInfo(
        QStringLiteral("Import abgeschlossen. Bitte Schlaginformationen eintragen, Zuordnung der Kulturen prüfen bzw. "
                       "fehlende Daten ergänzen. Danach weiter mit Button \"Schläge anlegen\"."));
}

// Shared by a fresh read and by "Setzen". It enables the editing buttons, shows the detail panel
// and selects the first data row. `cellSelected` is called directly so the label and lists follow
// the new content.
void TShapeForm::afterSheetLoaded()
{
    m_sheet->Model()->resetAll();
    m_sheet->RecalcUsedRange();
    m_btnSchlaegeAnlegen->setEnabled(true);
    m_btnUebersicht->setEnabled(true);
    m_btnMerken->setEnabled(true);
    m_pnlDetail->show();
    m_sheet->SelectCell(ColSchlagNr, FirstDataRow);
    cellSelected(ColSchlagNr, FirstDataRow);
    m_sheet->Grid()->setFocus();
}

// Asks for confirmation and needs a year; without one the dialog closes as rejected. A failed
// `CreateFields` keeps the dialog open. After success come the optional yield window, the rule
// groups, the year-list refresh and acceptance.
void TShapeForm::btnSchlaegeAnlegenClick()
{
    if (!AskYesNo(QStringLiteral("Schläge jetzt übernehmen?")))
        return;
    if (m_options.year <= 0) {
        ShowInfo(QStringLiteral("Bitte legen zuerst ein Düngejahr an!"));
        reject();
        return;
    }
    CreateResult result;
    {
        BusyCursor busy;
        result = CreateFields(m_connection, m_farm, m_options.year, m_sheet->Cells(), false);
    }
    if (!result.ok) {
        // Nothing was created; the sheet stays for corrections.
        ShowInfo(result.message);
        return;
    }
    // The rule groups come after the yield window, so that the yields entered there reach the crops.
    // The yield window only comes when the farm has crops to give yields for. It lists all of them:
    // every opener leaves "Betrieb neu anlegen" off.
    if (m_yieldWindow &&
        m_connection.ScalarValue(QStringLiteral("SELECT COUNT(*) FROM (%1)").arg(Yields::ListQuery(m_farm))).toInt() >
            0)
        m_yieldWindow(m_farm, m_options.year);
    // Stays 0 when the rule groups throw, so only the database message is shown and the dialog
    // still finishes.
    int failures = 0;
    try {
        BusyCursor busy;
        failures = RunRuleGroupsAfterImport(m_connection, m_farm, m_options.year);
    } catch (const EDatabaseError &e) {
        ShowInfo(e.message());
    }
    if (failures > 0)
        ShowInfo(RuleCommands::FailuresMessage(failures));
    // Optional: refreshes the caller's year list with the import year.
    if (m_yearListRefresh)
        m_yearListRefresh(m_farm, m_options.year);
    ControlHooks::Beep();
    ShowInfo(QStringLiteral("Fertig"));
    accept();
}

// No file name can be formed without the EU number, so nothing is saved. "Setzen" becomes usable
// only after a successful save.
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

// Loads the saved sheet for this EU number and, on success, prepares the dialog as after a fresh
// read.
void TShapeForm::btnSetzenClick()
{
    const QString file = savedSheetFile();
    if (file.isEmpty() || !QFileInfo::exists(file)) {
        ShowInfo(
            QStringLiteral("Für die EU-Betriebsnummer %1 ist kein Zwischenstand gesichert.").arg(m_options.euNumber));
        return;
    }
    if (m_sheet->LoadTextFile(file))
        afterSheetLoaded();
}
