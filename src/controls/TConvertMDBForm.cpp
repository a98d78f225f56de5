/*
 * Lets the user turn a sheet into a database table. A read-only grid shows the sheet,
 * ProposeExportFields builds one field per column, and the user can rename, retype, resize or drop
 * fields and choose a table name; DatenExportieren then writes the rows into the target
 * connection. m_fields is the only field data, and the list, name edit, type group and size edit
 * only mirror the selected field. Every programmatic change to a control is wrapped in m_updating
 * so that the handlers connected in the constructor ignore it instead of running again.
 */
#include "controls/TConvertMDBForm.h"

#include "controls/Choices.h"
#include "controls/Edits.h"
#include "controls/TE4StringGrid.h"
#include "store/Dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TConvertMDBForm::TConvertMDBForm(TSheetModel *sheet, TADOModConnection &target, const QStringList &existingTables,
                                 const QString &fileName, QWidget *parent)
    : QDialog(parent), m_sheet(sheet), m_target(target), m_existing(existingTables)
{
    setWindowTitle(QStringLiteral("Exportieren in Datei \"") + fileName + QLatin1Char('"'));
    resize(1016, 734);
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);

    // A view of the sheet's own cells: grid lines and column sizing, no editing.
    grdSheet = new TE4StringGrid(sheet, this);
    TGridOptions options;
    options.editing = false;
    options.drawFocusSelected = true;
    grdSheet->setOptions(options);
    grdSheet->FitColumnWidths();
    main->addWidget(grdSheet, 1);

    auto *panel = new QWidget(this);
    panel->setFixedHeight(245);
    auto *row = new QHBoxLayout(panel);

    auto *tables = new QVBoxLayout;
    tables->addWidget(new QLabel(QStringLiteral("Ausgewählter Tabellenname"), panel));
    edtTabellenname = new QLineEdit(panel);
    tables->addWidget(edtTabellenname);
    tables->addWidget(new QLabel(QStringLiteral("bereits vorhandene Tabellennamen"), panel));
    lstTabellen = new QListWidget(panel);
    lstTabellen->addItems(existingTables);
    tables->addWidget(lstTabellen);
    row->addLayout(tables, 2);

    auto *fieldsBox = new QVBoxLayout;
    fieldsBox->addWidget(new QLabel(QStringLiteral("Feldnamen"), panel));
    lstFelder = new QListWidget(panel);
    fieldsBox->addWidget(lstFelder);
    row->addLayout(fieldsBox, 2);

    auto *nameBox = new QVBoxLayout;
    rgFeldnamen = new THRadioGroup(QStringLiteral("Feldnamen"), panel);
    rgFeldnamen->setItems({QStringLiteral("erste Zeile"), QStringLiteral("nicht vorhanden")});
    nameBox->addWidget(rgFeldnamen);
    nameBox->addWidget(new QLabel(QStringLiteral("Feldname"), panel));
    edtFeldname = new QLineEdit(panel);
    edtFeldname->setMaxLength(64);
    nameBox->addWidget(edtFeldname);
    btnLetztesWeglassen = new QPushButton(QStringLiteral("Letztes Feld weglassen"), panel);
    btnAbAusgewaehltem = new QPushButton(QStringLiteral("ab ausgewähltem Feld weglassen"), panel);
    btnAlleFelder = new QPushButton(QStringLiteral("alle Felder exportieren"), panel);
    nameBox->addWidget(btnLetztesWeglassen);
    nameBox->addWidget(btnAbAusgewaehltem);
    nameBox->addWidget(btnAlleFelder);
    nameBox->addStretch();
    row->addLayout(nameBox, 2);

    rgFeldtyp = new THRadioGroup(QStringLiteral("Feldtyp"), panel);
    QStringList captions;
    for (int t = 0; t < kExportFieldTypeCount; ++t)
        captions << ExportFieldTypeCaption(t);
    rgFeldtyp->setItems(captions);
    row->addWidget(rgFeldtyp, 2);

    auto *sizeBox = new QVBoxLayout;
    lblGroesse = new QLabel(QStringLiteral("Größe"), panel);
    edtGroesse = new TIntEdit(panel);
    edtGroesse->IsUnsigned = true;
    sizeBox->addWidget(lblGroesse);
    sizeBox->addWidget(edtGroesse);
    sizeBox->addStretch();
    btnExportieren = new QPushButton(QStringLiteral("Daten exportieren"), panel);
    sizeBox->addWidget(btnExportieren);
    row->addLayout(sizeBox, 1);
    main->addWidget(panel);

    // Only a row picked in the list while it has focus moves the grid, to the field's column in
    // the first data row. Grid rows are 0-based, so with names in the first row FirstDataRow() is
    // 2 and the grid goes to model row 1.
    connect(lstFelder, &QListWidget::currentRowChanged, this, [this](int index) {
        if (m_updating)
            return;
        const bool fromList = lstFelder->hasFocus();
        SelectField(index);
        if (fromList && index >= 0)
            grdSheet->setCurrentIndex(m_sheet->index(FirstDataRow() - 1, m_fields[index].sheetCol - 1));
    });
    connect(grdSheet->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        if (m_updating || !current.isValid())
            return;
        // The grid column number is taken as the field index, and only for columns that have a
        // field and only while the grid has focus.
        keepSelectionInRange();
        if (grdSheet->hasFocus()) {
            const int field = grdSheet->currentIndex().column();
            if (field < int(m_fields.size()))
                SelectField(field);
        }
    });
    // The constructor and SetNamesInFirstRow set this group under m_updating, so only a user's
    // click rebuilds the fields here.
    connect(rgFeldnamen, &THRadioGroup::itemIndexChanged, this, [this](int index) {
        if (!m_updating)
            SetNamesInFirstRow(index == 0);
    });
    connect(edtFeldname, &QLineEdit::editingFinished, this, [this] { ApplyFieldName(edtFeldname->text()); });
    connect(rgFeldtyp, &THRadioGroup::itemIndexChanged, this, [this](int type) {
        if (!m_updating)
            ChooseType(type);
    });
    connect(edtGroesse, &QLineEdit::editingFinished, this, [this] { ApplySize(edtGroesse->AsInteger()); });
    connect(btnLetztesWeglassen, &QPushButton::clicked, this, &TConvertMDBForm::DropLastField);
    connect(btnAbAusgewaehltem, &QPushButton::clicked, this, &TConvertMDBForm::DropAfterSelected);
    connect(btnAlleFelder, &QPushButton::clicked, this, &TConvertMDBForm::ExportAllFields);
    connect(edtTabellenname, &QLineEdit::editingFinished, this, [this] {
        // Skipped while a check is already running, since its message window can take focus and
        // fire editingFinished a second time.
        if (!m_checkingName && !btnExportieren->underMouse())
            CheckTableName();
    });
    connect(btnExportieren, &QPushButton::clicked, this, &TConvertMDBForm::DatenExportieren);

    // The radio index is set under the guard and the fields are then built by one explicit call,
    // so they are proposed only once.
    m_updating = true;
    rgFeldnamen->setItemIndex(0);
    m_updating = false;
    SetNamesInFirstRow(true);
    edtTabellenname->setFocus();
}

