// Panel bound to a dataset, the panel checks, buttons and the page control.
#pragma once

#include "controls/ControlLogic.h"
#include "store/TADODataSetMod.h"

#include <QFrame>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>

// A panel whose dataset is put into edit (or, when empty, insert) state when the panel is entered
// and posted when it is left.
class TADOPanel : public QFrame
{
    Q_OBJECT
public:
    explicit TADOPanel(QWidget *parent = nullptr);
    ~TADOPanel() override;
    void setDataSet(TADODataSetMod *dataSet) { m_dataSet = dataSet; }
    TADODataSetMod *DataSet() const { return m_dataSet; }
    bool IsComplete() const;
    void MarkMissing();

signals:
    void entered();
    void left();

private:
    void focusMoved(QWidget *old, QWidget *now);
    bool PostOnLeaving();
    QPointer<TADODataSetMod> m_dataSet;
    bool m_inside = false;
    QMetaObject::Connection m_focusConnection;
};

// "Speichern fehlgeschlagen" with the reason the row was refused.
QString SaveFailedMessage(const QString &reason);

// Marks, reports and focuses the first missing input among the container's direct children;
// false when nothing is missing.
bool ValidateAndFocus(QWidget *container);

class THTBitBtn : public QPushButton
{
    Q_OBJECT
public:
    explicit THTBitBtn(const QString &text = QString(), QWidget *parent = nullptr);
    int IntWert = 0;
    double FloatWert = 0;
    QPointer<QWidget> ZielActivecontrol;
    // Runs the click handling of the button (also used by a click).
    virtual void doClick();

signals:
    // The window's click notification.
    void clickedAction();
};

class TDBOKBitBtn : public THTBitBtn
{
    Q_OBJECT
public:
    explicit TDBOKBitBtn(const QString &text = QStringLiteral("OK"), QWidget *parent = nullptr);
    void setDataSet(TADODataSetMod *dataSet) { m_dataSet = dataSet; }
    TOKBitBTNReAktion ReAktion() const { return m_reaktion; }
    void setReAktion(TOKBitBTNReAktion r);
    TAufNulltesten SollNullTesten = TAufNulltesten::NullTesten;
    void doClick() override;

private:
    QPointer<TADODataSetMod> m_dataSet;
    TOKBitBTNReAktion m_reaktion = TOKBitBTNReAktion::raOK;
};

class TPrintBitBtn : public QPushButton
{
    Q_OBJECT
public:
    explicit TPrintBitBtn(const QString &text = QStringLiteral("Bildschirmdruck"), QWidget *parent = nullptr);
};

class THPageControl : public QTabWidget
{
    Q_OBJECT
public:
    explicit THPageControl(QWidget *parent = nullptr);
    TTabsSichtbar TabsSichtbar() const { return m_tabs; }
    void setTabsSichtbar(TTabsSichtbar tabs);

private:
    TTabsSichtbar m_tabs = TTabsSichtbar::Sichtbar;
};
