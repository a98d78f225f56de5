// The sheet's text grid: a view of 256 columns × 16384 rows over the sparse cell store.
#pragma once

#include "controls/sheet/SheetCells.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>

enum class TKopfZeileHalten { cnstNichtHalten, cnstHalten };

// Grid options of the sheet (a subset of the string grid's options that the windows use).
struct TGridOptions
{
    bool gridLines = true;
    bool drawFocusSelected = true;
    bool sizing = true;
    bool editing = true;
    bool alwaysShowEditor = false;
    bool tabs = true;
};

class TSheetModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TSheetModel(QObject *parent = nullptr);
    SheetCells &cells() { return m_cells; }
    const SheetCells &cells() const { return m_cells; }
    int Genauigkeit() const { return m_precision; }
    void setGenauigkeit(int precision);
    TKopfZeileHalten KopfZeileHalten() const { return m_kopf; }
    void setKopfZeileHalten(TKopfZeileHalten mode);
    void setEditable(bool on) { m_editable = on; }
    // Cells a window keeps out of the cell editor (set by single keys or chosen from lists); when unset,
    // every cell of an editable sheet opens its editor.
    std::function<bool(int col, int row)> CellEditable;
    // Tells the views that many cells changed at once (after loads, pastes, clearing).
    void resetAll();
    void cellChanged(int col, int row);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    // A cell was typed into with a non-empty text.
    void cellEdited(int col, int row);

private:
    SheetCells m_cells;
    int m_precision = 2;
    TKopfZeileHalten m_kopf = TKopfZeileHalten::cnstNichtHalten;
    bool m_editable = true;
};

// Delphi edit masks ("!90/90/00;1;_") in the line edit's form ("90/90/00;_" with 0 and 9 swapped).
QString EditMaskToInputMask(const QString &mask);

class QLineEdit;
class TFrozenPane;

class TE4StringGrid : public QTableView
{
    Q_OBJECT

public:
    explicit TE4StringGrid(TSheetModel *model, QWidget *parent = nullptr);
    TSheetModel *sheetModel() const { return m_model; }

    TGridOptions Options() const { return m_options; }
    void setOptions(const TGridOptions &options);
    int MaxColWidth() const { return m_maxColWidth; }
    void setMaxColWidth(int width) { m_maxColWidth = width; }

    int SelectedCol() const;
    int SelectedRow() const;
    void SelectCell(int col, int row);

    // Widest of 34 pixels, the title and the displayed texts of the used rows (+ 4), within the maximum.
    int FittedColWidth(int col) const;
    void FitColumnWidths();

    // Hooks that windows set; the sheet hands them to its grid.
    std::function<void(int col, int row, bool &canSelect)> OnSelectCell;
    std::function<void(QPainter &painter, const QRect &rect, int col, int row, bool selected)> OnDrawCell;
    std::function<void(QChar &key)> OnKeyPress;
    std::function<void(int &key, Qt::KeyboardModifiers modifiers)> OnKeyDown;
    std::function<void(int &key, Qt::KeyboardModifiers modifiers)> OnKeyUp;
    std::function<void(int col, int row, QString &mask)> OnGetEditMask;

    // Keeps the first rows and columns in sight while the rest scrolls, like the frozen panes of a
    // spreadsheet. Their cells stay selectable and editable, through the same hooks; 0, 0 lifts the panes.
    void FreezePanes(int rows, int cols);
    int FrozenRows() const { return m_frozenRows; }
    int FrozenCols() const { return m_frozenCols; }
    // The view that shows a cell and opens its editor: one of the frozen panes or the grid itself.
    QTableView *ViewForCell(int col, int row) const;

    // The open cell editor, in the grid or in one of its frozen panes; nullptr when none is open.
    QLineEdit *OpenEditor() const;
    // Writes the open editor's text into its cell and closes it; false when no editor was open.
    bool CommitEditor();

    // The standard look of a cell, for OnDrawCell handlers that only add to it.
    void DrawDefaultCell(QPainter &painter, const QRect &rect, int col, int row, bool selected) const;

    // Runs the key hooks; answers true when a hook swallowed the key.
    bool handleKeyPress(QKeyEvent *event);
    bool handleKeyRelease(QKeyEvent *event);

signals:
    void cellSelected(int col, int row);
    void cellDoubleClicked();

public:
    // With frozen panes a cell is brought into the part of the grid that the panes leave free.
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    // Cells of a frozen pane open their editor in that pane, where they can be seen.
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void updateGeometries() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class TFrozenPane;
    TFrozenPane *paneFor(const QModelIndex &index) const;
    void applyOptions(QTableView *view) const;
    void layoutPanes();
    void copySectionSizes();
    enum class AlignTo { Nearest, Following };
    // The scroll offset nearest to the given one (or the next one after it) at which a row or column
    // starts exactly at the panes' edge.
    int alignedOffset(Qt::Orientation orientation, int offset, AlignTo align) const;
    void snapToCells(Qt::Orientation orientation);
    void bringIntoFreePart(Qt::Orientation orientation, int section);
    int frozenWidth() const;
    int frozenHeight() const;

    TSheetModel *m_model;
    TGridOptions m_options;
    int m_maxColWidth = 0;
    bool m_reverting = false;
    int m_frozenRows = 0;
    int m_frozenCols = 0;
    // Left: the frozen columns (scrolled up and down with the grid); top: the frozen rows (scrolled
    // sideways); corner: the cells that are both, never scrolled.
    TFrozenPane *m_leftPane = nullptr;
    TFrozenPane *m_topPane = nullptr;
    TFrozenPane *m_cornerPane = nullptr;
};

// Draws the cells (selected cell navy with yellow text, "***…" for numbers too wide) and wires the
// editor to the grid's key hooks and edit mask.
class TSheetDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit TSheetDelegate(TE4StringGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    TE4StringGrid *m_grid;
};
