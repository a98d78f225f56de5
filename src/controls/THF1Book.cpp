/*
 * Hosts a sheet: a toolbar over a TE4StringGrid that shows a TSheetModel, plus a progress bar that
 * is hidden between file operations. Loading goes ClearSheet, then a loader function that fills
 * the model's cell store, then afterFileLoad to refresh the views and set the print header and
 * footer. Saving passes the store to a saver function and reports characters it had to replace.
 * The file type comes from the name's extension or from the chosen filter entry. Dialogs are
 * reached only through the SheetHooks functions, so each one can be swapped for another function.
 */
#include "controls/THF1Book.h"

#include "controls/TBlattDruckenForm.h"
#include "controls/TConvertMDBForm.h"
#include "controls/sheet/SheetFiles.h"
#include "controls/sheet/SheetFormat.h"
#include "controls/sheet/SheetTableExport.h"
#include "store/DatabaseError.h"
#include "store/Dialogs.h"
#include "store/TADOModConnection.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QProgressBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// Pairs of "caption|pattern"; QtFilters turns each pair into one Qt filter entry, and the MDB
// entry also matches SQLite files.
const QString kLoadFilter = QStringLiteral("CSV-Dateien (*.CSV)|*.csv|dBase-Tabellen (*.DBF)|*.dbf|Textdateien "
                                           "(*.TXT)|*.txt|MS-Access-Datenbanken (*.MDB)|*.mdb");
const QString kSaveFilter =
    QStringLiteral("Textdateien (*.TXT)|*.txt|CSV-Dateien (*.CSV)|*.csv|MS-Access-Datenbanken (*.MDB)|*.mdb");
// Footer that replaces the default "Seite &P von &N" after a load; the placeholders are those
// listed in the header/footer prompt.
const QString kLoadedFooter = QStringLiteral("&D : &T Seiten &P von &N ");

// "Caption (*.X)|*.x|…" as Qt filter entries; database files may also carry the usual SQLite endings.
QStringList QtFilters(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Steps over caption/pattern pairs; a trailing caption without a pattern is dropped.
    // "CSV-Dateien (*.CSV)|*.csv" becomes "CSV-Dateien (*.CSV) (*.csv)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString pattern = parts[i + 1];
        if (pattern == QLatin1String("*.mdb"))
            pattern += QStringLiteral(" *.db *.sqlite *.sqlite3");
        out << parts[i] + QStringLiteral(" (") + pattern + QLatin1Char(')');
    }
    return out;
}

// The file type: upper-cased extension, or for a name without one, that of the filter entry.
QString FileType(const QString &fileName, const QString &selectedFilter)
{
    // "daten.sqlite" gives "MDB", because .db, .sqlite and .sqlite3 are opened through the same
    // database path as .mdb; "liste.csv" gives "CSV".
    const QString suffix = QFileInfo(fileName).suffix().toUpper();
    if (!suffix.isEmpty()) {
        if (suffix == QLatin1String("DB") || suffix == QLatin1String("SQLITE") || suffix == QLatin1String("SQLITE3"))
            return QStringLiteral("MDB");
        return suffix;
    }
    // Without an extension the first "*." in the filter entry decides, which is the one in the
    // caption: "MS-Access-Datenbanken (*.MDB) (…)" gives "MDB". An empty or star-less filter gives
    // an empty type.
    const qsizetype star = selectedFilter.indexOf(QLatin1String("*."));
    return star < 0 ? QString() : selectedFilter.mid(star + 2, 3).toUpper();
}

// A name without extension gets that of its file type.
QString WithTypeSuffix(const QString &fileName, const QString &type)
{
    // "bericht" with type "TXT" becomes "bericht.txt"; names that already have an extension, or an
    // empty type, stay unchanged.
    if (QFileInfo(fileName).suffix().isEmpty() && !type.isEmpty())
        return fileName + QLatin1Char('.') + type.toLower();
    return fileName;
}
} // namespace

