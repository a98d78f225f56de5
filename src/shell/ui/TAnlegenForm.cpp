/*
 * A fixed-size wait window whose two labels start hidden. showWork reveals the wait label, shows
 * the note only for a take-over, centres the window and pumps events so it paints before the
 * blocking work starts.
 */
#include "shell/ui/TAnlegenForm.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

TAnlegenForm::TAnlegenForm(QWidget *parent) : QWidget(parent, Qt::Dialog)
{
    setWindowTitle(QStringLiteral("Nivaro"));
    setFixedSize(550, 150);
    auto *layout = new QVBoxLayout(this);
    m_lblWarten = new QLabel(
        QStringLiteral("Bitte warten, Anlegen bzw. Aktualisieren der Datenbank, das kann einige Minuten dauern."),
        this);
    m_lblWarten->setWordWrap(true);
    m_lblHinweis = new QLabel(QStringLiteral("Hinweis: Es wird nur ab dem Jahr 2020 übernommen."), this);
    layout->addWidget(m_lblWarten);
    layout->addWidget(m_lblHinweis);
    m_lblWarten->setVisible(false);
    m_lblHinweis->setVisible(false);
}

void TAnlegenForm::showWork(bool takeOver)
{
    m_lblWarten->setVisible(true);
    m_lblHinweis->setVisible(takeOver);
    // Centred on the available area of the primary screen; with no screen the window keeps its
    // position.
    if (QScreen *screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
    QApplication::processEvents();
}
