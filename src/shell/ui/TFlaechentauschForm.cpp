/*
 * Builds a modal dialog that moves one field of another farm, in a given year, to the receiving
 * farm. Two data sets share one connection. The farm list is built by AreaExchange::FarmListQuery
 * from the receiving farm's number. The field list's query takes the year and the selected farm's
 * ID as parameters. Each move in the farm list reopens the field list through openFields, so the
 * lower grid follows the upper one. Header clicks re-run either query with an order clause from
 * AreaExchange, and the move button hands the chosen farm and parcel to AreaExchange::MoveField.
 */
#include "shell/ui/TFlaechentauschForm.h"

#include "controls/ControlHooks.h"
#include "controls/Edits.h"
#include "controls/TDBGridMod.h"
#include "shell/AreaExchange.h"
#include "store/DatabaseError.h"
#include "store/Dialogs.h"
#include "store/TADOModConnection.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Both data sets are bound to the caller's connection in the initializer list, before any hook or
// grid refers to them; the connection is held by reference, not copied.
TFlaechentauschForm::TFlaechentauschForm(TADOModConnection &connection, int receivingFarm, const QString &receivingName,
                                         int year, QWidget *parent)
    : QDialog(parent), m_connection(connection), m_receiving(receivingFarm), m_year(year), m_farms(&connection),
      m_fields(&connection)
{
    // The receiving farm's name is shown in the title and in the first label, so the user can see
    // which farm takes the field.
    setWindowTitle(QStringLiteral("Flächentausch nach Zielbetrieb \"%1\".").arg(receivingName));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(
        QStringLiteral("Unternehmen, das Fläche aufnimmt: \"%1\" und Jahr %2.").arg(receivingName).arg(year), this));
    layout->addWidget(
        new QLabel(QStringLiteral("1. Unternehmen, das Fläche abgibt (bitte Unternehmen auswählen)."), this));
    auto *farmSearchRow = new QHBoxLayout;
    farmSearchRow->addWidget(new QLabel(QStringLiteral("Suchen"), this));
    auto *farmSearch = new TSuchEdit(this);
    farmSearch->setDataset(&m_farms);
    farmSearch->SuchFeld = QStringLiteral("Betriebsname");
    farmSearchRow->addWidget(farmSearch);
    farmSearchRow->addStretch();
    layout->addLayout(farmSearchRow);
    m_farmGrid = new TDBGridMod(this);
    m_farmGrid->setTitleClickSorts(false);
    m_farmGrid->setToolTip(QStringLiteral(
        "Bisher angelegte Betriebe. Neuen Betrieb mit 'Einfg' oder + anlegen, Löschen mit 'Entf' oder -"));
    // Every later move in the farm list reopens the field list with the newly current farm's ID.
    m_farms.AfterScroll = [this](TADODataSetMod &) { openFields(); };
    // The farm query is built from the receiving farm's number; sortFarms rebuilds the same query
    // from the stored m_receiving.
    m_farms.OpenSQL(AreaExchange::FarmListQuery(receivingFarm));
    m_farmGrid->setDataSet(&m_farms, {{QStringLiteral("Betriebsname"), QStringLiteral("Name des Unternehmens")},
                                      {QStringLiteral("SitzOrt"), QStringLiteral("Ort des Betriebssitzes")},
                                      {QStringLiteral("SitzOrtsTeil"), QStringLiteral("Ortsteil des Betriebssitzes")}});
    // Sorting re-runs the query instead of sorting in the grid, which is why the grid's own
    // title-click sorting is switched off above. The clicked section index is mapped to its field
    // name through the grid's model.
    connect(m_farmGrid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { sortFarms(m_farmGrid->dataSetModel()->columns().value(section).field); });
    layout->addWidget(m_farmGrid, 1);

    layout->addWidget(new QLabel(QStringLiteral("2. Fläche, die abgegeben wird (bitte Fläche auswählen)."), this));
    auto *fieldSearchRow = new QHBoxLayout;
    fieldSearchRow->addWidget(new QLabel(QStringLiteral("Suchen"), this));
    m_fieldSearch = new TStringEdit(this);
    m_fieldSearch->setFixedWidth(180);
    fieldSearchRow->addWidget(m_fieldSearch);
    fieldSearchRow->addStretch();
    layout->addLayout(fieldSearchRow);
    // Each edit of the search text runs AreaExchange::SearchField on the field list. Blank or
    // whitespace-only text is ignored and a miss beeps. A database error is shown as a message
    // rather than leaving the slot.
    connect(m_fieldSearch, &QLineEdit::textEdited, this, [this](const QString &t) {
        try {
            if (!t.trimmed().isEmpty() && !AreaExchange::SearchField(m_fields, t))
                ControlHooks::Beep();
        } catch (const EDatabaseError &e) {
            ShowInfo(e.message());
        }
    });
    // Leaving the search box empties it, so the next search starts from freshly typed text.
    connect(m_fieldSearch, &QLineEdit::editingFinished, m_fieldSearch, &QLineEdit::clear);
    m_fieldGrid = new TDBGridMod(this);
    m_fieldGrid->setTitleClickSorts(false);
    m_fieldGrid->setToolTip(QStringLiteral(
        "Unvollständig ausgefüllte Schläge mit fehlenden Pflichteingaben sind in der Spalte ID rot merkiert."));
    // Fills the field list once before its grid is bound, for whichever farm is current after the
    // farm list opened.
    openFields();
    m_fieldGrid->setDataSet(&m_fields, {{QStringLiteral("Jahr"), QStringLiteral("Jahr")},
                                        {QStringLiteral("SchlagNr"), QStringLiteral("SchlagNr")},
                                        {QStringLiteral("SchlagName"), QStringLiteral("SchlagName")},
                                        {QStringLiteral("Feldblock"), QStringLiteral("Feldblock")},
                                        {QStringLiteral("Parzelle"), QStringLiteral("Parzelle")},
                                        {QStringLiteral("Groesse"), QStringLiteral("Größe (ha)")},
                                        {QStringLiteral("Kultur"), QStringLiteral("Kultur nach DüV")},
                                        {QStringLiteral("BG"), QStringLiteral("Bodengruppe")}});
    connect(m_fieldGrid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { sortFields(m_fieldGrid->dataSetModel()->columns().value(section).field); });
    layout->addWidget(m_fieldGrid, 1);
    auto *buttons = new QHBoxLayout;
    auto *move = new QPushButton(QStringLiteral("Fläche jetzt umsetzen"), this);
    auto *cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    buttons->addStretch();
    buttons->addWidget(move);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(move, &QPushButton::clicked, this, &TFlaechentauschForm::btnUmsetzenClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(900, 640);
}

