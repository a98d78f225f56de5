// Date picker: day, month and year with spin buttons above a month calendar.
#pragma once

#include <QDate>
#include <QDialog>
#include <optional>

class QCalendarWidget;
class QComboBox;
class TIntEdit;

class TDateAuswahlForm : public QDialog
{
    Q_OBJECT
public:
    explicit TDateAuswahlForm(QWidget *parent = nullptr);
    QDate date() const;
    void setDate(const QDate &date);
    // The chosen date as whole days since 30.12.1899, −1 when cancelled.
    int resultDays() const { return m_result; }
    // Spin steps: the upper arrow moves back (−1), the lower arrow forward (+1).
    void spinDay(int delta);
    void spinMonth(int delta);
    void spinYear(int delta);
    void choose();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refresh();
    QCalendarWidget *m_calendar;
    TIntEdit *m_tag;
    QComboBox *m_monat;
    TIntEdit *m_jahr;
    int m_result = -1;
};

// Shows the picker modally; no value when it was cancelled.
std::optional<QDate> PickDate(const QDate &start, QWidget *parent = nullptr);
