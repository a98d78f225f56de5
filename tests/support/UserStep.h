// Scripted user steps with a watchdog: a step (a click, keys, a choice) that does not come back to the
// event loop within five seconds ends the test run with the step's name, so that a frozen window fails
// the test instead of hanging the run.
#pragma once

#include <functional>

class QAbstractButton;
class QComboBox;
class QWidget;
class QString;

// Runs the step and the events it posted; a step still busy after `seconds` ends the run with a
// failure naming the test and the step.
void UserStep(const char *name, const std::function<void()> &step, int seconds = 5);

// A left click in the middle of the button, as a user gives it.
void ClickStep(const char *name, QAbstractButton *button);
// Keys typed into the widget (the widget gets the focus first, as a click into it gives).
void TypeStep(const char *name, QWidget *widget, const QString &text);
// Opens the list of the box with a click and picks the entry that starts with `entry` by typing it and Enter,
// as a user does. Fails when the list does not open or has no such entry.
void ChooseStep(const char *name, QComboBox *box, const QString &entry);
// Drives the next modal window of the class `className` once it is shown: `driver` runs inside the window's
// own event loop and closes it (a window it leaves open, e.g. after a failed assertion, is closed for it). A window
// that does not appear within five seconds fails the test.
void WhenModal(const char *className, std::function<void(QWidget *)> driver);
