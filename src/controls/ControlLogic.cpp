/*
 * Holds the widget-free rules of the edit controls: normalising typed integer and decimal text,
 * expanding short years, building range-check steps with their messages, judging under each
 * TFehlerFaeben mode whether a field shows an error or counts as missing, and deciding key by key
 * how an integer or decimal edit changes its text, caret and selection. The functions take plain
 * values such as an EditState or a FieldState and answer new ones, so a widget calls them and
 * applies the result. Decimal text is built with '.' and takes the locale separator only in
 * FixedText and general.
 */
#include "controls/ControlLogic.h"

#include <QLocale>
#include <cmath>

QChar LocaleDecimalSeparator()
{
    const QString p = QLocale().decimalPoint();
    return p.isEmpty() ? QLatin1Char(',') : p.at(0);
}

// Keeps digits and a minus only at position 0 (unless isUnsigned), then strips leading zeros:
// "-007" gives "-7", "1-2" gives "12", "abc" gives "0" and "-0" gives "0".
QString NormalizeIntegerText(const QString &text, bool isUnsigned)
{
    QString digits;
    bool negative = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isDigit())
            digits += c;
        else if (c == QLatin1Char('-') && i == 0 && !isUnsigned)
            negative = true;
    }
    while (digits.size() > 1 && digits.at(0) == QLatin1Char('0'))
        digits.remove(0, 1);
    if (digits.isEmpty())
        digits = QStringLiteral("0");
    if (digits == QLatin1String("0"))
        negative = false;
    return negative ? QLatin1Char('-') + digits : digits;
}

QString FixedText(double value, int decimals)
{
    decimals = std::clamp(decimals, 0, 15);
    const double factor = std::pow(10.0, decimals);
    // Representation errors of a few units in the last place must not decide a tie (12,345 → 12,35).
    double scaled = value * factor;
    // The bias settles ties that binary storage would break: 1.005 × 100 is 100.49999999999999,
    // the factor lifts it past 100.5, and std::round, rounding halves away from zero, gives 101,
    // so "1.01"; negatives are pushed away from zero alike.
    scaled = std::round(scaled * (1.0 + 1e-12));
    QString s = QString::number(scaled / factor, 'f', decimals);
    // A value that rounds to zero from below, such as -0.004 with two decimals, would print
    // "-0.00", so the sign is dropped.
    if (s.startsWith(QLatin1Char('-')) && s.mid(1).toDouble() == 0)
        s.remove(0, 1);
    // QString::number always writes '.', so the locale separator goes in only here.
    s.replace(QLatin1Char('.'), LocaleDecimalSeparator());
    return s;
}

// Accepts comma or point after trimming: " 1,5 " gives 1.5; unparsable or empty text gives 0 and
// sets *ok to false when ok is given.
double NumberValue(const QString &text, bool *ok)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool good = false;
    const double v = t.toDouble(&good);
    if (ok)
        *ok = good;
    return good ? v : 0.0;
}

// Rebuilds the text with '.' from digits, the first separator of either kind and a leading minus,
// fills in a missing integer or fraction digit, then rounds: "-,5" becomes "-0.5", "12" becomes
// "12.0", and "-" becomes "-0.0", which FixedText prints unsigned.
QString NormalizeFloatText(const QString &text, int genauigkeit, bool isUnsigned)
{
    const QChar sep = QLatin1Char('.');
    QString out;
    bool digitSeen = false, sepSeen = false, digitAfterSep = false;
    if (text.isEmpty()) {
        out = QStringLiteral("0.0");
    } else {
        for (int i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c == QLatin1Char('.') || c == QLatin1Char(',')) {
                if (sepSeen)
                    continue;
                if (!digitSeen)
                    out += QLatin1Char('0');
                out += sep;
                sepSeen = true;
            } else if (c == QLatin1Char('-')) {
                if (i == 0 && !isUnsigned)
                    out += c;
            } else if (c.isDigit()) {
                out += c;
                digitSeen = true;
                if (sepSeen)
                    digitAfterSep = true;
            }
        }
        if (!digitSeen && !sepSeen)
            out += QLatin1Char('0');
        if (!sepSeen)
            out += sep;
        if (!digitAfterSep)
            out += QLatin1Char('0');
    }
    // E.g. "1,2,3" with genauigkeit 2 gives 1.23, shown as "1,23" under a comma locale.
    return FixedText(out.toDouble(), genauigkeit);
}

