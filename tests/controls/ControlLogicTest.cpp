/*
 * Tests the rules behind the edit controls: how number texts are normalized, how two-digit years
 * expand, which reaction and message a MinMaxTest value gives when a bound is crossed, how keys
 * change an EditState, and when a field is coloured or counts as missing. Each case calls the
 * functions with plain values, so no widget is needed.
 */
#include "controls/ControlLogic.h"

#include <gtest/gtest.h>

TEST(ControlLogic, wholeNumberTexts)
{
    const struct
    {
        const char *in;
        bool isUnsigned;
        const char *out;
    } cases[] = {{"-0042", false, "-42"}, {"-0042", true, "42"}, {"", false, "0"},   {"abc", false, "0"},
                 {"-0", false, "0"},      {"1-2", false, "12"},  {"00", false, "0"}, {"12a3", false, "123"},
                 {"-", false, "0"},       {"007", true, "7"}};
    for (const auto &c : cases)
        EXPECT_EQ(NormalizeIntegerText(QString::fromUtf8(c.in), c.isUnsigned).toStdString(), c.out) << c.in;
}

TEST(ControlLogic, realNumberTexts)
{
    const struct
    {
        const char *in;
        int decimals;
        bool isUnsigned;
        const char *out;
    } cases[] = {{"12,346", 2, false, "12,35"}, {"1.2.3", 2, false, "1,23"}, {"3,5", 2, false, "3,50"},
                 {"abc", 2, false, "0,00"},     {",5", 2, false, "0,50"},    {"", 2, false, "0,00"},
                 {"-1,005", 2, false, "-1,01"}, {"-1,5", 2, true, "1,50"},   {"7", 0, false, "7"},
                 {"2,675", 2, false, "2,68"},   {"-", 1, false, "0,0"},      {"1e5", 1, false, "15,0"}};
    for (const auto &c : cases)
        EXPECT_EQ(NormalizeFloatText(QString::fromUtf8(c.in), c.decimals, c.isUnsigned).toStdString(), c.out) << c.in;
}

TEST(ControlLogic, yearExpansion)
{
    // ExpandFlexYear puts 24 and 50 into the 2000s and 51 into the 1900s, ExpandJahrEdit switches
    // between 30 and 31, and four-digit years and -1 pass unchanged.
    EXPECT_EQ(ExpandFlexYear(24), 2024);
    EXPECT_EQ(ExpandFlexYear(50), 2050);
    EXPECT_EQ(ExpandFlexYear(51), 1951);
    EXPECT_EQ(ExpandFlexYear(100), 2000);
    EXPECT_EQ(ExpandFlexYear(2021), 2021);
    EXPECT_EQ(ExpandJahrEdit(30), 2030);
    EXPECT_EQ(ExpandJahrEdit(31), 1931);
    EXPECT_EQ(ExpandJahrEdit(-1), -1);
    EXPECT_EQ(ExpandJahrEdit(2024), 2024);
}

TEST(ControlLogic, rangeReactionsFollowTheOrdinal)
{
    EXPECT_EQ(MinReaction(Max_Free_Min_Korr), RangeReaction::Korr);
    EXPECT_EQ(MaxReaction(Max_Korr_Min_Free), RangeReaction::Korr);
    EXPECT_EQ(int(Max_Grenz_Min_Grenz), 18);
    EXPECT_EQ(int(Max_Frag_Min_Frag), 24);
    // Each of the 25 MinMaxTest values gives the reaction to a too-large value as t % 5 and to a
    // too-small value as t / 5, in the order of expected; Max_Grenz_Min_Grenz is 18, giving 3 and
    // 3, both WarnKeepFocus.
    for (int t = 0; t < 25; ++t) {
        const auto test = MinMaxTest(t);
        // 0 lies below the lower bound 1 and 9 above the upper bound 5; a value equal to its bound
        // gets None in every mode.
        const RangeStep below = RangeMinStep(0, 1, test, QString(), QStringLiteral("1"));
        const RangeStep above = RangeMaxStep(9, 5, test, QString(), QStringLiteral("5"));
        const RangeStep::Kind expected[] = {RangeStep::None, RangeStep::Correct, RangeStep::WarnThenCorrect,
                                            RangeStep::WarnKeepFocus, RangeStep::Ask};
        EXPECT_EQ(below.kind, expected[t / 5]) << t;
        EXPECT_EQ(above.kind, expected[t % 5]) << t;
        EXPECT_EQ(RangeMinStep(1, 1, test, QString(), QString()).kind, RangeStep::None);
        EXPECT_EQ(RangeMaxStep(5, 5, test, QString(), QString()).kind, RangeStep::None);
    }
}

