/*
 * Line edits bound to one dataset field each through m_link: TDBStringEdit, its date and integer
 * variants, and the more configurable TDBFlexEdit. Typing sets m_dirty and puts the dataset into
 * edit mode; leaving the control or the dataset's update-record callback writes the text to the
 * field, and a field that refuses the value sets m_refused, which aborts the post and sends the
 * focus back. showField reloads the text from the field unless typed text is still pending while
 * the dataset is editing. Colouring judges the typed text while it is dirty and the field's state
 * otherwise; leaving the control first normalises the text and applies the range test.
 */
#include "controls/DBEdits.h"

#include "controls/ControlHooks.h"
#include "controls/ControlSupport.h"
#include "controls/Edits.h"
#include "store/DatabaseError.h"
#include "store/Dialogs.h"

#include <QKeyEvent>
#include <QToolTip>
#include <cmath>

using namespace ControlSupport;

namespace {
QString dateText(const QDateTime &dt)
{
    // A value at exactly midnight shows only day, month and year; any other time also shows hours,
    // minutes and seconds.
    if (!dt.isValid())
        return QString();
    return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("dd.MM.yyyy"))
                                    : dt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

// State of a value that is still only text in the edit.
FieldState stateOfText(const QString &text, FieldClass kind)
{
    FieldState s;
    s.kind = kind;
    s.isNull = text.isEmpty();
    s.text = text;
    // Only whole and real fields get a number; empty text counts as null.
    if (kind == FieldClass::Whole || kind == FieldClass::Real)
        s.number = NumberValue(text);
    return s;
}

// "?" in a date input: the date picker starts on the field's date (or today); answers true when the field
// took the chosen day.
bool PickDateInto(FieldDataLink &link, bool editable)
{
    const TField *f = link.field();
    // The picker opens on the field's date, or on today when there is no field or it is null.
    const QDate start = f && !f->IsNull() ? f->AsDateTime().date() : QDate::currentDate();
    const std::optional<QDate> chosen = ControlHooks::DatePickerHook()(start);
    // The picker also opens when the field cannot be changed; its choice is then dropped and the
    // answer is false, as it is when setValue refuses it.
    return chosen && editable && link.setValue(QDateTime(*chosen, QTime(0, 0)));
}

void showHint(QWidget *w, const QString &hint)
{
    w->setToolTip(hint);
    // The tooltip is always replaced; it pops up below the control's left corner only when there
    // is a hint and the control is visible.
    if (!hint.isEmpty() && w->isVisible())
        QToolTip::showText(w->mapToGlobal(QPoint(0, w->height())), hint, w);
}
} // namespace

// --- TDBStringEdit ---

TDBStringEdit::TDBStringEdit(QWidget *parent) : TKeyEdit(parent)
{
    m_deselectWhenReadOnly = true;
    SetBackground(this, ControlColors::Normal);
    m_link.onRecordChanged = [this] { showField(); };
    m_link.onUpdateRecord = [this] { updateRecord(); };
    connect(this, &QLineEdit::textEdited, this, [this](const QString &t) {
        // textEdited fires only for user changes, not for setText, so m_dirty marks text the field
        // has not taken yet.
        m_dirty = true;
        m_refused = false;
        // Typing the entry text back counts as unchanged.
        ControlHooks::ModifiedSinceEntry() = t != m_entryText;
        if (m_editable && !m_link.editing())
            m_link.edit();
        recolour();
    });
}

void TDBStringEdit::updateRecord()
{
    // A text the field has refused once is not offered again (the user has been told); the post stops
    // so that the row keeps the user's text instead of saving the old value.
    if (!m_refused)
        writeText();
    if ((m_refused && m_dirty) || refusesPost()) {
        if (TADODataSetMod *ds = m_link.dataSet())
            ds->AbortPost();
        RefocusLater(this);
    }
}

void TDBStringEdit::setDataSource(TADODataSetMod *dataSet, const QString &field)
{
    m_link.setDataSet(dataSet);
    m_link.setFieldName(field);
    showField();
}

