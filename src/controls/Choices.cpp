/*
 * Provides choice widgets: a spin box, plain and data-bound combo boxes, check boxes and radio
 * groups. The data-bound ones share one pattern. A link to a dataset field calls showField() when
 * the record changes, and showField sets the widget under m_loading so that the widget's own
 * signals do not write back. User actions write through m_link.setValue, and recolour() picks the
 * background from Fehler_Faerben and the link state. Entering and leaving a box report a hint and
 * reset ControlHooks::ModifiedSinceEntry, and Escape restores the value seen on entry. THComboBox
 * turns focus events into enterBox/leaveBox calls and skips focus moves to its own list or to
 * another window.
 */
#include "controls/Choices.h"

#include "controls/ControlHooks.h"
#include "controls/ControlSupport.h"
#include "controls/KeyEdit.h"
#include "store/DatabaseError.h"
#include "store/Dialogs.h"
#include "store/FilterExpression.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <utility>

using namespace ControlSupport;

namespace {

// Marks a control as missing by colouring it and setting the hint as its tooltip; if the control
// is visible, the hint shows at once below its lower left corner. Clearing the mark restores the
// normal colour and empties the tooltip.
void showMissingHint(QWidget *w, const QString &hint, bool missing)
{
    if (missing) {
        SetBackground(w, ControlColors::MissingMark);
        w->setToolTip(hint);
        if (w->isVisible())
            QToolTip::showText(w->mapToGlobal(QPoint(0, w->height())), hint, w);
    } else {
        SetBackground(w, ControlColors::Normal);
        w->setToolTip(QString());
    }
}
} // namespace

// --- THSpinEdit ---

THSpinEdit::THSpinEdit(QWidget *parent) : QSpinBox(parent)
{
    // The full int range stops QSpinBox from clamping while typing; the limits are checked by
    // CheckRange when the focus leaves.
    setRange(INT_MIN, INT_MAX);
    setFixedWidth(50);
    SetBackground(this, ControlColors::Normal);
}

// The focus policy is saved while read-only, so it comes back when read-only ends. Meanwhile only
// a click can focus the box.
void THSpinEdit::setRO(bool on)
{
    if (on == m_ro)
        return;
    m_ro = on;
    setReadOnly(on);
    if (on) {
        m_savedFocus = focusPolicy();
        SetBackground(this, ControlColors::ReadOnly);
        setFocusPolicy(Qt::ClickFocus);
    } else {
        ResetBackground(this);
        setFocusPolicy(m_savedFocus);
    }
}

QValidator::State THSpinEdit::validate(QString &input, int &pos) const
{
    // An empty text or a lone minus (in signed boxes) counts as Intermediate, so the user can
    // clear the box or start a negative number.
    if (input.isEmpty() || (input == QLatin1String("-") && !IsUnsigned))
        return QValidator::Intermediate;
    return QSpinBox::validate(input, pos);
}

void THSpinEdit::stepBy(int steps)
{
    if (m_ro) {
        ControlHooks::Beep();
        return;
    }
    // Stepping past MaxWert or Minwert beeps unless the range reaction is Free. The signal stepped
    // is emitted only after a real step.
    if (steps > 0 && value() >= MaxWert && MaxReaction(IsGrossKleinTest) != RangeReaction::Free) {
        ControlHooks::Beep();
        return;
    }
    if (steps < 0 && value() <= Minwert && MinReaction(IsGrossKleinTest) != RangeReaction::Free) {
        ControlHooks::Beep();
        return;
    }
    QSpinBox::stepBy(steps);
    emit stepped();
}

void THSpinEdit::focusInEvent(QFocusEvent *event)
{
    QSpinBox::focusInEvent(event);
    // The normalized text seen on entry is what Escape goes back to.
    lineEdit()->setText(NormalizeIntegerText(lineEdit()->text(), IsUnsigned));
    m_entryText = lineEdit()->text();
    ControlHooks::ModifiedSinceEntry() = false;
    ControlHooks::Hint(toolTip());
}

