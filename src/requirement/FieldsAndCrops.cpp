/*
 * Holds the rules that the requirement window and the command line share for fields (Schlag rows)
 * and their crops (Anbau rows): a field's defaults and checks, derived P and soil values, and
 * adding, numbering, deleting, splitting and copying. Crop rows find their field by farm, year and
 * parcel (kFieldOfCrop). Main crops are numbered from FruchtNr 1, and the catch crop grown before
 * crop 1 is the FruchtNr 0 row. Changes to a crop flow back into the field: the last crop sets the
 * field's main and preceding crop columns, and the crop reference points at the highest-numbered
 * main crop. AfterCropSaved and AfterCropDeleted keep the field, the catch crop, the legume
 * records and rule group 20 in step after each post or delete.
 */
#include "requirement/FieldsAndCrops.h"

#include "requirement/CropHarvest.h"
#include "requirement/CropRuleGroups.h"
#include "requirement/PhosphateContentClass.h"
#include "rules/OrdinanceRules.h"
#include "store/DatabaseError.h"
#include "store/Dialogs.h"
#include "store/SqlStatement.h"
#include "store/TADODataSetMod.h"
#include "store/TADOModConnection.h"
#include "store/TextHelpers.h"

#include <QSet>
#include <cmath>
#include <map>