namespace SheetHooks {
// Each hook is a function-local static returned by reference, so assigning to the result replaces
// the dialog for the rest of the program. The default returns an empty string on cancel and writes
// the chosen filter text into selected.
std::function<QString(bool, const QString &, const QString &, QString *)> &FileDialogHook()
{
    static std::function<QString(bool, const QString &, const QString &, QString *)> hook =
        [](bool save, const QString &filter, const QString &defaultName, QString *selected) {
            const QString filters = QtFilters(filter).join(QStringLiteral(";;"));
            return save ? QFileDialog::getSaveFileName(QApplication::activeWindow(), QString(), defaultName, filters,
                                                       selected)
                        : QFileDialog::getOpenFileName(QApplication::activeWindow(), QString(), defaultName, filters,
                                                       selected);
        };
    return hook;
}

std::function<QString(const QStringList &)> &TableChooserHook()
{
    // Default table picker: a list with the first table preselected, confirmed by OK or a double
    // click; any other close gives an empty name.
    static std::function<QString(const QStringList &)> hook = [](const QStringList &tables) {
        QDialog dialog(QApplication::activeWindow());
        dialog.setWindowTitle(QStringLiteral("Bitte einzulesende Tabelle auswählen"));
        dialog.resize(400, 340);
        auto *layout = new QVBoxLayout(&dialog);
        auto *list = new QListWidget(&dialog);
        list->addItems(tables);
        list->setCurrentRow(0);
        layout->addWidget(list);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
        layout->addWidget(buttons);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
        if (dialog.exec() != QDialog::Accepted || !list->currentItem())
            return QString();
        return list->currentItem()->text();
    };
    return hook;
}

std::function<int(QDialog &)> &ModalHook()
{
    // Default just runs the dialog modally and returns its result code.
    static std::function<int(QDialog &)> hook = [](QDialog &dialog) { return dialog.exec(); };
    return hook;
}

std::function<std::optional<QString>(const QString &, const QString &, const QString &)> &TextInputHook()
{
    static std::function<std::optional<QString>(const QString &, const QString &, const QString &)> hook =
        [](const QString &caption, const QString &prompt, const QString &text) -> std::optional<QString> {
        bool ok = false;
        const QString result =
            QInputDialog::getText(QApplication::activeWindow(), caption, prompt, QLineEdit::Normal, text, &ok);
        if (!ok)
            return std::nullopt;
        return result;
    };
    return hook;
}
} // namespace SheetHooks

