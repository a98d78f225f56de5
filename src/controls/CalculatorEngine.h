// Arithmetic of the desk calculator, without its window.
#pragma once

#include <QString>

class CalculatorEngine
{
public:
    enum class State { First, Entering, Error };

    CalculatorEngine() { reset(); }
    // State when the window is shown.
    void reset();
    // One command character (upper case): digits, ".", ",", '\b' or Escape (remove last), "+", "-", "*",
    // "/", "=", "%", "_" (sign), "C", "P" (pi); and the named keys below.
    void command(QChar c);
    enum class Key { MC, MR, XM, MMinus, MPlus, RD2, RND, Sqrt, Square, Reciprocal };
    void key(Key k);

    // The display: "M " when the memory is not 0, else two blanks, then the sign and the number.
    QString display() const;
    long double displayValue() const;
    State state() const { return m_state; }
    QString numberText() const { return m_number; }
    long double memory() const { return m_memory; }

private:
    void beginEntry();
    void showValue(long double v);
    void error();
    void clear();

    State m_state = State::First;
    QString m_number;
    QChar m_sign = QLatin1Char(' ');
    QChar m_pending = QLatin1Char(' ');
    long double m_operand = 0;
    long double m_memory = 0;
};
