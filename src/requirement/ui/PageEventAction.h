// Runs an action on one kind of event of a widget (double-click on an input, Enter in a grid).
#pragma once

#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <functional>

// For KeyPress only Return and Enter count; the event is swallowed, with or without an action.
class PageEventAction : public QObject
{
public:
    PageEventAction(QObject *parent, QEvent::Type type, std::function<void()> action)
        : QObject(parent), m_type(type), m_action(std::move(action))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == m_type) {
            if (m_type == QEvent::KeyPress) {
                const int key = static_cast<QKeyEvent *>(event)->key();
                if (key != Qt::Key_Return && key != Qt::Key_Enter)
                    return QObject::eventFilter(watched, event);
            }
            if (m_action)
                m_action();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QEvent::Type m_type;
    std::function<void()> m_action;
};