// Builds the toolbar, the grid and the progress bar top to bottom; only the grid takes extra
// height (stretch 1).
THF1Book::THF1Book(QWidget *parent)
    : QWidget(parent), m_model(new TSheetModel(this)), m_footerText(QStringLiteral("Seite &P von &N"))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_toolbar = new QToolBar(this);
    m_toolbar->setFixedHeight(24);
    m_toolbar->setIconSize(QSize(16, 16));
    m_position = new QLineEdit(m_toolbar);
    m_position->setReadOnly(true);
    m_position->setFixedWidth(40);
    m_position->setToolTip(QStringLiteral("Augenblickliche Position"));
    m_toolbar->addWidget(m_position);
    // Actions carry an object name so ToolbarAction can find them; an icon index of -1 means the
    // action shows its short text instead.
    connect(addAction(QStringLiteral("NEUESBLATT"), QStringLiteral("bisheriges Blatt verwerfen"), QString(),
                      QStyle::SP_FileIcon),
            &QAction::triggered, this, &THF1Book::onNewSheet);
    connect(addAction(QStringLiteral("OEFFNEN"), QStringLiteral("bisheriges Blatt verwerfen und neues aus Datei laden"),
                      QString(), QStyle::SP_DialogOpenButton),
            &QAction::triggered, this, &THF1Book::onOpen);
    connect(addAction(QStringLiteral("SPEICHERN"), QStringLiteral("Blatt speichern"), QString(),
                      QStyle::SP_DialogSaveButton),
            &QAction::triggered, this, &THF1Book::onSave);
    connect(
        addAction(QStringLiteral("KOPIEREN"), QStringLiteral("In Zwischenablage kopieren"), QStringLiteral("Kop"), -1),
        &QAction::triggered, this, &THF1Book::CopyToClipboard);
    connect(addAction(QStringLiteral("EINFUEGEN"), QStringLiteral("Aus Zwischenablage einfügen"),
                      QStringLiteral("Einf"), -1),
            &QAction::triggered, this, &THF1Book::onPaste);
    m_toolbar->addSeparator();
    connect(addAction(QStringLiteral("DRUCKEN"), QStringLiteral("Blatt ausdrucken"), QStringLiteral("Druck"), -1),
            &QAction::triggered, this, [this] { ShowPrintWindow(false); });
    connect(addAction(QStringLiteral("DRUCKEINSTELLUNG"), QStringLiteral("Blattausrichtung und Ränder einstellen"),
                      QStringLiteral("Seite"), -1),
            &QAction::triggered, this, [this] { ShowPrintWindow(true); });
    connect(
        addAction(QStringLiteral("KOPFTEXT"), QStringLiteral("Kopftext eingeben/ändern"), QStringLiteral("Kopf"), -1),
        &QAction::triggered, this, [this] { onHeaderFooter(true); });
    connect(addAction(QStringLiteral("FUSSTEXT"), QStringLiteral("Fußtext eingeben/ändern"), QStringLiteral("Fuß"), -1),
            &QAction::triggered, this, [this] { onHeaderFooter(false); });
    connect(addAction(QStringLiteral("HILFE"), QStringLiteral("Hilfe anzeigen (noch nicht unterstützt)"),
                      QStringLiteral("?"), -1),
            &QAction::triggered, this, [] { ShowInfo(QStringLiteral("Momentan nicht unterstützt")); });
    m_toolbar->addSeparator();
    connect(
        addAction(QStringLiteral("GANZZAHL"), QStringLiteral("Anzeige ohne Nachkommastellen"), QStringLiteral("0"), -1),
        &QAction::triggered, this, [this] { SetPrecision(0); });
    connect(addAction(QStringLiteral("ZWEISTELLIG"), QStringLiteral("Anzeige mit zwei Nachkommastellen"),
                      QStringLiteral("0,00"), -1),
            &QAction::triggered, this, [this] { SetPrecision(2); });
    connect(addAction(QStringLiteral("VIERSTELLIG"), QStringLiteral("Anzeige mit vier Nachkommastellen"),
                      QStringLiteral("0,0000"), -1),
            &QAction::triggered, this, [this] { SetPrecision(4); });
    connect(addAction(QStringLiteral("EXAKT"), QStringLiteral("Anzeige mit voller Genauigkeit"),
                      QStringLiteral("exakt"), -1),
            &QAction::triggered, this, [this] { SetPrecision(-1); });
    // Disabled field that shows the selected cell's raw text, and only when m_showCellText is set.
    m_cellText = new QLineEdit(m_toolbar);
    m_cellText->setEnabled(false);
    m_cellText->setToolTip(QStringLiteral("Nur zum Ansehen des Zelltextes"));
    m_cellText->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_toolbar->addWidget(m_cellText);
    layout->addWidget(m_toolbar);

    m_grid = new TE4StringGrid(m_model, this);
    layout->addWidget(m_grid, 1);
    m_progress = new QProgressBar(this);
    m_progress->setVisible(false);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(12);
    layout->addWidget(m_progress);

    // Each selection change rewrites the position field and the raw-text field.
    connect(m_grid, &TE4StringGrid::cellSelected, this, [this](int col, int row) {
        m_position->setText(CellAddressText(col, row));
        updateCellText();
    });
    connect(m_grid, &TE4StringGrid::cellDoubleClicked, this, &THF1Book::DoubleClicked);
    // Matches cell 1, 1, the cell that ClearSheet and showNewCells select.
    m_position->setText(CellAddressText(1, 1));
    // Creation options: editing in place, but the editor opens only on typing.
    m_grid->setOptions(TGridOptions());
}

