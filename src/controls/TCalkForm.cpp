/*
 * Runs the modal desk calculator: each button and typed key becomes a command or named key for the
 * CalculatorEngine, and after every step the engine's display is copied into the read-only edit.
 * The dialog returns a value through result(), which is set only by the take-over button or the
 * Insert key and is reset to 0 each time the window is shown. RunCalculator and
 * RunClipboardCalculator open it in its two modes, and InstallControlHooks registers them, with
 * the date picker, as the controls' hooks.
 */
#include "controls/TCalkForm.h"

#include "controls/ControlHooks.h"
#include "controls/TDateAuswahlForm.h"
#include "store/Dialogs.h"
#include "store/TextHelpers.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TCalkForm::TCalkForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Taschenrechner"));
    setModal(true);
    setFixedSize(225, 335);
    auto *layout = new QVBoxLayout(this);
    m_zahlEdit = new QLineEdit(this);
    m_zahlEdit->setReadOnly(true);
    m_zahlEdit->setAlignment(Qt::AlignRight);
    m_zahlEdit->setFocusPolicy(Qt::NoFocus);
    QFont f = m_zahlEdit->font();
    f.setBold(true);
    f.setPixelSize(19);
    m_zahlEdit->setFont(f);
    layout->addWidget(m_zahlEdit);
    auto *grid = new QGridLayout;
    // Six rows of five captions give the 6×5 button grid; each caption is also the key under which
    // the button is stored in m_keys.
    const char *const rows[6][5] = {{"MC", "MR", "X-M", "M -", "M +"}, {"RD2", "RND", "sqrt", "X²", "1/X"},
                                    {"%", "7", "8", "9", "-"},         {"Pi", "4", "5", "6", "/"},
                                    {"+/-", "1", "2", "3", "*"},       {"C", "0", "=", ",", "+"}};
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 5; ++c) {
            const QString caption = QString::fromUtf8(rows[r][c]);
            auto *b = new QPushButton(caption, this);
            // No button may become the dialog's default, so Return reaches keyPressEvent and
            // always means "=".
            b->setAutoDefault(false);
            // Only "=" can hold focus; clicking any other button leaves focus on "=", where
            // refresh puts it back after each step.
            b->setFocusPolicy(caption == QLatin1String("=") ? Qt::StrongFocus : Qt::NoFocus);
            grid->addWidget(b, r, c);
            m_keys[caption] = b;
            connect(b, &QPushButton::clicked, this, [this, caption] {
                // Captions in this table go to the engine as named keys. Otherwise "+/-" is sent
                // as '_', "Pi" as 'P', and every other caption as its first character, so "7"
                // sends '7' and "M +" never gets here.
                static const std::map<QString, CalculatorEngine::Key> namedKeys = {
                    {QStringLiteral("MC"), CalculatorEngine::Key::MC},
                    {QStringLiteral("MR"), CalculatorEngine::Key::MR},
                    {QStringLiteral("X-M"), CalculatorEngine::Key::XM},
                    {QStringLiteral("M -"), CalculatorEngine::Key::MMinus},
                    {QStringLiteral("M +"), CalculatorEngine::Key::MPlus},
                    {QStringLiteral("RD2"), CalculatorEngine::Key::RD2},
                    {QStringLiteral("RND"), CalculatorEngine::Key::RND},
                    {QStringLiteral("sqrt"), CalculatorEngine::Key::Sqrt},
                    {QStringLiteral("X²"), CalculatorEngine::Key::Square},
                    {QStringLiteral("1/X"), CalculatorEngine::Key::Reciprocal}};
                auto it = namedKeys.find(caption);
                if (it != namedKeys.end())
                    named(it->second);
                else if (caption == QLatin1String("+/-"))
                    command(QLatin1Char('_'));
                else if (caption == QLatin1String("Pi"))
                    command(QLatin1Char('P'));
                else
                    command(caption.at(0));
            });
        }
    m_gleich = m_keys[QStringLiteral("=")];
    layout->addLayout(grid);
    auto *bottom = new QHBoxLayout;
    m_einfuegen = new QPushButton(QStringLiteral("Einfügen"), this);
    m_einfuegen->setAutoDefault(false);
    m_einfuegen->setFocusPolicy(Qt::NoFocus);
    // Hidden until showTakeOverButton gives it a caption; without that call the window can only be
    // closed.
    m_einfuegen->setVisible(false);
    auto *ende = new QPushButton(QStringLiteral("Ende    "), this);
    ende->setAutoDefault(false);
    ende->setFocusPolicy(Qt::NoFocus);
    bottom->addWidget(m_einfuegen);
    bottom->addStretch();
    bottom->addWidget(ende);
    layout->addLayout(bottom);
    connect(m_einfuegen, &QPushButton::clicked, this, &TCalkForm::takeOver);
    connect(ende, &QPushButton::clicked, this, &QDialog::accept);
    refresh();
}

