/*
 * Binds a panel's dataset to keyboard focus. The panel follows the application's focus changes:
 * entering it puts the dataset into edit or insert state, and leaving it posts the row. The input
 * checks look only at the panel's direct children that implement MissingTestable. The buttons post
 * or cancel the row before they send their click notification, and the page control can hide its
 * tab bar.
 */
#include "controls/Panels.h"

#include "controls/ControlSupport.h"
#include "controls/MissingTestable.h"
#include "controls/WindowPrint.h"
#include "store/DatabaseError.h"
#include "store/Dialogs.h"
#include "store/TADODataSetMod.h"

#include <QApplication>
#include <QTabBar>

namespace {
QList<QWidget *> directChildren(const QWidget *container)
{
    return container->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
}

bool usable(const QWidget *w)
{
    // Visibility is judged against the control's own parent, so a control whose parent is hidden
    // still counts; only an explicitly hidden or a disabled control is skipped.
    return w->isVisibleTo(w->parentWidget()) && w->isEnabled();
}
} // namespace

TADOPanel::TADOPanel(QWidget *parent) : QFrame(parent)
{
    // qApp outlives the panel; the destructor disconnects so that no focus change reaches the
    // panel while its base classes are being destroyed.
    m_focusConnection = connect(qApp, &QApplication::focusChanged, this, &TADOPanel::focusMoved);
}

TADOPanel::~TADOPanel()
{
    disconnect(m_focusConnection);
}

void TADOPanel::focusMoved(QWidget *, QWidget *now)
{
    // Only a move to another control of the same window enters or leaves the panel. A drop-down list,
    // a message or another window opened from inside the panel gives the focus back to it afterwards;
    // posting then would save a row that is still being typed (and open the follow-up windows of a
    // save above the message).
    if (!now || now->window() != window())
        return;
    const bool isInside = isAncestorOf(now);
    // m_inside keeps the side the focus was last on, so moving between two controls inside the
    // panel neither enters nor leaves it.
    if (isInside == m_inside)
        return;
    m_inside = isInside;
    if (isInside) {
        // Only a dataset in Browse state is changed; one already in Edit or Insert stays as it is.
        // A database error is shown, an abort is silent, and entered is emitted in every case.
        if (m_dataSet && m_dataSet->Active() && m_dataSet->State() == DataSetState::Browse) {
            try {
                if (m_dataSet->IsEmpty())
                    m_dataSet->Insert();
                else
                    m_dataSet->Edit();
            } catch (const EDatabaseError &e) {
                ShowInfo(e.message());
            } catch (const EAbort &) {
            }
        }
        emit entered();
        return;
    }
    // The row is posted only when it is being edited or inserted; left is emitted whether or not
    // the post succeeds.
    if (m_dataSet && (m_dataSet->State() == DataSetState::Edit || m_dataSet->State() == DataSetState::Insert))
        PostOnLeaving();
    emit left();
}

bool TADOPanel::PostOnLeaving()
{
    try {
        m_dataSet->Post();
        return true;
    } catch (const EDatabaseError &e) {
        ShowInfo(SaveFailedMessage(e.message()));
    } catch (const EAbort &) {
        // The control or rule that refused the row has told the user why.
    }
    return false;
}

QString SaveFailedMessage(const QString &reason)
{
    // The reason is trimmed, and an empty or blank one gives the bare message: " Pflicht " becomes
    // "Speichern fehlgeschlagen: Pflicht".
    return reason.trimmed().isEmpty() ? QStringLiteral("Speichern fehlgeschlagen")
                                      : QStringLiteral("Speichern fehlgeschlagen: ") + reason.trimmed();
}

bool TADOPanel::IsComplete() const
{
    for (QWidget *w : directChildren(this)) {
        const auto *t = dynamic_cast<const MissingTestable *>(w);
        // Hidden or disabled inputs never make the panel incomplete.
        if (t && usable(w) && t->isMissing())
            return false;
    }
    return true;
}

