/*
 * Computes the autumn nitrogen allowance from a fixed table keyed by crop code, preceding-crop
 * code and a long-term organic flag, and supplies the code captions for the two autumn pages and
 * the report. The per-row operations work on a dataset positioned on one Schlag row: Calculate,
 * ClearInputs and Apply first call EnsureEditing, and Calculate and Apply also post. InputChanged
 * acts only on a row already in edit or insert. CalculateYear runs the same computation for a
 * whole farm and year directly against the database.
 */
#include "requirement/AutumnFertilization.h"

#include "rules/OrdinanceRules.h"
#include "store/SqlStatement.h"
#include "store/TADODataSetMod.h"
#include "store/TADOModConnection.h"

namespace AutumnFertilization {

// Any preceding crop other than code 8 yields 0 at once. Otherwise the organic flag picks the
// table: with it, crops 1, 4 and 7 give 40 and crops 3 and 5 give 60; without it, crops 1 to 5
// give 60 and crops 6 to 8 give 40. Example: crop 2 after code 8 gives 60 without the flag but 0
// with it, and crop 9 gives 0 either way.
int Requirement(int hdFa, int hdVf, bool longTermOrganic)
{
    if (hdVf != OtherPrecedingCrops)
        return 0;
    if (longTermOrganic) {
        switch (hdFa) {
        case 1:
        case 4:
        case 7:
            return 40;
        case 3:
        case 5:
            return 60;
        default:
            return 0;
        }
    }
    if (hdFa >= 1 && hdFa <= 5)
        return 60;
    if (hdFa >= 6 && hdFa <= 8)
        return 40;
    return 0;
}

// Only the nitrate-area page writes HD_DNG_RG; every other page value maps to HD_DNG.
QString ResultColumn(Page page)
{
    return page == Page::HerbstduengungNitratgebiet ? QStringLiteral("HD_DNG_RG") : QStringLiteral("HD_DNG");
}

// On the nitrate-area page codes 1 to 3 get longer captions that add forage use or the Nmin limit,
// and code 8 is left out, so that page lists eight items and the other lists nine, both ending
// with code 9.
QList<QPair<int, QString>> CropCaptions(Page page)
{
    const bool nitrate = page == Page::HerbstduengungNitratgebiet;
    QList<QPair<int, QString>> out;
    out << qMakePair(
        1, nitrate ? QStringLiteral("Zwischenfrüchte mit Leguminosenanteil von 0 bis 75%; Aussaat bis "
                                    "15.09. mit Futternutzung")
                   : QStringLiteral("Zwischenfrüchte mit Leguminosenanteil von 0 bis 75%; Aussaat bis 15.09."));
    out << qMakePair(2, nitrate ? QStringLiteral("Winterraps nach Getreide; Aussaat bis 15.09., Nmin <= 45 kg/ha")
                                : QStringLiteral("Winterraps nach Getreide; Aussaat bis 15.09."));
    out << qMakePair(3, nitrate
                            ? QStringLiteral("Winterraps nach anderen Vorfrüchten als Getreide; Aussaat bis 15.09., "
                                             "Nmin <= 45 kg/ha")
                            : QStringLiteral("Winterraps nach anderen Vorfrüchten als Getreide; Aussaat bis 15.09."));
    out << qMakePair(4, QStringLiteral("Feldfutter nach Getreide bei Aussaat bis 31.08."));
    out << qMakePair(5,
                     QStringLiteral("Feldfutter nach allen anderen Vorfrüchten als Getreide bei Aussaat bis 31.08."));
    out << qMakePair(6, QStringLiteral("Feldfutter nach Getreide bei Aussaat ab 01.09. bis 15.09."));
    out << qMakePair(
        7, QStringLiteral("Feldfutter nach allen anderen Vorfrüchten als Getreide bei Aussaat ab 01.09. bis 15.09."));
    if (!nitrate)
        out << qMakePair(8, QStringLiteral("Wintergerste nach Getreide; Aussaat bis 01.10."));
    out << qMakePair(9, QStringLiteral("Sonstige (kein N-Düngebedarf)"));
    return out;
}

QList<QPair<int, QString>> PrecedingCropCaptions()
{
    return {qMakePair(1, QStringLiteral("Winterraps")),
            qMakePair(2, QStringLiteral("Mais")),
            qMakePair(3, QStringLiteral("Zuckerrübe bei Blattverbleib auf Feld")),
            qMakePair(4, QStringLiteral("Feldgemüse")),
            qMakePair(5, QStringLiteral("Leguminosen und Gemenge > 50% Leguminosen")),
            qMakePair(6, QStringLiteral("Feldgras bei Standzeit > 12 Monate")),
            qMakePair(7, QStringLiteral("mehrjährige Brache")),
            qMakePair(8, QStringLiteral("alle anderen Vorfrüchte"))};
}

// Linear lookup in the preceding-crop list; 0 or any code outside 1 to 8 gives an empty string.
QString PrecedingCropText(int hdVf)
{
    for (const auto &[code, caption] : PrecedingCropCaptions())
        if (code == hdVf)
            return caption;
    return QString();
}

// Codes 0 and below return empty before any lookup. The nitrate texts apply only when the year has
// nitrate-area rules and the field is flagged, so a flagged field in an earlier year gets the
// ordinary texts.
QString ReportCropText(int hdFa, int year, bool nitrateArea)
{
    if (hdFa <= 0)
        return QString();
    const bool nitrate = OrdinanceRules::HasNitrateAreaRules(year) && nitrateArea;
    // Only a few codes have shortened report texts; every other code falls through to the page
    // captions below. Example: code 2 on a nitrate field matches no case here and returns the
    // nitrate caption with the Nmin limit.
    if (nitrate) {
        switch (hdFa) {
        case 1:
            return QStringLiteral("ZF, Leguminosenanteil 0 bis 75%; Aussaat bis 15.09. mit Futternutzung");
        case 3:
            return QStringLiteral("Winterraps nach anderen VF; Aussaat bis 15.09., Nmin <= 45 kg/ha");
        case 7:
            return QStringLiteral("Feldfutter nach anderen VF als Getreide; Aussaat ab 01.09. bis 15.10.");
        case 9:
            return QStringLiteral("Sonstige (kein N-Düngebedarf)");
        }
    } else {
        switch (hdFa) {
        case 1:
            return QStringLiteral("ZF, Leguminosenanteil 0 bis 75%; Aussaat bis 15.09.");
        case 5:
            return QStringLiteral("Feldfutter nach anderen Vorfrüchten als Getreide; Aussaat bis 31.08.");
        case 7:
            return QStringLiteral("Feldfutter nach anderen VF als Getreide; Aussaat ab 01.09. bis 15.09.");
        }
    }
    // Code 8 is not offered in nitrate areas; a stored one keeps the first page's caption.
    for (Page page : {nitrate ? Page::HerbstduengungNitratgebiet : Page::Herbstduengung, Page::Herbstduengung})
        for (const auto &[code, caption] : CropCaptions(page))
            if (code == hdFa)
                return caption;
    return QString();
}

// Does nothing without an open, non-empty dataset. Writes the table result into the page's column
// only and posts, so the other result column keeps whatever it held.
void Calculate(TADODataSetMod &field, Page page)
{
    if (!field.Active() || field.IsEmpty())
        return;
    EnsureEditing(field);
    field.FieldByName(ResultColumn(page))
        ->setValue(Requirement(field.FieldByName(QStringLiteral("HD_FA"))->AsInteger(),
                               field.FieldByName(QStringLiteral("HD_VF"))->AsInteger(),
                               field.FieldByName(QStringLiteral("HD_LOD"))->AsBoolean()));
    field.Post();
}

// Does not post; the cleared results stay in the pending edit together with the changed input.
void InputChanged(TADODataSetMod &field)
{
    if (field.State() != DataSetState::Edit && field.State() != DataSetState::Insert)
        return;
    field.FieldByName(QStringLiteral("HD_DNG"))->Clear();
    field.FieldByName(QStringLiteral("HD_DNG_RG"))->Clear();
}

// Resets the inputs and both results to 0 rather than null but nulls the calculation date, and
// unlike Calculate and Apply it leaves the row in edit without posting.
void ClearInputs(TADODataSetMod &field)
{
    if (!field.Active() || field.IsEmpty())
        return;
    EnsureEditing(field);
    field.FieldByName(QStringLiteral("HD_VF"))->setValue(0);
    field.FieldByName(QStringLiteral("HD_FA"))->setValue(0);
    field.FieldByName(QStringLiteral("HD_LOD"))->setAsBoolean(false);
    field.FieldByName(QStringLiteral("HD_DNG"))->setValue(0);
    field.FieldByName(QStringLiteral("HD_DNG_RG"))->setValue(0);
    field.FieldByName(QStringLiteral("BerechnungsDatumHD"))->Clear();
}

// An inactive or empty dataset gives a Remembered with valid false, which Apply then ignores.
// HD_DNG_RG is not captured.
Remembered Remember(const TADODataSetMod &field)
{
    Remembered m;
    if (!field.Active() || field.IsEmpty())
        return m;
    m.valid = true;
    m.fa = field.FieldByName(QStringLiteral("HD_FA"))->Value();
    m.vf = field.FieldByName(QStringLiteral("HD_VF"))->Value();
    m.lod = field.FieldByName(QStringLiteral("HD_LOD"))->Value();
    m.dng = field.FieldByName(QStringLiteral("HD_DNG"))->Value();
    m.datum = field.FieldByName(QStringLiteral("BerechnungsDatumHD"))->Value();
    return m;
}

// Copies back the captured result and its date along with the inputs, so the target row shows the
// source row's figure without recalculating; HD_DNG_RG is left unchanged.
void Apply(TADODataSetMod &field, const Remembered &m)
{
    if (!m.valid || !field.Active() || field.IsEmpty())
        return;
    EnsureEditing(field);
    field.FieldByName(QStringLiteral("HD_FA"))->setValue(m.fa);
    field.FieldByName(QStringLiteral("HD_VF"))->setValue(m.vf);
    field.FieldByName(QStringLiteral("HD_LOD"))->setValue(m.lod);
    field.FieldByName(QStringLiteral("HD_DNG"))->setValue(m.dng);
    field.FieldByName(QStringLiteral("BerechnungsDatumHD"))->setValue(m.datum);
    field.Post();
}

// Each page is queried with its own list filter; a field matching both filters is collected twice,
// gets a result in each column and counts twice in the returned number.
int CalculateYear(TADOModConnection &c, int farm, int year)
{
    struct Input
    {
        int id, fa, vf;
        bool lod;
        Page page;
    };
    QList<Input> inputs;
    const SqlParams fy{{QStringLiteral(":f"), farm}, {QStringLiteral(":j"), year}};
    for (Page page : {Page::Herbstduengung, Page::HerbstduengungNitratgebiet}) {
        const QString filter = FieldsAndCrops::FieldListFilter(page, year);
        // Fields whose crop or preceding crop is null or 0 are skipped; an empty page filter adds
        // no condition, otherwise it is ANDed in parentheses.
        SqlStatement stmt(c.handle(), QStringLiteral("SELECT ID, HD_FA, HD_VF, IFNULL(HD_LOD, 0) FROM Schlag WHERE "
                                                     "BetriebsNr = :f AND Jahr = :j AND IFNULL(HD_FA, 0) > 0 AND "
                                                     "IFNULL(HD_VF, 0) > 0%1")
                                          .arg(filter.isEmpty() ? QString() : QStringLiteral(" AND (%1)").arg(filter)));
        stmt.bind(fy);
        while (stmt.step())
            inputs << Input{stmt.value(0).toInt(), stmt.value(1).toInt(), stmt.value(2).toInt(),
                            stmt.value(3).toInt() != 0, page};
    }
    // All rows are collected before the transaction opens, so every SELECT has finished before the
    // first UPDATE runs, and commit is reached only after every UPDATE succeeded.
    TransactionScope tx(c);
    for (const Input &in : inputs)
        c.Execute(QStringLiteral("UPDATE Schlag SET %1 = :v WHERE ID = :id").arg(ResultColumn(in.page)),
                  {{QStringLiteral(":v"), Requirement(in.fa, in.vf, in.lod)}, {QStringLiteral(":id"), in.id}});
    tx.commit();
    return int(inputs.size());
}

} // namespace AutumnFertilization
