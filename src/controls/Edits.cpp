/*
 * Implements the plain line edits and the key plumbing they share. TypedKey reduces a key event to
 * one character, EditStateOf captures text, caret and selection, the typing rules return a
 * KeyOutcome, and ApplyKeyOutcome writes that outcome back into the edit. TStringEdit records the
 * text at entry and reports through ControlHooks whether it has changed since then. Focus in and
 * out call the virtual enterControl and exitControl, which derived edits use to normalise text,
 * check ranges or clear the search. TNumberEdit holds the shared number handling and leaves text
 * format, limit text and value writing to TIntEdit and TFloatEdit.
 */
#include "controls/Edits.h"

#include "controls/ControlHooks.h"
#include "controls/ControlSupport.h"
#include "store/DatabaseError.h"
#include "store/Dialogs.h"
#include "store/TADODataSetMod.h"

#include <QKeyEvent>
#include <cmath>

using namespace ControlSupport;

EditState EditStateOf(const QLineEdit *edit)
{
    EditState s;
    s.text = edit->text();
    s.caret = edit->cursorPosition();
    if (edit->hasSelectedText()) {
        // Without a selection these fields keep their EditState defaults.
        s.selectionStart = edit->selectionStart();
        s.selectionLength = int(edit->selectedText().size());
    }
    return s;
}

// Returns whether the key was handled, so the caller can skip the default QLineEdit handling. A
// beep outcome leaves text and caret untouched.
bool ApplyKeyOutcome(QLineEdit *edit, const KeyOutcome &outcome)
{
    if (!outcome.consumed)
        return false;
    if (outcome.beep) {
        ControlHooks::Beep();
        return true;
    }
    if (edit->text() != outcome.state.text) {
        edit->setText(outcome.state.text);
        // setText emits only textChanged, so textEdited is emitted here as well; listeners for
        // user edits then also see changes made by the typing rules.
        emit edit->textEdited(outcome.state.text);
    }
    edit->setCursorPosition(outcome.state.caret);
    return true;
}

QChar TypedKey(const QKeyEvent *event)
{
    // Backspace, Delete and Escape become ASCII control characters. Other text that is longer than
    // one character, or below 32, gives a null QChar, which the handlers treat as not theirs.
    if (event->key() == Qt::Key_Backspace)
        return QLatin1Char('\b');
    if (event->key() == Qt::Key_Delete)
        return QChar(0x7F);
    if (event->key() == Qt::Key_Escape)
        return QChar(0x1B);
    const QString t = event->text();
    if (t.size() == 1 && t.at(0).unicode() >= 32)
        return t.at(0);
    return QChar();
}

// --- TStringEdit ---

TStringEdit::TStringEdit(QWidget *parent) : TKeyEdit(parent)
{
    SetBackground(this, ControlColors::Normal);
    connect(this, &QLineEdit::textChanged, this, [this](const QString &text) {
        // The flag follows text changes only while the edit has focus, so setting the text from
        // outside does not count as a modification.
        if (hasFocus())
            ControlHooks::ModifiedSinceEntry() = text != m_entryText;
    });
}

void TStringEdit::setRO(bool on)
{
    if (on == m_ro)
        return;
    m_ro = on;
    // The colour is saved only when switching on, so switching off restores the colour from before
    // read-only.
    if (on)
        m_savedColour = Background(this);
    SetEditReadOnly(this, on, m_savedColour, m_savedFocus);
}

void TStringEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    enterControl();
}

void TStringEdit::focusOutEvent(QFocusEvent *event)
{
    exitControl();
    // The flag is cleared after exitControl, so text changes made while leaving do not leave it
    // set.
    ControlHooks::ModifiedSinceEntry() = false;
    ControlHooks::Hint(QString());
    QLineEdit::focusOutEvent(event);
}

void TStringEdit::enterControl()
{
    m_entryText = text();
    ControlHooks::ModifiedSinceEntry() = false;
    ControlHooks::Hint(toolTip());
}

void TStringEdit::exitControl()
{
}

// --- TSuchEdit ---

TSuchEdit::TSuchEdit(QWidget *parent) : TStringEdit(parent)
{
    setFixedWidth(180);
    connect(this, &QLineEdit::textChanged, this, [this](const QString &text) { search(text); });
}

