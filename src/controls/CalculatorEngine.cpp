/*
 * Runs a desk calculator as a small state machine. The number being typed is kept as text with a
 * separate sign, and a pending operator and its left operand wait until the next operator or "="
 * applies them; a memory register sits beside them. command() handles typed characters and key()
 * the named keys. Both read the current number through displayValue() and write results back
 * through showValue(), which turns a value into display text or switches to Error. In Error, every
 * input is ignored except "C" through command().
 */
#include "controls/CalculatorEngine.h"

#include <cmath>
#include <cstdio>

// Unlike clear(), this also zeroes the operand and the memory.
void CalculatorEngine::reset()
{
    m_state = State::First;
    m_number = QStringLiteral("0");
    m_sign = QLatin1Char(' ');
    m_pending = QLatin1Char(' ');
    m_operand = 0;
    m_memory = 0;
    clear();
}

void CalculatorEngine::clear()
{
    m_state = State::First;
    m_number = QStringLiteral("0");
    m_sign = QLatin1Char(' ');
    // With "=" pending, the next operator takes the typed number as it is (the default branch in
    // command).
    m_pending = QLatin1Char('=');
}

// Only the first key after an operator, a result or a clear starts a new number with "0"; later
// keys in Entering extend the text already typed.
void CalculatorEngine::beginEntry()
{
    if (m_state == State::First) {
        m_state = State::Entering;
        m_number = QStringLiteral("0");
        m_sign = QLatin1Char(' ');
    }
}

void CalculatorEngine::error()
{
    m_state = State::Error;
    m_number = QStringLiteral("Error");
    m_sign = QLatin1Char(' ');
}

// Formats with ten decimals, then strips trailing zeros and a trailing point: 2.5 gives
// "2.5000000000", then "2.5". A tiny negative such as -0.00000000001 becomes "0", and its sign is
// dropped. A text of 27 or more characters without the sign (16 or more integer digits) or a value
// that is not finite leads to Error.
void CalculatorEngine::showValue(long double v)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%.10Lf", v);
    QString text = QString::fromLatin1(buffer);
    m_sign = QLatin1Char(' ');
    if (text.startsWith(QLatin1Char('-'))) {
        m_sign = QLatin1Char('-');
        text.remove(0, 1);
    }
    if (text.size() >= 27 || !std::isfinite(double(v))) {
        error();
        return;
    }
    while (text.contains(QLatin1Char('.')) && text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    if (text == QLatin1String("0"))
        m_sign = QLatin1Char(' ');
    m_number = text;
}

// Rebuilds the value from the sign and the text with strtold, so "12." reads as 12. In Error the
// value is 0.
long double CalculatorEngine::displayValue() const
{
    if (m_state == State::Error)
        return 0;
    const QString text = (m_sign == QLatin1Char('-') ? QStringLiteral("-") : QString()) + m_number;
    return std::strtold(text.toLatin1().constData(), nullptr);
}

QString CalculatorEngine::display() const
{
    return (m_memory != 0 ? QStringLiteral("M ") : QStringLiteral("  ")) +
           (m_sign == QLatin1Char('-') ? QStringLiteral("-") : QString()) + m_number;
}

