/*
 * Builds a window showing the controls side by side with a grid: on the left the grid over the
 * farms dataset, on the right a panel whose edits, lookup box and buttons are all bound to the
 * same dataset, with the lookup box taking its list from places. The number, spin and float edits
 * are configured in code before they get a value or field, and the remaining controls show how the
 * choice controls and the OK and Abbruch buttons are set up. The caller owns the returned widget
 * and must show it.
 */
#include "controls/ControlsDemo.h"

#include "controls/Choices.h"
#include "controls/DBEdits.h"
#include "controls/Edits.h"
#include "controls/Panels.h"
#include "controls/TDBGridMod.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

QWidget *CreateControlsDemo(TADODataSetMod &farms, TADODataSetMod &places, QWidget *parent)
{
    auto *window = new QWidget(parent);
    window->setWindowTitle(QStringLiteral("Steuerelemente"));
    auto *outer = new QHBoxLayout(window);
    auto *grid = new TDBGridMod(window);
    grid->setDataSet(&farms, {{QStringLiteral("ID"), QStringLiteral("Betriebs-Nr.")},
                              {QStringLiteral("Betriebsname"), QStringLiteral("Name des Unternehmens")}});
    outer->addWidget(grid, 1);

    auto *panel = new TADOPanel(window);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setDataSet(&farms);
    // The form lays out the panel; each addRow pairs a label text with a control.
    auto *form = new QFormLayout(panel);
    auto *name = new TDBStringEdit(panel);
    name->setDataSource(&farms, QStringLiteral("Betriebsname"));
    name->setFehlerFaerben(TFehlerFaeben::cnstFaerbenWenn0orLeer);
    form->addRow(QStringLiteral("Name des Unternehmens"), name);
    auto *eu = new TDBStringEdit(panel);
    eu->setDataSource(&farms, QStringLiteral("EU_NUMMER"));
    eu->setFehlerFaerben(TFehlerFaeben::cnstFaerbenWenn0orLeer);
    // The red star is only markup in the label; the control's own colour mode decides what counts
    // as an error.
    form->addRow(QStringLiteral("EU-Betriebsnummer <span style='color:red'>*</span>"), eu);
    auto *ort = new THDBLookUpComboBox(panel);
    ort->setListSource(&places, QStringLiteral("OrtsNr"), QStringLiteral("ORT"));
    ort->setDataSource(&farms, QStringLiteral("SitzOrtNr"));
    ort->Fehler_Faerben = TFehlerFaeben::cnstFaerbenWenn0orLeer;
    form->addRow(QStringLiteral("Ort <span style='color:red'>*</span>"), ort);
    auto *kreis = new TDBStringEdit(panel);
    kreis->setDataSource(&farms, QStringLiteral("Kreis"));
    // setRO saves the current background and makes the edit read-only, reachable only by a click.
    kreis->setRO(true);
    form->addRow(QStringLiteral("Kreis"), kreis);
    auto *bkr = new TDBFlexEdit(panel);
    // DatenTyp and the limits are set before setDataSource because setDataSource shows the field
    // right away and fieldText formats it according to DatenTyp.
    bkr->DatenTyp = TDatenTyp::dtInteger;
    bkr->Minwert = 101;
    bkr->MaxWert = 199;
    bkr->setDataSource(&farms, QStringLiteral("BKR"));
    bkr->setFehlerFaerben(TFehlerFaeben::cnstFaerbenWennOuter0orLeer);
    form->addRow(QStringLiteral("Bodenklimaraum des Betriebes"), bkr);
    auto *spin = new THSpinEdit(panel);
    spin->Minwert = 0;
    spin->MaxWert = 365;
    // Ordinal 6: MinReaction gives 6 / 5 = 1 and MaxReaction 6 % 5 = 1, so both limits use Korr.
    spin->IsGrossKleinTest = Max_Korr_Min_Korr;
    spin->setValue(30);
    form->addRow(QStringLiteral("Tage (Spin)"), spin);
    auto *float2 = new TFloatEdit(panel);
    float2->setAsFloat(12.5);
    form->addRow(QStringLiteral("Zahl (2 Stellen)"), float2);
    auto *check = new THCheckBox(QStringLiteral("Bewirtschaftung ökologisch"), panel);
    // The check box brings its own caption, so its form label stays empty.
    form->addRow(QString(), check);
    auto *radio = new THRadioGroup(QStringLiteral("Nitratgebiet"), panel);
    radio->setItems({QStringLiteral("Nein"), QStringLiteral("Ja")});
    radio->setItemIndex(0);
    form->addRow(radio);
    auto *buttons = new QHBoxLayout;
    auto *ok = new TDBOKBitBtn(QStringLiteral("OK"), panel);
    ok->setDataSet(&farms);
    // Both buttons are bound to farms; only their reaction differs, saving here and cancelling
    // below.
    ok->setReAktion(TOKBitBTNReAktion::raSaveOK);
    auto *cancel = new TDBOKBitBtn(QStringLiteral("Abbruch"), panel);
    cancel->setDataSet(&farms);
    cancel->setReAktion(TOKBitBTNReAktion::raCancel);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    form->addRow(buttons);
    outer->addWidget(panel, 1);
    window->resize(820, 420);
    return window;
}
