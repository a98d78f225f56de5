/*
 * Saves a field row or a crop row from given values without the window, using the field page's and
 * crop panels' rules from FieldsAndCrops. Each save opens the row through a TADODataSetMod,
 * applies the values and the rules, and wires BeforePost handlers that put a broken rule's message
 * into the result and throw EAbort, which the save catches to cancel the row. SaveField and
 * SaveCrop each open a TransactionScope and call commit only after every step has succeeded.
 * RemoveCrop leaves its transaction to DeleteCrop.
 */
#include "requirement/FieldCropInput.h"

#include "requirement/FieldsAndCrops.h"
#include "rules/OrdinanceRules.h"
#include "store/DatabaseError.h"
#include "store/Dialogs.h"
#include "store/TADODataSetMod.h"
#include "store/TADOModConnection.h"

namespace FieldsAndCrops {

namespace {
QString fieldSql(int farm, int year, int parzelle)
{
    return QStringLiteral("SELECT * FROM Schlag WHERE BetriebsNr = %1 AND Jahr = %2 AND Parzelle = %3")
        .arg(farm)
        .arg(year)
        .arg(parzelle);
}

QString noField(int year, int parzelle)
{
    return QStringLiteral("Den Schlag mit der Parzelle %1 gibt es im Düngejahr %2 nicht.").arg(parzelle).arg(year);
}

// Compares the column name exactly and case-sensitively; the first matching pair answers true.
bool given(const ColumnValues &values, const char *column)
{
    for (const auto &v : values)
        if (v.first == QLatin1String(column))
            return true;
    return false;
}

// The field row's rules before it is written, as the field page applies them: a rule it breaks
// refuses the row with its message.
void wireField(TADODataSetMod &field, TADOModConnection &c, QString &problem)
{
    // The handler keeps references to the connection and to the caller's problem text, so both
    // must outlive every Post of this dataset. A non-empty message aborts the post before
    // PrepareFieldRow changes the row.
    field.BeforePost = [&c, &problem](TADODataSetMod &ds) {
        problem = FieldRowError(ds, c);
        if (!problem.isEmpty())
            throw EAbort();
        PrepareFieldRow(ds, c);
    };
}

// The crop row as the crop panels save it: a rule it breaks refuses the row with its message.
void wireCrops(TADODataSetMod &crops, TADOModConnection &c, int farm, int year, int parzelle, QString &problem)
{
    crops.setKeyFields(QStringLiteral("ID"));
    // Both the fertilization year and the next year are loaded, ordered by year and then FruchtNr.
    // AddCrop relies on this order when it walks back from the last row past the next year's
    // crops, and Locate on Jahr;FruchtNr can find a crop of either year.
    crops.OpenSQL(QStringLiteral("SELECT * FROM Anbau WHERE BetriebsNr = %1 AND Parzelle = %2 AND Jahr IN (%3, %4) "
                                 "ORDER BY Jahr, FruchtNr")
                      .arg(farm)
                      .arg(parzelle)
                      .arg(year)
                      .arg(year + 1));
    crops.BeforePost = [&c, &problem](TADODataSetMod &ds) {
        problem = CropRowError(ds);
        if (!problem.isEmpty())
            throw EAbort();
        PrepareCropRow(ds, c);
    };
    // Runs only after a successful post and receives the stored row's ID, so rule group 20, the
    // legume records and the field's crop reference all see the saved values.
    crops.AfterPost = [&c](TADODataSetMod &ds) {
        AfterCropSaved(c, ds.FieldByName(QStringLiteral("ID"))->AsInteger());
    };
}

bool chosenCrop(TADOModConnection &c, int farm, int nr)
{
    // A crop counts as chosen only when the farm's master row is selected, has a yield level above
    // 0 and has a non-empty name; a NULL Kultur counts as empty.
    return c.RecordExists(QStringLiteral("S_KulturenNP"), QString(),
                          QStringLiteral("BetriebsNr = :f AND FA_NR = :n AND Auswahl <> 0 AND Ertragsniveau > 0 AND "
                                         "IFNULL(Kultur, '') <> ''"),
                          {{QStringLiteral(":f"), farm}, {QStringLiteral(":n"), nr}});
}
} // namespace

InputResult SaveField(TADOModConnection &c, int farm, int year, int parzelle, const ColumnValues &values)
{
    InputResult result;
    TransactionScope tx(c);
    TADODataSetMod field(&c);
    field.OpenSQL(fieldSql(farm, year, parzelle));
    // No row for the key means a new field: it gets InitNewField's defaults and the parcel number
    // before the given values overwrite them.
    result.created = field.IsEmpty();
    if (result.created) {
        field.Append();
        InitNewField(field, c, farm, year);
        field.FieldByName(QStringLiteral("Parzelle"))->setAsInteger(parzelle);
    } else {
        field.Edit();
    }
    // Values are set in the order given and FieldRules runs after each one, so a later value can
    // override what a rule derived. For example, NutzungsForm 4 sets KeineDuengung to true, but a
    // KeineDuengung false given after it stays false.
    for (const auto &[column, value] : values) {
        field.FieldByName(column)->setValue(value);
        FieldRules(field, column);
    }
    // P and P2O5 content are derived from each other only when exactly one of them is given; when
    // both are given, both are kept as entered.
    if (given(values, "P_Gehalt") && !given(values, "P2O5_Gehalt"))
        SetP2O5FromP(field);
    else if (given(values, "P2O5_Gehalt") && !given(values, "P_Gehalt"))
        SetPFromP2O5(field);
    const auto value = [&](const QString &column) { return field.FieldByName(column)->Value(); };
    // The completeness check runs before the rule handler is wired, so an incomplete row is
    // cancelled with the list of captions and never reaches FieldRowError. A field marked
    // KeineDuengung skips the check.
    if (FieldIncomplete(value)) {
        result.missing = EmptyFieldInputs(value);
        result.problem = QStringLiteral("Pflichtangaben fehlen: %1.").arg(result.missing.join(QStringLiteral(", ")));
        field.Cancel();
        return result;
    }
    wireField(field, c, result.problem);
    try {
        field.Post();
    } catch (const EAbort &) {
        field.Cancel();
        return result;
    }
    // Returning before tx.commit leaves the posted field row uncommitted, which matches the
    // message that nothing was saved.
    if (!CopyFieldToCrops(c, farm, year, parzelle)) {
        // The crops would keep other soil values than their field: nothing is kept.
        result.problem = QStringLiteral("Die Kulturen des Schlages konnten nicht angepasst werden; es wurde nichts "
                                        "gespeichert.");
        return result;
    }
    tx.commit();
    result.saved = true;
    return result;
}

InputResult SaveCrop(TADOModConnection &c, int farm, int year, int parzelle, const CropInput &input)
{
    InputResult result;
    // The field is read outside the transaction, and every lookup failure below returns before any
    // row is changed.
    TADODataSetMod field(&c);
    field.OpenSQL(fieldSql(farm, year, parzelle));
    if (field.IsEmpty()) {
        result.problem = noField(year, parzelle);
        return result;
    }
    // A main or preceding crop number of 0 means keep the current one and is not checked; any
    // other number must be in the farm's pre-selection.
    for (const int nr : {input.mainCrop, input.precedingCrop})
        if (nr != 0 && !chosenCrop(c, farm, nr)) {
            result.problem = QStringLiteral("Die Kultur %1 ist nicht in der Vorauswahl des Betriebes.").arg(nr);
            return result;
        }
    if (input.catchCrop != 0 && !c.RecordExists(QStringLiteral("S_Zwifru"), QString(), QStringLiteral("ID = :id"),
                                                {{QStringLiteral(":id"), input.catchCrop}})) {
        result.problem = QStringLiteral("Die Zwischenfrucht %1 gibt es nicht.").arg(input.catchCrop);
        return result;
    }
    if (input.fruchtNr == 0 && input.mainCrop == 0) {
        result.problem = QStringLiteral("Bitte die Hauptfrucht angeben.");
        return result;
    }
    // The field's restriction code decides whether ApplyMainCropChoice takes the nitrate-area
    // yield.
    const bool nitrateArea =
        OrdinanceRules::IsNitrateArea(field.FieldByName(QStringLiteral("BewirtschaftungsAuflagen"))->AsInteger());
    TransactionScope tx(c);
    wireField(field, c, result.problem);
    TADODataSetMod crops(&c);
    wireCrops(crops, c, farm, year, parzelle, result.problem);
    try {
        // FruchtNr 0 appends a new crop after the existing ones. A positive number must match a
        // crop of the field's year, and a negative number falls through to the error branch, which
        // returns without commit.
        if (input.fruchtNr == 0) {
            result.fruchtNr = AddCrop(field, crops, c);
            result.created = true;
        } else if (input.fruchtNr > 0 && crops.Locate(QStringLiteral("Jahr;FruchtNr"), {year, input.fruchtNr})) {
            result.fruchtNr = input.fruchtNr;
            crops.Edit();
        } else {
            result.problem = QStringLiteral("Der Schlag %1 hat im Düngejahr %2 keine Kultur mit der Fruchtnummer %3.")
                                 .arg(parzelle)
                                 .arg(year)
                                 .arg(input.fruchtNr);
            return result;
        }
        if (input.mainCrop != 0)
            ApplyMainCropChoice(crops, c, input.mainCrop, nitrateArea);
        if (input.precedingCrop != 0)
            ApplyPrecedingCropChoice(crops, c, input.precedingCrop);
        for (const auto &[column, value] : input.values)
            crops.FieldByName(column)->setValue(value);
        crops.Post();
        // The catch crop is checked against FruchtNr only after the main crop has been posted.
        // Returning here skips tx.commit, so the posted main crop is not committed either.
        if (input.catchCrop != 0) {
            if (result.fruchtNr != 1) {
                result.problem = QStringLiteral("Eine Zwischenfrucht steht nur vor der Kultur mit der Fruchtnummer 1.");
                return result;
            }
            // AddCatchCrop edits the year's existing FruchtNr 0 row or appends a new one, so
            // giving a catch crop again replaces it instead of adding a second one.
            AddCatchCrop(crops, farm, year, parzelle);
            ApplyCatchCropChoice(crops, c, input.catchCrop);
            crops.Post();
        }
    } catch (const EAbort &) {
        // Either dataset may still be in edit mode when a BeforePost handler aborts. A problem set
        // by the handler is kept; otherwise a generic message is given.
        CancelIfEditing(crops);
        CancelIfEditing(field);
        if (result.problem.isEmpty())
            result.problem = QStringLiteral("Die Kultur wurde nicht gespeichert.");
        return result;
    }
    tx.commit();
    result.saved = true;
    return result;
}

InputResult RemoveCrop(TADOModConnection &c, int farm, int year, int parzelle, int fruchtNr)
{
    InputResult result;
    TADODataSetMod crops(&c);
    wireCrops(crops, c, farm, year, parzelle, result.problem);
    // FruchtNr below 1 is refused, so the catch-crop row (FruchtNr 0) cannot be removed here.
    if (fruchtNr < 1 || !crops.Locate(QStringLiteral("Jahr;FruchtNr"), {year, fruchtNr})) {
        result.problem = QStringLiteral("Der Schlag %1 hat im Düngejahr %2 keine Kultur mit der Fruchtnummer %3.")
                             .arg(parzelle)
                             .arg(year)
                             .arg(fruchtNr);
        return result;
    }
    // DeleteCrop runs its own transaction and renumbers the later crops of the field.
    DeleteCrop(crops, c);
    result.fruchtNr = fruchtNr;
    result.saved = true;
    return result;
}

} // namespace FieldsAndCrops