void TDBStringEdit::setRO(bool on)
{
    // Without this early return, a second switch to read-only would overwrite the saved focus
    // policy with ClickFocus.
    if (on == m_ro)
        return;
    m_ro = on;
    // The colour is saved before the edit turns grey, so switching back restores it.
    if (on)
        m_savedColour = Background(this);
    SetEditReadOnly(this, on, m_savedColour, m_savedFocus);
}

void TDBStringEdit::setFehlerFaerben(TFehlerFaeben mode)
{
    Fehler_Faerben = mode;
    recolour();
}

QString TDBStringEdit::fieldText() const
{
    const TField *f = m_link.field();
    if (!f || f->IsNull())
        return QString();
    if (f->DataType() == FieldType::DateTime)
        return dateText(f->AsDateTime());
    return f->AsString();
}

void TDBStringEdit::showField()
{
    if (m_dirty && m_link.editing())
        return; // the typed text has not reached the field yet
    m_dirty = false;
    m_refused = false;
    // setText does not emit textEdited, so showing the field does not make the control dirty.
    setText(fieldText());
    // A long value shown from the field starts at its beginning, not at its end.
    if (!hasFocus())
        setCursorPosition(0);
    recolour();
}

void TDBStringEdit::writeText()
{
    if (!m_dirty)
        return;
    // m_dirty is cleared before the write and set again only when the field refuses it, so a write
    // happens once per change.
    m_dirty = false;
    // With a link that cannot modify, the typed text is dropped silently and remains only in the
    // edit.
    if (!m_link.canModify())
        return;
    const TField *f = m_link.field();
    const QString t = text();
    QVariant v = t;
    // Empty text becomes null in a field that is not a text field, e.g. a cleared integer column
    // gets no value instead of an empty string.
    if (t.isEmpty() && f && FieldClassOf(f) != FieldClass::Text)
        v = QVariant();
    if (!m_link.setValue(v)) {
        m_dirty = true;
        // m_refused stops updateRecord from offering the same text again and makes it abort the
        // post.
        m_refused = true;
        RefocusLater(this);
    }
}

void TDBStringEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // The snapshot serves both the ModifiedSinceEntry comparison and takeBackTyping.
    m_entryText = text();
    ControlHooks::ModifiedSinceEntry() = false;
    ControlHooks::Hint(toolTip());
    selectAll();
    // m_editable is computed again on each entry; textEdited, takeBackTyping and the subclasses
    // rely on it.
    m_editable = m_link.canModify() && !isReadOnly() && isEnabled();
    if (m_editable && !m_link.editing())
        m_link.edit();
}

void TDBStringEdit::focusOutEvent(QFocusEvent *event)
{
    // afterExit runs first so that subclasses can normalise and range-check the text before
    // writeText stores it.
    afterExit();
    writeText();
    recolour();
    ControlHooks::ModifiedSinceEntry() = false;
    ControlHooks::Hint(QString());
    QLineEdit::focusOutEvent(event);
}

void TDBStringEdit::takeBackTyping()
{
    if (m_editable)
        setText(m_entryText);
    m_dirty = false;
    m_refused = false;
}

void TDBStringEdit::recolour()
{
    if (Fehler_Faerben == TFehlerFaeben::cnstNichtFaeben) {
        // Without an error mode the colour is only the read-only grey or GrundFarbe.
        SetBackground(this, m_ro ? ControlColors::ReadOnly : GrundFarbe);
        return;
    }
    // While the text is dirty it is judged as typed, so the colour follows the keyboard before the
    // field changes.
    const FieldState s = m_dirty ? stateOfText(text(), FieldClassOf(m_link.field())) : m_link.state();
    if (!m_link.field())
        return;
    if (ThreeModeShowsError(Fehler_Faerben, s))
        SetBackground(this, ControlColors::Error);
    else
        SetBackground(this, m_ro ? ControlColors::ReadOnly : GrundFarbe);
}

bool TDBStringEdit::isMissing() const
{
    // A control without a field is never reported missing.
    if (!m_link.field())
        return false;
    return ThreeModeMissing(Fehler_Faerben, m_link.state());
}

