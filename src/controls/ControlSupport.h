// Helpers shared by the control classes: colours, navigation, range test.
#pragma once

#include "ControlLogic.h"

#include <QString>
#include <functional>

class QWidget;

namespace ControlSupport {

void SetBackground(QWidget *w, unsigned rgb);
unsigned Background(const QWidget *w);
void ResetBackground(QWidget *w); // the system window colour
// Puts the focus back on w once the current focus change is over.
void RefocusLater(QWidget *w);

// Runs the range test on the value read by readValue; setValue writes a corrected limit.
// Answers false when the focus has to go back to the control.
bool CheckRange(QWidget *w, double minwert, double maxwert, MinMaxTest test, const QString &zuKlein,
                const QString &zuGross, const std::function<double()> &readValue,
                const std::function<void(double)> &setValue, const std::function<QString(double)> &limitText);

} // namespace ControlSupport