// Parented to this widget, which is what lets ToolbarAction's findChild reach it. A non-negative
// icon is taken as a QStyle standard pixmap.
QAction *THF1Book::addAction(const QString &name, const QString &hint, const QString &text, int icon)
{
    auto *action = new QAction(this);
    action->setObjectName(name);
    action->setToolTip(hint);
    action->setStatusTip(hint);
    if (icon >= 0)
        action->setIcon(style()->standardIcon(QStyle::StandardPixmap(icon)));
    else
        action->setText(text);
    m_toolbar->addAction(action);
    return action;
}

QAction *THF1Book::ToolbarAction(const QString &name) const
{
    // nullptr when no action has that name.
    return findChild<QAction *>(name);
}

QString THF1Book::PositionText() const
{
    return m_position->text();
}

QString THF1Book::CellText() const
{
    return m_cellText->text();
}

void THF1Book::WriteCell(int col, int row, const QString &text)
{
    // The store is written first, then the model tells the views that this one cell changed.
    m_model->cells().WriteCell(col, row, text);
    m_model->cellChanged(col, row);
}

void THF1Book::WriteCellNumber(int col, int row, double value)
{
    // Numbers are stored as text, in the form FormatGeneralNumber gives them.
    WriteCell(col, row, FormatGeneralNumber(value));
}

void THF1Book::WriteCellInteger(int col, int row, int value)
{
    WriteCell(col, row, QString::number(value));
}

void THF1Book::RecalcUsedRange()
{
    // Widths are fitted after the used range is recalculated, because fitting looks only at used
    // rows.
    m_model->cells().RecalcUsedRange();
    m_grid->FitColumnWidths();
}

void THF1Book::ClearSheet()
{
    // The store is emptied before the model reset so the views read the empty store. Every column
    // returns to 34 pixels, the smallest width FittedColWidth gives.
    m_model->cells().Clear();
    m_model->resetAll();
    for (int c = 0; c < kSheetCols; ++c)
        m_grid->setColumnWidth(c, 34);
    m_cellText->clear();
    m_showCellText = false;
    m_grid->SelectCell(1, 1);
}

void THF1Book::SetPrecision(int precision)
{
    // The used range is recalculated before the precision changes; the widths are refitted
    // afterwards, to the texts shown at the new precision. -1 stands for full precision, as the
    // "exakt" action shows.
    m_model->cells().RecalcUsedRange(LastUsedCol(), LastUsedRow());
    m_model->setGenauigkeit(precision);
    m_grid->FitColumnWidths();
}

// Display-only mode locks the toolbar and turns off editing and the focus marking. Leaving it
// turns on alwaysShowEditor, which the constructor's default options leave off.
void THF1Book::setNurAnzeige(bool on)
{
    m_nurAnzeige = on;
    setToolbarEnabled(!on);
    TGridOptions o;
    o.gridLines = true;
    o.sizing = true;
    o.tabs = true;
    o.drawFocusSelected = !on;
    o.editing = !on;
    o.alwaysShowEditor = !on;
    m_grid->setOptions(o);
}

bool THF1Book::ToolbarEnabled() const
{
    return m_toolbar->isEnabled();
}

void THF1Book::setToolbarEnabled(bool on)
{
    m_toolbar->setEnabled(on);
}

void THF1Book::showProgress(qint64 done, qint64 total)
{
    // A non-positive total is ignored, which also keeps the division below from dividing by zero.
    if (total <= 0)
        return;
    // Scaled to 0…1000 so 64-bit byte counts fit the bar's int range: 3 000 000 000 of 6 000 000
    // 000 shows as 500.
    m_progress->setMaximum(1000);
    m_progress->setValue(int(done * 1000 / total));
}

