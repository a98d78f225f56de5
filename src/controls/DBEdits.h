// The data-aware edits: text, date text, whole numbers and the flexible edit.
#pragma once

#include "controls/ControlLogic.h"
#include "controls/FieldDataLink.h"
#include "controls/KeyEdit.h"
#include "controls/MissingTestable.h"

class TDBStringEdit : public TKeyEdit, public MissingTestable
{
    Q_OBJECT
public:
    explicit TDBStringEdit(QWidget *parent = nullptr);
    void setDataSource(TADODataSetMod *dataSet, const QString &field);
    FieldDataLink &link() { return m_link; }

    bool RO() const { return m_ro; }
    void setRO(bool on);
    bool SollAutoEdit = true;
    unsigned GrundFarbe = ControlColors::Normal;
    TFehlerFaeben Fehler_Faerben = TFehlerFaeben::cnstNichtFaeben;
    void setFehlerFaerben(TFehlerFaeben mode);

    bool isMissing() const override;
    void markMissing(bool missing) override;
    QString missingHint() const override { return QStringLiteral("Feld darf nicht leer sein"); }
    bool editable() const { return m_editable; }

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void takeBackTyping() override;
    virtual QString fieldText() const;
    virtual void writeText();
    virtual void afterExit() {}
    // Asked before every post after the pending text is written: true stops the post (the edit has
    // told the user why).
    virtual bool refusesPost() { return false; }
    void showField();
    void recolour();
    void updateRecord();

    FieldDataLink m_link;
    bool m_dirty = false;
    // The field refused the typed text; it stays in the edit until corrected or taken back.
    bool m_refused = false;
    bool m_editable = false;
    bool m_ro = false;
    unsigned m_savedColour = ControlColors::Normal;
    Qt::FocusPolicy m_savedFocus = Qt::StrongFocus;
};

class TDBDatumStringEdit : public TDBStringEdit
{
    Q_OBJECT
public:
    explicit TDBDatumStringEdit(QWidget *parent = nullptr);

protected:
    bool handleQuestionMark() override;
};

class TDBIntEdit : public TDBStringEdit
{
    Q_OBJECT
public:
    explicit TDBIntEdit(QWidget *parent = nullptr);
    bool IsUnsigned = false;
    int Minwert = 0;
    int MaxWert = 0;
    MinMaxTest IsGrossKleinTest = Max_Free_Min_Free;
    QString IsZuGrossString;
    QString IsZuKleinString;
    TLeerErlaubt LeerErlaubt = TLeerErlaubt::NichtErlaubt;

protected:
    void focusInEvent(QFocusEvent *event) override;
    bool handleTyping(QKeyEvent *event) override;
    bool handleQuestionMark() override;
    void afterExit() override;
};

class TDBFlexEdit : public TKeyEdit, public MissingTestable
{
    Q_OBJECT
public:
    explicit TDBFlexEdit(QWidget *parent = nullptr);
    void setDataSource(TADODataSetMod *dataSet, const QString &field);
    FieldDataLink &link() { return m_link; }

    bool RO() const { return m_ro; }
    void setRO(bool on);
    unsigned GrundFarbe = ControlColors::Normal;
    bool IsUnsigned = false;
    double Minwert = 0;
    double MaxWert = 0;
    MinMaxTest IsGrossKleinTest = Max_Free_Min_Free;
    int Genauigkeit = 2;
    QString IsZuGrossString;
    QString IsZuKleinString;
    TLeerErlaubt LeerErlaubt = TLeerErlaubt::Erlaubt;
    TDatenTyp DatenTyp = TDatenTyp::dtString;
    TFehlerFaeben Fehler_Faerben = TFehlerFaeben::cnstNichtFaeben;
    void setFehlerFaerben(TFehlerFaeben mode);
    int DBFeldNr() const { return m_dbFeldNr; }
    void setDBFeldNr(int n);
    // Derives type, width and look from the bound field (the design switch "Schalter").
    void setSchalter(bool on);

    bool isMissing() const override;
    void markMissing(bool missing) override;
    bool editable() const { return m_editable; }
    // The value of the text; 0 when it cannot be read as a number.
    double value() const;
    void refreshErrorColour();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void takeBackTyping() override;
    // Escape without typing gives up the row's pending changes.
    void escapeUnchanged(QKeyEvent *event) override;
    bool handleQuestionMark() override;
    bool handleTyping(QKeyEvent *event) override;
    void afterTyping() override;

private:
    QString fieldText() const;
    QString normalized(const QString &text) const;
    void writeText();
    void showField();
    void exitControl();
    void putNumber(double v);
    void updateRecord();

    FieldDataLink m_link;
    bool m_dirty = false;
    bool m_refused = false;
    bool m_editable = false;
    bool m_ro = false;
    Qt::FocusPolicy m_savedFocus = Qt::StrongFocus;
    int m_dbFeldNr = -1;
};