void TADOPanel::MarkMissing()
{
    // Unlike the checks, this ignores usable(): hidden and disabled inputs are marked too, and
    // inputs that are no longer missing lose their mark.
    for (QWidget *w : directChildren(this))
        if (auto *t = dynamic_cast<MissingTestable *>(w))
            t->markMissing(t->isMissing());
}

bool ValidateAndFocus(QWidget *container)
{
    for (QWidget *w : directChildren(container)) {
        auto *t = dynamic_cast<MissingTestable *>(w);
        if (!t || !usable(w) || !t->isMissing())
            continue;
        // Only the first usable missing child is coloured, reported and focused. A group box
        // paints the colour only with autoFillBackground set.
        ControlSupport::SetBackground(w, ControlColors::MissingMark);
        if (w->inherits("QGroupBox"))
            w->setAutoFillBackground(true);
        ShowInfo(QStringLiteral("Bitte gültigen Wert eingeben/auswählen."));
        w->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return false;
}

THTBitBtn::THTBitBtn(const QString &text, QWidget *parent) : QPushButton(text, parent)
{
    connect(this, &QPushButton::clicked, this, [this] { doClick(); });
}

void THTBitBtn::doClick()
{
    emit clickedAction();
    // The focus moves after the notification, and only when a target is set; the QPointer is null
    // once the target is destroyed.
    if (ZielActivecontrol && window())
        ZielActivecontrol->setFocus(Qt::OtherFocusReason);
}

TDBOKBitBtn::TDBOKBitBtn(const QString &text, QWidget *parent) : THTBitBtn(text, parent)
{
    // Neither default nor auto-default, so Return in the window does not click it.
    setAutoDefault(false);
    setDefault(false);
}

void TDBOKBitBtn::setReAktion(TOKBitBTNReAktion r)
{
    m_reaktion = r;
    if (r == TOKBitBTNReAktion::raCancel)
        setText(QStringLiteral("Abbruch"));
    // Only raCancel changes the caption; switching back to another reaction leaves "Abbruch" in
    // place.
    setDefault(false);
}

void TDBOKBitBtn::doClick()
{
    try {
        switch (m_reaktion) {
        case TOKBitBTNReAktion::raOK:
            THTBitBtn::doClick();
            return;
        case TOKBitBTNReAktion::raSaveOK: {
            // raSaveOK does something only when the button's direct parent is a TADOPanel. A
            // missing input stops the click before the post and before the notification.
            auto *panel = qobject_cast<TADOPanel *>(parentWidget());
            if (!panel)
                return;
            if (ValidateAndFocus(panel))
                return;
            if (m_dataSet)
                PostIfEditing(*m_dataSet);
            THTBitBtn::doClick();
            return;
        }
        case TOKBitBTNReAktion::raCancel:
            if (m_dataSet)
                CancelIfEditing(*m_dataSet);
            THTBitBtn::doClick();
            return;
        }
    } catch (const EDatabaseError &e) {
        // A database error from the post or the cancel is shown and stops the notification.
        ShowInfo(e.message());
    } catch (const EAbort &) {
    }
}

TPrintBitBtn::TPrintBitBtn(const QString &text, QWidget *parent) : QPushButton(text, parent)
{
    connect(this, &QPushButton::clicked, this, [this] {
        QWidget *form = window();
        if (!form)
            return;
        // The button is hidden while the window prints, so it does not appear on the printout.
        hide();
        PrintWindow(form);
        show();
    });
}

THPageControl::THPageControl(QWidget *parent) : QTabWidget(parent)
{
}

void THPageControl::setTabsSichtbar(TTabsSichtbar tabs)
{
    m_tabs = tabs;
    // The current page is remembered and set again after the tab bar's visibility changes.
    const int active = currentIndex();
    tabBar()->setVisible(tabs == TTabsSichtbar::Sichtbar);
    setCurrentIndex(active);
}
