/*
 * Turns PanelRow descriptions into data-bound input widgets and places them in a QGridLayout. Each
 * factory starts from rowOf with the struct defaults, and each modifier goes through `changed`,
 * which returns an altered copy, so a row reads as one chained expression. PanelBuilder::add picks
 * the grid row and places the caption, either in column 0 or beside the input through
 * AddCaptioned. It then lets make create and bind the widget, applies tooltip and widths, and
 * records the widget by column (or by name when there is none) with its caption and build
 * position. AddCaptioned leaves the caption on the control's "captionLabel" property, and add
 * fills its caption map from that property.
 */
#include "requirement/ui/PanelRows.h"

#include "controls/Choices.h"
#include "controls/DBEdits.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

// Pair `column` c takes grid column 2c for the caption and 2c+1 for the control; for example
// column 1 with span 2 puts the caption in grid column 2 and the control in column 3, across two
// columns.
void AddCaptioned(QWidget *panel, QGridLayout *grid, int row, int column, const QString &caption, QWidget *w, int span)
{
    if (auto *box = qobject_cast<QComboBox *>(w)) {
        // Long list texts must not widen the panel beyond the window.
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        // The box asks for room for 12 characters whatever its items hold, so its width no longer
        // follows the longest text.
        box->setMinimumContentsLength(12);
    }
    // Without a caption nothing is stored under "captionLabel", so hiding such a control hides
    // nothing else.
    if (caption.isEmpty()) {
        // Check boxes carry their own text across the caption column.
        grid->addWidget(w, row, column * 2, 1, span * 2);
        return;
    }
    auto *label = new QLabel(caption, panel);
    // The caption keeps its whole width; the inputs beside it give way.
    label->setMinimumWidth(label->sizeHint().width());
    // The buddy lets the label's mnemonic move focus to the control.
    label->setBuddy(w);
    grid->addWidget(label, row, column * 2);
    // Stored on the control so that code holding only the control, such as PanelBuilder::add or a
    // row-hiding helper, can reach its caption.
    w->setProperty("captionLabel", QVariant::fromValue<QObject *>(label));
    grid->addWidget(w, row, column * 2 + 1, 1, span);
}

namespace {
// Common start of every factory: all fields except kind, caption and column keep the struct
// defaults (row -1 for the next free row, column 1, span 1, two decimals).
PanelRow rowOf(PanelRow::Input input, const QString &caption, const QString &column)
{
    PanelRow r;
    r.input = input;
    r.caption = caption;
    r.column = column;
    return r;
}
} // namespace

// `decimals` becomes the flex edit's precision (Genauigkeit) in make.
PanelRow PanelRow::flex(const QString &caption, const QString &column, TDatenTyp type, int decimals)
{
    PanelRow r = rowOf(Input::Flex, caption, column);
    r.type = type;
    r.decimals = decimals;
    return r;
}

PanelRow PanelRow::shown(const QString &caption, const QString &column, int decimals)
{
    // A string-typed, read-only flex edit: the value is shown as text whatever the column holds,
    // and `decimals` still goes to the edit's precision.
    return flex(caption, column, TDatenTyp::dtString, decimals).asReadOnly();
}

PanelRow PanelRow::text(const QString &caption, const QString &column)
{
    return rowOf(Input::Text, caption, column);
}

PanelRow PanelRow::date(const QString &caption, const QString &column)
{
    return rowOf(Input::Date, caption, column);
}

PanelRow PanelRow::choice(const QString &caption, const QString &column, const QStringList &choices,
                          const QStringList &values)
{
    PanelRow r = rowOf(Input::Choice, caption, column);
    r.choices = choices;
    r.values = values;
    return r;
}

PanelRow PanelRow::lookUp(const QString &caption, const QString &column, TADODataSetMod *list, const QString &key,
                          const QString &shown)
{
    PanelRow r = rowOf(Input::LookUp, caption, column);
    r.list = list;
    r.listKey = key;
    r.listText = shown;
    return r;
}

PanelRow PanelRow::check(const QString &caption, const QString &column)
{
    return rowOf(Input::Check, caption, column);
}

PanelRow PanelRow::label(const QString &caption, const QString &name)
{
    // A label has no column, so the builder keys it by `name` in its maps, and make uses `name`
    // unchanged as the object name.
    return rowOf(Input::Label, caption, QString()).withName(name);
}

PanelRow PanelRow::button(const QString &hint, std::function<void()> action)
{
    // A button has neither caption nor column; the hint becomes its tooltip, and add keys it by
    // `name`, which stays empty unless set with withName.
    PanelRow r = rowOf(Input::Button, QString(), QString()).withTip(hint);
    r.action = std::move(action);
    return r;
}

namespace {
// Copies the row, lets `change` alter the copy and returns it; the row it was called on stays as
// it was, so one base row can be reused for several variants.
template <class Change> PanelRow changed(const PanelRow &row, Change change)
{
    PanelRow copy = row;
    change(copy);
    return copy;
}
} // namespace

