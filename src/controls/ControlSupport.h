// Helpers shared by the control classes: colours, navigation, range test.
#pragma once

#include "controls/ControlLogic.h"

#include <QString>
#include <Qt>
#include <functional>

class QLineEdit;
class QWidget;

namespace ControlSupport {

void SetBackground(QWidget *w, unsigned rgb);
unsigned Background(const QWidget *w);
void ResetBackground(QWidget *w); // the system window colour
// Read-only edits are grey and reached only by clicking; switching back restores the given colour and
// the focus policy saved when read-only was switched on.
void SetEditReadOnly(QLineEdit *e, bool on, unsigned restoreColour, Qt::FocusPolicy &savedFocus);
// Read-only choice boxes are disabled and grey.
void SetChoiceReadOnly(QWidget *w, bool on);
// Puts the focus back on w once the current focus change is over.
void RefocusLater(QWidget *w);
// Style sheet of the program's combo boxes (list below the box, limited rows, readable highlight).
QString ComboBoxSheet();

// Runs the range test on the value read by readValue; setValue writes a corrected limit.
// Answers false when the focus has to go back to the control.
bool CheckRange(QWidget *w, double minwert, double maxwert, MinMaxTest test, const QString &zuKlein,
                const QString &zuGross, const std::function<double()> &readValue,
                const std::function<void(double)> &setValue, const std::function<QString(double)> &limitText);

} // namespace ControlSupport
