// Spin edit, combo boxes, check boxes and radio groups of the control library.
#pragma once

#include "controls/ControlLogic.h"
#include "controls/FieldDataLink.h"
#include "controls/MissingTestable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPointer>
#include <QSpinBox>
#include <QStringList>

class QRadioButton;
class QButtonGroup;

class THSpinEdit : public QSpinBox
{
    Q_OBJECT
public:
    explicit THSpinEdit(QWidget *parent = nullptr);
    bool RO() const { return m_ro; }
    void setRO(bool on);
    bool IsUnsigned = false;
    int Minwert = 0;
    int MaxWert = 0;
    MinMaxTest IsGrossKleinTest = Max_Free_Min_Free;
    QString IsZuGrossString;
    QString IsZuKleinString;
    QString ExcelSpalte, ExcelBlatt;
    bool IsRueckschreibenbeiExit = false;
    QString AsString() const { return QString::number(value()); }
    int AsInteger() const { return value(); }
    void setAsInteger(int v) { setValue(v); }
    double AsProcent() const { return value() * 0.01; }
    void setAsProcent(double v) { setValue(int(std::lround(v * 100))); }
    void stepBy(int steps) override;

signals:
    void stepped();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    QValidator::State validate(QString &input, int &pos) const override;

private:
    bool m_ro = false;
    Qt::FocusPolicy m_savedFocus = Qt::StrongFocus;
    QString m_entryText;
};

// The list control every drop-down list of the program is made of. A click or Alt+Down or F4 opens
// the list; Escape closes it without a change; Tab or Shift+Tab in the open list takes the highlighted
// entry and moves on; only a choice in the list (or typed text) changes the value. Entering the box
// opens nothing and chooses nothing. The list going up and down is neither entering nor leaving the box.
class THComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit THComboBox(QWidget *parent = nullptr);

protected:
    // The focus comes into the box from another control (not back from its own list or another window).
    virtual void enterBox(QFocusEvent *) {}
    // The focus goes to another control of the window; the list is closed already.
    virtual void leaveBox(QFocusEvent *) {}
    void focusInEvent(QFocusEvent *event) final;
    void focusOutEvent(QFocusEvent *event) final;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showPopup() override;

private:
    bool m_inside = false;
    bool m_listStyleStale = false;
    bool m_restylingList = false;
};

class THDBComboBox : public THComboBox, public MissingTestable
{
    Q_OBJECT
public:
    explicit THDBComboBox(QWidget *parent = nullptr);
    void setDataSource(TADODataSetMod *dataSet, const QString &field);
    FieldDataLink &link() { return m_link; }
    // Values written into the field, and the texts shown for them in the list.
    void setItems(const QStringList &items);
    QStringList AnzeigeListe;
    int DropDownRows = 20;
    bool RO() const { return m_ro; }
    void setRO(bool on);
    bool SollAutoEdit = true;
    TFehlerFaeben Fehler_Faerben = TFehlerFaeben::cnstNichtFaeben;
    void recolour();

    bool isMissing() const override;
    void markMissing(bool missing) override;
    QString missingHint() const override { return QStringLiteral("Auswahl darf nicht leer sein"); }

protected:
    void enterBox(QFocusEvent *event) override;
    void leaveBox(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showField();
    FieldDataLink m_link;
    QStringList m_items;
    bool m_ro = false;
    bool m_loading = false;
    int m_entryIndex = -1;
};

class THDBLookUpComboBox : public THComboBox, public MissingTestable
{
    Q_OBJECT
public:
    explicit THDBLookUpComboBox(QWidget *parent = nullptr);
    void setDataSource(TADODataSetMod *dataSet, const QString &field);
    // The list: a dataset with its key and display fields.
    void setListSource(TADODataSetMod *list, const QString &keyField, const QString &listField);
    FieldDataLink &link() { return m_link; }
    bool RO() const { return m_ro; }
    void setRO(bool on);
    bool SollAutoEdit = true;
    TFehlerFaeben Fehler_Faerben = TFehlerFaeben::cnstNichtFaeben;
    QPointer<THDBLookUpComboBox> Naechstes;
    std::function<void(THDBLookUpComboBox &)> OnIsGeaendert;
    // Entering and leaving the box (not its own drop-down list).
    std::function<void(THDBLookUpComboBox &)> OnEnter, OnExit;
    // Rows the drop-down list shows at most (fewer when the list is shorter).
    int DropDownRows = 20;
    void recolour();
    // Moves the list to its first record and writes its key into the field (the dependent chain).
    void selectFirst();