TEST(ControlLogic, rangeTexts)
{
    // An empty or blank custom text falls back to a built message that shows the bound text as
    // given (8, 40,00); a custom text has its doubled percent signs reduced to one.
    EXPECT_EQ(RangeMinStep(5, 8, Max_Free_Min_Grenz, QString(), QStringLiteral("8")).message,
              QStringLiteral("Der eingegebene Wert muß größer oder gleich 8 sein"));
    EXPECT_EQ(RangeMinStep(5, 8, Max_Free_Min_Frag, QStringLiteral("  "), QStringLiteral("8")).message,
              QStringLiteral("Soll der eingegebene Wert wirklich kleiner als 8 sein"));
    EXPECT_EQ(RangeMaxStep(45, 40, Max_MKor_Min_Free, QString(), QStringLiteral("40,00")).message,
              QStringLiteral("Der eingegebene Wert muß kleiner oder gleich 40,00 sein"));
    EXPECT_EQ(
        RangeMaxStep(45, 40, Max_Frag_Min_Free,
                     QStringLiteral("Achtung Rohproteingehalt außerhalb des normalen Bereichs (8-40%%), Fortfahren?"),
                     QStringLiteral("40"))
            .message,
        QStringLiteral("Achtung Rohproteingehalt außerhalb des normalen Bereichs (8-40%), Fortfahren?"));
}

TEST(ControlLogic, typingRealNumbers)
{
    auto type = [](const QString &start, int caret, QChar key, int decimals = 2) {
        EditState s;
        s.text = start;
        s.caret = caret;
        return ApplyFloatKey(s, key, decimals, false, false);
    };
    // A third decimal can be typed, a fourth is refused with a beep.
    KeyOutcome third = type(QStringLiteral("12,34"), 5, QLatin1Char('6'));
    EXPECT_EQ(third.state.text, QStringLiteral("12,346"));
    EXPECT_FALSE(third.beep);
    EXPECT_TRUE(type(QStringLiteral("12,346"), 6, QLatin1Char('7')).beep);
    // Inside the full fraction the last digit gives way.
    EXPECT_EQ(type(QStringLiteral("12,346"), 3, QLatin1Char('9')).state.text, QStringLiteral("12,934"));
    // A dot counts as the decimal comma, and a comma at the start of the number gets a leading 0,
    // after the minus if there is one.
    EXPECT_EQ(type(QStringLiteral("5"), 0, QLatin1Char('.')).state.text, QStringLiteral("0,5"));
    EXPECT_EQ(type(QStringLiteral("-5"), 1, QLatin1Char(',')).state.text, QStringLiteral("-0,5"));
    EXPECT_TRUE(type(QStringLiteral("1,5"), 3, QLatin1Char(',')).beep);
    EXPECT_TRUE(type(QStringLiteral("1"), 1, QLatin1Char('x')).beep);
    // Deleting the comma, by backspace behind it or delete in front of it, drops the fraction as
    // well and leaves the caret where the comma was.
    KeyOutcome back = type(QStringLiteral("12,34"), 3, QLatin1Char('\b'));
    EXPECT_EQ(back.state.text, QStringLiteral("12"));
    EXPECT_EQ(back.state.caret, 2);
    EXPECT_EQ(type(QStringLiteral("12,34"), 2, QChar(0x7F)).state.text, QStringLiteral("12"));
    EditState unsignedSign;
    EXPECT_TRUE(ApplyFloatKey(unsignedSign, QLatin1Char('-'), 2, true, true).beep);
    EXPECT_FALSE(ApplyFloatKey(unsignedSign, QLatin1Char('-'), 2, true, false).beep);
    EXPECT_TRUE(ApplyIntegerKey(unsignedSign, QLatin1Char('a'), false, false).beep);
    EditState minusTwice{QStringLiteral("-1"), 0};
    EXPECT_TRUE(ApplyIntegerKey(minusTwice, QLatin1Char('-'), false, false).beep);
}

