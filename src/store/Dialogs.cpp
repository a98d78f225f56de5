/*
 * Routes all messages and questions through one handler that is held in a function-local slot and
 * can be swapped. The default handler writes to standard error. It throws EUnansweredQuestion for
 * questions it may not answer. BusyCursor counts nesting, so the installed busy callback sees only
 * the outermost start and end.
 */
#include "store/Dialogs.h"

#include "store/DatabaseError.h"

#include <cstdio>

namespace {
std::unique_ptr<DialogHandler> &handlerSlot()
{
    // Without SetDialogHandler every question throws, because the default console handler has both
    // consents off.
    static std::unique_ptr<DialogHandler> handler = std::make_unique<ConsoleDialogHandler>();
    return handler;
}

void writeErr(const QString &caption, const QString &text)
{
    // Each message becomes one UTF-8 line "caption: text", flushed at once so it appears before
    // any later output.
    std::fprintf(stderr, "%s: %s\n", caption.toUtf8().constData(), text.toUtf8().constData());
    std::fflush(stderr);
}
} // namespace

QDateTime DateZero()
{
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

std::unique_ptr<DialogHandler> SetDialogHandler(std::unique_ptr<DialogHandler> handler)
{
    auto previous = std::move(handlerSlot());
    // A null handler installs a fresh console handler, so the slot is never empty and
    // CurrentDialogHandler can always dereference it.
    handlerSlot() = handler ? std::move(handler) : std::make_unique<ConsoleDialogHandler>();
    return previous;
}

DialogHandler &CurrentDialogHandler()
{
    return *handlerSlot();
}

void ShowInfo(const QString &text)
{
    // Blank or whitespace-only text is dropped without reaching the handler; ShowMessage has no
    // such check.
    if (text.trimmed().isEmpty())
        return;
    CurrentDialogHandler().showInfo(text);
}

bool AskYesNo(const QString &text)
{
    return CurrentDialogHandler().askYesNo(text);
}

int AskInteger(const QString &prompt)
{
    return CurrentDialogHandler().askInteger(prompt);
}

QDateTime AskDate(const QString &prompt)
{
    return CurrentDialogHandler().askDate(prompt);
}

int AskYear(const QString &prompt)
{
    return CurrentDialogHandler().askYear(prompt);
}

void ShowFileLocation(const QString &text)
{
    if (text.trimmed().isEmpty())
        return;
    CurrentDialogHandler().showFileLocation(text);
}

void ShowMessage(const QString &caption, const QString &text)
{
    CurrentDialogHandler().showMessage(caption, text);
}

bool AskSetAside(const QString &text)
{
    return CurrentDialogHandler().askSetAside(text);
}

void ConsoleDialogHandler::showInfo(const QString &text)
{
    writeErr(QStringLiteral("Informationen"), text);
}

bool ConsoleDialogHandler::askYesNo(const QString &text)
{
    // The echoed " -> Ja" records in the log which answer was assumed.
    if (!m_assumeYes)
        throw EUnansweredQuestion(text);
    writeErr(QStringLiteral("Bestätigen"), text + QStringLiteral(" -> Ja"));
    return true;
}

int ConsoleDialogHandler::askInteger(const QString &prompt)
{
    // Number, date and year inputs have no default answer, so they throw even when assumeYes is
    // set.
    throw EUnansweredQuestion(prompt);
}

QDateTime ConsoleDialogHandler::askDate(const QString &prompt)
{
    throw EUnansweredQuestion(prompt);
}

int ConsoleDialogHandler::askYear(const QString &prompt)
{
    throw EUnansweredQuestion(prompt);
}

void ConsoleDialogHandler::showFileLocation(const QString &text)
{
    writeErr(QStringLiteral("Ablageort"), text);
}

void ConsoleDialogHandler::showMessage(const QString &caption, const QString &text)
{
    writeErr(caption, text);
}

bool ConsoleDialogHandler::askSetAside(const QString &text)
{
    // Depends only on m_setAside, so assumeYes alone never moves a file aside.
    if (!m_setAside)
        throw EUnansweredQuestion(text, QStringLiteral("die Datei bleibt unverändert; zum Beiseitelegen die Option "
                                                       "--unlesbare-datei-beiseitelegen angeben"));
    writeErr(QStringLiteral("Bestätigen"), text + QStringLiteral(" -> Ja (--unlesbare-datei-beiseitelegen)"));
    return true;
}

namespace {
void (*g_busyHandler)(bool) = nullptr;
int g_busyDepth = 0;
} // namespace

void SetBusyHandler(void (*handler)(bool busy))
{
    g_busyHandler = handler;
}

BusyCursor::BusyCursor()
{
    // Example: two nested BusyCursors call the handler with true once when the first is created
    // and with false once when the last is destroyed.
    if (g_busyDepth++ == 0 && g_busyHandler)
        g_busyHandler(true);
}

BusyCursor::~BusyCursor()
{
    if (--g_busyDepth == 0 && g_busyHandler)
        g_busyHandler(false);
}