void THF1Book::showNewCells()
{
    m_model->resetAll();
    m_grid->FitColumnWidths();
    m_grid->SelectCell(1, 1);
}

// The file name (for tables "file:table") becomes the print header, and the footer gets date, time
// and page count.
void THF1Book::afterFileLoad(const QString &fileName, bool showCellText)
{
    showNewCells();
    m_headerText = fileName;
    m_footerText = kLoadedFooter;
    m_showCellText = showCellText;
    updateCellText();
}

// Nothing is shown when no character was replaced.
void THF1Book::reportReplaced(int replaced)
{
    // The file format has no room for them; the user must know the file differs from the sheet.
    if (replaced > 0)
        ShowInfo(QStringLiteral("%1 Zeichen gibt es im Zeichensatz der Datei (Windows-1252) nicht; sie wurden als "
                                "\"?\" gespeichert.")
                     .arg(replaced));
}

void THF1Book::updateCellText()
{
    // Reads the raw stored text, not the text the grid displays at the current precision.
    m_cellText->setText(m_showCellText ? m_model->cells().RawCell(SelectedCol(), SelectedRow()) : QString());
}

namespace {
// Wait cursor and progress bar for the length of a file operation.
class ProgressScope
{
public:
    // Scoped wait cursor and progress bar. The destructor hides the bar even when the operation
    // throws.
    explicit ProgressScope(QProgressBar *bar) : m_bar(bar)
    {
        m_bar->setValue(0);
        m_bar->setVisible(true);
    }
    ~ProgressScope() { m_bar->setVisible(false); }

private:
    // Declared before m_bar, so the busy cursor is set up first and restored last.
    BusyCursor m_busy;
    QProgressBar *m_bar;
};
} // namespace

// Shared load path. The sheet is cleared before the loader runs, so the loader always fills an
// empty store.
bool THF1Book::loadFile(const QString &fileName, bool showCellText,
                        const std::function<void(SheetCells &, const QString &, const SheetProgress &)> &load)
{
    ClearSheet();
    try {
        // The scope sits inside the try, so the bar and wait cursor are gone before any error
        // message appears.
        ProgressScope scope(m_progress);
        load(m_model->cells(), fileName, [this](qint64 d, qint64 t) { showProgress(d, t); });
    } catch (const ESheetFileError &e) {
        // On failure the views are reset to whatever the loader stored before it threw, and no
        // header or footer is set. Only these two error types are caught; any other exception goes
        // on to the caller.
        m_model->resetAll();
        ShowInfo(e.message());
        return false;
    } catch (const EDatabaseError &e) {
        m_model->resetAll();
        ShowInfo(e.message());
        return false;
    }
    afterFileLoad(fileName, showCellText);
    return true;
}

bool THF1Book::saveFile(const QString &fileName,
                        const std::function<int(const SheetCells &, const QString &, const SheetProgress &)> &save)
{
    // Stays 0 when the saver throws; the replaced-character report is skipped then.
    int replaced = 0;
    try {
        ProgressScope scope(m_progress);
        replaced = save(m_model->cells(), fileName, [this](qint64 d, qint64 t) { showProgress(d, t); });
    } catch (const ESheetFileError &e) {
        ShowInfo(e.message());
        return false;
    }
    reportReplaced(replaced);
    return true;
}

bool THF1Book::LoadTextFile(const QString &fileName)
{
    return loadFile(fileName, false, LoadSheetTextFile);
}

bool THF1Book::SaveTextFile(const QString &fileName)
{
    return saveFile(fileName, SaveSheetTextFile);
}

bool THF1Book::LoadCsvFile(const QString &fileName)
{
    return loadFile(fileName, false, LoadSheetCsvFile);
}

bool THF1Book::SaveCsvFile(const QString &fileName)
{
    return saveFile(fileName, SaveSheetCsvFile);
}

bool THF1Book::LoadDbfFile(const QString &fileName)
{
    // DBF loads, unlike text and CSV loads, turn on the raw cell-text display.
    return loadFile(fileName, true, LoadSheetDbfFile);
}