void TConvertMDBForm::rebuildList()
{
    // Clearing and refilling the list changes its current row; the guard keeps that from selecting
    // fields.
    m_updating = true;
    lstFelder->clear();
    for (const TExportField &f : m_fields)
        lstFelder->addItem(f.name);
    m_updating = false;
}

void TConvertMDBForm::SelectField(int index)
{
    if (index < 0 || index >= int(m_fields.size()))
        return;
    m_selected = index;
    m_updating = true;
    lstFelder->setCurrentRow(index);
    m_updating = false;
    showField();
}

void TConvertMDBForm::showField()
{
    if (m_selected < 0 || m_selected >= int(m_fields.size()))
        return;
    const TExportField &f = m_fields[m_selected];
    m_updating = true;
    edtFeldname->setText(f.name);
    edtGroesse->setAsInteger(f.size);
    rgFeldtyp->setItemIndex(f.type);
    m_updating = false;
    // The size only applies to the ftZeichen type, so its label and edit are shown only for that
    // type.
    lblGroesse->setVisible(f.type == ftZeichen);
    edtGroesse->setVisible(f.type == ftZeichen);
}

void TConvertMDBForm::keepSelectionInRange()
{
    const QModelIndex i = grdSheet->currentIndex();
    // Converts the 0-based grid position to 1-based sheet numbers and clamps them to the last used
    // cell. For example, with 5 used columns a click on grid column 7 (sheet column 8) moves the
    // current cell back to grid column 4.
    const int row = std::min(i.row() + 1, m_sheet->cells().LastUsedRow());
    const int col = std::min(i.column() + 1, m_sheet->cells().LastUsedCol());
    if (row != i.row() + 1 || col != i.column() + 1) {
        m_updating = true;
        grdSheet->setCurrentIndex(m_sheet->index(row - 1, col - 1));
        m_updating = false;
    }
}

void TConvertMDBForm::SetNamesInFirstRow(bool on)
{
    m_namesInFirstRow = on;
    m_updating = true;
    // Also sets the radio group, so a call that does not come from the group itself (such as from
    // the tests) still leaves the control showing the right choice.
    rgFeldnamen->setItemIndex(on ? 0 : 1);
    m_updating = false;
    ExportAllFields();
}

void TConvertMDBForm::ExportAllFields()
{
    // Drops every earlier rename, type and size choice, because the fields are proposed again from
    // the sheet.
    m_fields = ProposeExportFields(m_sheet->cells(), m_namesInFirstRow);
    rebuildList();
    SelectField(0);
}

