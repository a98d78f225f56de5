#include "UserStep.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// One watcher thread for the whole run; it sleeps until the earliest deadline of the steps running.
class Watchdog
{
public:
    static Watchdog &instance()
    {
        static Watchdog *dog = new Watchdog; // never destroyed: the thread outlives static teardown
        return *dog;
    }

    int arm(std::string what, Clock::time_point deadline)
    {
        std::lock_guard lock(m_mutex);
        // A step begun while another still runs comes from an event loop that step opened (a modal
        // window): the outer step has returned to an event loop.
        for (Step &outer : m_steps)
            outer.deadline = Clock::time_point::max();
        const int id = ++m_next;
        m_steps.push_back({id, std::move(what), deadline});
        m_wake.notify_all();
        return id;
    }

    void disarm(int id)
    {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_steps, [id](const Step &s) { return s.id == id; });
        m_wake.notify_all();
    }

private:
    struct Step
    {
        int id;
        std::string what;
        Clock::time_point deadline;
    };

    Watchdog()
    {
        std::thread([this] { watch(); }).detach();
    }

    void watch()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            const Step *first = nullptr;
            for (const Step &s : m_steps)
                if (s.deadline != Clock::time_point::max() && (!first || s.deadline < first->deadline))
                    first = &s;
            if (!first) {
                m_wake.wait(lock);
                continue;
            }
            const int id = first->id;
            const Clock::time_point deadline = first->deadline;
            if (m_wake.wait_until(lock, deadline) == std::cv_status::timeout) {
                for (const Step &s : m_steps)
                    if (s.id == id) {
                        // The user-interface thread is stuck: nothing can be reported through it.
                        std::fprintf(stderr, "\n[  FAILED  ] %s\n", s.what.c_str());
                        std::fflush(stderr);
                        std::_Exit(1);
                    }
            }
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<Step> m_steps;
    int m_next = 0;
};

std::string describe(const char *name, int seconds)
{
    std::string test = "?";
    if (const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info())
        test = std::string(info->test_suite_name()) + "." + info->name();
    return test + ": the step \"" + name + "\" did not return to the event loop within " + std::to_string(seconds) +
           " s (the window froze)";
}

// Typed characters, umlauts included (QTest::keyClicks knows ASCII only).
void typeText(QWidget *w, const QString &text)
{
    for (QChar c : text) {
        // ASCII with its key code (number edits look at it), anything else as text.
        if (c.unicode() < 128 && c.isPrint()) {
            QTest::keyClick(w, c.toLatin1());
            continue;
        }
        QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

} // namespace

void UserStep(const char *name, const std::function<void()> &step, int seconds)
{
    Watchdog &dog = Watchdog::instance();
    const int id = dog.arm(describe(name, seconds), Clock::now() + std::chrono::seconds(seconds));
    step();
    // What the step posted (deferred re-reads, focus changes) belongs to it.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    dog.disarm(id);
}

void ClickStep(const char *name, QAbstractButton *button)
{
    ASSERT_TRUE(button) << name;
    ASSERT_TRUE(button->isVisible() && button->isEnabled()) << name << ": the button cannot be pressed";
    UserStep(name, [button] { QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center()); });
}

void TypeStep(const char *name, QWidget *widget, const QString &text)
{
    ASSERT_TRUE(widget) << name;
    UserStep(name, [widget, &text] {
        widget->setFocus(Qt::MouseFocusReason);
        typeText(widget, text);
    });
}

void ChooseStep(const char *name, QComboBox *box, const QString &entry)
{
    ASSERT_TRUE(box) << name;
    ASSERT_TRUE(box->isVisible() && box->isEnabled()) << name << ": the list cannot be opened";
    ASSERT_GE(box->findText(entry, Qt::MatchStartsWith), 0) << name << ": no entry \"" << entry.toStdString() << "\"";
    UserStep(name, [box] { QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, box->rect().center()); });
    // A user whose click did not open the list opens it from the keyboard.
    if (!box->view()->isVisible())
        UserStep(name, [box] { QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier); });
    ASSERT_TRUE(box->view()->isVisible()) << name << ": neither a click nor Alt+Down opened the list";
    UserStep(name, [box, &entry] {
        // A person's choices lie further apart than the list's type-ahead interval, a scripted run's do
        // not: the type-ahead starts afresh, as it does for the person.
        box->view()->keyboardSearch(QString());
        typeText(box->view(), entry);
        QTest::keyClick(box->view(), Qt::Key_Return);
    });
    EXPECT_FALSE(box->view()->isVisible()) << name << ": the list stayed open";
}

void WhenModal(const char *className, std::function<void(QWidget *)> driver)
{
    auto *poll = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, poll,
                     [poll, tries, name = std::string(className), driver = std::move(driver)] {
                         QWidget *modal = QApplication::activeModalWidget();
                         if (modal && modal->inherits(name.c_str()) && modal->isVisible()) {
                             poll->stop();
                             poll->deleteLater();
                             QPointer<QWidget> window(modal);
                             driver(modal);
                             // A driver stopped by a failed assertion leaves its window open: the test goes on outside
                             // it.
                             if (window && window->isVisible()) {
                                 if (auto *dialog = qobject_cast<QDialog *>(window.data()))
                                     dialog->done(QDialog::Rejected);
                                 else
                                     window->close();
                             }
                             return;
                         }
                         if (++*tries > 500) {
                             poll->stop();
                             poll->deleteLater();
                             ADD_FAILURE() << "the window " << name << " did not open";
                         }
                     });
    poll->start(10);
}
