/*
 * Colours widgets, switches them read-only, puts the focus back on them later and runs the
 * two-step range test for the control classes. A background colour is kept twice: in the widget
 * property "nivaroBackground", which Background reads first, and in the palette, or in a style
 * sheet for combo boxes, which is what is actually drawn. CheckRange builds the minimum step and
 * then the maximum step, and runStep carries out each one with a message box, a question, a
 * corrected value or a deferred refocus.
 */
#include "controls/ControlSupport.h"

#include "store/Dialogs.h"

#include <QLineEdit>
#include <QPalette>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace ControlSupport {

QString ComboBoxSheet()
{
    // A plain list below the box: it keeps to the box's number of rows (the menu-like list of the
    // style fills the screen) and draws its highlighted row in the list's own colours.
    return QStringLiteral("QComboBox { combobox-popup: 0; } "
                          "QComboBox QAbstractItemView { background-color: white; color: black; "
                          "selection-background-color: #3875d7; selection-color: white; }");
}

void SetBackground(QWidget *w, unsigned rgb)
{
    w->setProperty("nivaroBackground", rgb);
    // The colour becomes six hex digits padded with zeros, e.g. ControlColors::ReadOnly 0xFCFCC2
    // gives "#fcfcc2" after the shared sheet.
    if (w->inherits("QComboBox")) {
        // Combo boxes draw their closed face with the style; only a style sheet colours it.
        w->setStyleSheet(ComboBoxSheet() +
                         QStringLiteral(" QComboBox { background-color: #%1; }").arg(rgb, 6, 16, QLatin1Char('0')));
        return;
    }
    QPalette p = w->palette();
    // rgb carries only the 24 colour bits, so the alpha byte is set to opaque, e.g. 0xF3AFAF
    // becomes 0xFFF3AFAF.
    const QColor c(QRgb(0xFF000000u | rgb));
    // Base, Button and Window all get the colour, so it shows whichever role the widget paints its
    // face with.
    p.setColor(QPalette::Base, c);
    p.setColor(QPalette::Button, c);
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
}

unsigned Background(const QWidget *w)
{
    const QVariant stored = w->property("nivaroBackground");
    if (stored.isValid())
        return stored.toUInt();
    // Without a stored property the palette's Base colour is read, with alpha masked off so it
    // compares equal to the 24-bit ControlColors values.
    return w->palette().color(QPalette::Base).rgb() & 0xFFFFFFu;
}

void ResetBackground(QWidget *w)
{
    w->setProperty("nivaroBackground", QVariant());
    if (w->inherits("QComboBox"))
        w->setStyleSheet(ComboBoxSheet());
    // An empty QPalette sets no roles, so the widget resolves its colours from its parent again.
    w->setPalette(QPalette());
}

void SetEditReadOnly(QLineEdit *e, bool on, unsigned restoreColour, Qt::FocusPolicy &savedFocus)
{
    if (on) {
        // The policy is saved on every switch to read-only, so on and off must alternate; the
        // setRO callers guarantee this by returning early when nothing changes.
        savedFocus = e->focusPolicy();
        e->setReadOnly(true);
        SetBackground(e, ControlColors::ReadOnly);
        // ClickFocus keeps the edit out of the Tab order but still lets it be clicked, e.g. to
        // copy its text.
        e->setFocusPolicy(Qt::ClickFocus);
    } else {
        e->setReadOnly(false);
        SetBackground(e, restoreColour);
        e->setFocusPolicy(savedFocus);
    }
}

void SetChoiceReadOnly(QWidget *w, bool on)
{
    w->setEnabled(!on);
    if (on)
        SetBackground(w, ControlColors::ReadOnly);
    else
        ResetBackground(w);
}

void RefocusLater(QWidget *w)
{
    QPointer<QWidget> guard(w);
    // A zero delay runs the lambda after the current event, so the focus change now in progress
    // cannot override it; the QPointer check skips a widget that has been deleted by then.
    QTimer::singleShot(0, w, [guard] {
        if (guard)
            guard->setFocus(Qt::OtherFocusReason);
    });
}

namespace {
// Answers false only for the two steps that send the focus back to the control; the others leave
// the value acceptable.
bool runStep(QWidget *w, const RangeStep &step, const std::function<void(double)> &setValue)
{
    switch (step.kind) {
    case RangeStep::None:
        return true;
    case RangeStep::Correct:
        setValue(step.limit);
        return true;
    case RangeStep::WarnThenCorrect:
        ShowMessage(QStringLiteral("Warnung"), step.message);
        setValue(step.limit);
        return true;
    case RangeStep::WarnKeepFocus:
        ShowMessage(QStringLiteral("Warnung"), step.message);
        RefocusLater(w);
        return false;
    case RangeStep::Ask:
        // A Yes keeps the out-of-range value as it is.
        if (AskYesNo(step.message))
            return true;
        RefocusLater(w);
        return false;
    }
    return true;
}
} // namespace

bool CheckRange(QWidget *w, double minwert, double maxwert, MinMaxTest test, const QString &zuKlein,
                const QString &zuGross, const std::function<double()> &readValue,
                const std::function<void(double)> &setValue, const std::function<QString(double)> &limitText)
{
    // The value is read again before the maximum step because the minimum step may have corrected
    // it, e.g. minimum 101, Korr, typed 50: the field gets 101 and the maximum step sees 101.
    bool ok = runStep(w, RangeMinStep(readValue(), minwert, test, zuKlein, limitText(minwert)), setValue);
    // The step runs before "&& ok", so a refused minimum still shows the maximum's message.
    ok = runStep(w, RangeMaxStep(readValue(), maxwert, test, zuGross, limitText(maxwert)), setValue) && ok;
    return ok;
}

} // namespace ControlSupport
