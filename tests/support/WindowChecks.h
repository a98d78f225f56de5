// Checks that walk a whole window the way a user looks at it and clicks through it:
// - CutOffTexts: every button, label, check box, radio button and group title shows its whole text;
// - ListControlProblems: one click on each list control opens its list and changes nothing.
// Both answer a list of findings (empty when all is well), each naming the control by its text or name.
#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextDocument>
#include <functional>

namespace WindowChecks {

// The screen a window must fit on.
inline constexpr QSize kScreen{1024, 768};

inline QString Describe(const QWidget *w, const QString &text = QString())
{
    QString name = w->metaObject()->className();
    if (!w->objectName().isEmpty())
        name += QLatin1Char(' ') + w->objectName();
    if (!text.isEmpty())
        name += QStringLiteral(" \"%1\"").arg(text);
    return name;
}

inline QString PlainText(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    return text;
}

// Visible part of w: false when an ancestor (other than a scrolled area) cuts a piece of it off.
inline bool InsideAncestors(const QWidget *w)
{
    const QWidget *top = w->window();
    for (const QWidget *a = w->parentWidget(); a && a != top->parentWidget(); a = a->parentWidget()) {
        if (const auto *area =
                a->parentWidget() ? qobject_cast<const QAbstractScrollArea *>(a->parentWidget()) : nullptr;
            area && area->viewport() == a) {
            // A scrolled area shows the rest when scrolled, but only in the directions it scrolls.
            const QRect inView(w->mapTo(a, QPoint(0, 0)), w->size());
            const bool across = area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff;
            const bool down = area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff;
            return !(across && (inView.left() < 0 || inView.right() >= a->width())) &&
                   !(down && (inView.top() < 0 || inView.bottom() >= a->height()));
        }
        if (qobject_cast<const QAbstractScrollArea *>(a) ||
            (a->parentWidget() && qobject_cast<const QAbstractScrollArea *>(a->parentWidget())))
            return true; // a scrolled area shows the rest when scrolled
        const QRect inA(w->mapTo(a, QPoint(0, 0)), w->size());
        if (!a->rect().contains(inA))
            return false;
    }
    return true;
}

// Width the text of a label needs and the height it needs at the label's own width.
inline QStringList LabelCut(const QLabel *l)
{
    QStringList out;
    if (l->text().trimmed().isEmpty() || !l->pixmap().isNull())
        return out;
    if (l->wordWrap()) {
        const int needed = l->heightForWidth(l->width());
        if (needed > l->height() + 1)
            out << Describe(l, l->text()) +
                       QStringLiteral(": needs %1 px of height, has %2").arg(needed).arg(l->height());
        // A single word wider than the label is cut even when wrapped.
        const int minimum = l->minimumSizeHint().width();
        if (minimum > l->width() + 1)
            out << Describe(l, l->text()) +
                       QStringLiteral(": needs %1 px of width, has %2").arg(minimum).arg(l->width());
        return out;
    }
    const QSize needed = l->sizeHint();
    if (needed.width() > l->width() + 1)
        out << Describe(l, l->text()) +
                   QStringLiteral(": needs %1 px of width, has %2").arg(needed.width()).arg(l->width());
    else if (needed.height() > l->height() + 1)
        out << Describe(l, l->text()) +
                   QStringLiteral(": needs %1 px of height, has %2").arg(needed.height()).arg(l->height());
    return out;
}

inline QStringList ButtonCut(const QAbstractButton *b)
{
    QStringList out;
    const QString text = PlainText(b->text());
    if (text.isEmpty())
        return out;
    int needed = 0;
    if (qobject_cast<const QCheckBox *>(b) || qobject_cast<const QRadioButton *>(b)) {
        needed = b->sizeHint().width();
    } else {
        const QFontMetrics fm(b->font());
        int textWidth = 0;
        for (const QString &line : text.split(QLatin1Char('\n')))
            textWidth = std::max(textWidth, fm.horizontalAdvance(line));
        const int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
        // The caption is drawn inside the button's frame.
        needed = textWidth + icon + 2 * b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
    }
    if (needed > b->width() + 1)
        out << Describe(b, text) + QStringLiteral(": needs %1 px of width, has %2").arg(needed).arg(b->width());
    return out;
}

inline QStringList GroupTitleCut(const QGroupBox *g)
{
    const QString title = PlainText(g->title());
    if (title.isEmpty())
        return {};
    const int needed = QFontMetrics(g->font()).horizontalAdvance(title) + (g->isCheckable() ? 20 : 0) + 8;
    if (needed > g->width() + 1)
        return {Describe(g, title) + QStringLiteral(": needs %1 px of width, has %2").arg(needed).arg(g->width())};
    return {};
}

// The texts of the window's page as it is shown now.
inline QStringList CutOffTextsShown(QWidget &window)
{
    // A page just switched in may still wait for its layout: the check judges the settled page.
    for (int i = 0; i < 3; ++i)
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QStringList out;
    for (QWidget *w : window.findChildren<QWidget *>()) {
        if (!w->isVisibleTo(&window) || w->window() != &window)
            continue;
        QStringList found;
        if (auto *l = qobject_cast<QLabel *>(w))
            found = LabelCut(l);
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            found = ButtonCut(b);
        else if (auto *g = qobject_cast<QGroupBox *>(w))
            found = GroupTitleCut(g);
        else
            continue;
        const bool text =
            (qobject_cast<QLabel *>(w) && !static_cast<QLabel *>(w)->text().trimmed().isEmpty()) ||
            (qobject_cast<QAbstractButton *>(w) && !static_cast<QAbstractButton *>(w)->text().isEmpty()) ||
            (qobject_cast<QGroupBox *>(w) && !static_cast<QGroupBox *>(w)->title().isEmpty());
        if (found.isEmpty() && text && !InsideAncestors(w))
            found << Describe(w) + QStringLiteral(": lies partly outside its window or panel");
        out << found;
    }
    return out;
}

// Shows the window (no larger than the screen) and visits the page shown, then every other page of every
// page control with tabs, as a user reaches them; visit gets the page's tab text (empty for the first).
inline void ForEachPage(QWidget &window, const std::function<void(const QString &)> &visit)
{
    if (window.width() > kScreen.width() || window.height() > kScreen.height() || !window.isVisible())
        window.resize(window.size().boundedTo(kScreen));
    if (!window.isVisible())
        window.show();
    QApplication::processEvents();
    visit(QString());
    for (QTabWidget *tabs : window.findChildren<QTabWidget *>()) {
        // Pages without tabs are switched by the window itself, not by the user.
        if (!tabs->isVisibleTo(&window) || !tabs->tabBar()->isVisibleTo(&window))
            continue;
        const int current = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            if (i == current || !tabs->isTabEnabled(i) || !tabs->isTabVisible(i))
                continue;
            tabs->setCurrentIndex(i);
            QApplication::processEvents();
            visit(tabs->tabText(i));
        }
        tabs->setCurrentIndex(current);
        QApplication::processEvents();
    }
}