namespace FieldsAndCrops {

// The tests are written as negated comparisons so that a NaN size fails the first one. A size
// equal to MaxFieldHectares is still allowed.
QString FieldSizeProblem(double hectares)
{
    if (!(hectares > 0))
        return QStringLiteral("Die Größe des Schlages muss über 0 ha liegen.");
    if (!(hectares <= MaxFieldHectares))
        return QStringLiteral("Die Größe des Schlages muss unter %1 ha liegen.").arg(FormatFixed(0, MaxFieldHectares));
    return QString();
}

// The text at index i belongs to soil group i+1; FieldRules relies on this order when it fills
// BGText.
QStringList SoilGroupTexts()
{
    return {QStringLiteral("1 - Sand"),
            QStringLiteral("2 - schwach lehmiger Sand"),
            QStringLiteral("3 - stark lehmiger Sand"),
            QStringLiteral("4 - sandiger/ schluffiger Lehm"),
            QStringLiteral("5 - toniger Lehm bis Ton"),
            QStringLiteral("6 - Anmoor/ Niedermoor")};
}

QStringList GrasslandSoilTexts()
{
    return {QStringLiteral("sehr schwach bis stark humose Grünlandböden  < 8 % org.Substanz"),
            QStringLiteral("stark bis sehr stark humose Grünlandböden  8 % - < 15 % org.Substanz"),
            QStringLiteral("anmoorige Grünlandböden  15 % - < 30 % org.Substanz"),
            QStringLiteral("Hochmoor "),
            QStringLiteral("Niedermoor"),
            QStringLiteral("Ackergras, Klee und Luzerne in Reinkultur, Klee- und Luzernegras")};
}

// Codes other than 1, 2 and 4 give an empty text.
QString LandUseText(int nutzungsForm)
{
    switch (nutzungsForm) {
    case 1:
        return QStringLiteral("Ackerland");
    case 2:
        return QStringLiteral("Grünland");
    case 4:
        return QStringLiteral("Brache");
    default:
        return QString();
    }
}

namespace {
SqlParams keys(int farm, int year, int parzelle)
{
    return {{QStringLiteral(":f"), farm}, {QStringLiteral(":j"), year}, {QStringLiteral(":p"), parzelle}};
}

const QString kFieldOfCrop = QStringLiteral("BetriebsNr = :f AND Jahr = :j AND Parzelle = :p");

QStringList columnsOf(TADOModConnection &c, const QString &table)
{
    QStringList columns;
    SqlStatement stmt(c.handle(), QStringLiteral("PRAGMA table_info(%1)").arg(table));
    while (stmt.step())
        columns << stmt.value(1).toString();
    return columns;
}

// Columns from `first` to `last` in table order.
QSet<QString> range(const QStringList &columns, const QString &first, const QString &last)
{
    QSet<QString> out;
    auto at = [&](const QString &name) {
        for (qsizetype i = 0; i < columns.size(); ++i)
            if (columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return qsizetype(-1);
    };
    const qsizetype a = at(first), b = at(last);
    for (qsizetype i = a; a >= 0 && i <= b; ++i)
        out << columns.at(i);
    return out;
}
} // namespace

// Once the year has nitrate-area rules, the autumn-fertilization page lists only fields without
// restriction. The nitrate-area page lists only nitrate-area fields, and in a year without those
// rules it gets a fixed Jahr condition instead. Other pages have no filter, which is an empty
// text.
QString FieldListFilter(Page page, int year)
{
    if (page == Page::Herbstduengung && OrdinanceRules::HasNitrateAreaRules(year))
        return OrdinanceRules::SqlHasNoRestriction(QStringLiteral("BewirtschaftungsAuflagen"));
    if (page == Page::HerbstduengungNitratgebiet)
        return OrdinanceRules::HasNitrateAreaRules(year)
                   ? OrdinanceRules::SqlIsNitrateArea(QStringLiteral("BewirtschaftungsAuflagen"))
                   : QStringLiteral("Jahr = 3000");
    return QString();
}

// The text is ready to append to a WHERE clause: it is empty when there is no filter, and
// otherwise starts with " AND ".
QString FieldListCondition(Page page, int year)
{
    const QString filter = FieldListFilter(page, year);
    return filter.isEmpty() ? QString() : QStringLiteral(" AND ") + filter;
}

// Fills a freshly appended field row. Bundesland comes from the farm's DuengeJahr row for the year
// and BKR from the farm. The Feldblock default has only six characters, so FieldRowError refuses
// the row until a 16-character block is set.
void InitNewField(TADODataSetMod &field, TADOModConnection &c, int farm, int year)
{
    auto set = [&](const char *name, const QVariant &v) { field.FieldByName(QString::fromLatin1(name))->setValue(v); };
    set("BetriebsNr", farm);
    set("Jahr", year);
    set("Bundesland",
        c.ScalarValue(QStringLiteral("SELECT Bundesland FROM DuengeJahr WHERE BetriebsNr = :f AND Duengejahr = :j"),
                      {{QStringLiteral(":f"), farm}, {QStringLiteral(":j"), year}}));
    set("BKR", c.ScalarValue(QStringLiteral("SELECT BKR FROM Betriebe WHERE ID = :f"), {{QStringLiteral(":f"), farm}}));
    set("SteingehaltKrume", 1);
    set("BewirtschaftungsAuflagen", OrdinanceRules::NoRestrictionCode);
    set("Phosphatgebiet", 1);
    set("NutzungsForm", 1);
    set("Durchwurzelungstiefe", 90);
    // Every flag starts false, KeineDuengung included, so a new field must pass the completeness
    // check unless the caller marks it unfertilized.
    for (const char *flag : {"KeineDuengung", "HumusGroesserVier", "SonstigDuengebeschraenkung", "HD_LOD",
                             "NPVFAbgefahren", "NPAbgefahren", "NPFF_1Abgefahren", "GemueseModus", "PhGroesserSieben"})
        set(flag, false);
    set("Feldblock", QStringLiteral("DEBBLI"));
}

namespace {
// Soil group 6 (bog soils) always has humus above 4 %.
void soilGroupSixHumus(TADODataSetMod &field)
{
    TField *humus = field.FieldByName(QStringLiteral("HumusGroesserVier"));
    // The rule only sets the flag; it never clears it when BG changes away from 6.
    if (field.FieldByName(QStringLiteral("BG"))->AsInteger() == 6 && !humus->AsBoolean())
        humus->setAsBoolean(true);
}
} // namespace

// Applies the rule that belongs to one just-changed column and ignores other columns. NutzungsForm
// 4 marks KeineDuengung. A BG value fills BGText: 3 gives the third text, while 0 or 7 give an
// empty text. Both BG and HumusGroesserVier enforce the soil-group-6 humus flag again.
void FieldRules(TADODataSetMod &field, const QString &column)
{
    TField *f = field.FieldByName(column);
    if (column == QLatin1String("NutzungsForm")) {
        // Fallow land gets no fertilization.
        if (f->AsInteger() == 4)
            field.FieldByName(QStringLiteral("KeineDuengung"))->setAsBoolean(true);
    } else if (column == QLatin1String("BG")) {
        const int bg = f->AsInteger();
        const QStringList texts = SoilGroupTexts();
        field.FieldByName(QStringLiteral("BGText"))
            ->setAsString(bg >= 1 && bg <= texts.size() ? texts.at(bg - 1) : QString());
        soilGroupSixHumus(field);
    } else if (column == QLatin1String("HumusGroesserVier")) {
        soilGroupSixHumus(field);
    }
}

// Runs from the BeforePost handler after FieldRowError has accepted the row. It repeats the
// group-6 humus rule and clears the P requirement columns of an unfertilized field. It fills a BKR
// of 0 from the farm and copies GL_BG from GLBoden when the grassland soil number is found.
// Finally it sets or clears the P content class from method, BKR and P content.
void PrepareFieldRow(TADODataSetMod &field, TADOModConnection &c)
{
    soilGroupSixHumus(field);
    if (field.FieldByName(QStringLiteral("KeineDuengung"))->AsBoolean())
        for (const char *name : {"P_DuengeBedarf", "P2O5_DuengeBedarf", "P2O5_DuengeBedarfFachlich"})
            field.FieldByName(QString::fromLatin1(name))->Clear();
    // BKR must be filled before PhosphateContentClass reads it below.
    if (field.FieldByName(QStringLiteral("BKR"))->AsInteger() == 0)
        field.FieldByName(QStringLiteral("BKR"))
            ->setValue(
                c.ScalarValue(QStringLiteral("SELECT BKR FROM Betriebe WHERE ID = :f"),
                              {{QStringLiteral(":f"), field.FieldByName(QStringLiteral("BetriebsNr"))->AsInteger()}}));
    const QVariant soilType =
        c.ScalarValue(QStringLiteral("SELECT GL_BG FROM GLBoden WHERE GL_BG_NR = :n"),
                      {{QStringLiteral(":n"), field.FieldByName(QStringLiteral("GL_Bodenart"))->AsInteger()}});
    // An unknown GL_Bodenart leaves GL_BG as it was instead of clearing it.
    if (soilType.isValid())
        field.FieldByName(QStringLiteral("GL_BG"))->setValue(soilType);
    const QString contentClass = PhosphateContentClass::Of(field.FieldByName(QStringLiteral("P_Methode"))->AsInteger(),
                                                           field.FieldByName(QStringLiteral("BKR"))->AsInteger(),
                                                           field.FieldByName(QStringLiteral("P_Gehalt"))->AsFloat());
    TField *klasse = field.FieldByName(QStringLiteral("P_GehaltsKlasse"));
    if (contentClass.isEmpty())
        klasse->Clear();
    else
        klasse->setAsString(contentClass);
}

// Returns the first broken rule's message, or an empty text. The checks run in a fixed order, so a
// wrong Feldblock, for example, hides a duplicate parcel number. Called from the field's
// BeforePost handler.
QString FieldRowError(const TADODataSetMod &field, TADOModConnection &c)
{
    auto f = [&](const char *name) { return field.FieldByName(QString::fromLatin1(name)); };
    if (f("Feldblock")->AsString().length() != 16)
        return QStringLiteral("Bitte exakt 16-stellig eingeben.");
    const int parzelle = f("Parzelle")->AsInteger();
    // Another row of the farm and year with that number (an edited row may keep its own).
    QString sql = QStringLiteral("SELECT COUNT(*) FROM Schlag WHERE BetriebsNr = :f AND Jahr = :j AND Parzelle = :p");
    SqlParams p = keys(f("BetriebsNr")->AsInteger(), f("Jahr")->AsInteger(), parzelle);
    // An edited row is excluded by its own ID so that saving it does not count itself as a
    // duplicate; an inserted row has no stored ID yet.
    if (field.State() != DataSetState::Insert && !f("ID")->IsNull()) {
        sql += QStringLiteral(" AND ID <> :id");
        p.push_back({QStringLiteral(":id"), f("ID")->AsInteger()});
    }
    // Checked before the count runs, so a NULL parcel never reaches the duplicate query.
    if (f("Parzelle")->IsNull())
        return QStringLiteral("Bitte eine Gesamtparzellennummer eingeben.");
    if (c.ScalarValue(sql, p).toInt() > 0)
        return QStringLiteral("Diese Parzelle gibt es schon, bitte andere Nummer vergeben.");
    if (const QString problem = FieldSizeProblem(f("Groesse")->AsFloat()); !problem.isEmpty())
        return problem;
    if (const QString problem = field.TextValuesProblem(QStringLiteral("Schlag")); !problem.isEmpty())
        return problem;
    if (f("Durchwurzelungstiefe")->AsInteger() < 15)
        return QStringLiteral("Die Durchwurzelungstiefe muss mindestens 15 cm betragen.");
    // AZ 0 passes this range check; EmptyFieldInputs counts it as missing instead.
    const int az = f("AZ")->AsInteger();
    if (az < 0 || az > 120)
        return QStringLiteral("AZ auerhalb des zulässigen Bereichs");
    const int stones = f("SteingehaltKrume")->AsInteger();
    if (stones < 0 || stones > 100)
        return QStringLiteral("Der Steingehalt muss zwischen 0 und 100 % liegen.");
    return QString();
}

// Takes a value getter so it works on any source of column values; SaveField passes the dataset's
// current values. An input is missing when it is null or invalid, a blank string, or any other
// value whose number is 0. For example, AZ 0, a boolean false or a Feldblock of spaces all count
// as empty. Captions are returned in the order of `inputs`.
QStringList EmptyFieldInputs(const std::function<QVariant(const QString &)> &value)
{
    auto missing = [&](const char *column) {
        const QVariant v = value(QString::fromLatin1(column));
        if (v.isNull() || !v.isValid())
            return true;
        if (v.typeId() == QMetaType::QString)
            return v.toString().trimmed().isEmpty();
        return v.toDouble() == 0;
    };
    static const std::pair<const char *, const char *> inputs[] = {{"Parzelle", "Gesamtparzellennummer"},
                                                                   {"Feldblock", "Feldblock"},
                                                                   {"Groesse", "Größe"},
                                                                   {"BewirtschaftungsAuflagen", "Nitratgebiet"},
                                                                   {"NutzungsForm", "Nutzungsform"},
                                                                   {"BKR", "Bodenklimaraum"},
                                                                   {"AZ", "Ackerzahl"},
                                                                   {"BG", "Bodengruppe"},
                                                                   {"SteingehaltKrume", "Steingehalt Boden (%)"},
                                                                   {"Durchwurzelungstiefe", "Durchwurzelungstiefe"},
                                                                   {"Phosphatgebiet", "Phosphorgebiet"}};
    QStringList out;
    for (const auto &[column, caption] : inputs)
        if (missing(column))
            out << QString::fromUtf8(caption);
    // Grassland (NutzungsForm 2) also needs the soil N-supply deduction, taken from GL_Bodenart.
    if (value(QStringLiteral("NutzungsForm")).toInt() == 2 && missing("GL_Bodenart"))
        out << QStringLiteral("Abschlag Boden-N-Nachlieferung (Grünland/Feldfutterbau)");
    return out;
}

bool FieldIncomplete(const std::function<QVariant(const QString &)> &value)
{
    // A field marked KeineDuengung is never incomplete, whatever else is empty.
    return !value(QStringLiteral("KeineDuengung")).toBool() && !EmptyFieldInputs(value).isEmpty();
}

namespace {
constexpr double kP2O5PerP = OrdinanceRules::P2O5PerP;

// A NULL source leaves the target as it is. Otherwise the row is put into edit mode if it is only
// browsing, and the target becomes source × factor.
void follow(TADODataSetMod &field, const char *from, const char *to, double factor)
{
    const TField *source = field.FieldByName(QString::fromLatin1(from));
    if (source->IsNull())
        return;
    EditIfBrowsing(field);
    field.FieldByName(QString::fromLatin1(to))->setAsFloat(source->AsFloat() * factor);
}
} // namespace

void SetP2O5FromP(TADODataSetMod &field)
{
    follow(field, "P_Gehalt", "P2O5_Gehalt", kP2O5PerP);
}

void SetPFromP2O5(TADODataSetMod &field)
{
    // The reverse direction divides by the same factor, so P → P2O5 → P gives back the starting
    // value apart from floating-point rounding.
    follow(field, "P2O5_Gehalt", "P_Gehalt", 1 / kP2O5PerP);
}

void DeleteField(TADOModConnection &c, int farm, int year, int parzelle)
{
    // Crops and their application records go with the field (cascading keys); the explicit statements
    // keep that true for records whose crop reference is empty.
    TransactionScope tx(c);
    const SqlParams p = keys(farm, year, parzelle);
    // Application records go first, then crops, then the field, all selected by farm, year and
    // parcel inside one transaction.
    c.Execute(QStringLiteral("DELETE FROM Dung WHERE %1").arg(kFieldOfCrop), p);
    c.Execute(QStringLiteral("DELETE FROM Anbau WHERE %1").arg(kFieldOfCrop), p);
    c.Execute(QStringLiteral("DELETE FROM Schlag WHERE %1").arg(kFieldOfCrop), p);
    tx.commit();
}

// Text that starts with a digit is read only as a field number: "12" locates SchlagNr 12, while
// "12a" fails toInt and returns false without searching the names. Other text is tried on
// SchlagName and then on Kultur, first with three Locate calls using different options and then as
// a case-insensitive substring over all rows. The first match becomes the current record; setRecNo
// counts from 1.
bool LocateField(TADODataSetMod &fields, const QString &rawText)
{
    const QString text = rawText.trimmed();
    if (text.isEmpty() || !fields.Active())
        return false;
    if (text.at(0).isDigit()) {
        bool ok = false;
        const int nr = text.toInt(&ok);
        return ok && fields.Locate(QStringLiteral("SchlagNr"), {nr});
    }
    for (const QString &column : {QStringLiteral("SchlagName"), QStringLiteral("Kultur")}) {
        if (fields.Locate(column, {text}) || fields.Locate(column, {text}, {true, false}) ||
            fields.Locate(column, {text}, {true, true}))
            return true;
        const TField *f = fields.FieldByName(column);
        for (int row = 0; row < fields.RecordCount(); ++row)
            if (f->textOf(fields.valueAt(row, f->Index())).contains(text, Qt::CaseInsensitive)) {
                fields.setRecNo(row + 1);
                return true;
            }
    }
    return false;
}

// Sets each listed soil column of every crop of the field from the field row through correlated
// subqueries, and sets RotesGebiet from the field's BewirtschaftungsAuflagen. Returns ExecSQL's
// result; SaveField treats false as a reason to commit nothing.
bool CopyFieldToCrops(TADOModConnection &c, int farm, int year, int parzelle)
{
    QStringList sets;
    for (const char *column : {"HumusGroesserVier", "GL_Bodenart", "BG", "SteingehaltKrume", "Durchwurzelungstiefe",
                               "BKR", "AZ", "FA", "KeineDuengung", "GL_BG"})
        sets << QStringLiteral(
                    "%1 = (SELECT S.%1 FROM Schlag S WHERE S.BetriebsNr = Anbau.BetriebsNr AND S.Jahr = Anbau.Jahr "
                    "AND S.Parzelle = Anbau.Parzelle)")
                    .arg(QLatin1String(column));
    sets << QStringLiteral(
        "RotesGebiet = (SELECT S.BewirtschaftungsAuflagen FROM Schlag S WHERE S.BetriebsNr = Anbau.BetriebsNr "
        "AND S.Jahr = Anbau.Jahr AND S.Parzelle = Anbau.Parzelle)");
    return c.ExecSQL(QStringLiteral("UPDATE Anbau SET %1 WHERE %2").arg(sets.join(QStringLiteral(", ")), kFieldOfCrop),
                     keys(farm, year, parzelle));
}

// Refuses with a message when the new parcel number already exists for the farm and year.
// Otherwise it inserts a copy of the field row under the new number. Only the field row is copied,
// not its crops.
bool SplitField(TADOModConnection &c, int farm, int year, int parzelle, int newParzelle)
{
    if (c.RecordExists(QStringLiteral("Schlag"), QString(), kFieldOfCrop, keys(farm, year, newParzelle))) {
        ShowInfo(QStringLiteral("Diese Parzellennummer ist schon vergeben."));
        return false;
    }
    // Identity, crop reference, nitrogen and autumn results stay behind; the size is copied, not divided.
    const QStringList columns = columnsOf(c, QStringLiteral("Schlag"));
    QSet<QString> skip{QStringLiteral("ID"),
                       QStringLiteral("Parzelle"),
                       QStringLiteral("FA_NR"),
                       QStringLiteral("Kultur"),
                       QStringLiteral("Kultur_ID"),
                       QStringLiteral("HauptfruchtNummer"),
                       QStringLiteral("HF_Name"),
                       QStringLiteral("HFEinzelertrag"),
                       QStringLiteral("Vorfrucht"),
                       QStringLiteral("VF_Name"),
                       QStringLiteral("VFEinzelertrag"),
                       QStringLiteral("MaxFruchtNr"),
                       QStringLiteral("N_DR_Datum"),
                       QStringLiteral("TatsErtrag"),
                       QStringLiteral("P2O5_HP"),
                       QStringLiteral("P2O5_NP"),
                       QStringLiteral("NP_HP_Verh"),
                       QStringLiteral("NPAbgefahren"),
                       QStringLiteral("NPVFAbgefahren"),
                       QStringLiteral("P2O5_AbFruchtNP"),
                       QStringLiteral("OhneZuAbGK"),
                       QStringLiteral("BerechnungsDatumHD")};
    // Ranges follow table order, so a column added inside one of these ranges is also left out of
    // the copy. A renamed bound leaves its range empty.
    skip += range(columns, QStringLiteral("Nmin_0_30"), QStringLiteral("BerechnungsDatum"));
    skip += range(columns, QStringLiteral("StickstoffnachlieferungWRWGH"), QStringLiteral("KannHerbstDuengung"));
    skip += range(columns, QStringLiteral("PEntzugZFP0"), QStringLiteral("PEntzugZFP2"));
    skip += range(columns, QStringLiteral("HD_FA"), QStringLiteral("HD_DNG_RG"));
    QStringList copied;
    for (const QString &column : columns)
        if (!skip.contains(column))
            copied << column;
    const QString list = copied.join(QStringLiteral(", "));
    SqlParams p = keys(farm, year, parzelle);
    p.push_back({QStringLiteral(":neu"), newParzelle});
    // The column list comes from the table itself; the new parcel number is bound as :neu in place
    // of the skipped Parzelle.
    c.Execute(QStringLiteral("INSERT INTO Schlag (Parzelle, %1) SELECT :neu, %1 FROM Schlag WHERE %2")
                  .arg(list, kFieldOfCrop),
              p);
    return true;
}

// Counts every crop row of the year, the catch crop (FruchtNr 0) included. No crops give 1, and
// crops 0, 1 and 2 give 3.
int NextFruchtNr(TADOModConnection &c, int farm, int year, int parzelle)
{
    return c
        .ScalarValue(QStringLiteral("SELECT IFNULL(MAX(FruchtNr), 0) + 1 FROM Anbau WHERE %1").arg(kFieldOfCrop),
                     keys(farm, year, parzelle))
        .toInt();
}

// Crop 1 takes the highest main-crop number stored for the field in the previous year. A later
// crop takes the main crop of the nearest lower FruchtNr; for example, crop 3 takes crop 2's.
// Results of 100 or less, including 0 when no row is found, give 0, which means no proposal.
int ProposedPrecedingCrop(TADOModConnection &c, int farm, int year, int parzelle, int fruchtNr)
{
    QVariant v;
    if (fruchtNr == 1)
        v = c.ScalarValue(QStringLiteral("SELECT MAX(HauptfruchtNummer) FROM Anbau WHERE %1").arg(kFieldOfCrop),
                          keys(farm, year - 1, parzelle));
    else
        v = c.ScalarValue(
            QStringLiteral("SELECT HauptfruchtNummer FROM Anbau WHERE %1 AND FruchtNr = (SELECT MAX(FruchtNr) FROM "
                           "Anbau WHERE %1 AND FruchtNr < :n)")
                .arg(kFieldOfCrop),
            [&] {
                SqlParams p = keys(farm, year, parzelle);
                p.push_back({QStringLiteral(":n"), fruchtNr});
                return p;
            }());
    const int crop = v.toInt();
    return crop > 100 ? crop : 0;
}

namespace {
int intOf(const TADODataSetMod &ds, const char *name)
{
    return ds.FieldByName(QString::fromLatin1(name))->AsInteger();
}

// The farm's master row of a crop, as name → value.
SqlRow masterCrop(TADOModConnection &c, int farm, int cropNumber)
{
    SqlStatement stmt(c.handle(),
                      QStringLiteral("SELECT * FROM S_KulturenNP WHERE BetriebsNr = :f AND FA_NR = :n LIMIT 1"));
    stmt.bind({{QStringLiteral(":f"), farm}, {QStringLiteral(":n"), cropNumber}});
    // With no matching master row the result is an empty SqlRow.
    return stmt.step() ? stmt.row() : SqlRow();
}
} // namespace

// Appends the next main crop to `crops` and returns its FruchtNr. When `crops` already holds rows,
// the cursor walks back from the last row over rows of a later year. If it stops on a row of the
// field's year or earlier, that crop's rounded yield and main-crop number become the field's
// preceding-crop values. The field is then posted, which fires its BeforePost handler when one is
// wired.
int AddCrop(TADODataSetMod &field, TADODataSetMod &crops, TADOModConnection &c)
{
    const int farm = intOf(field, "BetriebsNr");
    const int year = intOf(field, "Jahr");
    const int parzelle = intOf(field, "Parzelle");
    // The new crop follows the field's last crop up to the field's year.
    if (crops.Active() && !crops.IsEmpty()) {
        crops.Last();
        // RecNo() > 1 stops on the first row even if that row is still later; the check below then
        // skips the copy.
        while (!crops.Bof() && crops.RecNo() > 1 && intOf(crops, "Jahr") > year)
            crops.Prior();
        if (intOf(crops, "Jahr") <= year) {
            EditIfBrowsing(field);
            field.FieldByName(QStringLiteral("VFEinzelertrag"))
                ->setAsFloat(double(std::lround(crops.FieldByName(QStringLiteral("TatsErtrag"))->AsFloat())));
            field.FieldByName(QStringLiteral("Vorfrucht"))
                ->setValue(crops.FieldByName(QStringLiteral("HauptfruchtNummer"))->Value());
            field.Post();
        }
    }
    // The number is taken from the stored rows, not from `crops`, so it counts only crops of the
    // field's year.
    const int fruchtNr = NextFruchtNr(c, farm, year, parzelle);
    crops.Append();
    auto set = [&](const char *name, const QVariant &v) { crops.FieldByName(QString::fromLatin1(name))->setValue(v); };
    set("BetriebsNr", farm);
    set("Jahr", year);
    set("Parzelle", parzelle);
    set("FruchtNr", fruchtNr);
    set("IsFolie", false);
    // The Nmin layers are entered by the user: a new crop starts with them empty, not with 0.
    for (const char *layer : {"Nmin_0_30", "Nmin_30_60", "Nmin_60_90"})
        set(layer, QVariant());
    // An inserted row always counts as the last crop, so applying the proposal also writes the
    // preceding crop into the field.
    const int proposal = ProposedPrecedingCrop(c, farm, year, parzelle, fruchtNr);
    if (proposal > 0)
        ApplyPrecedingCropChoice(crops, c, proposal);
    return fruchtNr;
}

// Only the harvest date is checked: an empty date passes, and otherwise CropHarvest decides from
// the crop's year.
QString CropRowError(const TADODataSetMod &crop)
{
    const TField *harvest = crop.FieldByName(QStringLiteral("ErnteHauptfrucht"));
    if (harvest->IsNull())
        return QString();
    return CropHarvest::HarvestDateMessage(crop.FieldByName(QStringLiteral("Jahr"))->AsInteger(),
                                           harvest->AsDateTime().date());
}

// Leaves `crops` on the year's FruchtNr 0 row in edit mode, appending a row with the key columns
// when none is loaded. True means a row was appended. The caller posts the row.
bool AddCatchCrop(TADODataSetMod &crops, int farm, int year, int parzelle)
{
    if (crops.Locate(QStringLiteral("Jahr;FruchtNr"), {year, 0})) {
        crops.Edit();
        return false;
    }
    crops.Append();
    crops.FieldByName(QStringLiteral("BetriebsNr"))->setAsInteger(farm);
    crops.FieldByName(QStringLiteral("Jahr"))->setAsInteger(year);
    crops.FieldByName(QStringLiteral("Parzelle"))->setAsInteger(parzelle);
    crops.FieldByName(QStringLiteral("FruchtNr"))->setAsInteger(0);
    return true;
}

// Deletes the current crop after discarding any pending edit; an empty dataset does nothing. The
// key values are read before Delete moves the cursor, and AfterCropDeleted runs inside the same
// transaction.
void DeleteCrop(TADODataSetMod &crops, TADOModConnection &c)
{
    CancelIfEditing(crops);
    if (crops.IsEmpty())
        return;
    const int farm = intOf(crops, "BetriebsNr");
    const int year = intOf(crops, "Jahr");
    const int parzelle = intOf(crops, "Parzelle");
    const int fruchtNr = intOf(crops, "FruchtNr");
    TransactionScope tx(c);
    crops.Delete();
    AfterCropDeleted(c, farm, year, parzelle, fruchtNr);
    tx.commit();
}

// Order matters here. PrepareCropCatchCrop fills Einzelertrag and Vorfrucht, and
// CheckIndividualYield may replace Einzelertrag, before UpdateFieldFromCrop copies these values.
void PrepareCropRow(TADODataSetMod &crop, TADOModConnection &c)
{
    // The field is updated from the row as it will be stored.
    PrepareCropCatchCrop(crop, c);
    CheckIndividualYield(crop);
    UpdateFieldFromCrop(crop, c);
}

// Copies the farm master row's name, yield level, legume and N-binding values into the crop. It
// resets the own yield to 0 and empties the requirement, so a changed crop keeps none of its old
// results. TatsErtrag comes from TatsErtragRG only when the field is in a nitrate area and the
// year has nitrate-area rules.
void ApplyMainCropChoice(TADODataSetMod &crop, TADOModConnection &c, int cropNumber, bool nitrateArea)
{
    const int year = intOf(crop, "Jahr");
    auto master = masterCrop(c, intOf(crop, "BetriebsNr"), cropNumber);
    auto set = [&](const char *to, const QVariant &v) { crop.FieldByName(QString::fromLatin1(to))->setValue(v); };
    set("HauptfruchtNummer", cropNumber);
    for (const char *name :
         {"Kultur", "AlGlSonst", "HP_TM_Umr", "IsEinzelErtrag", "Ertragsniveau", "IsLegum", "KulturGruppe",
          "N_Bindung_ha", "N_Bindung_dt_FM", "N_Bindung_dt_FM_gr10P", "N_Bindung_ha_gr10P"})
        set(name, master[QString::fromLatin1(name)]);
    set("TatsRohprotein", master[QStringLiteral("Rohprotein")]);
    set("TatsErtrag", master[nitrateArea && OrdinanceRules::HasNitrateAreaRules(year) ? QStringLiteral("TatsErtragRG")
                                                                                      : QStringLiteral("TatsErtrag")]);
    set("Einzelertrag", 0);
    crop.FieldByName(QStringLiteral("Duengebedarf"))->Clear();
}

// A row being inserted is always last. A stored row is last when its FruchtNr is at least the
// largest stored for the field and year; for example, with crops 1, 2 and 3 only crop 3 is last.
bool IsLastCrop(const TADODataSetMod &crop, TADOModConnection &c)
{
    if (crop.State() == DataSetState::Insert)
        return true;
    const int largest =
        c.ScalarValue(QStringLiteral("SELECT IFNULL(MAX(FruchtNr), 0) FROM Anbau WHERE %1").arg(kFieldOfCrop),
                      keys(intOf(crop, "BetriebsNr"), intOf(crop, "Jahr"), intOf(crop, "Parzelle")))
            .toInt();
    return intOf(crop, "FruchtNr") >= largest;
}

// Sets the preceding crop's number, name and yield on the crop. For the last crop the field's
// preceding-crop columns follow. An earlier crop returns true without touching the field;
// otherwise the result is ExecSQL's.
bool ApplyPrecedingCropChoice(TADODataSetMod &crop, TADOModConnection &c, int cropNumber)
{
    auto master = masterCrop(c, intOf(crop, "BetriebsNr"), cropNumber);
    crop.FieldByName(QStringLiteral("Vorfrucht"))->setAsInteger(cropNumber);
    crop.FieldByName(QStringLiteral("VorfruchtText"))->setValue(master[QStringLiteral("Kultur")]);
    crop.FieldByName(QStringLiteral("VorfruchtErtrag"))->setValue(master[QStringLiteral("TatsErtrag")]);
    if (!IsLastCrop(crop, c))
        return true;
    SqlParams p = keys(intOf(crop, "BetriebsNr"), intOf(crop, "Jahr"), intOf(crop, "Parzelle"));
    p.push_back({QStringLiteral(":vf"), cropNumber});
    p.push_back({QStringLiteral(":name"), master[QStringLiteral("Kultur")]});
    p.push_back({QStringLiteral(":ertrag"), master[QStringLiteral("TatsErtrag")]});
    return c.ExecSQL(
        QStringLiteral("UPDATE Schlag SET VFEinzelertrag = :ertrag, Vorfrucht = :vf, VF_Name = :name WHERE %1")
            .arg(kFieldOfCrop),
        p);
}

// Only the last crop writes to the field: main-crop number and name, with Kultur cut to 70
// characters, the preceding crop, and the rounded own and preceding yields. For example, an
// Einzelertrag of 81.6 is stored as 82 in both HFEinzelertrag and Einzelertrag.
bool UpdateFieldFromCrop(const TADODataSetMod &crop, TADOModConnection &c)
{
    if (!IsLastCrop(crop, c))
        return true;
    auto rounded = [&](const char *name) {
        return double(std::lround(crop.FieldByName(QString::fromLatin1(name))->AsFloat()));
    };
    SqlParams p = keys(intOf(crop, "BetriebsNr"), intOf(crop, "Jahr"), intOf(crop, "Parzelle"));
    p.push_back({QStringLiteral(":hf"), crop.FieldByName(QStringLiteral("HauptfruchtNummer"))->Value()});
    p.push_back({QStringLiteral(":kultur"), crop.FieldByName(QStringLiteral("Kultur"))->Value()});
    p.push_back({QStringLiteral(":vf"), crop.FieldByName(QStringLiteral("Vorfrucht"))->Value()});
    p.push_back({QStringLiteral(":vfname"), crop.FieldByName(QStringLiteral("VorfruchtText"))->Value()});
    p.push_back({QStringLiteral(":vfertrag"), rounded("VorfruchtErtrag")});
    p.push_back({QStringLiteral(":einzel"), rounded("Einzelertrag")});
    return c.ExecSQL(
        QStringLiteral("UPDATE Schlag SET HFEinzelertrag = :einzel, Einzelertrag = :einzel, HauptfruchtNummer = :hf, "
                       "HF_Name = :kultur, Kultur = substr(:kultur, 1, 70), VF_Name = :vfname, Vorfrucht = :vf, "
                       "VFEinzelertrag = :vfertrag WHERE %1")
            .arg(kFieldOfCrop),
        p);
}

// Only an own-yield crop with a yield level above 1 is checked. An own yield that
// OrdinanceRules::YieldInRange refuses for that level is replaced by TatsErtrag.
void CheckIndividualYield(TADODataSetMod &crop)
{
    const double level = crop.FieldByName(QStringLiteral("Ertragsniveau"))->AsFloat();
    if (!crop.FieldByName(QStringLiteral("IsEinzelErtrag"))->AsBoolean() || level <= 1)
        return;
    TField *own = crop.FieldByName(QStringLiteral("Einzelertrag"));
    if (!OrdinanceRules::YieldInRange(own->AsFloat(), level))
        own->setValue(crop.FieldByName(QStringLiteral("TatsErtrag"))->Value());
}

void PrepareCropCatchCrop(TADODataSetMod &crop, TADOModConnection &c)
{
    const int farm = crop.FieldByName(QStringLiteral("BetriebsNr"))->AsInteger();
    const int year = crop.FieldByName(QStringLiteral("Jahr"))->AsInteger();
    const int parzelle = crop.FieldByName(QStringLiteral("Parzelle"))->AsInteger();
    const int fruchtNr = crop.FieldByName(QStringLiteral("FruchtNr"))->AsInteger();
    // A crop without an own yield starts with the standard yield.
    if (crop.FieldByName(QStringLiteral("Einzelertrag"))->IsNull())
        crop.FieldByName(QStringLiteral("Einzelertrag"))
            ->setValue(crop.FieldByName(QStringLiteral("TatsErtrag"))->Value());
    if (fruchtNr == 0 && crop.FieldByName(QStringLiteral("HauptfruchtNummer"))->AsInteger() > 0) {
        // The catch-crop row names its own catch crop, also before it is first stored.
        crop.FieldByName(QStringLiteral("Zwischenfrucht"))
            ->setAsInteger(crop.FieldByName(QStringLiteral("HauptfruchtNummer"))->AsInteger());
    } else if (fruchtNr <= 1) {
        const int catchCrop =
            c.ScalarValue(QStringLiteral("SELECT IFNULL(MAX(Zwischenfrucht), 0) FROM Anbau WHERE %1 AND FruchtNr = 0")
                              .arg(kFieldOfCrop),
                          keys(farm, year, parzelle))
                .toInt();
        crop.FieldByName(QStringLiteral("Zwischenfrucht"))->setAsInteger(catchCrop > 0 ? catchCrop : NoCatchCrop);
    } else {
        crop.FieldByName(QStringLiteral("Zwischenfrucht"))->setAsInteger(NoCatchCrop);
        SqlParams p = keys(farm, year, parzelle);
        p.push_back({QStringLiteral(":n"), fruchtNr - 1});
        crop.FieldByName(QStringLiteral("Vorfrucht"))
            ->setValue(c.ScalarValue(
                QStringLiteral("SELECT HauptfruchtNummer FROM Anbau WHERE %1 AND FruchtNr = :n").arg(kFieldOfCrop), p));
    }
}

// Keeps the legume records, which are Dung rows of Kategorie 3 whose ProbenID is the crop's ID, in
// step with the crop. An unknown ID changes nothing and answers true. A catch-crop row of a
// non-legume kind, or a main crop whose IsLegum is below 1, loses its record. Otherwise an
// existing record is updated and a missing one is inserted from the crop row.
bool UpdateLegumeRecords(TADOModConnection &c, int cropId)
{
    const SqlParams id{{QStringLiteral(":id"), cropId}};
    const QVariant fruchtNr = c.ScalarValue(QStringLiteral("SELECT FruchtNr FROM Anbau WHERE ID = :id"), id);
    if (!fruchtNr.isValid() || fruchtNr.isNull())
        return true;
    const QString own = QStringLiteral("Kategorie = 3 AND ProbenID = :id");
    const QString exists = QStringLiteral("SELECT COUNT(*) FROM Dung WHERE ") + own;
    const QString fromCrop = QStringLiteral("(SELECT %1 FROM Anbau A WHERE A.ID = Dung.ProbenID)");
    if (fruchtNr.toInt() == 0) {
        // The catch-crop row carries the id of its catch crop; 9 to 12 are the legume catch crops.
        const int kind =
            c.ScalarValue(QStringLiteral("SELECT HauptfruchtNummer FROM Anbau WHERE ID = :id"), id).toInt();
        if (kind < 9 || kind > 12)
            return c.ExecSQL(QStringLiteral("DELETE FROM Dung WHERE ") + own, id);
        if (c.ScalarValue(exists, id).toInt() > 0)
            return c.ExecSQL(
                QStringLiteral(
                    "UPDATE Dung SET DngNummer = %1, Dng = %2, N_Bindung_ha = 105, IsLegumPauschal = 1, Nges = 105.0, "
                    "Nverf = 0, Pges = 0 WHERE Kategorie = 3 AND DngNummer < 20 AND EXISTS (SELECT 1 FROM Anbau A "
                    "WHERE A.ID = Dung.ProbenID)")
                    .arg(fromCrop.arg(QStringLiteral("A.HauptfruchtNummer")),
                         fromCrop.arg(QStringLiteral("A.Kultur"))));
        return c.ExecSQL(
            QStringLiteral(
                "INSERT INTO Dung (BetriebsNr, Jahr, Parzelle, ProbenID, Kategorie, DngNummer, Dng, N_Bindung_ha, "
                "IsLegumPauschal, Nges, Nverf, Pges) SELECT BetriebsNr, Jahr, Parzelle, ID, 3, HauptfruchtNummer, "
                "Kultur, 105, 1, 105.0, 0, 0 FROM Anbau WHERE ID = :id"),
            id);
    }
    if (c.ScalarValue(QStringLiteral("SELECT IFNULL(IsLegum, 0) FROM Anbau WHERE ID = :id"), id).toInt() < 1)
        return c.ExecSQL(QStringLiteral("DELETE FROM Dung WHERE ") + own, id);
    // Each expression fills the column at the same position in `columns`. For example, DngNummer
    // takes HauptfruchtNummer, IsGL becomes 1 when KulturGruppe is 2, and Nges takes the N binding
    // chosen by a legume share of up to 10 or above it.
    const QString values = QStringLiteral(
        "HauptfruchtNummer, Kultur, N_Bindung_ha, N_Bindung_dt_FM, N_Bindung_dt_FM_gr10P, N_Bindung_ha_gr10P, "
        "CASE WHEN KulturGruppe = 2 THEN 1 ELSE 0 END, Leguminosenanteil, 1, "
        "CASE WHEN IFNULL(Leguminosenanteil, 0) <= 10 THEN N_Bindung_ha ELSE N_Bindung_ha_gr10P END, 0, 0");
    const QString columns =
        QStringLiteral("DngNummer, Dng, N_Bindung_ha, N_Bindung_dt_FM, N_Bindung_dt_FM_gr10P, N_Bindung_ha_gr10P, "
                       "IsGL, Leguminosenanteil, IsLegumPauschal, Nges, Nverf, Pges");
    if (c.ScalarValue(exists, id).toInt() > 0) {
        QStringList sets;
        const QStringList cols = columns.split(QStringLiteral(", "));
        const QStringList vals = values.split(QStringLiteral(", "));
        // The CASE expressions contain no ", " at top level; the two lists pair up one by one.
        for (int i = 0; i < cols.size(); ++i)
            sets << QStringLiteral("%1 = %2").arg(cols[i], fromCrop.arg(vals[i]));
        return c.ExecSQL(
            QStringLiteral("UPDATE Dung SET %1 WHERE Kategorie = 3 AND DngNummer > 20 AND ProbenID IS NOT NULL AND "
                           "EXISTS (SELECT 1 FROM Anbau A WHERE A.ID = Dung.ProbenID)")
                .arg(sets.join(QStringLiteral(", "))));
    }
    return c.ExecSQL(
        QStringLiteral(
            "INSERT INTO Dung (BetriebsNr, Jahr, Parzelle, ProbenID, Kategorie, %1) SELECT BetriebsNr, Jahr, "
            "Parzelle, ID, 3, %2 FROM Anbau WHERE ID = :id")
            .arg(columns, values),
        id);
}

// Turns the row into a catch-crop row for S_Zwifru id `catchCropId`. The id goes into
// HauptfruchtNummer and Zwischenfrucht, and the name after CatchCropPrefix goes into Kultur and,
// cut to 60 characters, into ZwischenfruchtText.
void ApplyCatchCropChoice(TADODataSetMod &crop, TADOModConnection &c, int catchCropId)
{
    const QString name = c.ScalarValue(QStringLiteral("SELECT Fruchtart FROM S_Zwifru WHERE ID = :id"),
                                       {{QStringLiteral(":id"), catchCropId}})
                             .toString()
                             .trimmed();
    const QString text = (QLatin1String(CatchCropPrefix) + name).trimmed();
    crop.FieldByName(QStringLiteral("HauptfruchtNummer"))->setAsInteger(catchCropId);
    crop.FieldByName(QStringLiteral("Kultur"))->setValue(text);
    crop.FieldByName(QStringLiteral("Zwischenfrucht"))->setAsInteger(catchCropId);
    crop.FieldByName(QStringLiteral("ZwischenfruchtText"))->setValue(text.left(60));
    // The field takes the text only when the row is saved (AfterCropSaved), so an abandoned choice
    // leaves the field as it was.
}

// Runs after a crop row is posted, through AfterPost in wireCrops. A catch-crop row passes its
// text to the field and its id and text to crop 1. Rule group 20, the legume records and the
// field's crop reference follow. For crop 1, the field also takes the main crop, preceding crop
// and HFEinzelertrag, and a failure of that step does not change the result. An ID that is not
// found answers true with nothing done.
bool AfterCropSaved(TADOModConnection &c, int cropId)
{
    const SqlParams id{{QStringLiteral(":id"), cropId}};
    SqlStatement row(c.handle(),
                     QStringLiteral("SELECT BetriebsNr, Jahr, Parzelle, FruchtNr, Kultur, HauptfruchtNummer FROM Anbau "
                                    "WHERE ID = :id"));
    row.bind(id);
    if (!row.step())
        return true;
    const int farm = row.value(0).toInt(), year = row.value(1).toInt(), parzelle = row.value(2).toInt();
    const int fruchtNr = row.value(3).toInt();
    const SqlParams field = keys(farm, year, parzelle);
    bool ok = true;
    if (fruchtNr == 0) {
        SqlParams p = field;
        p.push_back({QStringLiteral(":t"), row.value(4)});
        p.push_back({QStringLiteral(":z"), row.value(5)});
        // Each later step's result is combined with `&& ok` after the step has run, so a failed
        // step does not stop the steps after it, and the result stays false once any step has
        // failed.
        ok = c.ExecSQL(QStringLiteral("UPDATE Schlag SET ZwischenfruchtText = :t WHERE %1").arg(kFieldOfCrop), p);
        // The main crop grows after the catch crop: it takes it over (as deleting the catch crop resets it).
        ok = c.ExecSQL(QStringLiteral(
                           "UPDATE Anbau SET Zwischenfrucht = :z, ZwischenfruchtText = substr(:t, 1, 60) WHERE %1 AND "
                           "FruchtNr = 1")
                           .arg(kFieldOfCrop),
                       p) &&
             ok;
    }
    CropRuleGroups::Run(c, {CropRuleGroups::AfterCropSaved}, cropId);
    CropRuleGroups::Run(c, {CropRuleGroups::AfterCropSaved}, cropId);
    ok = UpdateLegumeRecords(c, cropId) && ok;
    ok = RefreshFieldCropReference(c, farm, year, parzelle) && ok;
    // For the catch-crop row, crop 1 of the field, when one exists, runs rule group 20 as well,
    // because its catch crop has changed.
    if (fruchtNr == 0) {
        const QVariant mainCrop =
            c.ScalarValue(QStringLiteral("SELECT ID FROM Anbau WHERE %1 AND FruchtNr = 1").arg(kFieldOfCrop), field);
        if (mainCrop.isValid() && !mainCrop.isNull())
            CropRuleGroups::Run(c, {CropRuleGroups::AfterCropSaved}, mainCrop.toInt());
        return ok;
    }
    CropRuleGroups::Run(c, {CropRuleGroups::AfterCropSaved}, cropId);
    if (fruchtNr == 1)
        c.ExecSQLQuiet(
            QStringLiteral(
                "UPDATE Schlag SET HauptfruchtNummer = (SELECT A.HauptfruchtNummer FROM Anbau A WHERE A.ID = :id), "
                "Vorfrucht = (SELECT A.Vorfrucht FROM Anbau A WHERE A.ID = :id), HFEinzelertrag = (SELECT "
                "A.TatsErtrag FROM Anbau A WHERE A.ID = :id) WHERE %1")
                .arg(kFieldOfCrop),
            [&] {
                SqlParams p = field;
                p.push_back({QStringLiteral(":id"), cropId});
                return p;
            }());
    return ok;
}

// Takes the hundreds digit of the number's last three digits: 1234 gives 2 and the dry-matter
// unit, 1134 gives 1 and the fresh-matter unit.
QString YieldUnit(int cropNumber)
{
    return (cropNumber % 1000) / 100 == 2 ? QStringLiteral(" dt TM/ha") : QStringLiteral(" dt FM/ha");
}

double YieldUsed(bool isEinzelErtrag, double einzelertrag, double tatsErtrag)
{
    return isEinzelErtrag ? einzelertrag : tatsErtrag;
}

// Years whose yield level is not a five-year mean get the three-year captions. Otherwise
// nitrate-area fields get the captions of the fixed period and all other fields the five-year
// captions.
YieldCaptions YieldCaptionsFor(int year, bool nitrateArea)
{
    if (!OrdinanceRules::YieldLevelIsFiveYearMean(year))
        return {QStringLiteral("betriebliches Ertragsniveau 3-jähriges Mittel des Betriebes"),
                QStringLiteral("anderes Ertragsniveau im 3-jährigen Mittel")};
    if (nitrateArea)
        return {QStringLiteral("betriebliches Ertragsniveau 2015 - 2019 Nitratgebiet"),
                QStringLiteral("anderes Ertragsniveau 2015 - 2019 Nitratgebiet")};
    return {QStringLiteral("betriebliches Ertragsniveau 5-jähriges Mittel des Betriebes"),
            QStringLiteral("anderes Ertragsniveau im 5-jährigen Mittel")};
}

namespace {
// Points the selected fields at their highest-numbered main crop (FruchtNr 1 or more, so the catch
// crop is ignored) by setting FA_NR, Kultur_ID and Kultur, cut to 70 characters. A field without
// main crops gets 0, 0 and an empty name. `fields` is a WHERE clause whose parameters come in
// `params`.
bool RefreshCropReferences(TADOModConnection &c, const QString &fields, const SqlParams &params)
{
    const QString last =
        QStringLiteral("(SELECT %1 FROM Anbau A WHERE A.BetriebsNr = Schlag.BetriebsNr AND A.Jahr = Schlag.Jahr AND "
                       "A.Parzelle = Schlag.Parzelle AND A.FruchtNr >= 1 ORDER BY A.FruchtNr DESC LIMIT 1)");
    return c.ExecSQL(
        QStringLiteral(
            "UPDATE Schlag SET FA_NR = IFNULL(%1, 0), Kultur_ID = IFNULL(%2, 0), Kultur = IFNULL(%3, '') WHERE %4")
            .arg(last.arg(QStringLiteral("A.HauptfruchtNummer")), last.arg(QStringLiteral("A.ID")),
                 last.arg(QStringLiteral("substr(A.Kultur, 1, 70)")), fields),
        params);
}
} // namespace

bool RefreshFieldCropReference(TADOModConnection &c, int farm, int year, int parzelle)
{
    return RefreshCropReferences(c, kFieldOfCrop, keys(farm, year, parzelle));
}

// Refreshes the crop reference of every field of the farm and year.
bool RefreshFieldCropReferences(TADOModConnection &c, int farm, int year)
{
    return RefreshCropReferences(c, QStringLiteral("BetriebsNr = :f AND Jahr = :j"),
                                 {{QStringLiteral(":f"), farm}, {QStringLiteral(":j"), year}});
}

// Deleting the catch crop (FruchtNr 0) resets the catch crop of every crop of the field, and of
// the field itself, to NoCatchCrop. Deleting a main crop moves the later crops down by one, so
// deleting crop 2 of 1, 2 and 3 leaves 1 and 2. Both cases end by refreshing the field's crop
// reference.
bool AfterCropDeleted(TADOModConnection &c, int farm, int year, int parzelle, int fruchtNr)
{
    const SqlParams p = keys(farm, year, parzelle);
    bool ok = true;
    if (fruchtNr == 0) {
        const QString reset = QStringLiteral("Zwischenfrucht = %1, ZwischenfruchtText = '%2'")
                                  .arg(NoCatchCrop)
                                  .arg(QLatin1String(NoCatchCropText));
        ok = c.ExecSQL(QStringLiteral("UPDATE Anbau SET %1 WHERE %2").arg(reset, kFieldOfCrop), p);
        ok = c.ExecSQL(QStringLiteral("UPDATE Schlag SET %1 WHERE %2").arg(reset, kFieldOfCrop), p) && ok;
    } else {
        SqlParams q = p;
        q.push_back({QStringLiteral(":n"), fruchtNr});
        ok = c.ExecSQL(
            QStringLiteral("UPDATE Anbau SET FruchtNr = FruchtNr - 1 WHERE %1 AND FruchtNr > :n").arg(kFieldOfCrop), q);
    }
    return RefreshFieldCropReference(c, farm, year, parzelle) && ok;
}

namespace {
// "merken"/"setzen" work on the row the list stands on, a new row included.
bool onRow(const TADODataSetMod &ds)
{
    return !ds.IsEmpty() || ds.State() == DataSetState::Insert;
}
} // namespace

// Each Remember* copies the current row's choice into `m` for a later Apply* on another row. Each
// part of `m` is optional and stays as it was when nothing could be remembered.
void RememberPrecedingCrop(const TADODataSetMod &crop, Remembered &m)
{
    if (!onRow(crop))
        return;
    m.precedingCrop = {intOf(crop, "Vorfrucht"), crop.FieldByName(QStringLiteral("VorfruchtText"))->AsString()};
}

// Unlike the others, this does not check onRow. A crop number of 0 or less leaves the remembered
// main crop as it was, and the own yield is rounded, so 64.5 becomes 65.
void RememberMainCrop(const TADODataSetMod &crop, Remembered &m)
{
    const int nr = intOf(crop, "HauptfruchtNummer");
    if (nr <= 0)
        return;
    m.mainCrop = {nr, int(std::lround(crop.FieldByName(QStringLiteral("Einzelertrag"))->AsFloat()))};
}

void RememberCatchCrop(const TADODataSetMod &crop, Remembered &m)
{
    if (!onRow(crop))
        return;
    m.catchCrop = {intOf(crop, "HauptfruchtNummer"), crop.FieldByName(QStringLiteral("Kultur"))->AsString()};
}

void RememberAnalysis(const TADODataSetMod &field, Remembered &m)
{
    if (!onRow(field))
        return;
    m.analysis = {field.FieldByName(QStringLiteral("P_AnalyseDatum"))->Value(),
                  field.FieldByName(QStringLiteral("P_Methode"))->Value()};
    m.calculationDate = field.FieldByName(QStringLiteral("P_BerechnungsDatum"))->Value();
}

// Each Apply* does nothing when its part was never remembered or there is no row, and otherwise
// puts the row into edit mode if it is only browsing.
void ApplyPrecedingCrop(TADODataSetMod &crop, TADOModConnection &c, const Remembered &m)
{
    if (!m.precedingCrop || !onRow(crop))
        return;
    EditIfBrowsing(crop);
    ApplyPrecedingCropChoice(crop, c, m.precedingCrop->first);
}

void ApplyMainCrop(TADODataSetMod &crop, TADOModConnection &c, const Remembered &m, bool nitrateArea)
{
    if (!m.mainCrop || !onRow(crop))
        return;
    EditIfBrowsing(crop);
    ApplyMainCropChoice(crop, c, m.mainCrop->first, nitrateArea);
    // This must come after ApplyMainCropChoice, which resets Einzelertrag to 0; in the other order
    // the remembered yield would be lost.
    crop.FieldByName(QStringLiteral("Einzelertrag"))->setAsFloat(m.mainCrop->second);
}

void ApplyCatchCrop(TADODataSetMod &crop, TADOModConnection &c, const Remembered &m)
{
    if (!m.catchCrop || !onRow(crop))
        return;
    EditIfBrowsing(crop);
    ApplyCatchCropChoice(crop, c, m.catchCrop->first);
}

// Unlike the crop Apply* functions, this one posts the field row itself.
void ApplyAnalysis(TADODataSetMod &field, const Remembered &m)
{
    if (!m.analysis || !onRow(field))
        return;
    EditIfBrowsing(field);
    field.FieldByName(QStringLiteral("P_AnalyseDatum"))->setValue(m.analysis->first);
    field.FieldByName(QStringLiteral("P_Methode"))->setValue(m.analysis->second);
    field.Post();
}

} // namespace FieldsAndCrops
