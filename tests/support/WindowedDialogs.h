// Scripted dialogs that also open a real modal window for every message and question, so that a widget
// test sees the focus leave the window and come back, as it does for a user.
#pragma once

#include "ScriptedDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

class WindowedDialogs : public ScriptedDialogs
{
public:
    void showInfo(const QString &text) override
    {
        ScriptedDialogs::showInfo(text);
        runModal();
    }
    bool askYesNo(const QString &text) override
    {
        const bool answer = ScriptedDialogs::askYesNo(text);
        runModal();
        return answer;
    }
    // Windows opened while another is still open (a message above a message).
    int maxDepth() const { return m_maxDepth; }

private:
    void runModal()
    {
        QWidget *previous = QApplication::activeWindow();
        QDialog box(previous);
        box.setWindowTitle(QStringLiteral("Informationen"));
        auto *layout = new QVBoxLayout(&box);
        auto *ok = new QPushButton(QStringLiteral("OK"), &box);
        layout->addWidget(ok);
        ok->setFocus();
        ++m_depth;
        m_maxDepth = std::max(m_maxDepth, m_depth);
        // Closes once it has been active (the focus really moved into it), or after a while.
        int waited = 0;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &box, [&] {
            if (box.isActiveWindow() || ++waited > 50)
                box.accept();
        });
        poll.start(10);
        box.exec();
        --m_depth;
        // The window manager activates the window below again (the offscreen platform does not).
        if (previous) {
            previous->activateWindow();
            QApplication::setActiveWindow(previous);
        }
    }
    int m_depth = 0;
    int m_maxDepth = 0;
};

// Installs WindowedDialogs for the lifetime of the guard.
class WindowedDialogsGuard
{
public:
    WindowedDialogsGuard()
    {
        auto d = std::make_unique<WindowedDialogs>();
        m_dialogs = d.get();
        m_previous = SetDialogHandler(std::move(d));
    }
    ~WindowedDialogsGuard() { SetDialogHandler(std::move(m_previous)); }
    WindowedDialogs *operator->() { return m_dialogs; }

private:
    WindowedDialogs *m_dialogs;
    std::unique_ptr<DialogHandler> m_previous;
};
