// Wait window shown while the database is created or brought up to date.
#pragma once

#include <QWidget>

class QLabel;

class TAnlegenForm : public QWidget
{
    Q_OBJECT
public:
    explicit TAnlegenForm(QWidget *parent = nullptr);
    void showWork(bool takeOver);

private:
    QLabel *m_lblWarten;
    QLabel *m_lblHinweis;
};
