// The plain edits of the control library: text, search, whole numbers, years, real numbers.
#pragma once

#include "controls/ControlLogic.h"
#include "controls/KeyEdit.h"
#include "store/TADODataSetMod.h"

#include <QLineEdit>
#include <QPointer>

// Base of the plain edits: it keeps the read-only switch and turns focus changes into enterControl
// and exitControl calls.
class TStringEdit : public TKeyEdit
{
    Q_OBJECT
public:
    explicit TStringEdit(QWidget *parent = nullptr);
    bool RO() const { return m_ro; }
    // Does nothing when the state is unchanged. SetEditReadOnly receives the saved colour and
    // focus policy so it can restore them when read-only is switched off.
    void setRO(bool on);
    // Stored values without behaviour.
    QString ExcelSpalte;
    QString ExcelBlatt;
    bool IsRueckschreibenbeiExit = false;

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    // Entry and exit handling of the derived edits.
    virtual void enterControl();
    virtual void exitControl();

private:
    bool m_ro = false;
    unsigned m_savedColour = 0xFFFFFF;
    Qt::FocusPolicy m_savedFocus = Qt::StrongFocus;
};

class TSuchEdit : public TStringEdit
{
    Q_OBJECT
public:
    explicit TSuchEdit(QWidget *parent = nullptr);
    // The dataset is held through a QPointer, so a deleted dataset reads as null and search
    // returns false.
    void setDataset(TADODataSetMod *dataSet) { m_dataSet = dataSet; }
    TADODataSetMod *Dataset() const { return m_dataSet; }
    QString SuchFeld;
    // Searches the text in the data set; false (and a beep) without a hit.
    bool search(const QString &text);

protected:
    void exitControl() override;

private:
    QPointer<TADODataSetMod> m_dataSet;
};

// Shared behaviour of TIntEdit and TFloatEdit.
class TNumberEdit : public TStringEdit
{
    Q_OBJECT
public:
    explicit TNumberEdit(QWidget *parent = nullptr);
    bool IsUnsigned = false;
    double Minwert = 0;
    double MaxWert = 0;
    MinMaxTest IsGrossKleinTest = Max_Free_Min_Free;
    QString IsZuGrossString;
    QString IsZuKleinString;
    // With NichtErlaubt, empty text is normalised and range-checked on exit.
    TLeerErlaubt LeerErlaubt = TLeerErlaubt::NichtErlaubt;

    QString AsString() const;
    void setAsString(const QString &text);
    double value() const;
    // A value of 25 gives 0.25.
    double AsProcent() const { return value() * 0.01; }

protected:
    void enterControl() override;
    void exitControl() override;
    bool handleQuestionMark() override;
    virtual QString normalize(const QString &text) const = 0;
    virtual QString limitText(double v) const = 0;
    virtual void putValue(double v) = 0;
    // Hook for the limits handed to the range check; the base passes them through unchanged.
    virtual double compareLimit(double limit) const { return limit; }
};

class TIntEdit : public TNumberEdit
{
    Q_OBJECT
public:
    explicit TIntEdit(QWidget *parent = nullptr);
    // int() truncates toward zero, whereas TFloatEdit::AsInteger rounds: 2.7 gives 2 here and 3
    // there.
    int AsInteger() const { return int(value()); }
    void setAsInteger(int v) { setText(QString::number(v)); }
    // 0.125 becomes lround(12.5), which is 13.
    void setAsProcent(double v) { setAsInteger(int(std::lround(v * 100))); }

protected:
    bool handleTyping(QKeyEvent *event) override;
    QString normalize(const QString &text) const override;
    QString limitText(double v) const override;
    void putValue(double v) override { setAsInteger(int(std::lround(v))); }
    // A limit of 9.6 is compared as 10.
    double compareLimit(double limit) const override { return double(std::lround(limit)); }
};

class TJahrEdit : public TIntEdit
{
    Q_OBJECT
public:
    explicit TJahrEdit(QWidget *parent = nullptr);

protected:
    void exitControl() override;
};

class TFloatEdit : public TNumberEdit
{
    Q_OBJECT
public:
    explicit TFloatEdit(QWidget *parent = nullptr);
    int Genauigkeit = 2;
    double AsFloat() const { return value(); }
    // The text always has Genauigkeit decimals, via FixedText.
    void setAsFloat(double v) { setText(FixedText(v, Genauigkeit)); }
    int AsInteger() const { return int(std::lround(value())); }
    void setAsInteger(int v) { setText(QString::number(v)); }
    // 0.125 becomes setAsFloat(12.5).
    void setAsProcent(double v) { setAsFloat(v * 100); }

protected:
    bool handleTyping(QKeyEvent *event) override;
    QString normalize(const QString &text) const override;
    QString limitText(double v) const override;
    void putValue(double v) override { setAsFloat(v); }
};

// Applies a key outcome of the typing rules to a line edit.
bool ApplyKeyOutcome(QLineEdit *edit, const KeyOutcome &outcome);
EditState EditStateOf(const QLineEdit *edit);
QChar TypedKey(const QKeyEvent *event);
