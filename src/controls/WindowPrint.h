// Printing a window as it is shown, in landscape, after the printer dialog.
#pragma once

class QWidget;

// Answers false when the user cancelled the printer dialog.
bool PrintWindow(QWidget *window);
