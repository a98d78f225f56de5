// The sheet control: toolbar, a text grid of 256 × 16384 cells and a progress bar; windows read and
// write its cells by column and row, and the user loads, saves, copies, pastes and prints the sheet.
#pragma once

#include "controls/TE4StringGrid.h"
#include "controls/sheet/SheetCells.h"
#include "controls/sheet/SheetFiles.h"

#include <QString>
#include <QWidget>
#include <functional>

class QAction;
class QDialog;
class QLineEdit;
class QProgressBar;
class QToolBar;

// Replaceable dialogs of the sheet, so that tests and scripted runs need no window of their own.
namespace SheetHooks {
// Open or save dialog; answers the chosen file ("" when cancelled) and the chosen filter entry.
std::function<QString(bool save, const QString &filter, const QString &defaultName, QString *selectedFilter)> &
FileDialogHook();
// "Bitte einzulesende Tabelle auswählen": the chosen table, "" when cancelled.
std::function<QString(const QStringList &tables)> &TableChooserHook();
// Shows a modal window and answers its result.
std::function<int(QDialog &dialog)> &ModalHook();
// Input box with caption, prompt and start text; no value when cancelled.
std::function<std::optional<QString>(const QString &caption, const QString &prompt, const QString &text)> &
TextInputHook();
} // namespace SheetHooks

class THF1Book : public QWidget
{
    Q_OBJECT

public:
    explicit THF1Book(QWidget *parent = nullptr);

    // Cell access, columns and rows from 1.
    QString ReadCell(int col, int row) const { return m_model->cells().ReadCell(col, row); }
    void WriteCell(int col, int row, const QString &text);
    double ReadCellNumber(int col, int row) const { return m_model->cells().ReadCellNumber(col, row); }
    void WriteCellNumber(int col, int row, double value);
    int ReadCellInteger(int col, int row) const { return m_model->cells().ReadCellInteger(col, row); }
    void WriteCellInteger(int col, int row, int value);
    int LastUsedCol() const { return m_model->cells().LastUsedCol(); }
    int LastUsedRow() const { return m_model->cells().LastUsedRow(); }
    int SelectedCol() const { return m_grid->SelectedCol(); }
    int SelectedRow() const { return m_grid->SelectedRow(); }
    void setSelectedCol(int col) { m_grid->SelectCell(col, SelectedRow()); }
    void setSelectedRow(int row) { m_grid->SelectCell(SelectedCol(), row); }
    void SelectCell(int col, int row) { m_grid->SelectCell(col, row); }

    QString HeaderText() const { return m_headerText; }
    QString FooterText() const { return m_footerText; }
    void SetHeaderText(const QString &text) { m_headerText = text; }
    void SetFooterText(const QString &text) { m_footerText = text; }

    void RecalcUsedRange();
    void ClearSheet();
    void SetPrecision(int precision);
    int Genauigkeit() const { return m_model->Genauigkeit(); }

    // File exchange; text and CSV failures are shown with ShowInfo and answered with false.
    bool LoadTextFile(const QString &fileName);
    bool SaveTextFile(const QString &fileName);
    bool LoadCsvFile(const QString &fileName);
    bool SaveCsvFile(const QString &fileName);
    bool LoadDbfFile(const QString &fileName);
    bool LoadDatabaseTable(const QString &fileName);
    bool SaveDatabaseTable(const QString &fileName);
    void CopyToClipboard();
    void PasteFromClipboard();
    // Dispatch by the file's extension (or the filter entry when it has none), as the toolbar does.
    bool OpenFileByType(const QString &fileName, const QString &selectedFilter = QString());
    bool SaveFileByType(const QString &fileName, const QString &selectedFilter = QString());

    // Toolbar printing; answers the dialog's result (0 when there was nothing to print).
    int ShowPrintWindow(bool pageSetupOnly);

    bool NurAnzeige() const { return m_nurAnzeige; }
    void setNurAnzeige(bool on);
    bool ToolbarEnabled() const;
    void setToolbarEnabled(bool on);
    TKopfZeileHalten KopfZeileHalten() const { return m_model->KopfZeileHalten(); }
    void setKopfZeileHalten(TKopfZeileHalten mode) { m_model->setKopfZeileHalten(mode); }
    // The first rows and columns stay in sight while scrolling (see TE4StringGrid::FreezePanes).
    void FreezePanes(int rows, int cols) { m_grid->FreezePanes(rows, cols); }
    TGridOptions Options() const { return m_grid->Options(); }
    void setOptions(const TGridOptions &options) { m_grid->setOptions(options); }

    TE4StringGrid *Grid() const { return m_grid; }
    TSheetModel *Model() const { return m_model; }
    const SheetCells &Cells() const { return m_model->cells(); }
    QString LastFileName() const { return m_lastFile; }
    QToolBar *Toolbar() const { return m_toolbar; }
    QAction *ToolbarAction(const QString &name) const;
    QString PositionText() const;
    QString CellText() const;

signals:
    void DoubleClicked();

private:
    QAction *addAction(const QString &name, const QString &hint, const QString &text, int icon);
    void showProgress(qint64 done, qint64 total);
    // After the cells were filled at once: fitted columns, cell A1 selected.
    void showNewCells();
    void afterFileLoad(const QString &fileName, bool showCellText);
    // The file formats share their progress, error and after-load handling.
    bool loadFile(const QString &fileName, bool showCellText,
                  const std::function<void(SheetCells &, const QString &, const SheetProgress &)> &load);
    bool saveFile(const QString &fileName,
                  const std::function<int(const SheetCells &, const QString &, const SheetProgress &)> &save);
    void updateCellText();
    void reportReplaced(int replaced);
    void onNewSheet();
    void onOpen();
    void onSave();
    void onPaste();
    void onHeaderFooter(bool header);

    TSheetModel *m_model;
    TE4StringGrid *m_grid;
    QToolBar *m_toolbar;
    QLineEdit *m_position;
    QLineEdit *m_cellText;
    QProgressBar *m_progress;
    QString m_headerText;
    QString m_footerText;
    QString m_lastFile;
    bool m_nurAnzeige = false;
    bool m_showCellText = false;
};