PanelRow PanelRow::asReadOnly() const
{
    return changed(*this, [](PanelRow &r) { r.readOnly = true; });
}

PanelRow PanelRow::missingWhen(TFehlerFaeben mode) const
{
    // The reference capture is used only while `changed` runs, before the modifier returns.
    return changed(*this, [&](PanelRow &r) { r.missing = mode; });
}

PanelRow PanelRow::withName(const QString &objectName) const
{
    return changed(*this, [&](PanelRow &r) { r.name = objectName; });
}

PanelRow PanelRow::withCaptionName(const QString &name) const
{
    return changed(*this, [&](PanelRow &r) { r.captionName = name; });
}

// A row of 0 or more is used as given by add and does not advance the builder's running row
// counter.
PanelRow PanelRow::at(int gridRow, int gridColumn) const
{
    return changed(*this, [&](PanelRow &r) {
        r.row = gridRow;
        r.col = gridColumn;
    });
}

// Leaves `row` alone, so in the column-0 caption layout the builder still counts the row.
PanelRow PanelRow::inColumn(int gridColumn, int columnSpan) const
{
    return changed(*this, [&](PanelRow &r) {
        r.col = gridColumn;
        r.span = columnSpan;
    });
}

// Only matters for rows without an explicit place outside the pairs layout: the entry takes the
// row of the automatically placed entry before it.
PanelRow PanelRow::besidePrevious() const
{
    return changed(*this, [](PanelRow &r) { r.sameRow = true; });
}

PanelRow PanelRow::withTip(const QString &text) const
{
    return changed(*this, [&](PanelRow &r) { r.toolTip = text; });
}

PanelRow PanelRow::unsignedOnly() const
{
    return changed(*this, [](PanelRow &r) { r.isUnsigned = true; });
}

// Bounds, test mode and both messages go unchanged to the flex edit in make; the test mode decides
// which bounds are checked.
PanelRow PanelRow::limits(double low, double high, MinMaxTest rangeTest, const QString &lowText,
                          const QString &highText) const
{
    return changed(*this, [&](PanelRow &r) {
        r.minimum = low;
        r.maximum = high;
        r.test = rangeTest;
        r.tooSmall = lowText;
        r.tooBig = highText;
    });
}

PanelRow PanelRow::withMaxLength(int length) const
{
    return changed(*this, [&](PanelRow &r) { r.maxLength = length; });
}

PanelRow PanelRow::withSideLabel(const QString &objectName) const
{
    return changed(*this, [&](PanelRow &r) { r.sideLabel = objectName; });
}

// Applied in add after make, so a maxWidth here overrides the style's flexMaxWidth for that input.
PanelRow PanelRow::widths(int least, int most) const
{
    return changed(*this, [&](PanelRow &r) {
        r.minWidth = least;
        r.maxWidth = most;
    });
}

// The dataset is held by reference and every input is bound to it, so it has to outlive the
// builder and the widgets.
PanelBuilder::PanelBuilder(QWidget *panel, QGridLayout *grid, TADODataSetMod &dataSet, PanelStyle style)
    : m_panel(panel), m_grid(grid), m_ds(dataSet), m_style(std::move(style))
{
}

void PanelBuilder::add(std::initializer_list<PanelRow> rows)
{
    for (const PanelRow &row : rows)
        add(row);
}

// Placement outside pairs, traced for three rows without explicit place where the second uses
// besidePrevious: the first takes m_row 0 and moves it to 1, the second takes m_row - 1 = 0, the
// third takes 1. In the pairs layout `row` is used as given.
QWidget *PanelBuilder::add(const PanelRow &r)
{
    using Input = PanelRow::Input;
    // Key of the input and caption maps: the column, or the object name for rows without a column.
    const QString key = r.column.isEmpty() ? r.name : r.column;
    // These three kinds show their own text or none, so no separate caption is made for them.
    const bool selfCaptioned = r.input == Input::Check || r.input == Input::Label || r.input == Input::Button;
    int gridRow = r.row;
    if (!m_style.pairs && r.row < 0)
        gridRow = r.sameRow ? m_row - 1 : m_row++;
    if (!m_style.pairs && !selfCaptioned && !r.caption.isEmpty()) {
        auto *label = new QLabel(r.caption, m_panel);
        // Only Flex captions are named; for example, prefix "lbl", column "Groesse" and suffix "2"
        // give "lblGroesse2", and withCaptionName replaces the column part.
        if (!m_style.captionPrefix.isEmpty() && r.input == Input::Flex)
            label->setObjectName(m_style.captionPrefix + (r.captionName.isEmpty() ? r.column : r.captionName) +
                                 m_style.suffix);
        m_grid->addWidget(label, gridRow, 0);
        m_captions.insert(key, label);
    }
    QWidget *w = make(r);
    if (!r.toolTip.isEmpty())
        w->setToolTip(r.toolTip);
    // Set after make, so these override widths make took from the style.
    if (r.minWidth > 0)
        w->setMinimumWidth(r.minWidth);
    if (r.maxWidth > 0)
        w->setMaximumWidth(r.maxWidth);
    if (m_style.pairs) {
        // Self-captioned inputs pass an empty caption, so they span the caption column of their
        // pair as well.
        AddCaptioned(m_panel, m_grid, gridRow, r.col, selfCaptioned ? QString() : r.caption, w, r.span);
        // For self-captioned inputs AddCaptioned stores no property, so the map gets a null label
        // under their key.
        m_captions.insert(key, qobject_cast<QLabel *>(w->property("captionLabel").value<QObject *>()));
    } else {
        // Outside pairs the caption stands in grid column 0, which is why `col` defaults to 1.
        m_grid->addWidget(w, gridRow, r.col, 1, r.span);
    }
    // The side label is only named here; code that looks it up by object name sets its text later.
    if (!r.sideLabel.isEmpty()) {
        auto *side = new QLabel(m_panel);
        side->setObjectName(r.sideLabel);
        m_grid->addWidget(side, gridRow, r.col + 2);
    }
    // A second row with the same key replaces the first in the map, while m_order keeps both;
    // m_order is the tab order.
    m_inputs.insert(key, w);
    m_order << w;
    return w;
}

