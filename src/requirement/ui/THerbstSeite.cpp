/*
 * One class serves the two autumn pages. The page value chooses the object names, the export list,
 * the result column and the filter of the field list. The constructor builds the field query, bar,
 * grid and input panel, then makes `AfterScroll` and `AfterOpen` run `rowChanged` before opening.
 * Edits of the three inputs go through `fieldChanged` to `InputChanged`. `m_applying` is set
 * around every write made by code (calculate, clear, apply), so those writes don't start
 * `InputChanged` again. Merken keeps the inputs of one field for Setzen on another until the page
 * is left.
 */
#include "requirement/ui/THerbstSeite.h"

#include "controls/Choices.h"
#include "controls/DBEdits.h"
#include "controls/Panels.h"
#include "controls/TDBGridMod.h"
#include "requirement/ui/PageEventAction.h"
#include "rules/OrdinanceRules.h"
#include "store/TADOModConnection.h"

#include <QDateTime>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

using namespace AutumnFertilization;

namespace {

// Splits the pairs into captions, which are returned, and values, which are appended to `values`.
// Index i of both lists belongs to the same item, so the caller passes an empty list.
QStringList captionsOf(const QList<QPair<int, QString>> &items, QVariantList &values)
{
    QStringList captions;
    for (const auto &item : items) {
        captions << item.second;
        values << item.first;
    }
    return captions;
}

} // namespace