void TFlaechentauschForm::openFields()
{
    // A pending edit of the field list is posted before the list is closed, so it is not dropped
    // when the query is replaced.
    PostIfEditing(m_fields);
    m_fields.Close();
    m_fields.setCommandText(AreaExchange::FieldListQuery());
    m_fields.SetParam(QStringLiteral("J"), ParamType::Integer, m_year);
    // With a closed or empty farm list the farm parameter falls back to 0 instead of reading ID
    // from a set that has no current row.
    m_fields.SetParam(QStringLiteral("BNr"), ParamType::Integer,
                      m_farms.Active() && !m_farms.IsEmpty() ? m_farms.FieldByName(QStringLiteral("ID"))->AsInteger()
                                                             : 0);
    m_fields.Open();
    // Sizes are shown with one decimal place; the format is set after Open, once the field object
    // exists.
    m_fields.FieldByName(QStringLiteral("Groesse"))->DisplayFormat = QStringLiteral("0.0");
}

void TFlaechentauschForm::sortFarms(const QString &column)
{
    // An empty order from FarmOrder leaves the query without an order clause, so a click on such a
    // column only reloads the list.
    const QString order = AreaExchange::FarmOrder(column);
    m_farms.OpenSQL(AreaExchange::FarmListQuery(m_receiving) +
                    (order.isEmpty() ? QString() : QStringLiteral(" order by ") + order));
}

void TFlaechentauschForm::sortFields(const QString &column)
{
    const QString order = AreaExchange::FieldOrder(column);
    // The year and farm parameters are read before Close and set again on the new command text, so
    // the re-sorted list shows the same farm and year.
    const QVariant j = m_fields.ParamValue(QStringLiteral("J")), b = m_fields.ParamValue(QStringLiteral("BNr"));
    m_fields.Close();
    m_fields.setCommandText(AreaExchange::FieldListQuery() +
                            (order.isEmpty() ? QString() : QStringLiteral(" order by ") + order));
    m_fields.SetParam(QStringLiteral("J"), ParamType::Integer, j);
    m_fields.SetParam(QStringLiteral("BNr"), ParamType::Integer, b);
    m_fields.Open();
}

void TFlaechentauschForm::btnUmsetzenClick()
{
    // Without a field there is nothing to ask about.
    if (!m_farms.Active() || m_farms.IsEmpty() || !m_fields.Active() || m_fields.IsEmpty()) {
        ShowInfo(QStringLiteral("Bitte zuerst eine Fläche auswählen."));
        return;
    }
    // Declining the question ends here without any change.
    if (!AskYesNo(QStringLiteral("Fläche wirklich umsetzen?")))
        return;
    // The answer is passed on as the parcel number the field gets at the receiving farm.
    const int number = AskInteger(QStringLiteral("Welche Parzellennummer soll die Fläche neu erhalten?"));
    const int from = m_farms.FieldByName(QStringLiteral("ID"))->AsInteger();
    const int parzelle = m_fields.FieldByName(QStringLiteral("Parzelle"))->AsInteger();
    // MoveField gets the giving farm, the year, the selected parcel, the receiving farm and the
    // new number. The dialog stays open afterwards, and its lists are not reloaded here.
    AreaExchange::MoveField(m_connection, from, m_year, parzelle, m_receiving, number);
}
