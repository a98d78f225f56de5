/*
 * Implements DialogHandler with modal Qt message boxes and a small input dialog with a fixed
 * layout. Every dialog is parented to the active window and carries a German caption. When
 * cancelled, the integer and year prompts answer 0 and the date prompt answers DateZero().
 * InstallQtDialogs registers this handler and the wait-cursor hook.
 */
#include "controls/QtDialogHandler.h"

#include "controls/ControlLogic.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace {
void messageBox(QMessageBox::Icon icon, const QString &caption, const QString &text)
{
    // The box starts with no standard buttons, and its single OK button carries the program's own
    // caption.
    QMessageBox box(icon, caption, text, QMessageBox::NoButton, QApplication::activeWindow());
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
}

// Input dialog laid out in dialog units of its font: 180 units wide, label and edit 164 units.
class InputDialog : public QDialog
{
public:
    // `cancel` adds "Abbrechen" beside "OK" (the dialog then answers as when it is closed).
    InputDialog(const QString &caption, const QString &prompt, QWidget *parent, bool cancel = false) : QDialog(parent)
    {
        setWindowTitle(caption);
        setModal(true);
        const QFontMetrics fm(font());
        // The average letter width is taken over the 52 letters; one horizontal dialog unit is a
        // quarter of it and one vertical unit an eighth of the line height, rounded. With an
        // average of 7 px, 164 units give int(164 * 7 / 4 + 0.5) = 287 px.
        const double avg =
            fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52.0;
        auto dluX = [avg](int units) { return int(units * avg / 4.0 + 0.5); };
        auto dluY = [&fm](int units) { return int(units * fm.height() / 8.0 + 0.5); };
        m_label = new QLabel(prompt, this);
        m_label->setWordWrap(true);
        // The label is as tall as its wrapped text at that width, so a long prompt pushes the edit
        // (5 px below it) and the buttons (15 px below the edit) further down; the dialog's height
        // follows the OK button.
        m_label->setGeometry(dluX(8), dluY(8), dluX(164), m_label->heightForWidth(dluX(164)));
        m_edit = new QLineEdit(this);
        m_edit->setGeometry(dluX(8), m_label->geometry().bottom() + 5, dluX(164), m_edit->sizeHint().height());
        m_ok = new QPushButton(QStringLiteral("OK"), this);
        m_ok->setDefault(true);
        m_ok->setGeometry(dluX(38), m_edit->geometry().bottom() + 15, dluX(50), dluY(14));
        connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
        if (cancel) {
            auto *abort = new QPushButton(QStringLiteral("Abbrechen"), this);
            abort->setObjectName(QStringLiteral("btnAbbrechen"));
            abort->setAutoDefault(false);
            abort->setGeometry(dluX(92), m_ok->geometry().top(), dluX(50), dluY(14));
            // Without this button only OK is offered, and closing the window rejects the dialog.
            connect(abort, &QPushButton::clicked, this, &QDialog::reject);
        }
        setFixedSize(dluX(180), m_ok->geometry().bottom() + 13);
    }
    QLineEdit *edit() const { return m_edit; }

private:
    QLabel *m_label;
    QLineEdit *m_edit;
    QPushButton *m_ok;
};

void setBusy(bool busy)
{
    // Qt stacks override cursors, so each busy call with true needs a matching call with false.
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}
} // namespace

void QtDialogHandler::showInfo(const QString &text)
{
    messageBox(QMessageBox::Information, QStringLiteral("Informationen"), text);
}

bool QtDialogHandler::askYesNo(const QString &text)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Bestätigen"), text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    QPushButton *yes = box.addButton(QStringLiteral("&Ja"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("&Nein"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    // Escape and closing the box choose "Nein"; the answer is true only when "Ja" was clicked.
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

int QtDialogHandler::askInteger(const QString &prompt)
{
    InputDialog dialog(QStringLiteral("Ganzzahleingabe"), prompt, QApplication::activeWindow());
    dialog.edit()->setMaxLength(20);
    dialog.edit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d*")), dialog.edit()));
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    return dialog.edit()->text().toInt();
}

QDateTime QtDialogHandler::askDate(const QString &prompt)
{
    InputDialog dialog(QStringLiteral("Datumseingabe"), prompt, QApplication::activeWindow());
    dialog.edit()->setInputMask(QStringLiteral("99.99.99;_"));
    dialog.edit()->setMaxLength(30);
    // The loop ends only with a valid date or a cancelled dialog; an invalid or incomplete entry
    // shows the message and then the dialog again.
    for (;;) {
        if (dialog.exec() != QDialog::Accepted)
            return DateZero();
        QDate d = QDate::fromString(dialog.edit()->text(), QStringLiteral("dd.MM.yy"));
        if (d.isValid()) {
            // Qt reads "yy" as 19yy, so years before 1950 move a century on: "05.03.24" becomes
            // 2024, while "01.01.87" stays 1987.
            if (d.year() < 1950)
                d = d.addYears(100);
            return QDateTime(d, QTime(0, 0));
        }
        messageBox(QMessageBox::Information, QStringLiteral("Informationen"),
                   QStringLiteral("\"%1\" ist kein gültiges Datum.").arg(dialog.edit()->text()));
    }
}

int QtDialogHandler::askYear(const QString &prompt)
{
    InputDialog dialog(QStringLiteral("Jahreseingabe"), prompt, QApplication::activeWindow(), true);
    dialog.edit()->setMaxLength(5);
    // "-1" is a valid answer: the callers offer it as "Abbruch".
    dialog.edit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-1|\\d{0,4}")), dialog.edit()));
    // Cancelling by button or by closing answers 0, which is distinct from a typed "-1".
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    return YearOfEntry(dialog.edit()->text());
}

void QtDialogHandler::showFileLocation(const QString &text)
{
    messageBox(QMessageBox::Information, QStringLiteral("Ablageort"), text);
}

void QtDialogHandler::showMessage(const QString &caption, const QString &text)
{
    messageBox(QMessageBox::Information, caption, text);
}

void InstallQtDialogs()
{
    SetDialogHandler(std::make_unique<QtDialogHandler>());
    SetBusyHandler(&setBusy);
}
