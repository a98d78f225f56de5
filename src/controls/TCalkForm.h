// The desk calculator window.
#pragma once

#include "controls/CalculatorEngine.h"

#include <QDialog>
#include <map>

class QLineEdit;
class QPushButton;

class TCalkForm : public QDialog
{
    Q_OBJECT
public:
    explicit TCalkForm(QWidget *parent = nullptr);
    // "Einfügen" (hands the value back) or "Kopieren" (the clipboard variant).
    void showTakeOverButton(const QString &caption);
    double result() const { return m_result; }
    QString displayText() const;
    QPushButton *key(const QString &caption) const;
    CalculatorEngine &engine() { return m_engine; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void command(QChar c);
    void named(CalculatorEngine::Key k);
    void refresh();
    void takeOver();

    CalculatorEngine m_engine;
    QLineEdit *m_zahlEdit;
    QPushButton *m_einfuegen;
    QPushButton *m_gleich;
    std::map<QString, QPushButton *> m_keys;
    double m_result = 0;
};

// The hooks of the number edits and of the "Taschenrechner" buttons.
double RunCalculator(QWidget *parent = nullptr);
void RunClipboardCalculator(QWidget *parent = nullptr);
// Installs calculator and date picker as the controls' hooks.
void InstallControlHooks();
