#include "KeyEdit.h"

#include "ControlHooks.h"

#include <QKeyEvent>

void TKeyEdit::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
        focusNextPrevChild(true);
        return;
    case Qt::Key_Up:
        focusNextPrevChild(false);
        return;
    case Qt::Key_Escape:
        if (ControlHooks::ModifiedSinceEntry()) {
            takeBackTyping();
            setModified(false);
            ControlHooks::ModifiedSinceEntry() = false;
        } else {
            escapeUnchanged(event);
        }
        return;
    default:
        break;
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
    afterTyping();
}
