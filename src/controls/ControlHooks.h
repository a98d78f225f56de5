// State and hooks shared by all controls of the library.
#pragma once

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

class QAbstractItemModel;

namespace ControlHooks {

// Set when the focused control's text differs from its text at entry; Escape looks at it.
bool &ModifiedSinceEntry();

// Called with a control's hint when it is entered and with "" when it is left (does nothing by default).
std::function<void(const QString &)> &HintHook();
// Shows the calculator with "Einfügen"; answers the value taken over, 0 when none.
std::function<double()> &CalculatorHook();
// Shows the calculator with "Kopieren" (the "Taschenrechner" buttons).
std::function<void()> &ClipboardCalculatorHook();
// Shows the date picker; no value when it was cancelled.
std::function<std::optional<QDate>(const QDate &start)> &DatePickerHook();
// The short system beep of a refused key.
std::function<void()> &BeepHook();

// Called with every grid model the windows create; tests attach the model checker here.
std::function<void(QAbstractItemModel *)> &ModelCreatedHook();

void Beep();
void Hint(const QString &text);

} // namespace ControlHooks