void THSpinEdit::focusOutEvent(QFocusEvent *event)
{
    // The text is normalized and interpreted first, so CheckRange judges the typed value.
    // CheckRange may store a rounded value.
    lineEdit()->setText(NormalizeIntegerText(lineEdit()->text(), IsUnsigned));
    interpretText();
    CheckRange(
        this, Minwert, MaxWert, IsGrossKleinTest, IsZuKleinString, IsZuGrossString, [this] { return double(value()); },
        [this](double v) { setValue(int(std::lround(v))); }, [](double v) { return QString::number(std::lround(v)); });
    ControlHooks::ModifiedSinceEntry() = false;
    ControlHooks::Hint(QString());
    QSpinBox::focusOutEvent(event);
}

void THSpinEdit::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        focusNextPrevChild(true);
        return;
    case Qt::Key_Escape:
        // Escape restores the entry text only when the text changed. A second Escape goes on to
        // QSpinBox.
        if (lineEdit()->text() != m_entryText) {
            lineEdit()->setText(m_entryText);
            return;
        }
        break;
    default:
        break;
    }
    if (event->text() == QLatin1String("?")) {
        const double r = ControlHooks::CalculatorHook()();
        // The calculator result 0 counts as no result and leaves the value as it is.
        if (r != 0)
            setValue(int(std::lround(r)));
        return;
    }
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        // The platform's stepping runs before the focus moves.
        stepBy(event->key() == Qt::Key_Up ? 1 : -1);
        focusNextPrevChild(event->key() == Qt::Key_Down);
        return;
    }
    const QString t = event->text();
    // A printable character other than a digit beeps. A minus is accepted only in a signed box, at
    // position 0, and when there is no minus yet. Keys without text pass through.
    if (t.size() == 1 && t.at(0).unicode() >= 32) {
        const QChar c = t.at(0);
        const bool sign = c == QLatin1Char('-') && !IsUnsigned && lineEdit()->cursorPosition() == 0 &&
                          !lineEdit()->text().contains(QLatin1Char('-'));
        if (!c.isDigit() && !sign) {
            ControlHooks::Beep();
            return;
        }
    }
    QSpinBox::keyPressEvent(event);
}

// --- THComboBox ---

THComboBox::THComboBox(QWidget *parent) : QComboBox(parent)
{
    // The filter on the list sees its style changes and Tab keys.
    view()->installEventFilter(this);
}

void THComboBox::focusInEvent(QFocusEvent *event)
{
    QComboBox::focusInEvent(event);
    // Back from its own list, or its window is active again: no new entry.
    if (m_inside || event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    m_inside = true;
    enterBox(event);
}

void THComboBox::focusOutEvent(QFocusEvent *event)
{
    // Its own list opening, a message or another window: the focus comes back to the box.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason ||
        view()->isVisible()) {
        QComboBox::focusOutEvent(event);
        return;
    }
    // Only a real departure gets here: the list is closed, and leaveBox runs once.
    m_inside = false;
    hidePopup();
    leaveBox(event);
    QComboBox::focusOutEvent(event);
}