void TDBStringEdit::markMissing(bool missing)
{
    if (missing) {
        SetBackground(this, ControlColors::MissingMark);
        showHint(this, missingHint());
    } else {
        SetBackground(this, ControlColors::Normal);
        setToolTip(QString());
    }
}

// --- TDBDatumStringEdit ---

TDBDatumStringEdit::TDBDatumStringEdit(QWidget *parent) : TDBStringEdit(parent)
{
}

bool TDBDatumStringEdit::handleQuestionMark()
{
    // The '?' is always consumed; the text is reloaded only when the field took the chosen day.
    if (PickDateInto(m_link, m_editable)) {
        m_dirty = false;
        setText(fieldText());
    }
    return true;
}

// --- TDBIntEdit ---

TDBIntEdit::TDBIntEdit(QWidget *parent) : TDBStringEdit(parent)
{
    setFixedWidth(40);
}

void TDBIntEdit::focusInEvent(QFocusEvent *event)
{
    TDBStringEdit::focusInEvent(event);
    if (m_editable && !text().isEmpty()) {
        const QString n = NormalizeIntegerText(text(), IsUnsigned);
        if (n != text()) {
            // A text changed by normalisation is marked dirty, so leaving the control writes it
            // even without typing.
            setText(n);
            m_dirty = true;
        }
        // The normalised text becomes the entry text, so normalisation alone does not count as a
        // change by the user.
        m_entryText = text();
    }
}

bool TDBIntEdit::handleTyping(QKeyEvent *event)
{
    const QChar key = TypedKey(event);
    if (key.isNull())
        return false;
    // Unlike TDBFlexEdit, this passes false for refuseUnsignedSign.
    return ApplyKeyOutcome(this, ApplyIntegerKey(EditStateOf(this), key, IsUnsigned, false));
}

bool TDBIntEdit::handleQuestionMark()
{
    const double r = ControlHooks::CalculatorHook()();
    // A calculator result of 0 counts as no result; lround rounds half away from zero, e.g. 2.5
    // gives 3.
    if (r != 0 && m_editable) {
        setText(QString::number(std::lround(r)));
        m_dirty = true;
    }
    return true;
}

void TDBIntEdit::afterExit()
{
    // An allowed empty text skips both normalisation and the range test.
    if (text().isEmpty() && LeerErlaubt == TLeerErlaubt::Erlaubt)
        return;
    const QString n = NormalizeIntegerText(text(), IsUnsigned);
    // Empty text is also replaced by whatever NormalizeIntegerText makes of it.
    if (n != text() || text().isEmpty()) {
        setText(n);
        m_dirty = true;
    }
    CheckRange(
        this, Minwert, MaxWert, IsGrossKleinTest, IsZuKleinString, IsZuGrossString,
        [this] { return NumberValue(text()); },
        [this](double v) {
            setText(QString::number(std::lround(v)));
            m_dirty = true;
        },
        [](double v) { return QString::number(std::lround(v)); });
}

// --- TDBFlexEdit ---

TDBFlexEdit::TDBFlexEdit(QWidget *parent) : TKeyEdit(parent)
{
    m_deselectWhenReadOnly = true;
    SetBackground(this, ControlColors::Normal);
    m_link.onRecordChanged = [this] { showField(); };
    m_link.onUpdateRecord = [this] { updateRecord(); };
    connect(this, &QLineEdit::textEdited, this, [this](const QString &t) {
        m_dirty = true;
        m_refused = false;
        ControlHooks::ModifiedSinceEntry() = t != m_entryText;
        if (m_editable && !m_link.editing())
            m_link.edit();
        refreshErrorColour();
    });
}

void TDBFlexEdit::updateRecord()
{
    if (!m_refused)
        writeText();
    if (m_refused && m_dirty) {
        if (TADODataSetMod *ds = m_link.dataSet())
            ds->AbortPost();
        RefocusLater(this);
    }
}

void TDBFlexEdit::setDataSource(TADODataSetMod *dataSet, const QString &field)
{
    m_link.setDataSet(dataSet);
    m_link.setFieldName(field);
    showField();
}

