// Shared dialogs: every message and question of the program goes through one replaceable handler.
#pragma once

#include <QDateTime>
#include <QString>
#include <memory>

class DialogHandler
{
public:
    virtual ~DialogHandler() = default;
    // Information box "Informationen" with one button "OK".
    virtual void showInfo(const QString &text) = 0;
    // Confirmation box "Bestätigen" with "Ja"/"Nein"; true for "Ja".
    virtual bool askYesNo(const QString &text) = 0;
    // "Ganzzahleingabe": the entered integer, 0 when the dialog was not closed with "OK".
    virtual int askInteger(const QString &prompt) = 0;
    // "Datumseingabe": the entered date, DateZero() when not closed with "OK".
    virtual QDateTime askDate(const QString &prompt) = 0;
    // "Jahreseingabe": the entered year, 0 when not closed with "OK".
    virtual int askYear(const QString &prompt) = 0;
    // Box "Ablageort" telling where a file was written.
    virtual void showFileLocation(const QString &text) = 0;
    // Any other plain message box with one OK button (e.g. the failed compaction).
    virtual void showMessage(const QString &caption, const QString &text) = 0;
    // A question whose "Ja" moves the database file aside; a blanket "yes" never answers it.
    virtual bool askSetAside(const QString &text) { return askYesNo(text); }
};

// Day 0 of the date scale (30.12.1899), the answer of a cancelled date input.
QDateTime DateZero();

// Installs a handler; the previous one is returned so that tests can restore it.
std::unique_ptr<DialogHandler> SetDialogHandler(std::unique_ptr<DialogHandler> handler);
DialogHandler &CurrentDialogHandler();

void ShowInfo(const QString &text);
bool AskYesNo(const QString &text);
int AskInteger(const QString &prompt);
QDateTime AskDate(const QString &prompt);
int AskYear(const QString &prompt);
void ShowFileLocation(const QString &text);
void ShowMessage(const QString &caption, const QString &text);
bool AskSetAside(const QString &text);

// Handler for runs without windows: messages go to standard error; a question is answered
// with "Ja"/the default when assumeYes is set, otherwise EUnansweredQuestion is thrown. Setting a
// database aside needs its own consent (setAside), never assumeYes.
class ConsoleDialogHandler : public DialogHandler
{
public:
    explicit ConsoleDialogHandler(bool assumeYes = false, bool setAside = false)
        : m_assumeYes(assumeYes), m_setAside(setAside)
    {
    }
    void showInfo(const QString &text) override;
    bool askYesNo(const QString &text) override;
    int askInteger(const QString &prompt) override;
    QDateTime askDate(const QString &prompt) override;
    int askYear(const QString &prompt) override;
    void showFileLocation(const QString &text) override;
    void showMessage(const QString &caption, const QString &text) override;
    bool askSetAside(const QString &text) override;

private:
    bool m_assumeYes;
    bool m_setAside;
};

// Wait cursor during long database work; the program plugs in the cursor change.
void SetBusyHandler(void (*handler)(bool busy));
class BusyCursor
{
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};
