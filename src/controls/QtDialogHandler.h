// The shared dialogs as message boxes and small input dialogs of the program.
#pragma once

#include "store/Dialogs.h"

class QtDialogHandler : public DialogHandler
{
public:
    void showInfo(const QString &text) override;
    bool askYesNo(const QString &text) override;
    int askInteger(const QString &prompt) override;
    QDateTime askDate(const QString &prompt) override;
    int askYear(const QString &prompt) override;
    void showFileLocation(const QString &text) override;
    void showMessage(const QString &caption, const QString &text) override;
};

// Installs the handler and the wait cursor for the running program.
void InstallQtDialogs();