bool THComboBox::eventFilter(QObject *watched, QEvent *event)
{
    // A closed list takes a new style (a new colour of the box) only when it opens: laying out a list
    // of thousands of places at every change of colour would cost more than building the whole window.
    if (watched == view() && event->type() == QEvent::StyleChange && !m_restylingList && !view()->isVisible()) {
        m_listStyleStale = true;
        return true;
    }
    if (watched == view() && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        if (tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // Tab in the open list: the highlighted entry is taken as by Enter, and the focus moves on.
            const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
            if (view()->currentIndex().isValid()) {
                // The highlighted entry is taken by sending Return to the list before it closes.
                QKeyEvent enter(QEvent::ShortcutOverride, Qt::Key_Return, Qt::NoModifier);
                QCoreApplication::sendEvent(view(), &enter);
            }
            hidePopup();
            if (isVisible() && isEnabled()) {
                // The focus comes back with PopupFocusReason, so focusInEvent does not count a new
                // entry before the focus moves on.
                setFocus(Qt::PopupFocusReason);
                focusNextPrevChild(forward);
            }
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

void THComboBox::showPopup()
{
    // A style change deferred while the list was closed is delivered once, just before opening.
    // m_restylingList lets it through the filter.
    if (std::exchange(m_listStyleStale, false)) {
        m_restylingList = true;
        QEvent styleChange(QEvent::StyleChange);
        QCoreApplication::sendEvent(view(), &styleChange);
        m_restylingList = false;
    }
    QComboBox::showPopup();
}

// --- THDBComboBox ---

THDBComboBox::THDBComboBox(QWidget *parent) : THComboBox(parent)
{
    // m_items holds the stored values. The index of the chosen text picks the stored value, which
    // is written to the field.
    m_link.onRecordChanged = [this] { showField(); };
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (m_loading || index < 0 || index >= m_items.size())
            return;
        m_link.setValue(m_items.at(index));
        ControlHooks::ModifiedSinceEntry() = index != m_entryIndex;
        recolour();
    });
    connect(this, &QComboBox::editTextChanged, this, [this](const QString &text) {
        // Edited text is written back only while the user has the focus, so setEditText in
        // showField does not write.
        if (m_loading || !isEditable() || !hasFocus())
            return;
        m_link.setValue(text);
        ControlHooks::ModifiedSinceEntry() = true;
        recolour();
    });
}

// Display texts come from AnzeigeListe by position, or from the value itself when that list is
// shorter: values A, B, C with two display texts show those two texts, then "C".
void THDBComboBox::setItems(const QStringList &items)
{
    m_loading = true;
    m_items = items;
    clear();
    for (int i = 0; i < items.size(); ++i)
        addItem(i < AnzeigeListe.size() ? AnzeigeListe.at(i) : items.at(i));
    m_loading = false;
    showField();
}

void THDBComboBox::setDataSource(TADODataSetMod *dataSet, const QString &field)
{
    m_link.setDataSet(dataSet);
    m_link.setFieldName(field);
    showField();
}

void THDBComboBox::setRO(bool on)
{
    if (on == m_ro)
        return;
    m_ro = on;
    SetChoiceReadOnly(this, on);
}

void THDBComboBox::showField()
{
    m_loading = true;
    const TField *f = m_link.field();
    const QString value = f ? f->AsString() : QString();
    // A value not in m_items gives index -1, an empty selection. An editable box still shows the
    // text.
    const int index = int(m_items.indexOf(value));
    setCurrentIndex(index);
    if (isEditable())
        setEditText(value);
    m_loading = false;
    recolour();
}

void THDBComboBox::recolour()
{
    if (!m_link.field())
        return;
    if (Fehler_Faerben != TFehlerFaeben::cnstNichtFaeben && ThreeModeShowsError(Fehler_Faerben, m_link.state()))
        SetBackground(this, ControlColors::Error);
    else
        SetBackground(this, m_ro ? ControlColors::ReadOnly : ControlColors::Normal);
}

void THDBComboBox::enterBox(QFocusEvent *)
{
    m_entryIndex = currentIndex();
    ControlHooks::ModifiedSinceEntry() = false;
    ControlHooks::Hint(toolTip());
    // The visible rows are the item count clamped to 1..DropDownRows: 3 items with DropDownRows 8
    // give 3, and 0 items give 1.
    setMaxVisibleItems(std::clamp(count(), 1, std::max(1, DropDownRows)));
    // The dataset is put into edit mode on entry when the link allows it and the box is neither
    // read-only nor disabled.
    if (m_link.canModify() && !m_ro && isEnabled() && !m_link.editing())
        m_link.edit();
}

void THDBComboBox::leaveBox(QFocusEvent *)
{
    recolour();
    ControlHooks::ModifiedSinceEntry() = false;
    ControlHooks::Hint(QString());
}

void THDBComboBox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        focusNextPrevChild(true);
        return;
    }
    if (event->key() == Qt::Key_Escape && ControlHooks::ModifiedSinceEntry()) {
        setCurrentIndex(m_entryIndex);
        // An entry index of -1 leaves the field value unchanged.
        if (m_entryIndex >= 0 && m_entryIndex < m_items.size())
            m_link.setValue(m_items.at(m_entryIndex));
        ControlHooks::ModifiedSinceEntry() = false;
        return;
    }
    QComboBox::keyPressEvent(event);
}

bool THDBComboBox::isMissing() const
{
    return m_link.field() && ThreeModeMissing(Fehler_Faerben, m_link.state());
}

void THDBComboBox::markMissing(bool missing)
{
    showMissingHint(this, missingHint(), missing);
}

// --- THDBLookUpComboBox ---

