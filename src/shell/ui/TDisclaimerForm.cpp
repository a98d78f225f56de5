/*
 * A modal dialog that stores, through AcceptDisclaimer, that this workstation accepted the
 * disclaimer, plus the shared list of its lines. The accept button closes the dialog only when the
 * checkbox is ticked; otherwise it shows a hint and stays open. The decline button rejects at once
 * and stores nothing.
 */
#include "shell/ui/TDisclaimerForm.h"

#include "shell/Startup.h"
#include "store/Dialogs.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Builds a fresh list on each call, so this window and the information window show the same four
// lines.
QStringList DisclaimerLines()
{
    return {QStringLiteral("Diese Software wurde mit aller Sorgfalt erstellt. "),
            QStringLiteral("Systembedingt kann aber jede Software Fehler enthalten."),
            QStringLiteral("Eine Haftung für die Folgen der Anwendung kann daher nicht übernommen werden."),
            QStringLiteral("Die Benutzung und darauf basierende Entscheidungen geschehen auf eigenes Risiko.")};
}

TDisclaimerForm::TDisclaimerForm(TADOModConnection &connection, QWidget *parent)
    : QDialog(parent), m_connection(connection)
{
    setWindowTitle(QStringLiteral("Disclaimer"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(QStringLiteral("Haftungsausschluss"), this);
    QFont f = heading->font();
    f.setBold(true);
    // Bold and 1.3 times the label's own point size, for example 9 pt becomes 11.7 pt.
    f.setPointSizeF(f.pointSizeF() * 1.3);
    heading->setFont(f);
    layout->addWidget(heading);
    for (const QString &line : DisclaimerLines())
        layout->addWidget(new QLabel(line, this));
    layout->addSpacing(12);
    m_chkAkzeptiert = new QCheckBox(QStringLiteral("Ich akzeptiere die Bedingungen"), this);
    layout->addWidget(m_chkAkzeptiert);
    auto *buttons = new QHBoxLayout;
    auto *btnZustimmen = new QPushButton(QStringLiteral("Ich stimme zu"), this);
    auto *btnAblehnen = new QPushButton(QStringLiteral("Ich stimme nicht zu"), this);
    buttons->addStretch();
    buttons->addWidget(btnZustimmen);
    buttons->addWidget(btnAblehnen);
    layout->addLayout(buttons);
    connect(btnZustimmen, &QPushButton::clicked, this, &TDisclaimerForm::btnZustimmenClick);
    connect(btnAblehnen, &QPushButton::clicked, this, &QDialog::reject);
    // The window opens on the accept button: a stray Space or Enter never ends the program.
    btnZustimmen->setDefault(true);
    btnZustimmen->setFocus();
}

void TDisclaimerForm::btnZustimmenClick()
{
    // The marker is stored before accept(), so a caller that sees Accepted knows AcceptDisclaimer
    // has already run.
    if (!m_chkAkzeptiert->isChecked()) {
        ShowInfo(QStringLiteral("Bitte erst ankreuzen, dass Sie akzeptieren."));
        return;
    }
    AcceptDisclaimer(m_connection);
    accept();
}
