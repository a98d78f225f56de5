/*
 * Keeps each shared flag and hook in a function-local static, created on first call, so every
 * caller reads and replaces the same object through the returned reference. Defaults do nothing or
 * answer a neutral value; the beep hook sounds the system beep.
 */
#include "controls/ControlHooks.h"

#include <QApplication>

namespace ControlHooks {

bool &ModifiedSinceEntry()
{
    static bool flag = false;
    return flag;
}

std::function<void(const QString &)> &HintHook()
{
    static std::function<void(const QString &)> hook = [](const QString &) {};
    return hook;
}

std::function<double()> &CalculatorHook()
{
    static std::function<double()> hook = [] { return 0.0; };
    return hook;
}

std::function<void()> &ClipboardCalculatorHook()
{
    static std::function<void()> hook = [] {};
    return hook;
}

std::function<std::optional<QDate>(const QDate &)> &DatePickerHook()
{
    static std::function<std::optional<QDate>(const QDate &)> hook = [](const QDate &) { return std::nullopt; };
    return hook;
}

std::function<void()> &BeepHook()
{
    static std::function<void()> hook = [] { QApplication::beep(); };
    return hook;
}

std::function<void(QAbstractItemModel *)> &ModelCreatedHook()
{
    static std::function<void(QAbstractItemModel *)> hook = [](QAbstractItemModel *) {};
    return hook;
}

void Beep()
{
    BeepHook()();
}

void Hint(const QString &text)
{
    // Calling an empty std::function throws bad_function_call, so a hook assigned an empty
    // function is skipped here.
    if (HintHook())
        HintHook()(text);
}

} // namespace ControlHooks