THDBLookUpComboBox::THDBLookUpComboBox(QWidget *parent) : THComboBox(parent)
{
    // A long entry of the list must not widen the box (and with it the window); the list itself
    // is as wide as its entries.
    setStyleSheet(ComboBoxSheet());
    // The box width is based on 16 characters. With no elision, the open list shows whole entries.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(16);
    view()->setTextElideMode(Qt::ElideNone);
    m_link.onRecordChanged = [this] { showField(); };
    connect(this, &QComboBox::activated, this, [this](int index) { chosen(index); });
}

void THDBLookUpComboBox::setDataSource(TADODataSetMod *dataSet, const QString &field)
{
    m_link.setDataSet(dataSet);
    m_link.setFieldName(field);
    showField();
}

void THDBLookUpComboBox::setListSource(TADODataSetMod *list, const QString &keyField, const QString &listField)
{
    // The old list's connections are removed, so only resets of the current list rebuild the
    // items.
    if (m_list)
        disconnect(m_list, nullptr, this, nullptr);
    m_list = list;
    m_keyField = keyField;
    m_listField = listField;
    connect(list, &TADODataSetMod::dataReset, this, [this] { rebuildList(); });
    rebuildList();
}

void THDBLookUpComboBox::rebuildList()
{
    m_loading = true;
    clear();
    if (m_list && m_list->Active()) {
        const TField *key = m_list->FindField(m_keyField);
        const TField *text = m_list->FindField(m_listField);
        // Rows are read by position: the item text comes from the list field and the item data
        // from the key, so chosen() can map an index to a row.
        if (key && text)
            for (int row = 0; row < m_list->RecordCount(); ++row)
                addItem(text->textOf(m_list->valueAt(row, text->Index())), m_list->valueAt(row, key->Index()));
    }
    m_loading = false;
    showField();
}

void THDBLookUpComboBox::showField()
{
    m_loading = true;
    const QVariant key = m_link.value();
    int index = -1;
    // A null or invalid key selects nothing. Keys are matched with CompareValues, not ==.
    if (key.isValid() && !key.isNull())
        for (int i = 0; i < count(); ++i)
            if (CompareValues(itemData(i), key) == 0) {
                index = i;
                break;
            }
    setCurrentIndex(index);
    m_loading = false;
    recolour();
    // The repaint also recolours, through paintEvent.
    update();
}

void THDBLookUpComboBox::setRO(bool on)
{
    if (on == m_ro)
        return;
    m_ro = on;
    SetChoiceReadOnly(this, on);
}

void THDBLookUpComboBox::chosen(int index)
{
    if (m_loading || index < 0)
        return;
    if (m_list && m_list->Active()) {
        try {
            // RecNo starts at 1: index 0 gives record 1. A database error here is ignored, so the
            // choice still reaches the field.
            m_list->setRecNo(index + 1);
        } catch (const EDatabaseError &) {
        }
    }
    m_link.setValue(itemData(index));
    const QString text = itemText(index);
    ControlHooks::ModifiedSinceEntry() = itemData(index) != m_entryKey;
    // OnIsGeaendert fires only when the text differs from the last one remembered, so choosing the
    // same entry again stays silent.
    if (text != m_rememberedText && OnIsGeaendert)
        OnIsGeaendert(*this);
    m_rememberedText = text;
    // Each following box in the Naechstes chain is reset to its first entry. The walk stops at a
    // box whose successor is this one, so a chain leading back here ends.
    for (THDBLookUpComboBox *next = Naechstes; next; next = next->Naechstes) {
        next->selectFirst();
        if (next->Naechstes == this)
            break;
    }
}

void THDBLookUpComboBox::selectFirst()
{
    // Does nothing when there is no field or the list is empty. Otherwise it moves the list to its
    // first record and writes the first key.
    if (!m_link.field() || count() == 0)
        return;
    if (m_list && m_list->Active() && !m_list->IsEmpty())
        m_list->First();
    m_link.edit();
    m_link.setValue(itemData(0));
    showField();
    if (OnIsGeaendert)
        OnIsGeaendert(*this);
}

void THDBLookUpComboBox::enterBox(QFocusEvent *)
{
    // The window may restrict the list first (e.g. to the parts of the chosen place), so that the list
    // the user opens is the one to choose from.
    if (OnEnter)
        OnEnter(*this);
    m_entryText = currentText();
    m_rememberedText = m_entryText;
    m_entryKey = m_link.value();
    ControlHooks::ModifiedSinceEntry() = false;
    ControlHooks::Hint(toolTip());
    setMaxVisibleItems(std::clamp(count(), 1, std::max(1, DropDownRows)));
    if (m_link.canModify() && !m_ro && isEnabled() && !m_link.editing())
        m_link.edit();
}

