/*
 * Builds a modal information dialog with a painted leaf image, the product name in a doubled bold
 * font, version and contact text, the working folder passed in, and the disclaimer lines. The rows
 * are laid out in a grid from top to bottom, and the disclaimer takes as many rows as
 * DisclaimerLines returns. A hidden label sits below them in the picture column, and a
 * Ctrl+Alt+Shift+M shortcut toggles it. OK accepts the dialog.
 */
#include "shell/ui/TInfoForm.h"

#include "shell/ui/TDisclaimerForm.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {
// Draws a leaf in a size-by-size pixmap from two cubic curves and a straight midrib line. All
// coordinates are fractions of size, so at 96 the tip lies at (86.4, 9.6). The transparent fill
// keeps the area around the leaf see-through.
QPixmap leafPicture(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath leaf;
    leaf.moveTo(size * 0.15, size * 0.85);
    leaf.cubicTo(size * 0.1, size * 0.3, size * 0.5, size * 0.1, size * 0.9, size * 0.1);
    leaf.cubicTo(size * 0.9, size * 0.55, size * 0.6, size * 0.9, size * 0.15, size * 0.85);
    p.setBrush(QColor(76, 140, 60));
    p.setPen(QPen(QColor(40, 90, 30), 2));
    p.drawPath(leaf);
    p.drawLine(QPointF(size * 0.15, size * 0.85), QPointF(size * 0.75, size * 0.25));
    return pm;
}
} // namespace

TInfoForm::TInfoForm(const QString &programFolder, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Info"));
    setModal(true);
    auto *layout = new QGridLayout(this);
    auto *picture = new QLabel(this);
    picture->setPixmap(leafPicture(96));
    // The picture spans three rows in column 0, so the name, version and date rows sit beside it.
    layout->addWidget(picture, 0, 0, 3, 1, Qt::AlignTop);
    auto *product = new QLabel(QStringLiteral("Nivaro"), this);
    QFont big = product->font();
    // The point size is doubled, so a 9 pt default font becomes 18 pt.
    big.setPointSizeF(big.pointSizeF() * 2);
    big.setBold(true);
    product->setFont(big);
    layout->addWidget(product, 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("Nivaro2026 Version 4 Datenbankversion 7.0"), this), 1, 1);
    layout->addWidget(new QLabel(QStringLiteral("Stand: Dezember 2025"), this), 2, 1);
    auto *contact = new QLabel(QStringLiteral("Düngebedarfsermittlung und Aufzeichnung nach DüV\n"
                                              "Entwicklung und Betreuung: Nivaro-Entwicklerteam"),
                               this);
    layout->addWidget(contact, 3, 1);
    layout->addWidget(new QLabel(QStringLiteral("aktuelles Arbeitsverzeichnis"), this), 4, 1);
    auto *folder = new QLabel(programFolder, this);
    // The folder path can be selected with the mouse, so it can be copied.
    folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(folder, 5, 1);
    auto *heading = new QLabel(QStringLiteral("Haftungsausschluss"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading, 6, 1);
    // Disclaimer rows start after the fixed rows 0 to 6. Afterwards, row points one past the last
    // disclaimer line; the hidden label goes there, and the OK button one row further down.
    int row = 7;
    for (const QString &line : DisclaimerLines())
        layout->addWidget(new QLabel(line, this), row++, 1);
    m_imgVersteckt = new QLabel(QStringLiteral("Nivaro"), this);
    m_imgVersteckt->setStyleSheet(QStringLiteral("color: rgb(40, 90, 30); font-style: italic;"));
    m_imgVersteckt->setVisible(false);
    layout->addWidget(m_imgVersteckt, row, 0);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, row + 1, 1, Qt::AlignRight);
    auto *toggle = new QShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_M), this);
    // The shortcut's parent is this dialog, so with Qt's default window context it fires only
    // while this dialog's window is active.
    connect(toggle, &QShortcut::activated, this, [this] { m_imgVersteckt->setVisible(!m_imgVersteckt->isVisible()); });
}
