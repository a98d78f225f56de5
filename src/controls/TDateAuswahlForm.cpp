/*
 * Builds a modal dialog for picking a date. It has a day field, a month list and a year field,
 * each with up/down arrows, above a calendar whose selected date is the one current date. Every
 * change goes through setDate, whether it comes from a field, an arrow, the Heute button or the
 * calendar, and refresh copies the calendar's date back into the three fields. OK, Return, Enter
 * or activating a calendar day store the result as a day count and accept; Abbrechen and Escape
 * store −1 and reject. PickDate wraps the dialog and turns this into an optional date.
 */
#include "controls/TDateAuswahlForm.h"

#include "controls/Choices.h"
#include "controls/Edits.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

namespace {
// step is copied into both button connections, and the box is parented to the dialog, so the
// callbacks live as long as the dialog does.
QWidget *spinButtons(QWidget *parent, const std::function<void(int)> &step)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *up = new QToolButton(box);
    up->setArrowType(Qt::UpArrow);
    up->setFixedSize(16, 11);
    auto *down = new QToolButton(box);
    down->setArrowType(Qt::DownArrow);
    down->setFixedSize(16, 11);
    layout->addWidget(up);
    layout->addWidget(down);
    QObject::connect(up, &QToolButton::clicked, box, [step] { step(-1); });
    QObject::connect(down, &QToolButton::clicked, box, [step] { step(1); });
    return box;
}
} // namespace

TDateAuswahlForm::TDateAuswahlForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("BitteDatum auswählen"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    m_tag = new TIntEdit(this);
    m_tag->setFocusPolicy(Qt::ClickFocus);
    m_tag->setObjectName(QStringLiteral("IntEditTag"));
    m_monat = new THComboBox(this);
    m_monat->addItems({QStringLiteral("Januar"), QStringLiteral("Februar"), QStringLiteral("März"),
                       QStringLiteral("April"), QStringLiteral("Mai"), QStringLiteral("Juni"), QStringLiteral("Juli"),
                       QStringLiteral("August"), QStringLiteral("September"), QStringLiteral("Oktober"),
                       QStringLiteral("November"), QStringLiteral("Dezember")});
    m_jahr = new TIntEdit(this);
    m_jahr->setObjectName(QStringLiteral("IntEditJahr"));
    m_jahr->setFixedWidth(50);
    top->addWidget(m_tag);
    top->addWidget(spinButtons(this, [this](int d) { spinDay(d); }));
    top->addWidget(m_monat, 1);
    top->addWidget(spinButtons(this, [this](int d) { spinMonth(d); }));
    top->addWidget(m_jahr);
    top->addWidget(spinButtons(this, [this](int d) { spinYear(d); }));
    layout->addLayout(top);
    m_calendar = new QCalendarWidget(this);
    m_calendar->setGridVisible(true);
    m_calendar->setNavigationBarVisible(false);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    layout->addWidget(m_calendar, 1);
    auto *buttons = new QHBoxLayout;
    auto *heute = new QPushButton(QStringLiteral("Heute"), this);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    auto *abbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    ok->setDefault(true);
    buttons->addWidget(heute);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(abbrechen);
    layout->addLayout(buttons);
    connect(heute, &QPushButton::clicked, this, [this] { setDate(QDate::currentDate()); });
    connect(ok, &QPushButton::clicked, this, &TDateAuswahlForm::choose);
    connect(abbrechen, &QPushButton::clicked, this, [this] {
        m_result = -1;
        reject();
    });
    connect(m_calendar, &QCalendarWidget::activated, this, [this] { choose(); });
    connect(m_calendar, &QCalendarWidget::selectionChanged, this, [this] { refresh(); });
    // A month picked from the list keeps the year, and keeps the day where the new month allows
    // it: 31 January 2023 with Februar chosen gives 28 February 2023.
    connect(m_monat, &QComboBox::activated, this, [this](int index) {
        const QDate d = date();
        const QDate first(d.year(), index + 1, 1);
        setDate(QDate(d.year(), index + 1, std::min(d.day(), first.daysInMonth())));
    });
    // A typed day is held within the shown month: 35 in April gives 30, and 0 gives 1.
    connect(m_tag, &QLineEdit::editingFinished, this, [this] {
        const QDate d = date();
        const int day = std::clamp(m_tag->AsInteger(), 1, d.daysInMonth());
        setDate(QDate(d.year(), d.month(), day));
    });
    // The year is held between 1900 and 2999, and the day is cut to the month's length in that
    // year: 29.02.2024 with 2023 typed gives 28.02.2023.
    connect(m_jahr, &QLineEdit::editingFinished, this, [this] {
        const QDate d = date();
        const int year = std::clamp(m_jahr->AsInteger(), 1900, 2999);
        const QDate first(year, d.month(), 1);
        setDate(QDate(year, d.month(), std::min(d.day(), first.daysInMonth())));
    });
    setDate(QDate::currentDate());
    resize(323, 179 + 100);
}

QDate TDateAuswahlForm::date() const
{
    return m_calendar->selectedDate();
}

// setCurrentPage shows the date's month, since with the navigation bar hidden the calendar has no
// controls of its own to turn pages.
void TDateAuswahlForm::setDate(const QDate &date)
{
    m_calendar->setSelectedDate(date);
    m_calendar->setCurrentPage(date.year(), date.month());
    refresh();
}

// QComboBox sends activated only for choices the user makes, so setting the month index here does
// not run the month handler again.
void TDateAuswahlForm::refresh()
{
    const QDate d = date();
    m_tag->setAsInteger(d.day());
    m_monat->setCurrentIndex(d.month() - 1);
    m_jahr->setAsInteger(d.year());
}

// QDate carries the step over month and year boundaries: the upper arrow on 1 March 2024 gives 29
// February 2024.
void TDateAuswahlForm::spinDay(int delta)
{
    setDate(date().addDays(delta));
}

// addMonths cuts the day to the target month: 31 March 2024 minus one month gives 29 February
// 2024.
void TDateAuswahlForm::spinMonth(int delta)
{
    setDate(date().addMonths(delta));
}

void TDateAuswahlForm::spinYear(int delta)
{
    setDate(date().addYears(delta));
}

// Counts whole days from 30.12.1899, so 31.12.1899 gives 1 and 1 January 1900 gives 2.
void TDateAuswahlForm::choose()
{
    m_result = int(QDate(1899, 12, 30).daysTo(date()));
    accept();
}

// Return and Enter that reach the dialog choose the shown date; Escape cancels with −1 as the
// Abbrechen button does; other keys go to QDialog.
void TDateAuswahlForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        choose();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        m_result = -1;
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

// An invalid start opens on today. The dialog is centred on the primary screen's free area, and
// the date is returned only when the dialog is accepted with a day count of 0 or more.
std::optional<QDate> PickDate(const QDate &start, QWidget *parent)
{
    TDateAuswahlForm form(parent ? parent : QApplication::activeWindow());
    form.setDate(start.isValid() ? start : QDate::currentDate());
    if (QScreen *screen = QApplication::primaryScreen())
        form.move(screen->availableGeometry().center() - form.rect().center());
    if (form.exec() != QDialog::Accepted || form.resultDays() < 0)
        return std::nullopt;
    return form.date();
}