bool THF1Book::LoadDatabaseTable(const QString &fileName)
{
    // The sheet is cleared before the database is opened, so it stays empty when opening fails or
    // the user picks no table.
    ClearSheet();
    TADOModConnection connection; // a file of the user's, opened without password
    connection.setDatenbankName(fileName);
    QStringList tables;
    try {
        connection.Open();
        tables = DatabaseTableNames(connection);
    } catch (const EDatabaseError &e) {
        ShowInfo(e.message());
        return false;
    }
    if (tables.isEmpty()) {
        ShowInfo(QStringLiteral("Keine Tabellen in Datenbank enthalten"));
        return false;
    }
    const QString table = SheetHooks::TableChooserHook()(tables);
    // The chosen name must be one of the listed tables; a replaced chooser hook that returns
    // anything else loads nothing.
    if (table.isEmpty() || !tables.contains(table))
        return false;
    bool ok = false;
    {
        BusyCursor busy;
        ok = LoadSheetFromTable(m_model->cells(), connection, table);
    }
    connection.Close();
    // Runs whatever LoadSheetFromTable returned, so cells read before a failure are still shown.
    // The result is returned to the caller.
    afterFileLoad(fileName + QLatin1Char(':') + table, true);
    return ok;
}

bool THF1Book::SaveDatabaseTable(const QString &fileName)
{
    // Precision and grid options are saved and set back by restore on every exit path. During the
    // export the sheet shows full precision.
    const int precision = Genauigkeit();
    const TGridOptions options = m_grid->Options();
    SetPrecision(-1);
    auto restore = [&] {
        SetPrecision(precision);
        m_grid->setOptions(options);
    };
    TADOModConnection connection; // the user's own file: plain, never the program's encrypted database
    connection.setDatenbankName(fileName);
    QStringList tables;
    try {
        // A missing file is created only after the user agrees; declining returns false before any
        // connection is opened.
        if (!QFileInfo::exists(fileName)) {
            if (!AskYesNo(QStringLiteral("Datenbank ") + fileName +
                          QStringLiteral(" existiert noch nicht, erstellen?"))) {
                restore();
                return false;
            }
            connection.OpenNew();
        } else {
            connection.Open();
        }
        tables = DatabaseTableNames(connection);
    } catch (const EDatabaseError &e) {
        ShowInfo(e.message());
        restore();
        return false;
    }
    TConvertMDBForm form(m_model, connection, tables, fileName, this);
    const int result = SheetHooks::ModalHook()(form);
    connection.Close();
    restore();
    // True only when the form was accepted and reports that it exported.
    return result == QDialog::Accepted && form.Exported();
}

void THF1Book::CopyToClipboard()
{
    BusyCursor busy;
    // The whole sheet goes to the clipboard as text built by SheetClipboardText.
    QApplication::clipboard()->setText(SheetClipboardText(m_model->cells()));
}

void THF1Book::PasteFromClipboard()
{
    const QMimeData *mime = QApplication::clipboard()->mimeData();
    // Returns without asking when the clipboard holds no text.
    if (!mime || !mime->hasText())
        return;
    if (!AskYesNo(
            QStringLiteral("Wirklich das gesamte Blatt löschen und durch Daten aus der Zwischenablage ersetzen?")))
        return;
    // The text is taken before the sheet is cleared. The last file name is dropped, so the next
    // save dialog offers no default name.
    const QString text = mime->text();
    ClearSheet();
    m_lastFile.clear();
    {
        ProgressScope scope(m_progress);
        FillSheetFromTabText(m_model->cells(), text, [this](qint64 d, qint64 t) { showProgress(d, t); });
    }
    showNewCells();
}