TEST(ControlLogic, colouringAndMissingOfTheFlexEdit)
{
    FieldState null;
    null.kind = FieldClass::Real;
    FieldState zero{false, FieldClass::Real, 0, QStringLiteral("0")};
    FieldState five{false, FieldClass::Real, 5, QStringLiteral("5")};
    FieldState blank{false, FieldClass::Text, 0, QStringLiteral("  ")};
    EXPECT_EQ(FlexEditColour(TFehlerFaeben::cnstFaerbenWenn0orLeer, false, zero, 0, 0).hint,
              QStringLiteral("Feld darf nicht leer und nicht 0 seinsein"));
    EXPECT_EQ(FlexEditColour(TFehlerFaeben::cnstFaerbenWenn0orLeer, false, blank, 0, 0).hint,
              QStringLiteral("Feld darf nicht leer sein"));
    // With the second argument set, zero is left uncoloured in the 0-or-empty mode, and a null
    // field is Valid in the null mode.
    EXPECT_EQ(FlexEditColour(TFehlerFaeben::cnstFaerbenWenn0orLeer, true, zero, 0, 0).kind, ColourVerdict::NoChange);
    EXPECT_EQ(FlexEditColour(TFehlerFaeben::cnstFaerbenWennNull, true, null, 0, 0).kind, ColourVerdict::Valid);
    // Out-of-range hints name the crossed bound in German form (4,5); a null field is not coloured
    // in the Outer mode.
    EXPECT_EQ(FlexEditColour(TFehlerFaeben::cnstFaerbenWennOuter0orLeer, false, five, 8, 40).hint,
              QStringLiteral("Feld darf nicht kleiner als 8 sein"));
    EXPECT_EQ(FlexEditColour(TFehlerFaeben::cnstFaerbenWennOuter, false, five, 0, 4.5).hint,
              QStringLiteral("Feld darf nicht größer als 4,5 sein"));
    EXPECT_EQ(FlexEditColour(TFehlerFaeben::cnstFaerbenWennOuter, false, null, 0, 4.5).kind, ColourVerdict::Valid);
    // 5 under the lower bound 8 counts as missing in the Outer-or-empty mode; null does not count
    // in the Outer mode or with colouring off, and zero counts in the 0-or-empty mode but not in
    // the null mode.
    EXPECT_TRUE(FlexEditMissing(TFehlerFaeben::cnstFaerbenWennOuter0orLeer, five, 8, 40));
    EXPECT_FALSE(FlexEditMissing(TFehlerFaeben::cnstFaerbenWennOuter, null, 8, 40));
    EXPECT_FALSE(FlexEditMissing(TFehlerFaeben::cnstNichtFaeben, null, 0, 0));
    EXPECT_TRUE(ThreeModeMissing(TFehlerFaeben::cnstFaerbenWenn0orLeer, zero));
    EXPECT_FALSE(ThreeModeMissing(TFehlerFaeben::cnstFaerbenWennOuter, null));
    EXPECT_TRUE(RadioGroupMissing(TFehlerFaeben::cnstFaerbenWenn0orLeer, zero));
    EXPECT_FALSE(RadioGroupMissing(TFehlerFaeben::cnstFaerbenWennNull, zero));
    EXPECT_TRUE(CheckBoxMissing(TFehlerFaeben::cnstFaerbenWenn0orLeer, null));
}