bool TSuchEdit::search(const QString &rawText)
{
    // Without an active dataset the search returns false with no beep.
    if (!m_dataSet || !m_dataSet->Active())
        return false;
    try {
        // Pending edits are posted first, because a successful search moves the current row.
        PostIfEditing(*m_dataSet);
        const QString text = rawText.trimmed();
        // Empty text, or "*" alone, returns false with no beep.
        if (text.isEmpty() || text == QLatin1String("*"))
            return false;
        // Three Locate calls are tried in order (default options, then {true,false}, then
        // {true,true}), and the first hit ends the search.
        if (m_dataSet->Locate(SuchFeld, {text}) || m_dataSet->Locate(SuchFeld, {text}, {true, false}) ||
            m_dataSet->Locate(SuchFeld, {text}, {true, true}))
            return true;
        // "*" + text: the text anywhere in the value.
        const TField *f = m_dataSet->FieldByName(SuchFeld);
        // A linear scan picks the first row whose text contains the search text, ignoring case.
        // setRecNo counts from 1, so row 0 becomes record 1.
        for (int row = 0; row < m_dataSet->RecordCount(); ++row) {
            if (f->textOf(m_dataSet->valueAt(row, f->Index())).contains(text, Qt::CaseInsensitive)) {
                m_dataSet->setRecNo(row + 1);
                return true;
            }
        }
    } catch (const EDatabaseError &e) {
        // Database errors are shown to the user and end the search without a beep.
        ShowInfo(e.message());
        return false;
    }
    ControlHooks::Beep();
    return false;
}

void TSuchEdit::exitControl()
{
    // Signals are blocked so that clearing the text does not start another search through
    // textChanged.
    const QSignalBlocker block(this);
    clear();
}

// --- TNumberEdit ---

TNumberEdit::TNumberEdit(QWidget *parent) : TStringEdit(parent)
{
    setFixedWidth(40);
}

QString TNumberEdit::AsString() const
{
    return normalize(text());
}

void TNumberEdit::setAsString(const QString &t)
{
    setText(normalize(t));
}

double TNumberEdit::value() const
{
    return NumberValue(normalize(text()));
}

void TNumberEdit::enterControl()
{
    // Read-only edits keep their text untouched on entry.
    if (!text().isEmpty() && !RO())
        setText(normalize(text()));
    TStringEdit::enterControl();
}

void TNumberEdit::exitControl()
{
    // Empty text is left alone only when empty input is allowed; otherwise it is normalised and
    // range-checked like any value.
    if (text().isEmpty() && LeerErlaubt == TLeerErlaubt::Erlaubt)
        return;
    setText(normalize(text()));
    // The limits pass through compareLimit, which rounds them for TIntEdit. CheckRange receives
    // callbacks to read the value, write a corrected value and format a limit as text.
    CheckRange(
        this, compareLimit(Minwert), compareLimit(MaxWert), IsGrossKleinTest, IsZuKleinString, IsZuGrossString,
        [this] { return value(); }, [this](double v) { putValue(v); }, [this](double v) { return limitText(v); });
}

bool TNumberEdit::handleQuestionMark()
{
    // A calculator result of 0 is treated as no result and leaves the text unchanged. The key
    // counts as handled either way.
    const double result = ControlHooks::CalculatorHook()();
    if (result != 0)
        putValue(result);
    return true;
}

// --- TIntEdit ---

TIntEdit::TIntEdit(QWidget *parent) : TNumberEdit(parent)
{
}

bool TIntEdit::handleTyping(QKeyEvent *event)
{
    const QChar key = TypedKey(event);
    if (key.isNull())
        return false;
    return ApplyKeyOutcome(this, ApplyIntegerKey(EditStateOf(this), key, IsUnsigned, false));
}

QString TIntEdit::normalize(const QString &t) const
{
    return NormalizeIntegerText(t, IsUnsigned);
}

QString TIntEdit::limitText(double v) const
{
    // Rounds half away from zero, so 2.5 becomes "3".
    return QString::number(std::lround(v));
}

TJahrEdit::TJahrEdit(QWidget *parent) : TIntEdit(parent)
{
}

void TJahrEdit::exitControl()
{
    // The base exit normalises and range-checks first. The year is written back only when
    // ExpandJahrEdit changes it.
    TIntEdit::exitControl();
    if (text().isEmpty())
        return;
    const int expanded = ExpandJahrEdit(AsInteger());
    if (expanded != AsInteger())
        setAsInteger(expanded);
}

// --- TFloatEdit ---

TFloatEdit::TFloatEdit(QWidget *parent) : TNumberEdit(parent)
{
}

bool TFloatEdit::handleTyping(QKeyEvent *event)
{
    const QChar key = TypedKey(event);
    if (key.isNull())
        return false;
    return ApplyKeyOutcome(this, ApplyFloatKey(EditStateOf(this), key, Genauigkeit, IsUnsigned, false));
}

QString TFloatEdit::normalize(const QString &t) const
{
    return NormalizeFloatText(t, Genauigkeit, IsUnsigned);
}

QString TFloatEdit::limitText(double v) const
{
    // Formats with Genauigkeit decimals, the same precision that normalize uses.
    return FixedText(v, Genauigkeit);
}