// Values above 100 pass through; 51 to 100 get 1900 added and lower ones 2000, so 51 gives 1951
// and 50 gives 2050.
int ExpandFlexYear(int n)
{
    if (n > 100)
        return n;
    if (n >= 51)
        return n + 1900;
    return n + 2000;
}

// Keeps -1 and values above 99; 31 to 99 get 1900 added and up to 30 get 2000, so 30 gives 2030
// and 31 gives 1931.
int ExpandJahrEdit(int n)
{
    if (n == -1 || n > 99)
        return n;
    return n > 30 ? 1900 + n : 2000 + n;
}

// Blank or non-integer text gives 0; only 0 to 99 are expanded, so "5" gives 2005, "1850" stays
// 1850 and "-3" stays -3.
int YearOfEntry(const QString &text)
{
    const QString t = text.trimmed();
    bool ok = false;
    const int n = t.toInt(&ok);
    if (t.isEmpty() || !ok)
        return 0;
    return n >= 0 && n <= 99 ? ExpandJahrEdit(n) : n;
}

// Each %s becomes argument and each %% one %; any other %, a trailing one included, is copied:
// "mind. %s %%" with "5" gives "mind. 5 %".
QString FormatWithArgument(const QString &format, const QString &argument)
{
    QString out;
    for (int i = 0; i < format.size(); ++i) {
        if (format.at(i) == QLatin1Char('%') && i + 1 < format.size()) {
            const QChar next = format.at(i + 1);
            if (next == QLatin1Char('%')) {
                out += QLatin1Char('%');
                ++i;
                continue;
            }
            if (next == QLatin1Char('s')) {
                out += argument;
                ++i;
                continue;
            }
        }
        out += format.at(i);
    }
    return out;
}

QString RangeMessageText(const QString &custom, const QString &defaultText)
{
    return custom.trimmed().isEmpty() ? defaultText : custom;
}

namespace {
// Free leaves the kind default and only sets the limit; Korr corrects without a message; the other
// reactions get a message, the question default for Frag, otherwise the statement default, with %s
// replaced by limitText.
RangeStep rangeStep(RangeReaction reaction, double limit, const QString &customText, const QString &limitText,
                    const QString &messageDefault, const QString &questionDefault)
{
    RangeStep step;
    step.limit = limit;
    switch (reaction) {
    case RangeReaction::Free:
        return step;
    case RangeReaction::Korr:
        step.kind = RangeStep::Correct;
        return step;
    case RangeReaction::MKor:
        step.kind = RangeStep::WarnThenCorrect;
        break;
    case RangeReaction::Grenz:
        step.kind = RangeStep::WarnKeepFocus;
        break;
    case RangeReaction::Frag:
        step.kind = RangeStep::Ask;
        break;
    }
    const QString def = reaction == RangeReaction::Frag ? questionDefault : messageDefault;
    step.message = FormatWithArgument(RangeMessageText(customText, def), limitText);
    return step;
}
} // namespace

RangeStep RangeMinStep(double value, double minwert, MinMaxTest test, const QString &customText,
                       const QString &limitText)
{
    // The negated test also gives the empty step for a NaN value, which compares false, and for a
    // value equal to minwert.
    if (!(value < minwert))
        return {};
    return rangeStep(MinReaction(test), minwert, customText, limitText,
                     QStringLiteral("Der eingegebene Wert muß größer oder gleich %s sein"),
                     QStringLiteral("Soll der eingegebene Wert wirklich kleiner als %s sein"));
}

