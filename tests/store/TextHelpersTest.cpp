/*
 * Exercises the helpers that format, parse and shape numbers and text in German conventions. These
 * include fixed-point formatting with a comma, strict parsing of German and dot-separated numbers,
 * padding and line flattening, and OEM to ANSI conversion. The checksum used for check lines in
 * text files is also covered, along with Windows-1252 output and the check of the system's
 * regional settings. The tests rely on the German formats installed by the test main, and they
 * record dialogs instead of showing them.
 */
#include "store/TextHelpers.h"

#include "ScriptedDialogs.h"
#include "store/RegionalSettings.h"
#include "store/Win1252.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// One parameter row: how many decimals to show, the value, and the exact text expected.
struct FixedCase
{
    int decimals;
    double x;
    const char *expected;
};

// An empty fixture; its cases come from the instantiation below.
class FormatFixedTest : public ::testing::TestWithParam<FixedCase>
{
};

TEST_P(FormatFixedTest, formats)
{
    const FixedCase c = GetParam();
    // Converting to std::string lets gtest print both texts when they differ.
    EXPECT_EQ(FormatFixed(c.decimals, c.x).toStdString(), c.expected);
}

// With zero decimals a half goes to the even neighbour (2.5 gives 2, 3.5 gives 4), yet 2.675 at
// two places gives 2,68 and -0.0005 at three gives -0,001.
INSTANTIATE_TEST_SUITE_P(Examples, FormatFixedTest,
                         ::testing::Values(FixedCase{2, 3.14159, "3,14"}, FixedCase{2, 0.05, "0,05"},
                                           FixedCase{1, -2.5, "-2,5"}, FixedCase{2, 2.675, "2,68"},
                                           FixedCase{1, 0.04, "0,0"}, FixedCase{3, -0.0005, "-0,001"},
                                           FixedCase{0, 2.5, "2"}, FixedCase{0, 3.5, "4"}, FixedCase{0, -7.2, "-7"},
                                           FixedCase{4, 12.34567, "12,3457"}, FixedCase{8, 1.5, "1,50000000"},
                                           FixedCase{2, 1234567.891, "1234567,89"}, FixedCase{2, 0, "0,00"}));

TEST(TextHelpers, shortFormsMatchTheGeneralForm)
{
    EXPECT_EQ(FormatFixed1(2.25), FormatFixed(1, 2.25));
    EXPECT_EQ(FormatFixed2(2.255), FormatFixed(2, 2.255));
    EXPECT_EQ(FormatFixed3(1.0), QStringLiteral("1,000"));
    // 0.00005 at four places rounds up to 0,0001 rather than down to zero.
    EXPECT_EQ(FormatFixed4(0.00005), QStringLiteral("0,0001"));
    EXPECT_EQ(FormatRounded(2.5), QStringLiteral("2"));
    EXPECT_EQ(FormatRounded(170.6), QStringLiteral("171"));
}

TEST(TextHelpers, decimalSeparators)
{
    EXPECT_EQ(ToLocalDecimal(QStringLiteral("12.5")), QStringLiteral("12,5"));
    // Empty input does not stay empty; both directions give a zero with one decimal.
    EXPECT_EQ(ToLocalDecimal(QString()), QStringLiteral("0,0"));
    EXPECT_EQ(ToDotDecimal(QString()), QStringLiteral("0.0"));
    EXPECT_EQ(ToDotDecimal(QStringLiteral("1,25")), QStringLiteral("1.25"));
}

TEST(TextHelpers, numberReadingIsStrictPerForm)
{
    double d = 0;
    // Dots are thousands groups of exactly three digits; 1.23 and 1.2345 fail, and no exponent is
    // accepted.
    EXPECT_TRUE(ParseGermanNumber(QStringLiteral("12.345.678,25"), &d));
    EXPECT_DOUBLE_EQ(d, 12345678.25);
    EXPECT_TRUE(ParseGermanNumber(QStringLiteral(",5"), &d));
    EXPECT_DOUBLE_EQ(d, 0.5);
    for (const char *bad : {"", "-", ",", "1.23", "1.2345", "abc", "1,2,3", "1e3"})
        EXPECT_FALSE(ParseGermanNumber(QString::fromLatin1(bad), &d)) << bad;
    EXPECT_TRUE(ParseDotNumber(QStringLiteral("1e3"), &d));
    EXPECT_DOUBLE_EQ(d, 1000);
    // The dot form tolerates surrounding spaces and an exponent, but it rejects commas, grouping,
    // inf, nan and trailing letters.
    EXPECT_TRUE(ParseDotNumber(QStringLiteral(" -.5 "), &d));
    EXPECT_DOUBLE_EQ(d, -0.5);
    for (const char *bad : {"", ".", "1,5", "1.234.567", "inf", "nan", "12a"})
        EXPECT_FALSE(ParseDotNumber(QString::fromLatin1(bad), &d)) << bad;
}

