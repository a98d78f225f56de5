/*
 * Records every question and message the code shows, and answers each question with the oldest
 * queued answer. Leftover answers fail the test when the dialogs are destroyed. The guard installs
 * the dialogs as the handler and puts the previous handler back when it ends.
 */
#include "ScriptedDialogs.h"

#include <gtest/gtest.h>

QVariant ScriptedDialogs::nextAnswer(const QString &kind, const QString &text)
{
    // The question is recorded even when no answer is left, so texts() still lists it.
    m_shown.push_back({kind, text});
    if (m_answers.empty()) {
        ADD_FAILURE() << "unexpected question: " << text.toStdString();
        // An invalid value gives false from askYesNo, 0 from askInteger and askYear, and
        // DateZero() from askDate.
        return QVariant();
    }
    QVariant v = m_answers.front();
    m_answers.pop_front();
    return v;
}

ScriptedDialogs::~ScriptedDialogs()
{
    if (!m_answers.empty()) {
        QStringList left;
        for (const QVariant &v : m_answers)
            left << v.toString();
        ADD_FAILURE() << m_answers.size()
                      << " queued answer(s) never asked for: " << left.join(QStringLiteral(", ")).toStdString();
    }
}

bool ScriptedDialogs::askYesNo(const QString &text)
{
    return nextAnswer(QStringLiteral("yesno"), text).toBool();
}

int ScriptedDialogs::askInteger(const QString &prompt)
{
    return nextAnswer(QStringLiteral("integer"), prompt).toInt();
}

QDateTime ScriptedDialogs::askDate(const QString &prompt)
{
    const QVariant v = nextAnswer(QStringLiteral("date"), prompt);
    return v.isValid() ? v.toDateTime() : DateZero();
}

int ScriptedDialogs::askYear(const QString &prompt)
{
    return nextAnswer(QStringLiteral("year"), prompt).toInt();
}

QStringList ScriptedDialogs::texts() const
{
    QStringList out;
    for (const Shown &s : m_shown)
        out << s.text;
    return out;
}

ScriptedDialogsGuard::ScriptedDialogsGuard()
{
    auto d = std::make_unique<ScriptedDialogs>();
    // The raw pointer is kept before ownership moves to the handler slot.
    m_dialogs = d.get();
    m_previous = SetDialogHandler(std::move(d));
}

ScriptedDialogsGuard::~ScriptedDialogsGuard()
{
    SetDialogHandler(std::move(m_previous));
}