RangeStep RangeMaxStep(double value, double maxwert, MinMaxTest test, const QString &customText,
                       const QString &limitText)
{
    if (!(value > maxwert))
        return {};
    return rangeStep(MaxReaction(test), maxwert, customText, limitText,
                     QStringLiteral("Der eingegebene Wert muß kleiner oder gleich %s sein"),
                     QStringLiteral("Soll der eingegebene Wert wirklich größer als %s sein"));
}

namespace {
const char *const kNotEmpty = "Feld darf nicht leer sein";
const char *const kNotZero = "Feld darf nicht leer und nicht 0 seinsein";

// Up to 15 significant digits, exponent form for extreme values, so a limit of 0.5 shows as "0,5"
// under a comma locale.
QString general(double v)
{
    QString s = QString::number(v, 'g', 15);
    s.replace(QLatin1Char('.'), LocaleDecimalSeparator());
    return s;
}

bool isNumber(FieldClass k)
{
    return k == FieldClass::Whole || k == FieldClass::Real;
}

ColourVerdict invalid(const QString &hint)
{
    return {ColourVerdict::Invalid, hint};
}

// If both tests hold, which needs minwert above maxwert, the upper-limit text wins as it is set
// last; inside the range the given hint stays.
QString outsideHint(double v, double minwert, double maxwert, QString hint)
{
    if (v < minwert)
        hint = QStringLiteral("Feld darf nicht kleiner als ") + general(minwert) + QStringLiteral(" sein");
    if (v > maxwert)
        hint = QStringLiteral("Feld darf nicht größer als ") + general(maxwert) + QStringLiteral(" sein");
    return hint;
}
} // namespace

// cnstNichtFaeben only tells read-only apart; the other modes answer the default verdict for
// read-only fields, except cnstFaerbenWennNull, which answers Valid. Kinds a mode does not judge
// also get the default verdict.
ColourVerdict FlexEditColour(TFehlerFaeben mode, bool ro, const FieldState &f, double minwert, double maxwert)
{
    const ColourVerdict valid{ColourVerdict::Valid, QString()};
    switch (mode) {
    case TFehlerFaeben::cnstNichtFaeben:
        return ro ? ColourVerdict{ColourVerdict::ReadOnlyLook, QString()} : valid;
    case TFehlerFaeben::cnstFaerbenWennNull:
        return f.isNull && !ro ? invalid(QString::fromUtf8(kNotEmpty)) : valid;
    case TFehlerFaeben::cnstFaerbenWenn0orLeer:
        if (ro)
            return {};
        if (f.isNull || (f.kind == FieldClass::Text && f.text.trimmed().isEmpty()))
            return invalid(QString::fromUtf8(kNotEmpty));
        if (isNumber(f.kind))
            return f.number == 0 ? invalid(QString::fromUtf8(kNotZero)) : valid;
        return f.kind == FieldClass::Text ? valid : ColourVerdict{};
    case TFehlerFaeben::cnstFaerbenWennOuter0orLeer:
        if (ro)
            return {};
        if (f.isNull || ((f.kind == FieldClass::Text || f.kind == FieldClass::DateTime) && f.text.trimmed().isEmpty()))
            return invalid(QString::fromUtf8(kNotEmpty));
        if (f.kind == FieldClass::Text || f.kind == FieldClass::DateTime)
            return valid;
        if (!isNumber(f.kind))
            return {};
        if (f.number != 0 && minwert <= f.number && f.number <= maxwert)
            return valid;
        // With minwert 1 and maxwert 10 a zero lies below minwert, so the range text replaces the
        // not-zero hint; with minwert -5 the zero is in range and keeps it.
        return invalid(
            outsideHint(f.number, minwert, maxwert, f.number == 0 ? QString::fromUtf8(kNotZero) : QString()));
    case TFehlerFaeben::cnstFaerbenWennOuter:
        if (ro)
            return {};
        if (f.isNull)
            return valid;
        if (!isNumber(f.kind))
            return {};
        if (minwert <= f.number && f.number <= maxwert)
            return valid;
        return invalid(outsideHint(f.number, minwert, maxwert, QString()));
    }
    return {};
}