bool THF1Book::OpenFileByType(const QString &fileName, const QString &selectedFilter)
{
    // Unknown types, including an empty one, end in the error message. Only the first three
    // letters of the type are shown.
    const QString type = FileType(fileName, selectedFilter);
    const QString file = WithTypeSuffix(fileName, type);
    bool ok = false;
    if (type == QLatin1String("DBF"))
        ok = LoadDbfFile(file);
    else if (type == QLatin1String("TXT"))
        ok = LoadTextFile(file);
    else if (type == QLatin1String("CSV"))
        ok = LoadCsvFile(file);
    else if (type == QLatin1String("MDB"))
        ok = LoadDatabaseTable(file);
    else {
        ShowInfo(QStringLiteral("unzulässiger Dateityp : ") + type.left(3));
        return false;
    }
    // Only a successful load records the file, as directory plus base name without extension:
    // "/daten/liste.csv" gives "/daten/liste". onSave offers it as the default name.
    if (ok)
        m_lastFile = QFileInfo(file).path() + QLatin1Char('/') + QFileInfo(file).completeBaseName();
    return ok;
}

bool THF1Book::SaveFileByType(const QString &fileName, const QString &selectedFilter)
{
    const QString type = FileType(fileName, selectedFilter);
    const QString file = WithTypeSuffix(fileName, type);
    // DBF is readable but cannot be saved; it falls through to the error message.
    if (type == QLatin1String("TXT"))
        return SaveTextFile(file);
    if (type == QLatin1String("CSV"))
        return SaveCsvFile(file);
    if (type == QLatin1String("MDB"))
        return SaveDatabaseTable(file);
    ShowInfo(QStringLiteral("unzulässiger Dateityp : ") + type.left(3));
    return false;
}

void THF1Book::onNewSheet()
{
    if (AskYesNo(QStringLiteral("Wirklich das gesamte Blatt löschen?")))
        ClearSheet();
}

void THF1Book::onOpen()
{
    // The user confirms discarding the sheet before the file dialog opens; cancelling the dialog
    // leaves the sheet as it is.
    if (!AskYesNo(QStringLiteral("Wirklich das aktuelle Blatt verwerfen und durch einzulesende Daten ersetzen?")))
        return;
    QString filter;
    const QString file = SheetHooks::FileDialogHook()(false, kLoadFilter, QString(), &filter);
    if (!file.isEmpty())
        OpenFileByType(file, filter);
}

void THF1Book::onSave()
{
    QString filter;
    // Offers the last loaded file's name without extension; the chosen filter fills in a missing
    // extension.
    const QString file = SheetHooks::FileDialogHook()(true, kSaveFilter, m_lastFile, &filter);
    if (!file.isEmpty())
        SaveFileByType(file, filter);
}

void THF1Book::onPaste()
{
    PasteFromClipboard();
}

void THF1Book::onHeaderFooter(bool header)
{
    const QString what = header ? QStringLiteral("Kopftext") : QStringLiteral("Fußtext");
    // The current header or footer is offered as the start text; cancelling keeps it unchanged.
    const auto text = SheetHooks::TextInputHook()(
        what,
        QStringLiteral("Bitte %1 eingeben (&D für Datum, &T für Zeit, &P für Seitennummer, &N für Gesamtseitenzahl)")
            .arg(what),
        header ? m_headerText : m_footerText);
    if (!text)
        return;
    if (header)
        m_headerText = *text;
    else
        m_footerText = *text;
}

int THF1Book::ShowPrintWindow(bool pageSetupOnly)
{
    // A sheet whose used range is just cell 1, 1 and whose cell is empty counts as having nothing
    // to print; 0 is returned without a dialog. Page setup alone skips this check.
    if (!pageSetupOnly && LastUsedCol() == 1 && LastUsedRow() == 1 && ReadCell(1, 1).isEmpty()) {
        ShowInfo(QStringLiteral("keine druckbaren Daten vorhanden"));
        return 0;
    }
    TBlattDruckenForm form(this, pageSetupOnly, nullptr, this);
    // Returns the form's modal result through the hook.
    return SheetHooks::ModalHook()(form);
}
