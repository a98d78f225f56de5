/*
 * Drives CalculatorEngine through command() with key characters and through key() with named keys,
 * then checks display(), whose first two characters are blanks, or M while memory holds a value.
 */
#include "controls/CalculatorEngine.h"

#include <gtest/gtest.h>

namespace {
QString run(CalculatorEngine &e, const QString &keys)
{
    for (QChar c : keys)
        e.command(c);
    return e.display();
}
} // namespace

TEST(Calculator, arithmeticFromLeftToRight)
{
    const struct
    {
        const char *keys;
        const char *display;
    } cases[] = {{"2+3*4=", "  20"},   {"200+10%", "  220"},
                 {"200*10%", "  20"},  {"1/3=", "  0.3333333333"},
                 {"5-8=", "  -3"},     {"1.5*2=", "  3"},
                 {"12\b3", "  13"},    {"7_", "  -7"},
                 {"2..5+1=", "  3.5"}, {"P", "  3.1415926536"},
                 {"9/0=", "  Error"},  {"9/0=5+1", "  Error"},
                 {"9/0=C", "  0"},     {"99999999999999999*10=", "  Error"}};
    for (const auto &c : cases) {
        // A fresh engine per case keeps the cases independent.
        CalculatorEngine e;
        EXPECT_EQ(run(e, QString::fromUtf8(c.keys)).toStdString(), c.display) << c.keys;
    }
}

TEST(Calculator, memoryAndFunctions)
{
    CalculatorEngine e;
    run(e, QStringLiteral("5"));
    e.key(CalculatorEngine::Key::MPlus);
    e.command(QLatin1Char('C'));
    EXPECT_EQ(e.display(), QStringLiteral("M 0"));
    e.key(CalculatorEngine::Key::MR);
    EXPECT_EQ(e.display(), QStringLiteral("M 5"));
    e.key(CalculatorEngine::Key::MC);
    EXPECT_EQ(e.display(), QStringLiteral("  5"));

    CalculatorEngine f;
    run(f, QStringLiteral("2.5"));
    // RND turns 2.5 into 2 and RD2 rounds 3.456 to 3.46.
    f.key(CalculatorEngine::Key::RND);
    EXPECT_EQ(f.display(), QStringLiteral("  2"));
    run(f, QStringLiteral("C3.456"));
    f.key(CalculatorEngine::Key::RD2);
    EXPECT_EQ(f.display(), QStringLiteral("  3.46"));
    run(f, QStringLiteral("C4"));
    f.key(CalculatorEngine::Key::Reciprocal);
    EXPECT_EQ(f.display(), QStringLiteral("  0.25"));
    run(f, QStringLiteral("C0"));
    f.key(CalculatorEngine::Key::Reciprocal);
    EXPECT_EQ(f.display(), QStringLiteral("  Error"));
    run(f, QStringLiteral("C3+4="));
    f.key(CalculatorEngine::Key::Square);
    EXPECT_EQ(f.display(), QStringLiteral("  49")) << "a result on display is squared";
    f.key(CalculatorEngine::Key::Sqrt);
    EXPECT_EQ(f.display(), QStringLiteral("  7"));
}