QString PanelBuilder::nameOf(const PanelRow &r, const QString &prefix) const
{
    // An explicit name wins; otherwise, for example, prefix "edt", column "AZ" and an empty suffix
    // give "edtAZ".
    return r.name.isEmpty() ? prefix + r.column + m_style.suffix : r.name;
}

// Every widget is created with the panel as parent, so the inputs stay direct children of the
// panel, and each input is bound to a column of the builder's dataset.
QWidget *PanelBuilder::make(const PanelRow &r)
{
    switch (r.input) {
    case PanelRow::Input::Flex: {
        auto *e = new TDBFlexEdit(m_panel);
        e->DatenTyp = r.type;
        e->Genauigkeit = r.decimals;
        e->setObjectName(nameOf(r, m_style.editPrefix));
        e->setDataSource(&m_ds, r.column);
        e->Fehler_Faerben = r.missing;
        e->IsUnsigned = r.isUnsigned;
        e->Minwert = r.minimum;
        e->MaxWert = r.maximum;
        e->IsGrossKleinTest = r.test;
        e->IsZuKleinString = r.tooSmall;
        e->IsZuGrossString = r.tooBig;
        e->setRO(r.readOnly);
        // Caps every flex edit of the panel; a row's own maxWidth, set later in add, takes
        // precedence.
        if (m_style.flexMaxWidth > 0)
            e->setMaximumWidth(m_style.flexMaxWidth);
        return e;
    }
    case PanelRow::Input::Text:
    case PanelRow::Input::Date: {
        // Date and text rows differ only in the widget class; both take the maximum length and the
        // missing-value colouring.
        auto *e = r.input == PanelRow::Input::Date ? new TDBDatumStringEdit(m_panel) : new TDBStringEdit(m_panel);
        e->setObjectName(nameOf(r, m_style.editPrefix));
        e->setDataSource(&m_ds, r.column);
        if (r.maxLength > 0)
            e->setMaxLength(r.maxLength);
        e->Fehler_Faerben = r.missing;
        return e;
    }
    case PanelRow::Input::Choice: {
        auto *box = new THDBComboBox(m_panel);
        box->setObjectName(nameOf(r, m_style.choicePrefix));
        // Shown texts and stored values pair by position: the second text shown stores the second
        // value.
        box->AnzeigeListe = r.choices;
        box->setItems(r.values);
        box->setDataSource(&m_ds, r.column);
        box->Fehler_Faerben = r.missing;
        return box;
    }
    case PanelRow::Input::LookUp: {
        auto *box = new THDBLookUpComboBox(m_panel);
        box->setObjectName(nameOf(r, m_style.choicePrefix));
        box->setListSource(r.list, r.listKey, r.listText);
        box->setDataSource(&m_ds, r.column);
        box->Fehler_Faerben = r.missing;
        if (m_style.lookUpMinWidth > 0)
            box->setMinimumWidth(m_style.lookUpMinWidth);
        return box;
    }
    case PanelRow::Input::Check: {
        auto *box = new THDBCheckBox(r.caption, m_panel);
        box->setObjectName(nameOf(r, m_style.checkPrefix));
        box->setDataSource(&m_ds, r.column);
        return box;
    }
    case PanelRow::Input::Label: {
        auto *label = new QLabel(r.caption, m_panel);
        label->setObjectName(r.name);
        return label;
    }
    case PanelRow::Input::Button: {
        // The button always reads "X" and is at most 28 pixels wide; using the button as
        // connection context ties the action's connection to the button's lifetime.
        auto *b = new QPushButton(QStringLiteral("X"), m_panel);
        b->setObjectName(r.name);
        b->setMaximumWidth(28);
        QObject::connect(b, &QPushButton::clicked, b, r.action);
        return b;
    }
    }
    return nullptr;
}