void TDBFlexEdit::setRO(bool on)
{
    if (on == m_ro)
        return;
    m_ro = on;
    // The error colour is not taken as the base colour, so leaving read-only does not bring back
    // the error red.
    if (on && Background(this) != ControlColors::Error)
        GrundFarbe = Background(this);
    SetEditReadOnly(this, on, GrundFarbe, m_savedFocus);
}

void TDBFlexEdit::setFehlerFaerben(TFehlerFaeben mode)
{
    Fehler_Faerben = mode;
    refreshErrorColour();
}

void TDBFlexEdit::setDBFeldNr(int n)
{
    TADODataSetMod *ds = m_link.dataSet();
    // -1 changes nothing, an index inside an active dataset takes that field's trimmed,
    // upper-cased name, -2 looks the index up from the field name, and any other value just resets
    // the index to -1.
    if (n == -1)
        return;
    if (n >= 0 && ds && ds->Active() && n < ds->FieldCount()) {
        m_link.setFieldName(ds->Fields(n)->FieldName().trimmed().toUpper());
        m_dbFeldNr = n;
        return;
    }
    if (n == -2) {
        m_dbFeldNr = -1;
        // The comparison ignores case and surrounding blanks; when several fields match, the last
        // one wins.
        if (ds && ds->Active())
            for (int i = 0; i < ds->FieldCount(); ++i)
                if (ds->Fields(i)->FieldName().trimmed().compare(m_link.fieldName().trimmed(), Qt::CaseInsensitive) ==
                    0)
                    m_dbFeldNr = i;
        // The colour is set again here; an index above zero keeps the normal or read-only colour,
        // otherwise the control gets the separate marking colour.
        SetBackground(this, m_ro ? ControlColors::ReadOnly : ControlColors::Normal);
        if (m_dbFeldNr <= 0)
            SetBackground(this, 0xFF0000);
        return;
    }
    m_dbFeldNr = -1;
}

void TDBFlexEdit::setSchalter(bool on)
{
    // Only switching on does anything; false keeps the current setup.
    if (!on)
        return;
    const TField *f = m_link.field();
    if (!f) {
        // Without a field the field name is cleared, leaving the control unbound.
        m_link.setFieldName(QString());
        return;
    }
    switch (f->DataType()) {
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::Boolean:
        setFixedWidth(121);
        DatenTyp = TDatenTyp::dtString;
        break;
    case FieldType::SmallInt:
    case FieldType::Integer:
        setFixedWidth(50);
        DatenTyp = TDatenTyp::dtInteger;
        break;
    case FieldType::Float:
        setFixedWidth(60);
        DatenTyp = TDatenTyp::dtFloat;
        // Genauigkeit 2 gives the format "0.00"; a negative Genauigkeit is treated as 0 and gives
        // "0.".
        m_link.field()->DisplayFormat = QStringLiteral("0.") + QString(std::max(Genauigkeit, 0), QLatin1Char('0'));
        break;
    case FieldType::DateTime:
        setFixedWidth(70);
        DatenTyp = TDatenTyp::dtDatum;
        // The engine keeps dates and date-times in one type; the program's date columns hold days.
        if (m_link.field()->EditMask.isEmpty())
            m_link.field()->EditMask = QStringLiteral("!90/90/00;1;_");
        break;
    case FieldType::AutoInc:
        setFixedWidth(50);
        DatenTyp = TDatenTyp::dtInteger;
        // Auto-increment values are set by the database, so the control is made read-only.
        setRO(true);
        break;
    case FieldType::Unknown:
        m_link.setFieldName(QString());
        break;
    }
    // The field is shown again so the text takes the format of the new DatenTyp.
    showField();
}

QString TDBFlexEdit::fieldText() const
{
    const TField *f = m_link.field();
    if (!f || f->IsNull())
        return QString();
    switch (DatenTyp) {
    case TDatenTyp::dtFloat:
        // e.g. 2.125 with Genauigkeit 2 gives 2.13, with the locale's decimal separator.
        return FixedText(f->AsFloat(), Genauigkeit);
    case TDatenTyp::dtInteger:
    case TDatenTyp::dtJahr:
        return QString::number(f->AsLargeInt());
    case TDatenTyp::dtDatum:
        return dateText(f->AsDateTime());
    case TDatenTyp::dtString:
        break;
    }
    // dtString still shows a date field through dateText rather than its raw string.
    if (f->DataType() == FieldType::DateTime)
        return dateText(f->AsDateTime());
    return f->AsString();
}