QPushButton *TCalkForm::key(const QString &caption) const
{
    auto it = m_keys.find(caption);
    return it == m_keys.end() ? nullptr : it->second;
}

void TCalkForm::showTakeOverButton(const QString &caption)
{
    m_einfuegen->setText(caption);
    m_einfuegen->setVisible(true);
}

QString TCalkForm::displayText() const
{
    return m_zahlEdit->text();
}

void TCalkForm::showEvent(QShowEvent *event)
{
    // Each showing starts from a fresh engine and a zero result, so closing with "Ende" or Escape
    // leaves result() at 0.
    m_engine.reset();
    m_result = 0;
    refresh();
    QDialog::showEvent(event);
}

void TCalkForm::refresh()
{
    m_zahlEdit->setText(m_engine.display());
    m_gleich->setFocus();
}

void TCalkForm::command(QChar c)
{
    m_engine.command(c);
    refresh();
}

void TCalkForm::named(CalculatorEngine::Key k)
{
    m_engine.key(k);
    refresh();
}

void TCalkForm::takeOver()
{
    // The engine's display value, converted to double, becomes the result; accept then ends exec.
    m_result = double(m_engine.displayValue());
    accept();
}

void TCalkForm::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Return and Enter are routed through the "=" button, so they follow the same path as a
        // click.
        m_gleich->click();
        return;
    case Qt::Key_Insert:
        takeOver();
        return;
    case Qt::Key_F1:
        ShowInfo(QStringLiteral("Momentan keine Hilfe vorhanden"));
        return;
    case Qt::Key_Escape:
        // Escape closes the window only when the number shows "0" and the engine is not in its
        // error state; otherwise it is passed on as the escape character. For example, with 12
        // entered the first Escape goes to the engine, and a later one closes the window once the
        // display is back to "0".
        if (m_engine.numberText() == QLatin1String("0") && m_engine.state() != CalculatorEngine::State::Error) {
            reject();
            return;
        }
        command(QChar(0x1B));
        return;
    case Qt::Key_Backspace:
        command(QLatin1Char('\b'));
        return;
    default:
        break;
    }
    const QString t = event->text();
    if (t.size() == 1) {
        // Upper-casing lets 'c' and 'p' act like 'C' and 'P'. Only the listed characters go to the
        // engine; any other key goes to QDialog.
        const QChar c = t.at(0).toUpper();
        if (QStringLiteral("%*+,-./0123456789=CP_\u00B1").contains(c)) {
            command(c);
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

double RunCalculator(QWidget *parent)
{
    TCalkForm form(parent ? parent : QApplication::activeWindow());
    form.showTakeOverButton(QStringLiteral("Einfügen"));
    form.exec();
    return form.result();
}

void RunClipboardCalculator(QWidget *parent)
{
    TCalkForm form(parent ? parent : QApplication::activeWindow());
    form.showTakeOverButton(QStringLiteral("Kopieren"));
    form.exec();
    // The result is written with four decimals even when the window was closed without "Kopieren",
    // in which case the value is 0.
    QApplication::clipboard()->setText(FormatFixed(4, form.result()));
}

void InstallControlHooks()
{
    // The lambdas call the runners with no parent, so each one opens over the active window.
    ControlHooks::CalculatorHook() = [] { return RunCalculator(); };
    ControlHooks::ClipboardCalculatorHook() = [] { RunClipboardCalculator(); };
    ControlHooks::DatePickerHook() = [](const QDate &start) { return PickDate(start); };
}