inline QStringList OnEachPage(QWidget &window, const std::function<QStringList(QWidget &)> &check)
{
    QStringList out;
    ForEachPage(window, [&](const QString &page) {
        for (const QString &f : check(window))
            out << (page.isEmpty() ? f : page + QStringLiteral(": ") + f);
    });
    out.removeDuplicates();
    return out;
}

// Clicks each visible, enabled list control of the page shown once: its list must open and neither its
// entry nor its text may change; Escape closes the list again without a change.
// `leaveOut` names controls a test cannot click yet.
using LeaveOut = std::function<bool(const QComboBox *)>;
inline QStringList ListControlProblemsShown(QWidget &window, const LeaveOut &leaveOut = {})
{
    QStringList out;
    for (QComboBox *box : window.findChildren<QComboBox *>()) {
        if (!box->isVisibleTo(&window) || !box->isEnabled() || box->count() == 0 || box->window() != &window)
            continue;
        if (leaveOut && leaveOut(box))
            continue;
        const QString name = Describe(box);
        const int index = box->currentIndex();
        const QString text = box->currentText();
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, box->rect().center());
        QApplication::processEvents();
        // A window may narrow the list on entry (the parts of the chosen place); an empty list has nothing to show.
        if (!box->view()->isVisible() && box->count() > 0)
            out << name + QStringLiteral(": one click does not open the list");
        if (box->currentIndex() != index || box->currentText() != text)
            out << name + QStringLiteral(": one click changed \"%1\" into \"%2\"").arg(text, box->currentText());
        if (box->view()->isVisible()) {
            QTest::keyClick(box->view(), Qt::Key_Escape);
            QApplication::processEvents();
            if (box->view()->isVisible())
                out << name + QStringLiteral(": Escape does not close the list");
        }
        if (box->currentIndex() != index || box->currentText() != text)
            out << name + QStringLiteral(": the list changed \"%1\" into \"%2\"").arg(text, box->currentText());
    }
    return out;
}

} // namespace WindowChecks

namespace WindowChecks {

// Every page of the window at the size of the screen: buttons, labels, check boxes and group titles whole.
inline QStringList CutOffTexts(QWidget &window)
{
    QStringList out = OnEachPage(window, CutOffTextsShown);
    if (window.width() > kScreen.width() || window.height() > kScreen.height())
        out << QStringLiteral("%1 is %2 x %3, larger than the screen")
                   .arg(Describe(&window))
                   .arg(window.width())
                   .arg(window.height());
    return out;
}

// Every page of the window: each list control opens on one click and changes nothing.
inline QStringList ListControlProblems(QWidget &window, const LeaveOut &leaveOut = {})
{
    return OnEachPage(window, [&leaveOut](QWidget &w) { return ListControlProblemsShown(w, leaveOut); });
}

// Shows each window in turn, active as for a user, and runs both checks on it; a finding starts with the
// window's title.
inline QStringList CheckWindows(std::initializer_list<QWidget *> windows)
{
    QStringList out;
    for (QWidget *w : windows) {
        w->show();
        QApplication::setActiveWindow(w);
        if (!QTest::qWaitForWindowActive(w))
            out << Describe(w) + QStringLiteral(": does not become active");
        for (const QString &f : CutOffTexts(*w) + ListControlProblems(*w))
            out << w->windowTitle() + QStringLiteral(": ") + f;
        w->hide();
    }
    return out;
}

} // namespace WindowChecks