QString TDBFlexEdit::normalized(const QString &t) const
{
    switch (DatenTyp) {
    case TDatenTyp::dtInteger:
        return NormalizeIntegerText(t, IsUnsigned);
    case TDatenTyp::dtFloat:
        return NormalizeFloatText(t, Genauigkeit, IsUnsigned);
    case TDatenTyp::dtJahr:
        // The year text is first normalised as an integer and then expanded by ExpandFlexYear.
        return QString::number(ExpandFlexYear(NormalizeIntegerText(t, IsUnsigned).toInt()));
    default:
        return t;
    }
}

double TDBFlexEdit::value() const
{
    return NumberValue(text());
}

void TDBFlexEdit::showField()
{
    if (m_dirty && m_link.editing())
        return;
    m_dirty = false;
    m_refused = false;
    setText(fieldText());
    refreshErrorColour();
}

void TDBFlexEdit::writeText()
{
    if (!m_dirty)
        return;
    m_dirty = false;
    if (!m_link.canModify())
        return;
    const TField *f = m_link.field();
    const QString t = text();
    QVariant v = t;
    // Unlike TDBStringEdit, text made only of blanks also counts as empty here.
    if (t.trimmed().isEmpty() && f && FieldClassOf(f) != FieldClass::Text)
        v = QVariant();
    if (!m_link.setValue(v)) {
        m_dirty = true;
        m_refused = true;
        RefocusLater(this);
    }
}

void TDBFlexEdit::putNumber(double v)
{
    // When the control is not editable the number is ignored; otherwise a float is fixed to
    // Genauigkeit and any other type is rounded to a whole number.
    if (!m_editable)
        return;
    if (DatenTyp == TDatenTyp::dtFloat)
        setText(FixedText(v, Genauigkeit));
    else
        setText(QString::number(std::lround(v)));
    m_dirty = true;
}

void TDBFlexEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    m_entryText = text();
    ControlHooks::ModifiedSinceEntry() = false;
    selectAll();
    m_editable = m_link.canModify() && !isReadOnly() && isEnabled();
    if (m_editable && !m_link.editing())
        m_link.edit();
    if (!m_editable)
        return;
    if (DatenTyp == TDatenTyp::dtInteger || DatenTyp == TDatenTyp::dtFloat) {
        const TField *f = m_link.field();
        // A null or zero number field opens empty, so typing does not start after a "0"; the entry
        // text keeps the shown value so that exitControl can put it back.
        if (f && (f->IsNull() || f->AsFloat() == 0)) {
            m_entryText = text();
            setText(QString()); // typing starts from an empty edit
        }
    }
}

void TDBFlexEdit::exitControl()
{
    // Passing through without typing leaves the field as it was.
    if (!ControlHooks::ModifiedSinceEntry() && !m_dirty && text().isEmpty() && !m_entryText.isEmpty())
        setText(m_entryText);
    // Dates are written as typed, with neither normalisation nor a range test.
    if (DatenTyp == TDatenTyp::dtDatum) {
        writeText();
        refreshErrorColour();
        return;
    }
    if (text().isEmpty() && LeerErlaubt == TLeerErlaubt::Erlaubt) {
        writeText();
        refreshErrorColour();
        return;
    }
    const TField *f = m_link.field();
    // Normalising happens only while the dataset is editing, the control is editable and the field
    // is not a date field.
    if (m_link.editing() && m_editable && f && f->DataType() != FieldType::DateTime) {
        const QString n = normalized(text());
        if (n != text()) {
            setText(n);
            m_dirty = true;
        }
    }
    // The text is written before the range test; a correction writes again through putNumber and
    // writeText.
    writeText();
    if (DatenTyp == TDatenTyp::dtInteger || DatenTyp == TDatenTyp::dtFloat || DatenTyp == TDatenTyp::dtJahr) {
        const bool whole = DatenTyp != TDatenTyp::dtFloat;
        CheckRange(
            this, Minwert, MaxWert, IsGrossKleinTest, IsZuKleinString, IsZuGrossString, [this] { return value(); },
            [this](double v) {
                putNumber(v);
                writeText();
            },
            [this, whole](double v) { return whole ? FixedText(v, 0) : FixedText(v, Genauigkeit); });
    }
    refreshErrorColour();
}

