// The key behaviour every edit shares: Return, Enter and the arrow keys move on, Escape takes back the
// typing since entry, "?" asks for a value, and each kind applies its typing rules.
#pragma once

#include <QLineEdit>
#include <optional>

class QKeyEvent;

// The keys that move between inputs: Return, Enter and Down move on (true), Up moves back (false).
std::optional<bool> FocusStepOf(const QKeyEvent *event);

class TKeyEdit : public QLineEdit
{
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // Escape after a change since entry: the text the edit had on entry comes back.
    virtual void takeBackTyping() { setText(m_entryText); }
    // Escape without a change since entry.
    virtual void escapeUnchanged(QKeyEvent *event) { QLineEdit::keyPressEvent(event); }
    // "?" (a calculator or date picker); answers true when the key was used.
    virtual bool handleQuestionMark() { return false; }
    // Typing; answers true when the key was handled (accepted or refused).
    virtual bool handleTyping(QKeyEvent *) { return false; }
    // After a key the edit typed or refused.
    virtual void afterTyping() {}

    QString m_entryText;
    // Data-aware edits select their text on entry: a key in a read-only one drops that selection first.
    bool m_deselectWhenReadOnly = false;
};