THerbstSeite::THerbstSeite(TADOModConnection &connection, int farm, int year, FieldsAndCrops::Page page,
                           QWidget *parent)
    : TBedarfSeite(connection, farm, year, parent), m_page(page)
{
    // Only `HerbstduengungNitratgebiet` gives the nitrate-area variant, and any other page value
    // gives the plain one.
    const bool nitrate = page == FieldsAndCrops::Page::HerbstduengungNitratgebiet;
    setObjectName(nitrate ? QStringLiteral("HerbstduengungNitratgebiet") : QStringLiteral("Herbstduengung"));
    const QString filter = FieldsAndCrops::FieldListFilter(page, year);
    m_ds.setObjectName(QStringLiteral("dsSchlagHerbst"));
    // %1 is the nitrate-area expression over `BewirtschaftungsAuflagen`, which yields the column
    // Nitratgebiet as 'ja' or 'nein'. %2 adds " AND Schlag.<filter>" only when `FieldListFilter`
    // answers a filter, and an empty one lists every field of the farm and year.
    m_ds.setCommandText(QStringLiteral("SELECT Schlag.*, CASE WHEN %1 THEN 'ja' ELSE "
                                       "'nein' END AS Nitratgebiet FROM Schlag WHERE Schlag.BetriebsNr = :BNR AND "
                                       "Schlag.Jahr = :JAHR%2 ORDER BY Schlag.Parzelle")
                            .arg(OrdinanceRules::SqlIsNitrateArea(QStringLiteral("Schlag.BewirtschaftungsAuflagen")),
                                 filter.isEmpty() ? QString() : QStringLiteral(" AND Schlag.") + filter));
    m_ds.SetParam(QStringLiteral("BNR"), ParamType::Integer, farm);
    m_ds.SetParam(QStringLiteral("JAHR"), ParamType::Integer, year);

    // This page moves through the fields it lists.
    buildBar(nitrate ? RequirementExports::List::HerbstNitratgebiet : RequirementExports::List::Herbst, QString(),
             QString(),
             {{BarAction::Berechnen, "btnHerbstRechnen", QStringLiteral("Berechnen")},
              {BarAction::Drucken, "btnHerbstDrucken", QStringLiteral("Ergebnis drucken")},
              {BarAction::AlleDrucken, "btnHerbstAlleDrucken", QStringLiteral("alle berechneten drucken")},
              {BarAction::ExcelExport, "btnHerbstExcel", QStringLiteral("Excel-Export")},
              {BarAction::CsvExport, "btnHerbstCsv", QStringLiteral("CSV-Export")},
              {BarAction::Voriger, "btnHerbstVoriger", QStringLiteral("Voriger")},
              {BarAction::Naechster, "btnHerbstNaechster", QStringLiteral("Nächster")},
              {BarAction::Merken, "btnHerbstMerken", QStringLiteral("Herbstdüngung merken")},
              {BarAction::Setzen, "btnHerbstSetzen", QStringLiteral("Herbstdüngung setzen")}});
    // `ResultColumn(page)` makes each variant show and edit its own result column, both here and
    // in the result edit below.
    buildGrid(nitrate ? QStringLiteral("DBGridHerbstRG") : QStringLiteral("DBGridHerbst"),
              {{QStringLiteral("Jahr"), QStringLiteral("Jahr")},
               {QStringLiteral("SchlagNr"), QStringLiteral("Schlag-Nr.")},
               {QStringLiteral("SchlagName"), QStringLiteral("SchlagName")},
               {QStringLiteral("Feldblock"), QStringLiteral("Feldblock")},
               {QStringLiteral("Parzelle"), QStringLiteral("Parzelle")},
               {QStringLiteral("Groesse"), QStringLiteral("Größe (ha)")},
               {QStringLiteral("Kultur"), QStringLiteral("Kultur nach DüV")},
               {ResultColumn(page), QStringLiteral("Düngebedarf (kg N/ha)")},
               {QStringLiteral("Nitratgebiet"), QStringLiteral("Nitratgebiet")}});
    m_grid->installEventFilter(new PageEventAction(m_grid, QEvent::KeyPress, nullptr));

    m_panel = new TADOPanel(this);
    m_panel->setObjectName(nitrate ? QStringLiteral("pnlHerbstRG") : QStringLiteral("pnlHerbst"));
    m_panel->setDataSet(&m_ds);
    auto *grid = new QGridLayout(m_panel);
    int row = 0;
    auto *heading = new QLabel(QStringLiteral("Geplante/angebaute Fruchtart"), m_panel);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    grid->addWidget(heading, row++, 0, 1, 2);
    QVariantList cropValues;
    // The radio items' values come from `captionsOf`, so a choice writes the value paired with its
    // caption. The box is marked when its column is 0 or empty.
    auto *fa = new TDBRadioGroupMod(QStringLiteral("Fruchtart"), m_panel);
    fa->setObjectName(QStringLiteral("rgHD_FA"));
    fa->setItems(captionsOf(CropCaptions(page), cropValues), cropValues);
    fa->setDataSource(&m_ds, QStringLiteral("HD_FA"));
    fa->Fehler_Faerben = TFehlerFaeben::cnstFaerbenWenn0orLeer;
    // The crop group spans three rows in column 0, the preceding crop and its hint sit in column 1
    // beside it, and `row += 3` skips past the group.
    grid->addWidget(fa, row, 0, 3, 1);
    QVariantList vfValues;
    auto *vf = new TDBRadioGroupMod(QStringLiteral("Vorfrucht der Anbaufrucht"), m_panel);
    vf->setObjectName(QStringLiteral("rgHD_VF"));
    vf->setItems(captionsOf(PrecedingCropCaptions(), vfValues), vfValues);
    vf->setDataSource(&m_ds, QStringLiteral("HD_VF"));
    vf->Fehler_Faerben = TFehlerFaeben::cnstFaerbenWenn0orLeer;
    grid->addWidget(vf, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("(Düngebedarf nur bei Auswahl \"alle anderen Vorfrüchte\")"), m_panel),
                    row + 1, 1);
    row += 3;
    auto *lod = new THDBCheckBox(QStringLiteral("langjährig organisch gedüngte Fläche?"), m_panel);
    lod->setObjectName(QStringLiteral("cbHD_LOD"));
    lod->setDataSource(&m_ds, QStringLiteral("HD_LOD"));
    grid->addWidget(lod, row, 0);
    grid->addWidget(new QLabel(QStringLiteral("(> 13 mg P-CAL/100g Boden)"), m_panel), row++, 1);
    auto *hint = new QLabel(
        QStringLiteral("Hinweis: Sollte im Einzelfall ein P-CAL-Gehalt > 13 mg/100g Boden auch ohne langjährige "
                       "organische Düngung auftreten, muss dies vom  Landwirt plausibel nachgewiesen werden. Als "
                       "Nachweis gilt insbesondere, wenn langjährig (mind. 5 Jahre) im Betriebsdurchschnitt maximal "
                       "120 kg N/ha und Jahr aus organischen und organisch-mineralischen Düngemitteln aufgebracht "
                       "wurden."),
        m_panel);
    hint->setWordWrap(true);
    grid->addWidget(hint, row++, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Düngebedarf Gesamt-N (kg/ha)"), m_panel), row, 0);
    auto *result = new TDBFlexEdit(m_panel);
    result->setObjectName(QStringLiteral("edt") + ResultColumn(page));
    result->setDataSource(&m_ds, ResultColumn(page));
    result->Genauigkeit = 0;
    result->setRO(true);
    result->setMaximumWidth(120);
    grid->addWidget(result, row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Berechnungsdatum *"), m_panel), row, 0);
    auto *datum = new TDBDatumStringEdit(m_panel);
    datum->setObjectName(QStringLiteral("BerechnungsDatumHD"));
    datum->setDataSource(&m_ds, QStringLiteral("BerechnungsDatumHD"));
    datum->setFehlerFaerben(TFehlerFaeben::cnstFaerbenWennNull);
    datum->setMaximumWidth(120);
    // A double-click on the date writes today into BerechnungsDatumHD.
    setTodayOnDoubleClick(datum, QStringLiteral("BerechnungsDatumHD"));
    grid->addWidget(datum, row++, 1);
    auto *loeschen = new THTBitBtn(QStringLiteral("Angaben löschen"), m_panel);
    loeschen->setObjectName(QStringLiteral("btnHerbstLoeschen"));
    connect(loeschen, &QPushButton::clicked, this, [this] { AngabenLoeschen(); });
    grid->addWidget(loeschen, row++, 0);
    m_layout->addWidget(m_panel, 3);

    // The hooks are set before `Open`, so the first row already reaches `rowChanged` and the host
    // learns its field.
    m_ds.AfterScroll = [this](TADODataSetMod &) { rowChanged(); };
    m_ds.AfterOpen = [this](TADODataSetMod &) { rowChanged(); };
    connect(&m_ds, &TADODataSetMod::fieldChanged, this, &THerbstSeite::fieldChanged);
    m_ds.Open();
}

void THerbstSeite::fieldChanged(TField *field)
{
    // Writes made by `Calculate`, `Apply` and `ClearInputs` arrive here with `m_applying` set and
    // are ignored.
    if (m_applying || !field)
        return;
    const QString name = field->FieldName();
    // Only the crop, the preceding crop and the long-term organic flag rerun `InputChanged`, and
    // it runs under the guard so its own writes don't come back here.
    if (name == QLatin1String("HD_FA") || name == QLatin1String("HD_VF") || name == QLatin1String("HD_LOD")) {
        m_applying = true;
        InputChanged(m_ds);
        m_applying = false;
    }
}

void THerbstSeite::rowChanged()
{
    // With no rows the host is not told of any field.
    if (!m_ds.Active() || m_ds.IsEmpty())
        return;
    noteField();
}

void THerbstSeite::Berechnen()
{
    // Missing inputs are marked and focused first. The calculation still runs whenever there is a
    // row.
    ValidateAndFocus(m_panel);
    if (!m_ds.Active() || m_ds.IsEmpty())
        return;
    m_applying = true;
    // `m_applying` stays set during `Calculate`, so its writes don't trigger `InputChanged`.
    Calculate(m_ds, m_page);
    m_applying = false;
}

void THerbstSeite::AngabenLoeschen()
{
    m_applying = true;
    ClearInputs(m_ds);
    m_applying = false;
}

void THerbstSeite::Merken()
{
    if (!m_ds.Active() || m_ds.IsEmpty())
        return;
    PostIfEditing(m_ds);
    // Pending edits are posted first so the remembered values are the saved ones. Setzen is
    // enabled only when `Remember` reports valid inputs.
    m_memory = Remember(m_ds);
    m_btnSetzen->setEnabled(m_memory.valid);
}

void THerbstSeite::Setzen()
{
    m_applying = true;
    // Writes the remembered inputs into the current row under the guard, so they don't rerun
    // `InputChanged`.
    Apply(m_ds, m_memory);
    m_applying = false;
}

void THerbstSeite::Enter(int parzelle)
{
    // Unlike the base `Enter`, this requeries and locates in one pass and runs `rowChanged` once.
    // A field of 0 keeps the first row.
    m_ds.DisableControls();
    m_ds.Requery();
    if (parzelle != 0)
        m_ds.Locate(QStringLiteral("Parzelle"), {parzelle});
    m_ds.EnableControls();
    rowChanged();
}

int THerbstSeite::Leave()
{
    // The base posts edits and answers the field. Clearing the memory and disabling Setzen keeps
    // inputs remembered on this page from reaching a later visit.
    const int parzelle = TBedarfSeite::Leave();
    m_memory = Remembered();
    m_btnSetzen->setEnabled(false);
    return parzelle;
}
