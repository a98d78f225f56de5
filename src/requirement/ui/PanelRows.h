// The inputs of a data panel as a table of rows, built by one builder: caption, column, kind of input,
// decimals, read-only, missing-value colouring and the rest an input may carry.
#pragma once

#include "controls/ControlLogic.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>

class QGridLayout;
class QLabel;
class QWidget;
class TADODataSetMod;

struct PanelRow
{
    enum class Input {
        Flex,   // TDBFlexEdit of `type`
        Text,   // TDBStringEdit
        Date,   // TDBDatumStringEdit
        Choice, // THDBComboBox: `choices` shown, `values` stored
        LookUp, // THDBLookUpComboBox over `list` (`listKey` stored, `listText` shown)
        Check,  // THDBCheckBox carrying the caption itself
        Label,  // a plain text (or an empty label named `name` for texts set later)
        Button  // a small "X" button running `action`
    };
    Input input = Input::Flex;
    QString caption;
    QString column;
    TDatenTyp type = TDatenTyp::dtFloat;
    int decimals = 2;
    bool readOnly = false;
    TFehlerFaeben missing = TFehlerFaeben::cnstNichtFaeben;
    // Object name; empty: the style's prefix for the input, the column and the style's suffix.
    QString name;
    // The name part of the caption when the style names captions; empty: the column.
    QString captionName;
    // Place: the next row (-1) or this one; `sameRow` stays on the row of the entry before.
    int row = -1;
    bool sameRow = false;
    // Grid column of the input (in pairs, the pair) and its span.
    int col = 1;
    int span = 1;
    QString toolTip;
    // Number inputs.
    bool isUnsigned = false;
    double minimum = 0;
    double maximum = 0;
    MinMaxTest test = Max_Free_Min_Free;
    QString tooSmall;
    QString tooBig;
    int maxLength = 0;
    // Choices and look-ups.
    QStringList choices;
    QStringList values;
    TADODataSetMod *list = nullptr;
    QString listKey;
    QString listText;
    // An empty label of this name two columns right of the input, for a text set later.
    QString sideLabel;
    int minWidth = 0;
    int maxWidth = 0;
    std::function<void()> action;

    // The kinds of row; the modifiers below answer a changed copy, so that a table reads as one line a row.
    static PanelRow flex(const QString &caption, const QString &column, TDatenTyp type = TDatenTyp::dtFloat,
                         int decimals = 2);
    // A figure shown, never typed (as text, whatever the column holds).
    static PanelRow shown(const QString &caption, const QString &column, int decimals = 1);
    static PanelRow text(const QString &caption, const QString &column);
    static PanelRow date(const QString &caption, const QString &column);
    static PanelRow choice(const QString &caption, const QString &column, const QStringList &choices,
                           const QStringList &values);
    static PanelRow lookUp(const QString &caption, const QString &column, TADODataSetMod *list, const QString &key,
                           const QString &shown);
    static PanelRow check(const QString &caption, const QString &column);
    static PanelRow label(const QString &caption, const QString &name = QString());
    static PanelRow button(const QString &hint, std::function<void()> action);

    PanelRow asReadOnly() const;
    PanelRow missingWhen(TFehlerFaeben mode) const;
    PanelRow withName(const QString &objectName) const;
    PanelRow withCaptionName(const QString &name) const;
    PanelRow at(int gridRow, int gridColumn) const;
    PanelRow inColumn(int gridColumn, int columnSpan = 1) const;
    PanelRow besidePrevious() const;
    PanelRow withTip(const QString &text) const;
    PanelRow unsignedOnly() const;
    PanelRow limits(double low, double high, MinMaxTest rangeTest, const QString &lowText,
                    const QString &highText) const;
    PanelRow withMaxLength(int length) const;
    PanelRow withSideLabel(const QString &objectName) const;
    PanelRow widths(int least, int most) const;
};

// How a panel names and places its rows.
struct PanelStyle
{
    // Pairs: caption and input side by side in grid columns 2c and 2c+1 (`col` = c, `row` given);
    // otherwise the caption stands in column 0 and the input in `col`.
    bool pairs = false;
    QString suffix;
    QString editPrefix = QStringLiteral("edt");
    QString choicePrefix = QStringLiteral("cbb");
    QString checkPrefix = QStringLiteral("cb");
    // Non-empty: the captions of edits are named this prefix, the caption name and the suffix.
    QString captionPrefix;
    int flexMaxWidth = 0;
    int lookUpMinWidth = 0;
};

// A caption beside a control in a grid of pairs; the control remembers it (hiding it hides the caption).
void AddCaptioned(QWidget *panel, QGridLayout *grid, int row, int column, const QString &caption, QWidget *w,
                  int span = 1);

// Builds rows into a panel in table order, which is also the tab order; the inputs stay direct children
// of the panel, which checks them for completeness.
class PanelBuilder
{
public:
    PanelBuilder(QWidget *panel, QGridLayout *grid, TADODataSetMod &dataSet, PanelStyle style);

    QWidget *add(const PanelRow &row);
    void add(std::initializer_list<PanelRow> rows);
    // The input and the caption built for a column (or a name of a row without column).
    QWidget *input(const QString &column) const { return m_inputs.value(column); }
    QLabel *caption(const QString &column) const { return m_captions.value(column); }
    QList<QWidget *> inputs() const { return m_order; }
    // The next free row of the grid, for parts placed by hand between the tables.
    int &row() { return m_row; }

private:
    QWidget *make(const PanelRow &row);
    QString nameOf(const PanelRow &row, const QString &prefix) const;

    QWidget *m_panel;
    QGridLayout *m_grid;
    TADODataSetMod &m_ds;
    PanelStyle m_style;
    int m_row = 0;
    QHash<QString, QWidget *> m_inputs;
    QHash<QString, QLabel *> m_captions;
    QList<QWidget *> m_order;
};