// Mirrors FlexEditColour without a read-only flag, so a read-only field can still count as
// missing; in cnstFaerbenWennOuter a null field does not.
bool FlexEditMissing(TFehlerFaeben mode, const FieldState &f, double minwert, double maxwert)
{
    switch (mode) {
    case TFehlerFaeben::cnstNichtFaeben:
        return false;
    case TFehlerFaeben::cnstFaerbenWennNull:
        return f.isNull;
    case TFehlerFaeben::cnstFaerbenWenn0orLeer:
        return f.isNull || (f.kind == FieldClass::Text && f.text.trimmed().isEmpty()) ||
               (isNumber(f.kind) && f.number == 0);
    case TFehlerFaeben::cnstFaerbenWennOuter0orLeer:
        return f.isNull ||
               ((f.kind == FieldClass::Text || f.kind == FieldClass::DateTime) && f.text.trimmed().isEmpty()) ||
               (isNumber(f.kind) && (f.number == 0 || f.number < minwert || f.number > maxwert));
    case TFehlerFaeben::cnstFaerbenWennOuter:
        return !f.isNull && isNumber(f.kind) && (f.number < minwert || f.number > maxwert);
    }
    return false;
}

bool ThreeModeMissing(TFehlerFaeben mode, const FieldState &f)
{
    if (mode == TFehlerFaeben::cnstFaerbenWennNull)
        return f.isNull;
    if (mode == TFehlerFaeben::cnstFaerbenWenn0orLeer)
        return f.isNull || (f.kind == FieldClass::Text && f.text.trimmed().isEmpty()) ||
               (isNumber(f.kind) && f.number == 0);
    return false;
}

// Same answer as ThreeModeMissing, so colour and missing check agree.
bool ThreeModeShowsError(TFehlerFaeben mode, const FieldState &f)
{
    return ThreeModeMissing(mode, f);
}

// Only a null value counts; any non-null value, zero included, is not missing.
bool CheckBoxMissing(TFehlerFaeben mode, const FieldState &f)
{
    return (mode == TFehlerFaeben::cnstFaerbenWennNull || mode == TFehlerFaeben::cnstFaerbenWenn0orLeer) && f.isNull;
}

bool RadioGroupMissing(TFehlerFaeben mode, const FieldState &f)
{
    if (mode == TFehlerFaeben::cnstFaerbenWennNull)
        return f.isNull;
    if (mode == TFehlerFaeben::cnstFaerbenWenn0orLeer)
        return f.isNull || f.number <= 0;
    return false;
}

namespace {
// Refusal keeps the state and sets both flags; accepted keys set only the first, and keys left to
// default handling set neither.
KeyOutcome refuse(const EditState &s)
{
    return {true, true, s};
}

// A selection is replaced first: "1234" with start 1, length 2 and "9" gives "194", caret 2. The
// selection is then cleared.
EditState insertText(const EditState &s, const QString &what)
{
    EditState r = s;
    if (s.selectionStart >= 0 && s.selectionLength > 0) {
        r.text.remove(s.selectionStart, s.selectionLength);
        r.caret = s.selectionStart;
    }
    r.text.insert(r.caret, what);
    r.caret += int(what.size());
    r.selectionStart = -1;
    r.selectionLength = 0;
    return r;
}

// With isUnsigned a minus is still allowed unless refuseUnsignedSign is set; it needs the caret at
// 0 and no minus anywhere in the text.
bool signAllowed(const EditState &s, bool isUnsigned, bool refuseUnsignedSign)
{
    if (isUnsigned && refuseUnsignedSign)
        return false;
    return s.caret == 0 && !s.text.contains(QLatin1Char('-'));
}
} // namespace