void THDBLookUpComboBox::leaveBox(QFocusEvent *)
{
    // OnIsGeaendert is called when the text differs from the one seen on entry; OnExit always runs
    // last.
    if (currentText() != m_entryText && OnIsGeaendert)
        OnIsGeaendert(*this);
    ControlHooks::ModifiedSinceEntry() = false;
    ControlHooks::Hint(QString());
    if (OnExit)
        OnExit(*this);
}

void THDBLookUpComboBox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        focusNextPrevChild(true);
        return;
    }
    if (event->key() == Qt::Key_Escape && ControlHooks::ModifiedSinceEntry()) {
        m_link.setValue(m_entryKey);
        showField();
        ControlHooks::ModifiedSinceEntry() = false;
        return;
    }
    QComboBox::keyPressEvent(event);
}

void THDBLookUpComboBox::paintEvent(QPaintEvent *event)
{
    recolour();
    QComboBox::paintEvent(event);
}

void THDBLookUpComboBox::recolour()
{
    if (!m_link.field())
        return;
    const unsigned wanted =
        Fehler_Faerben != TFehlerFaeben::cnstNichtFaeben && ThreeModeShowsError(Fehler_Faerben, m_link.state())
            ? ControlColors::Error
            : (m_ro ? ControlColors::ReadOnly : ControlColors::Normal);
    // The colour is set only when it differs, and never over a missing mark, so repainting a
    // marked box keeps its mark.
    if (Background(this) != wanted && Background(this) != ControlColors::MissingMark)
        SetBackground(this, wanted);
}

bool THDBLookUpComboBox::isMissing() const
{
    return m_link.field() && ThreeModeMissing(Fehler_Faerben, m_link.state());
}

void THDBLookUpComboBox::markMissing(bool missing)
{
    showMissingHint(this, missingHint(), missing);
}

// --- THDBCheckBox ---

THDBCheckBox::THDBCheckBox(const QString &text, QWidget *parent) : QCheckBox(text, parent)
{
    m_link.onRecordChanged = [this] { showField(); };
    connect(this, &QCheckBox::clicked, this, [this](bool checked) {
        if (!m_loading)
            m_link.setValue(checked);
    });
}

void THDBCheckBox::setDataSource(TADODataSetMod *dataSet, const QString &field)
{
    m_link.setDataSet(dataSet);
    m_link.setFieldName(field);
    showField();
}

void THDBCheckBox::showField()
{
    m_loading = true;
    const TField *f = m_link.field();
    // Without a field, the box shows unchecked.
    setChecked(f && f->AsBoolean());
    m_loading = false;
}

void THDBCheckBox::focusInEvent(QFocusEvent *event)
{
    QCheckBox::focusInEvent(event);
    ControlHooks::Hint(toolTip());
}

void THDBCheckBox::keyPressEvent(QKeyEvent *event)
{
    if (const std::optional<bool> next = FocusStepOf(event)) {
        focusNextPrevChild(*next);
        return;
    }
    QCheckBox::keyPressEvent(event);
}

bool THDBCheckBox::isMissing() const
{
    return m_link.field() && CheckBoxMissing(Fehler_Faerben, m_link.state());
}

void THDBCheckBox::markMissing(bool missing)
{
    showMissingHint(this, missingHint(), missing);
}

// --- TDBRadioGroupMod ---

TDBRadioGroupMod::TDBRadioGroupMod(const QString &title, QWidget *parent) : QGroupBox(title, parent)
{
    // The button group and the layout are children of the group box.
    m_group = new QButtonGroup(this);
    new QVBoxLayout(this);
    m_link.onRecordChanged = [this] { showField(); };
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
        if (m_loading)
            return;
        // The value is taken from m_values by position, or is the button's id itself when m_values
        // is shorter.
        m_link.setValue(id < m_values.size() ? m_values.at(id) : QVariant(id));
        recolour();
    });
}