void CalculatorEngine::command(QChar c)
{
    if (m_state == State::Error && c != QLatin1Char('C'))
        return;
    if (c.isDigit()) {
        beginEntry();
        // A lone "0" is replaced, so typing 0 and then 5 shows "5". The text stays under 63
        // characters.
        if (m_number == QLatin1String("0"))
            m_number = QString(c);
        else if (m_number.size() < 63)
            m_number += c;
        return;
    }
    switch (c.unicode()) {
    case '.':
    case ',':
        beginEntry();
        if (!m_number.contains(QLatin1Char('.')) && m_number.size() < 63)
            m_number += QLatin1Char('.');
        return;
    case '\b':
    case 0x1B:
        beginEntry();
        // After a result, beginEntry has already reset the text to "0", so removing a character
        // then shows 0.
        m_number.chop(1);
        if (m_number.isEmpty())
            m_number = QStringLiteral("0");
        return;
    case '+':
    case '-':
    case '*':
    case '/':
    case '=':
    case '%': {
        // The pending operation is applied only when a number was typed. Two operators in a row
        // just replace the pending one, and the operand stays what the display shows.
        if (m_state == State::Entering) {
            m_state = State::First;
            long double r = displayValue();
            // With * or /, the entry counts as a fraction: 200 * 5 % gives 200 × 0.05 = 10. With +
            // or -, it counts as a percentage of the operand: 200 + 5 % gives 200 + 10 = 210.
            if (c == QLatin1Char('%')) {
                if (m_pending == QLatin1Char('*') || m_pending == QLatin1Char('/'))
                    r = r / 100;
                else if (m_pending == QLatin1Char('+') || m_pending == QLatin1Char('-'))
                    r = m_operand * r / 100;
            }
            switch (m_pending.unicode()) {
            case '*':
                showValue(m_operand * r);
                break;
            case '+':
                showValue(m_operand + r);
                break;
            case '-':
                showValue(m_operand - r);
                break;
            case '/':
                if (r == 0)
                    error();
                else
                    showValue(m_operand / r);
                break;
            default:
                showValue(r);
                break;
            }
        }
        // The key just pressed becomes the pending operator and the result becomes the left
        // operand, so 2 + 3 * 4 = works from left to right: 5 * 4 = 20.
        m_pending = c;
        m_operand = displayValue();
        return;
    }
    case '_':
    case 0xB1: // ±
        // Flips the sign of whatever is shown without starting an entry.
        m_sign = m_sign == QLatin1Char('-') ? QLatin1Char(' ') : QLatin1Char('-');
        return;
    case 'C':
        clear();
        return;
    case 'P':
        beginEntry();
        // Pi is loaded as text and also becomes the operand. The state returns to First, so the
        // next digit starts a new number.
        m_number = QStringLiteral("3.1415926536");
        m_sign = QLatin1Char(' ');
        m_operand = displayValue();
        m_state = State::First;
        return;
    default:
        return;
    }
}

void CalculatorEngine::key(Key k)
{
    // In Error, the named keys do nothing; only "C" through command() leaves this state.
    if (m_state == State::Error)
        return;
    const long double v = displayValue();
    switch (k) {
    case Key::MC:
        m_memory = 0;
        m_operand = v;
        m_state = State::First;
        break;
    // The recalled value stays in Entering state, so the next operator applies it like a typed
    // number.
    case Key::MR:
        beginEntry();
        showValue(m_memory);
        break;
    case Key::XM:
        m_memory = v;
        m_operand = v;
        m_state = State::First;
        break;
    case Key::MPlus:
    case Key::MMinus:
        m_memory = k == Key::MPlus ? m_memory + v : m_memory - v;
        m_operand = v;
        m_state = State::First;
        break;
    case Key::RND:
        // In the default rounding mode, halves go to the even neighbour: 2.5 gives 2 and 3.5 gives
        // 4.
        showValue(std::nearbyint(double(v)));
        m_operand = displayValue();
        m_state = State::First;
        break;
    case Key::RD2:
        // Rounds to two decimals by way of hundredths: 1.234 gives 123.4, then 123, then 1.23.
        showValue(std::nearbyint(double(v * 100)) / 100.0L);
        m_operand = displayValue();
        m_state = State::First;
        break;
    case Key::Reciprocal:
        if (v == 0) {
            error();
            return;
        }
        beginEntry();
        showValue(1 / v);
        m_operand = displayValue();
        m_state = State::First;
        break;
    case Key::Square:
        // The value is read before the entry starts, so a result on display is squared too.
        beginEntry();
        showValue(v * v);
        m_operand = displayValue();
        break;
    case Key::Sqrt:
        // A negative value has no square root here, so it leads to Error.
        if (v < 0) {
            error();
            return;
        }
        beginEntry();
        showValue(std::sqrt(v));
        m_operand = displayValue();
        break;
    }
}
