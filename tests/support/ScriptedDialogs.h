// Dialog handler for tests: records every text and answers questions from a queue.
#pragma once

#include "QtPrinters.h"
#include "store/Dialogs.h"

#include <QStringList>
#include <QVariant>
#include <deque>

class ScriptedDialogs : public DialogHandler
{
public:
    struct Shown
    {
        QString kind; // "info", "yesno", "integer", "date", "year", "location", or a caption
        QString text;
    };

    void showInfo(const QString &text) override { m_shown.push_back({QStringLiteral("info"), text}); }
    bool askYesNo(const QString &text) override;
    int askInteger(const QString &prompt) override;
    QDateTime askDate(const QString &prompt) override;
    int askYear(const QString &prompt) override;
    void showFileLocation(const QString &text) override { m_shown.push_back({QStringLiteral("location"), text}); }
    void showMessage(const QString &caption, const QString &text) override { m_shown.push_back({caption, text}); }

    // A queued answer that no question takes fails the test when the dialogs are removed: the
    // question it was meant for was never asked.
    ~ScriptedDialogs() override;
    void answer(const QVariant &value) { m_answers.push_back(value); }
    int pendingAnswers() const { return int(m_answers.size()); }
    const std::vector<Shown> &shown() const { return m_shown; }
    QStringList texts() const;
    void clear() { m_shown.clear(); }

private:
    QVariant nextAnswer(const QString &kind, const QString &text);
    std::vector<Shown> m_shown;
    std::deque<QVariant> m_answers;
};

// Installs a ScriptedDialogs for the lifetime of the guard and restores the previous handler.
class ScriptedDialogsGuard
{
public:
    ScriptedDialogsGuard();
    ~ScriptedDialogsGuard();
    ScriptedDialogs &dialogs() { return *m_dialogs; }
    ScriptedDialogs *operator->() { return m_dialogs; }

private:
    ScriptedDialogs *m_dialogs;
    std::unique_ptr<DialogHandler> m_previous;
};