void TDBRadioGroupMod::setItems(const QStringList &items, const QVariantList &values)
{
    // The old buttons are deleted. New button ids are their positions, which showField and the
    // click handler rely on.
    for (QRadioButton *b : m_buttons)
        delete b;
    m_buttons.clear();
    m_values = values;
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items.at(i), this);
        m_group->addButton(b, i);
        layout()->addWidget(b);
        m_buttons << b;
    }
    showField();
}

void TDBRadioGroupMod::setDataSource(TADODataSetMod *dataSet, const QString &field)
{
    m_link.setDataSet(dataSet);
    m_link.setFieldName(field);
    showField();
}

int TDBRadioGroupMod::itemIndex() const
{
    return m_group->checkedId();
}

void TDBRadioGroupMod::showField()
{
    m_loading = true;
    const QVariant v = m_link.value();
    int index = -1;
    if (v.isValid() && !v.isNull()) {
        // Without values, the field value is the index itself. With values, the last matching
        // position wins.
        if (m_values.isEmpty())
            index = v.toInt();
        else
            for (int i = 0; i < m_values.size(); ++i)
                if (CompareValues(m_values.at(i), v) == 0)
                    index = i;
    }
    // An exclusive group does not let its checked button be unchecked, so exclusivity is switched
    // off while all buttons are cleared. A value with no match then leaves none checked.
    m_group->setExclusive(false);
    for (QRadioButton *b : m_buttons)
        b->setChecked(false);
    m_group->setExclusive(true);
    if (index >= 0 && index < m_buttons.size())
        m_buttons.at(index)->setChecked(true);
    m_loading = false;
    recolour();
}

void TDBRadioGroupMod::recolour()
{
    if (!m_link.field())
        return;
    // The background is filled only while the field is missing.
    if (RadioGroupMissing(Fehler_Faerben, m_link.state())) {
        setAutoFillBackground(true);
        SetBackground(this, ControlColors::Error);
    } else {
        setAutoFillBackground(false);
        ResetBackground(this);
    }
}

void TDBRadioGroupMod::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        focusNextPrevChild(true);
        return;
    }
    QGroupBox::keyPressEvent(event);
}

bool TDBRadioGroupMod::isMissing() const
{
    return m_link.field() && RadioGroupMissing(Fehler_Faerben, m_link.state());
}

void TDBRadioGroupMod::markMissing(bool missing)
{
    // The fill is switched on only with the mark, so the group box's background shows the colour.
    setAutoFillBackground(missing);
    showMissingHint(this, missingHint(), missing);
    if (!missing)
        ResetBackground(this);
}

// --- THCheckBox ---

THCheckBox::THCheckBox(const QString &text, QWidget *parent) : QCheckBox(text, parent)
{
}

void THCheckBox::setRO(bool on)
{
    if (on == m_ro)
        return;
    m_ro = on;
    // Read-only disables the box and takes it out of the focus chain. The saved focus policy comes
    // back when read-only ends.
    if (on) {
        m_savedFocus = focusPolicy();
        setEnabled(false);
        setFocusPolicy(Qt::NoFocus);
    } else {
        setEnabled(true);
        setFocusPolicy(m_savedFocus);
    }
}

void THCheckBox::focusInEvent(QFocusEvent *event)
{
    QCheckBox::focusInEvent(event);
    ControlHooks::Hint(toolTip());
}

void THCheckBox::focusOutEvent(QFocusEvent *event)
{
    ControlHooks::Hint(QString());
    QCheckBox::focusOutEvent(event);
}

// --- THRadioGroup ---

THRadioGroup::THRadioGroup(const QString &title, QWidget *parent) : QGroupBox(title, parent)
{
    m_group = new QButtonGroup(this);
    new QVBoxLayout(this);
    // Only clicks emit idClicked, so setItemIndex does not emit itemIndexChanged.
    connect(m_group, &QButtonGroup::idClicked, this, &THRadioGroup::itemIndexChanged);
}

void THRadioGroup::setItems(const QStringList &items)
{
    for (QRadioButton *b : m_buttons)
        delete b;
    m_buttons.clear();
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items.at(i), this);
        m_group->addButton(b, i);
        layout()->addWidget(b);
        m_buttons << b;
    }
}

int THRadioGroup::ItemIndex() const
{
    return m_group->checkedId();
}

void THRadioGroup::setItemIndex(int index)
{
    // An index out of range is ignored, and the current check stays.
    if (index >= 0 && index < m_buttons.size())
        m_buttons.at(index)->setChecked(true);
}