void TConvertMDBForm::ApplyFieldName(const QString &name)
{
    if (m_selected < 0 || m_selected >= int(m_fields.size()))
        return;
    // The name rule is applied, and its result is written back to both the list and the edit, so
    // the user sees the name that will be used.
    m_fields[m_selected].name = ApplyFieldNameRule(name);
    m_updating = true;
    lstFelder->item(m_selected)->setText(m_fields[m_selected].name);
    edtFeldname->setText(m_fields[m_selected].name);
    m_updating = false;
}

bool TConvertMDBForm::ChooseType(int type)
{
    if (m_selected < 0 || m_selected >= int(m_fields.size()))
        return false;
    TExportField &f = m_fields[m_selected];
    // A result of 0 means every data cell from FirstDataRow down converts to the type; any other
    // value is the 1-based sheet row of the first cell that does not.
    const int failing = FirstFailingRow(m_sheet->cells(), f.sheetCol, FirstDataRow(), type);
    if (failing == 0) {
        f.type = type;
        showField();
        return true;
    }
    m_updating = true;
    grdSheet->setCurrentIndex(m_sheet->index(failing - 1, f.sheetCol - 1));
    m_updating = false;
    ShowInfo(QStringLiteral("Spalte kann nicht in ") + ExportFieldTypeCaption(type) +
             QStringLiteral(" konvertiert werden"));
    // f.type was not changed, so this sets the type group back to the old choice.
    showField();
    grdSheet->setFocus();
    return false;
}

void TConvertMDBForm::ApplySize(int size)
{
    if (m_selected < 0 || m_selected >= int(m_fields.size()))
        return;
    TExportField &f = m_fields[m_selected];
    // Sizes of 256 or more are stored as 255. A size below minSize only resets the edit and keeps
    // the old size; for example, with minSize 10 an entry of 4 shows 10 again and the stored size
    // is unchanged.
    if (size >= 256) {
        f.size = 255;
        edtGroesse->setAsInteger(255);
    } else if (size < f.minSize) {
        edtGroesse->setAsInteger(f.minSize);
    } else {
        f.size = size;
    }
}

void TConvertMDBForm::DropLastField()
{
    // At least one field always remains.
    if (m_fields.size() < 2)
        return;
    m_fields.pop_back();
    rebuildList();
    // The selection moves up when it was on the dropped field: with 5 fields and the last one
    // selected (index 4), index 3 is selected afterwards.
    SelectField(std::min(m_selected, int(m_fields.size()) - 1));
}

void TConvertMDBForm::DropAfterSelected()
{
    if (m_selected < 0 || m_selected >= int(m_fields.size()))
        return;
    // Keeps fields 0 to the selected one, so selecting index 2 of 6 leaves 3 fields.
    m_fields.resize(m_selected + 1);
    rebuildList();
    SelectField(m_selected);
}

bool TConvertMDBForm::CheckTableName()
{
    m_checkingName = true;
    bool ok = true;
    if (edtTabellenname->text().trimmed().isEmpty()) {
        ShowInfo(QStringLiteral("Sie müssen schon einen gültigen Tabellennamen  angeben"));
        ok = false;
    } else {
        const QString name = ApplyFieldNameRule(edtTabellenname->text());
        edtTabellenname->setText(name);
        for (const QString &existing : m_existing)
            if (existing.compare(name, Qt::CaseInsensitive) == 0) {
                ShowInfo(QStringLiteral("Den Tabellennamen gibt es schon, bitte einen anderen wählen"));
                ok = false;
                break;
            }
    }
    if (!ok)
        edtTabellenname->setFocus();
    m_checkingName = false;
    return ok;
}

bool TConvertMDBForm::DatenExportieren()
{
    // Duplicate field names are reported before the table name is checked, and the export does not
    // start.
    const QString duplicate = DuplicateFieldNameMessage(m_fields);
    if (!duplicate.isEmpty()) {
        ShowInfo(duplicate);
        return false;
    }
    // The name is checked again here: the button may be pressed straight from the name edit.
    if (!CheckTableName())
        return false;
    const QString table = edtTabellenname->text();
    // The table's create statement goes to the clipboard before the data is written, whether or
    // not the export succeeds.
    QApplication::clipboard()->setText(CreateTableStatement(table, m_fields));
    bool ok = false;
    {
        // The busy cursor's scope ends before any message appears.
        BusyCursor busy;
        ok = ExportSheetToTable(m_sheet->cells(), m_target, table, m_fields, FirstDataRow());
    }
    // On failure the dialog stays open with the fields as they were, and Exported() stays false.
    if (!ok)
        return false;
    m_exported = true;
    ShowInfo(QStringLiteral("Daten übertragen"));
    accept();
    return true;
}
