/*
 * Handles each key in a fixed order: moving keys, then Escape, then the read-only case, then "?",
 * and finally the typing hook that each kind of edit overrides.
 */
#include "controls/KeyEdit.h"

#include "controls/ControlHooks.h"

#include <QKeyEvent>

std::optional<bool> FocusStepOf(const QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
        return true;
    case Qt::Key_Up:
        return false;
    default:
        return std::nullopt;
    }
}

void TKeyEdit::keyPressEvent(QKeyEvent *event)
{
    if (const std::optional<bool> next = FocusStepOf(event)) {
        focusNextPrevChild(*next);
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        // The shared flag is cleared together with the edit's own modified state, so a second
        // Escape reaches escapeUnchanged.
        if (ControlHooks::ModifiedSinceEntry()) {
            takeBackTyping();
            setModified(false);
            ControlHooks::ModifiedSinceEntry() = false;
        } else {
            escapeUnchanged(event);
        }
        return;
    }
    if (isReadOnly()) {
        if (m_deselectWhenReadOnly)
            deselect();
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (event->text() == QLatin1String("?") && handleQuestionMark())
        return;
    if (!handleTyping(event))
        QLineEdit::keyPressEvent(event);
    // Runs whether the hook or QLineEdit took the key.
    afterTyping();
}