    bool isMissing() const override;
    void markMissing(bool missing) override;
    QString missingHint() const override { return QStringLiteral("Auswahl darf nicht leer sein"); }

protected:
    void enterBox(QFocusEvent *event) override;
    void leaveBox(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuildList();
    void showField();
    void chosen(int index);
    FieldDataLink m_link;
    QPointer<TADODataSetMod> m_list;
    QString m_keyField, m_listField;
    bool m_ro = false;
    bool m_loading = false;
    QString m_entryText;
    QString m_rememberedText;
    QVariant m_entryKey;
};

class THDBCheckBox : public QCheckBox, public MissingTestable
{
    Q_OBJECT
public:
    explicit THDBCheckBox(const QString &text = QString(), QWidget *parent = nullptr);
    void setDataSource(TADODataSetMod *dataSet, const QString &field);
    FieldDataLink &link() { return m_link; }
    TFehlerFaeben Fehler_Faerben = TFehlerFaeben::cnstNichtFaeben;
    bool isMissing() const override;
    void markMissing(bool missing) override;
    QString missingHint() const override { return QStringLiteral("Auswahl darf nicht leer sein"); }

protected:
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showField();
    FieldDataLink m_link;
    bool m_loading = false;
};

class TDBRadioGroupMod : public QGroupBox, public MissingTestable
{
    Q_OBJECT
public:
    explicit TDBRadioGroupMod(const QString &title = QString(), QWidget *parent = nullptr);
    void setDataSource(TADODataSetMod *dataSet, const QString &field);
    FieldDataLink &link() { return m_link; }
    // Captions and the values written for them (the item index when no values are given).
    void setItems(const QStringList &items, const QVariantList &values = {});
    int itemIndex() const;
    TFehlerFaeben Fehler_Faerben = TFehlerFaeben::cnstNichtFaeben;
    void recolour();
    bool isMissing() const override;
    void markMissing(bool missing) override;
    QString missingHint() const override { return QStringLiteral("Auswahl darf nicht leer sein"); }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showField();
    FieldDataLink m_link;
    QButtonGroup *m_group;
    QList<QRadioButton *> m_buttons;
    QVariantList m_values;
    bool m_loading = false;
};

class THCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    explicit THCheckBox(const QString &text = QString(), QWidget *parent = nullptr);
    bool RO() const { return m_ro; }
    void setRO(bool on);
    int AsInteger() const { return isChecked() ? 1 : 0; }
    void setAsInteger(int v) { setChecked(v != 0); }
    QString ExcelSpalte, ExcelBlatt;
    bool IsRueckschreibenbeiExit = false;

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool m_ro = false;
    Qt::FocusPolicy m_savedFocus = Qt::StrongFocus;
};

class THRadioGroup : public QGroupBox
{
    Q_OBJECT
public:
    explicit THRadioGroup(const QString &title = QString(), QWidget *parent = nullptr);
    void setItems(const QStringList &items);
    int ItemIndex() const;
    void setItemIndex(int index);
    QString ExcelSpalte, ExcelBlatt;
    bool IsRueckschreibenbeiExit = false;

signals:
    void itemIndexChanged(int index);

private:
    QButtonGroup *m_group;
    QList<QRadioButton *> m_buttons;
};
