// Decisions of the data-entry controls that need no widget: number texts, ranges, colouring, keys.
#pragma once

#include <QChar>
#include <QString>
#include <QVariant>

enum class TLeerErlaubt { NichtErlaubt, Erlaubt };
enum class TDatenTyp { dtString, dtInteger, dtFloat, dtJahr, dtDatum };
enum class TFehlerFaeben {
    cnstNichtFaeben,
    cnstFaerbenWennNull,
    cnstFaerbenWenn0orLeer,
    cnstFaerbenWennOuter0orLeer,
    cnstFaerbenWennOuter
};
enum class TOKBitBTNReAktion { raOK, raSaveOK, raCancel };
enum class TAufNulltesten { NullTesten, NichtNullTesten };
enum class TIsZeilenGrid { ZeilenGrid, NoZeilengrid };
enum class TTabsSichtbar { Sichtbar, NichtSichtbar };

// Reaction to a value outside its range.
enum class RangeReaction { Free, Korr, MKor, Grenz, Frag };

// The 25 combinations Max_<a>_Min_<b>; ordinal = 5 × b + a.
enum MinMaxTest : int {
    Max_Free_Min_Free,
    Max_Korr_Min_Free,
    Max_MKor_Min_Free,
    Max_Grenz_Min_Free,
    Max_Frag_Min_Free,
    Max_Free_Min_Korr,
    Max_Korr_Min_Korr,
    Max_MKor_Min_Korr,
    Max_Grenz_Min_Korr,
    Max_Frag_Min_Korr,
    Max_Free_Min_MKor,
    Max_Korr_Min_MKor,
    Max_MKor_Min_MKor,
    Max_Grenz_Min_MKor,
    Max_Frag_Min_MKor,
    Max_Free_Min_Grenz,
    Max_Korr_Min_Grenz,
    Max_MKor_Min_Grenz,
    Max_Grenz_Min_Grenz,
    Max_Frag_Min_Grenz,
    Max_Free_Min_Frag,
    Max_Korr_Min_Frag,
    Max_MKor_Min_Frag,
    Max_Grenz_Min_Frag,
    Max_Frag_Min_Frag
};
inline RangeReaction MinReaction(MinMaxTest t)
{
    return RangeReaction(int(t) / 5);
}
inline RangeReaction MaxReaction(MinMaxTest t)
{
    return RangeReaction(int(t) % 5);
}

// Colours of the controls.
namespace ControlColors {
inline constexpr unsigned Normal = 0xFFFFFF;
inline constexpr unsigned ReadOnly = 0xFCFCC2;    // (252, 252, 194)
inline constexpr unsigned Error = 0xF3AFAF;       // (243, 175, 175)
inline constexpr unsigned MissingMark = 0xFADADA; // (250, 218, 218)
} // namespace ControlColors

QChar LocaleDecimalSeparator();

// Normalised texts of the number edits.
QString NormalizeIntegerText(const QString &text, bool isUnsigned);
QString NormalizeFloatText(const QString &text, int genauigkeit, bool isUnsigned);
// Fixed-point text with exactly `decimals` decimals and the locale separator, rounded half away from zero.
QString FixedText(double value, int decimals);
// Value of a normalised or typed number text (decimal comma or point); ok=false when it is none.
double NumberValue(const QString &text, bool *ok = nullptr);
// Year expansion of a TDBFlexEdit with dtJahr and of TJahrEdit.
int ExpandFlexYear(int n);
int ExpandJahrEdit(int n);
// The answer of the year question for its entry: empty is 0 (nothing entered), -1 stays -1
// (the callers' "Abbruch"), 0 to 99 become full years as in the year edit, others stay.
int YearOfEntry(const QString &text);

// Delphi-style format with one string argument: "%s" is the argument, "%%" a percent sign.
QString FormatWithArgument(const QString &format, const QString &argument);
QString RangeMessageText(const QString &custom, const QString &defaultText);

// One step of the range test: what the control has to do.
struct RangeStep
{
    enum Kind { None, Correct, WarnThenCorrect, WarnKeepFocus, Ask } kind = None;
    double limit = 0; // the value to correct to
    QString message;  // warning or question text
};
// Minimum step, then (on the possibly corrected value) maximum step.
RangeStep RangeMinStep(double value, double minwert, MinMaxTest test, const QString &customText,
                       const QString &limitText);
RangeStep RangeMaxStep(double value, double maxwert, MinMaxTest test, const QString &customText,
                       const QString &limitText);

// Field value classes for colouring and missing tests.
enum class FieldClass { Text, Whole, Real, DateTime, Other };
struct FieldState
{
    bool isNull = true;
    FieldClass kind = FieldClass::Other;
    double number = 0;
    QString text;
};

struct ColourVerdict
{
    enum Kind { NoChange, Valid, Invalid, ReadOnlyLook } kind = NoChange;
    QString hint;
};
// RefreshErrorColour of TDBFlexEdit.
ColourVerdict FlexEditColour(TFehlerFaeben mode, bool ro, const FieldState &field, double minwert, double maxwert);
// Missing test of TDBFlexEdit.
bool FlexEditMissing(TFehlerFaeben mode, const FieldState &field, double minwert, double maxwert);
// Missing test of TDBStringEdit, THDBComboBox, THDBLookUpComboBox (three-mode controls).
bool ThreeModeMissing(TFehlerFaeben mode, const FieldState &field);
bool CheckBoxMissing(TFehlerFaeben mode, const FieldState &field);
bool RadioGroupMissing(TFehlerFaeben mode, const FieldState &field);
// Error background of the three-mode controls (TDBStringEdit, combo boxes).
bool ThreeModeShowsError(TFehlerFaeben mode, const FieldState &field);

// Typing into number edits.
struct EditState
{
    QString text;
    int caret = 0;
    int selectionStart = -1; // -1: no selection
    int selectionLength = 0;
};
struct KeyOutcome
{
    bool consumed = false; // the key was handled here (text replaced), or refused
    bool beep = false;
    EditState state;
};
// key: the typed character, or '\b' for Backspace, QChar(0x7F) for Delete.
KeyOutcome ApplyFloatKey(const EditState &state, QChar key, int genauigkeit, bool isUnsigned, bool refuseUnsignedSign);
KeyOutcome ApplyIntegerKey(const EditState &state, QChar key, bool isUnsigned, bool refuseUnsignedSign);