KeyOutcome ApplyIntegerKey(const EditState &s, QChar key, bool isUnsigned, bool refuseUnsignedSign)
{
    if (key == QLatin1Char('\b') || key == QChar(0x7F) || key == QChar(0x1B))
        return {false, false, s};
    if (key.isDigit())
        return {true, false, insertText(s, QString(key))};
    if (key == QLatin1Char('-') && signAllowed(s, isUnsigned, refuseUnsignedSign))
        return {true, false, insertText(s, QString(key))};
    return refuse(s);
}

KeyOutcome ApplyFloatKey(const EditState &s, QChar key, int genauigkeit, bool isUnsigned, bool refuseUnsignedSign)
{
    const QChar sep = LocaleDecimalSeparator();
    const int sepPos = int(s.text.indexOf(sep));
    const bool hasSelection = s.selectionStart >= 0 && s.selectionLength > 0;
    if (key == QChar(0x1B))
        return {false, false, s};
    if (key == QLatin1Char('\b')) {
        // Backspace right after the separator drops it with the whole fraction: "12,50" with the
        // caret at 3 gives "12", caret 2.
        if (!hasSelection && sepPos >= 0 && s.caret == sepPos + 1) {
            EditState r = s;
            r.text = s.text.left(sepPos);
            r.caret = int(r.text.size());
            return {true, false, r};
        }
        return {false, false, s};
    }
    if (key == QChar(0x7F)) {
        if (hasSelection) {
            EditState r;
            return {true, false, r};
        }
        if (sepPos >= 0 && s.caret == sepPos) {
            EditState r = s;
            r.text = s.text.left(sepPos);
            r.caret = int(r.text.size());
            return {true, false, r};
        }
        return {false, false, s};
    }
    if (key == QLatin1Char('.') || key == QLatin1Char(',')) {
        // A second separator is refused unless the selection covers the existing one.
        if (sepPos >= 0 &&
            !(hasSelection && s.selectionStart <= sepPos && sepPos < s.selectionStart + s.selectionLength))
            return refuse(s);
        EditState base = s;
        if (hasSelection) {
            base.text.remove(s.selectionStart, s.selectionLength);
            base.caret = s.selectionStart;
            base.selectionStart = -1;
            base.selectionLength = 0;
        }
        EditState r = base;
        // A separator at the start gets a leading zero: "5" with the caret at 0 gives "0,5", caret
        // 2; "-5" with the caret at 1 gives "-0,5", caret 3.
        if (base.caret == 0) {
            r.text = QStringLiteral("0") + sep + base.text;
            r.caret = 2;
        } else if (base.caret == 1 && base.text.startsWith(QLatin1Char('-'))) {
            r.text = QStringLiteral("-0") + sep + base.text.mid(1);
            r.caret = 3;
        } else {
            r = insertText(base, QString(sep));
        }
        return {true, false, r};
    }
    if (key.isDigit()) {
        // The fraction holds at most genauigkeit + 1 digits: with 2 and "1,234" a digit at the end
        // is refused, while one typed at caret 3 drops the last digit, giving "1,293".
        if (!hasSelection && sepPos >= 0 && s.caret > sepPos) {
            const int fraction = int(s.text.size()) - sepPos - 1;
            if (fraction >= genauigkeit + 1) {
                if (s.caret == s.text.size())
                    return refuse(s);
                EditState shorter = s;
                shorter.text.chop(1);
                return {true, false, insertText(shorter, QString(key))};
            }
        }
        return {true, false, insertText(s, QString(key))};
    }
    if (key == QLatin1Char('-') && signAllowed(s, isUnsigned, refuseUnsignedSign))
        return {true, false, insertText(s, QString(key))};
    return refuse(s);
}