TEST(TextHelpers, textShaping)
{
    // Tab, CR and LF each become one space, so CR LF yields two spaces.
    EXPECT_EQ(FlattenLineBreaks(QStringLiteral("a\tb\r\nc")), QStringLiteral("a b  c"));
    // The text is trimmed before padding; text longer than the width is returned whole.
    EXPECT_EQ(PadLeft(QStringLiteral(" 42 "), 5), QStringLiteral("   42"));
    EXPECT_EQ(PadLeft(QStringLiteral("123456"), 3), QStringLiteral("123456"));
    EXPECT_EQ(ZeroPad(QStringLiteral("12345"), 12), QStringLiteral("000000012345"));
    // The second argument is divided by the first (10 / 4 = 2.5); a zero divisor gives 0 instead
    // of infinity.
    EXPECT_DOUBLE_EQ(SafeDivide(4, 10), 2.5);
    EXPECT_DOUBLE_EQ(SafeDivide(0, 10), 0.0);
}

TEST(TextHelpers, oemTextBecomesGerman)
{
    const QByteArray dos("M\x81hle \x84 \x8E \x94 \x99 \x9A Stra\xE1"
                         "e \xF5 \xF8 \xFC \xFD \xEF x");
    // The trailing x shows that plain ASCII passes through unchanged.
    EXPECT_EQ(OemToAnsiText(dos), QStringLiteral("Mühle ä Ä ö Ö Ü Straße § ° ³ ² ´ x"));
}

TEST(TextHelpers, checkCode)
{
    // Blank text gives 0, and surrounding whitespace and line breaks are ignored before the code
    // is computed.
    EXPECT_EQ(CheckCode(QString()), 0);
    EXPECT_EQ(CheckCode(QStringLiteral("   ")), 0);
    EXPECT_EQ(CheckCode(QStringLiteral("abc")), CheckCode(QStringLiteral("  abc\r\n")));
    EXPECT_NE(CheckCode(QStringLiteral("abc")), CheckCode(QStringLiteral("abd")));
    // ((97 * 131 + 98) * 131 + 99) mod 9999991
    EXPECT_EQ(CheckCode(QStringLiteral("abc")), (((97 * 131) + 98) * 131 + 99) % 9999991);
    // Umlauts count with their Windows-1252 byte.
    EXPECT_EQ(CheckCode(QStringLiteral("ü")), 0xFC);
    // A long text stays in range (no overflow in 32-bit arithmetic).
    const int code = CheckCode(QString(5000, QChar(0xFF)));
    // 5000 bytes of 0xFF would overflow a 32-bit running value if the modulus were not applied at
    // each step.
    EXPECT_GT(code, 0);
    EXPECT_LT(code, 9999991);
}

TEST(TextHelpers, appendCheckLineWritesTheCodeWithoutLineBreak)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Ertraege.txt"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Kultur\tErtrag\r\nWeizen\t80,5\r\n");
    f.close();
    ASSERT_TRUE(AppendCheckLine(file));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray all = f.readAll();
    const QByteArray body("Kultur\tErtrag\r\nWeizen\t80,5\r\n");
    // The check line adds exactly ten bytes: the code of the body's bytes, right-aligned, with no
    // line break.
    ASSERT_EQ(all.size(), body.size() + 10);
    EXPECT_TRUE(all.startsWith(body));
    EXPECT_EQ(all.mid(body.size()), PadLeft(QString::number(CheckCodeOfBytes(body)), 10).toLatin1());
}

TEST(Win1252, writerEncodesAndEndsLinesWithCrLf)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    Win1252Writer w(buffer);
    // writeLine ends with CR LF while write adds nothing; the euro sign becomes a single byte.
    w.writeLine(QStringLiteral("Grünland €"));
    w.write(QStringLiteral("a\u0142b")); // ł is not in Windows-1252
    EXPECT_EQ(buffer.data(), QByteArray("Gr\xFCnland \x80\r\na?b"));
    // Characters outside Windows-1252 become '?' and are counted.
    EXPECT_EQ(w.replacedCharacters(), 1);
    EXPECT_EQ(FromWin1252(QByteArray("\x80\x84\xFC")), QStringLiteral("€„ü"));
}

TEST(RegionalSettings, germanFormatsPassAndOthersAreReported)
{
    ScriptedDialogsGuard dialogs;
    // Under the German formats installed by the test main, the default check reports nothing and
    // shows no dialog.
    EXPECT_FALSE(CheckRegionalSettings());
    EXPECT_TRUE(dialogs->shown().empty());
    RegionalSettings us = EffectiveRegionalSettings();
    us.decimalSeparator = QLatin1Char('.');
    // A true result means a problem was found and exactly one message was shown.
    EXPECT_TRUE(CheckRegionalSettings(us));
    ASSERT_EQ(dialogs->shown().size(), 1u);
    EXPECT_TRUE(dialogs->texts().first().startsWith(QStringLiteral("Fehlerhafte Ländereinstellung gefunden.")));
}