void TDBFlexEdit::focusOutEvent(QFocusEvent *event)
{
    exitControl();
    // Reset only after exitControl, which reads ModifiedSinceEntry to decide whether to restore
    // the entry text.
    ControlHooks::ModifiedSinceEntry() = false;
    QLineEdit::focusOutEvent(event);
}

void TDBFlexEdit::takeBackTyping()
{
    if (m_editable)
        setText(m_entryText);
    m_dirty = false;
    m_refused = false;
    refreshErrorColour();
}

void TDBFlexEdit::escapeUnchanged(QKeyEvent *)
{
    // Escape with an unchanged text hands the dataset to CancelIfEditing and then recolours the
    // control.
    if (TADODataSetMod *ds = m_link.dataSet())
        CancelIfEditing(*ds);
    refreshErrorColour();
}

bool TDBFlexEdit::handleQuestionMark()
{
    if (DatenTyp == TDatenTyp::dtInteger || DatenTyp == TDatenTyp::dtFloat) {
        const double r = ControlHooks::CalculatorHook()();
        // A calculator result of 0 leaves the text alone.
        if (r != 0)
            putNumber(r);
        return true;
    }
    if (DatenTyp == TDatenTyp::dtDatum) {
        if (PickDateInto(m_link, m_editable)) {
            m_dirty = false;
            setText(fieldText());
        }
        return true;
    }
    // For text and year edits the '?' is not handled here.
    return false;
}

bool TDBFlexEdit::handleTyping(QKeyEvent *event)
{
    const QChar key = TypedKey(event);
    if (key.isNull())
        return false;
    // Years are typed like integers; their expansion happens only on exit.
    if (DatenTyp == TDatenTyp::dtInteger || DatenTyp == TDatenTyp::dtJahr)
        return ApplyKeyOutcome(this, ApplyIntegerKey(EditStateOf(this), key, IsUnsigned, true));
    if (DatenTyp == TDatenTyp::dtFloat)
        return ApplyKeyOutcome(this, ApplyFloatKey(EditStateOf(this), key, Genauigkeit, IsUnsigned, true));
    return false;
}

void TDBFlexEdit::afterTyping()
{
    if (Fehler_Faerben != TFehlerFaeben::cnstNichtFaeben)
        refreshErrorColour();
}

void TDBFlexEdit::refreshErrorColour()
{
    const TField *f = m_link.field();
    if (!f)
        return;
    // While the text is dirty it is judged as typed; otherwise the field's current state is used.
    const FieldState s = m_dirty ? stateOfText(text(), FieldClassOf(f)) : m_link.state();
    const ColourVerdict v = FlexEditColour(Fehler_Faerben, m_ro, s, Minwert, MaxWert);
    switch (v.kind) {
    case ColourVerdict::NoChange:
        // NoChange leaves both the colour and the tooltip as they are.
        return;
    case ColourVerdict::ReadOnlyLook:
        SetBackground(this, ControlColors::ReadOnly);
        return;
    case ColourVerdict::Valid:
        SetBackground(this, m_ro ? ControlColors::ReadOnly : ControlColors::Normal);
        setToolTip(QString());
        return;
    case ColourVerdict::Invalid:
        SetBackground(this, ControlColors::Error);
        setToolTip(v.hint);
        return;
    }
}

bool TDBFlexEdit::isMissing() const
{
    if (!m_link.field())
        return false;
    return FlexEditMissing(Fehler_Faerben, m_link.state(), Minwert, MaxWert);
}

void TDBFlexEdit::markMissing(bool missing)
{
    // Unlike TDBStringEdit, no hint tooltip is shown with the mark.
    SetBackground(this, missing ? ControlColors::MissingMark : ControlColors::Normal);
}
