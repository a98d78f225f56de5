/*
 * Works out and stores fertilisation records in the Dung table. ComputeAmounts and LegumeNges are
 * plain calculations; PrepareRecord reads a record's fields into them, checks the limits and
 * writes Nges, Nverf and Pges back. AddRecord checks in a fixed order: category, field, crop,
 * date, target crop, master row, then amounts. On any refusal it cancels the pending append, and
 * it posts only inside a transaction. ApplyMasterRow fills a record's content columns from the
 * farm's master lists, which masterOf describes per category. Copies run as a single INSERT …
 * SELECT over all Dung columns except a skip list.
 */
#include "records/ApplicationRecords.h"

#include "rules/OrdinanceRules.h"
#include "store/DatabaseError.h"
#include "store/Dialogs.h"
#include "store/SqlStatement.h"
#include "store/TADODataSetMod.h"
#include "store/TADOModConnection.h"

#include <QStringList>
#include <cmath>
#include <map>

namespace ApplicationRecords {

// Unknown category codes give an empty string.
QString CategoryName(int kategorie)
{
    switch (kategorie) {
    case Mineral:
        return QStringLiteral("Mineraldünger");
    case Organisch:
        return QStringLiteral("organischer Dünger");
    case Leguminosen:
        return QStringLiteral("Leguminosen");
    case Beweidung:
        return QStringLiteral("Beweidung");
    case AndereStoffe:
        return QStringLiteral("sonstige Stoffe");
    default:
        return QString();
    }
}

// Examples: 8.5 becomes 8 and 9.5 becomes 10, so a share of 9.5 already reaches the "above 9"
// rates in LegumeNges.
int RoundedShare(double leguminosenanteil)
{
    // The default rounding mode rounds halves to the even neighbour.
    return int(std::nearbyint(leguminosenanteil));
}

// Flat records (isLegumPauschal 1) take a per-hectare value and ignore menge. All other records
// multiply a per-dt fresh-mass value by menge. The Gr10P rates apply only to crops numbered 20 or
// more whose rounded share is at least 10. Example: number 25, share 12, not flat,
// nBindungDtFMGr10P 0.5 and menge 300 give 150.
double LegumeNges(const LegumeInputs &in)
{
    // Numbers below 20 are the legume catch crops, which have one flat value whatever their share.
    const bool catchCrop = in.dngNummer < 20;
    const int share = RoundedShare(in.leguminosenanteil);
    if (in.isLegumPauschal == 1)
        return !catchCrop && share > 9 ? in.nBindungHaGr10P : in.nBindungHa;
    if (catchCrop || share < 10)
        return in.nBindungDtFM * in.menge;
    return in.nBindungDtFMGr10P * in.menge;
}

// Takes off the percentage lost on the pasture. Example: 100 kg with a 25 % loss gives 75.
double GrazingNT(double nAnfall, double verlustWeide)
{
    return (100.0 - verlustWeide) * nAnfall * 0.01;
}

// Mineral N counts as fully available. Organic and other substances count only their NH4 as
// available. Legumes set only nges. Unknown categories return Amounts unchanged from its defaults.
// The answer is empty only for grazing on a field whose size is not above zero.
std::optional<Amounts> ComputeAmounts(const AmountInputs &in)
{
    Amounts a;
    switch (in.kategorie) {
    case Mineral:
        a.nges = in.nt * in.menge;
        a.nverf = in.nt * in.menge;
        a.pges = in.p * in.menge;
        break;
    case Organisch:
    case AndereStoffe:
        a.nges = in.nt * in.menge;
        a.nverf = in.nh4n * in.menge;
        a.pges = in.p * in.menge;
        break;
    case Beweidung: {
        // NT and P are per animal place and year; the pasture carries the share of the year spent on it.
        if (!(in.fieldSize > 0))
            return std::nullopt;
        // Example: 20 animals for 73 days on 2 ha give 20 × 73 / 730 = 2 place-years per hectare,
        // so an NT of 100 gives an nges of 200.
        const double placeYears = in.weideTiere * in.weideTage / (in.fieldSize * 365.0);
        a.nges = placeYears * in.nt;
        a.pges = placeYears * in.p;
        a.nverf = 0;
        break;
    }
    case Leguminosen:
        a.nges = LegumeNges(in.legume);
        break;
    default:
        break;
    }
    return a;
}

// An invalid date gives no message. Without the three-year rule only a later year is refused. With
// it, the window runs from year − 3 to year. For 2024 that means 2021 to 2024 pass, 2020 gets
// "nicht kleiner als 2021" and 2025 gets "nicht größer als 2024".
QString DateMessage(int year, const QDate &date)
{
    if (!date.isValid())
        return QString();
    const int d = date.year();
    if (!OrdinanceRules::RecordDatesLimitedToThreeYearsBack(year))
        return d > year ? QStringLiteral("Das Datum kann nicht in einem späteren Jahr als %1 liegen.").arg(year)
                        : QString();
    if (d < year - 3)
        return QStringLiteral("Das Datum kann nicht kleiner als %1 sein.").arg(year - 3);
    if (d > year)
        return QStringLiteral("Das Datum kann nicht größer als %1 sein.").arg(year);
    return QString();
}

// Checks only the lower bound of DateMessage. AddRecord therefore still saves a date in a later
// year and only returns the message alongside the new record.
bool DateTooEarly(int year, const QDate &date)
{
    return date.isValid() && OrdinanceRules::RecordDatesLimitedToThreeYearsBack(year) && date.year() < year - 3;
}

// Pads the year to four digits, so 2024 gives "2024-01-01" and 999 gives "0999-01-01".
QString YearStartText(int year)
{
    return QStringLiteral("%1-01-01").arg(year, 4, 10, QLatin1Char('0'));
}

QString FieldListQuery()
{
    return QStringLiteral(
        "SELECT BetriebsNr, Jahr, SchlagNr, SchlagName, Feldblock, Parzelle, Groesse, Kultur, BG, "
        "BewirtschaftungsAuflagen, Kultur_ID FROM Schlag WHERE BetriebsNr = :f AND Jahr = :j ORDER BY Parzelle");
}

// Covers the given year and the one after it, so :j is bound once and used twice.
QString RecordListQuery()
{
    return QStringLiteral(
        "SELECT * FROM Dung WHERE BetriebsNr = :f AND Parzelle = :p AND Jahr >= :j AND Jahr <= :j + 1 "
        "ORDER BY Jahr, Kategorie, ID");
}

// Bezeichnung is the year, a space and the crop name. A missing crop name leaves just the year and
// the space.
QString CropListQuery()
{
    return QStringLiteral(
        "SELECT ID, BetriebsNr, Jahr, Parzelle, FruchtNr, Kultur, CAST(Jahr AS TEXT) || ' ' || IFNULL(Kultur, '') "
        "AS Bezeichnung FROM Anbau WHERE BetriebsNr = :f AND Jahr >= :j AND Jahr <= :j + 1 "
        "ORDER BY Parzelle, Jahr, FruchtNr");
}

namespace {
// Describes a master list: its table, its key column and its name column, which is also the sort
// column. When chosenOnly is set, only rows with Auswahl = 1 count.
struct Master
{
    const char *table;
    const char *key;
    const char *name;
    bool chosenOnly;
};

// Legumes and unknown codes have no master list. AddRecord uses this null answer as its category
// check, so it refuses legume records as an unknown category.
const Master *masterOf(int kategorie)
{
    static const Master mineral{"S_MinDung", "DuengeMittelNr", "Duengemittel", true};
    static const Master organic{"S_OrgDung", "OrgDngNummer", "OrgDng", true};
    static const Master animals{"S_Tiere", "TA_NR", "TIERART", true};
    static const Master other{"S_AndereStoffe", "StoffNr", "Stoff", false};
    switch (kategorie) {
    case Mineral:
        return &mineral;
    case Organisch:
        return &organic;
    case Beweidung:
        return &animals;
    case AndereStoffe:
        return &other;
    default:
        return nullptr;
    }
}

QString masterCondition(const Master &m)
{
    // Gives, for example, "BetriebsNr = :f AND Auswahl = 1" for the mineral list, and just
    // "BetriebsNr = :f" for other substances.
    return QStringLiteral("BetriebsNr = :f%1").arg(m.chosenOnly ? QStringLiteral(" AND Auswahl = 1") : QString());
}

SqlParams fieldKeys(int farm, int year, int parzelle)
{
    return {{QStringLiteral(":f"), farm}, {QStringLiteral(":j"), year}, {QStringLiteral(":p"), parzelle}};
}

TField *field(const TADODataSetMod &ds, const char *name)
{
    return ds.FieldByName(QString::fromLatin1(name));
}

// A missing column, like a null value, reads as 0.
double num(const std::map<QString, QVariant> &row, const char *name)
{
    const auto it = row.find(QString::fromLatin1(name));
    return it == row.end() ? 0.0 : it->second.toDouble();
}

// A column missing from the row counts as null.
bool isNull(const std::map<QString, QVariant> &row, const char *name)
{
    const auto it = row.find(QString::fromLatin1(name));
    return it == row.end() || !it->second.isValid() || it->second.isNull();
}
} // namespace

// Empty for categories that have no master list.
QString MasterListQuery(int kategorie)
{
    const Master *m = masterOf(kategorie);
    if (!m)
        return QString();
    return QStringLiteral("SELECT * FROM %1 WHERE %2 ORDER BY %3")
        .arg(QLatin1String(m->table), masterCondition(*m), QLatin1String(m->name));
}

MasterColumns MasterListColumns(int kategorie)
{
    const Master *m = masterOf(kategorie);
    if (!m)
        return {};
    return {QLatin1String(m->key), QLatin1String(m->name)};
}

// The set is closed first, so the command text and the parameter change on a closed set.
void OpenMasterList(TADODataSetMod &list, int kategorie, int farm)
{
    list.Close();
    list.setCommandText(MasterListQuery(kategorie));
    list.SetParam(QStringLiteral("f"), ParamType::Integer, farm);
    list.Open();
}

// Only a crop with a non-null, non-zero main crop number counts.
bool FieldHasCrop(TADOModConnection &c, int farm, int year, int parzelle)
{
    return c.RecordExists(
        QStringLiteral("Anbau"), QStringLiteral("1"),
        QStringLiteral("BetriebsNr = :f AND Jahr = :j AND Parzelle = :p AND IFNULL(HauptfruchtNummer, 0) <> 0"),
        fieldKeys(farm, year, parzelle));
}

// A field that is not found gives an invalid value, which reads as 0.0.
double FieldSize(TADOModConnection &c, int farm, int year, int parzelle)
{
    return c
        .ScalarValue(QStringLiteral("SELECT Groesse FROM Schlag WHERE BetriebsNr = :f AND Jahr = :j AND Parzelle = :p"),
                     fieldKeys(farm, year, parzelle))
        .toDouble();
}

namespace {
// ProbenID receives the crop id it is given, which InitNewRecord reads from the field row, and
// every new record is marked as not an autumn fertilisation.
void initRecord(TADODataSetMod &record, int farm, int year, int parzelle, int kategorie, const QVariant &kulturId)
{
    field(record, "BetriebsNr")->setAsInteger(farm);
    field(record, "Jahr")->setAsInteger(year);
    field(record, "Parzelle")->setAsInteger(parzelle);
    field(record, "ProbenID")->setValue(kulturId);
    field(record, "IstHerbstDuengung")->setAsBoolean(false);
    field(record, "Kategorie")->setAsInteger(kategorie);
}
} // namespace

void InitNewRecord(TADODataSetMod &record, TADOModConnection &c, int farm, int year, int parzelle, int kategorie)
{
    initRecord(record, farm, year, parzelle, kategorie,
               c.ScalarValue(
                   QStringLiteral("SELECT Kultur_ID FROM Schlag WHERE BetriebsNr = :f AND Jahr = :j AND Parzelle = :p"),
                   fieldKeys(farm, year, parzelle)));
}

// The record's Kategorie must already be set. Returns an empty string on success, otherwise the
// message to show. The master row is read for the record's farm, and for lists with a preselection
// only a selected row is found. When picked is false, the entered TM and VERLUST_WEIDE stay as
// they are.
QString ApplyMasterRow(TADODataSetMod &record, TADOModConnection &c, int number, bool picked)
{
    const int kategorie = field(record, "Kategorie")->AsInteger();
    const Master *m = masterOf(kategorie);
    if (!m)
        return QStringLiteral("Für diese Kategorie gibt es keine Auswahlliste.");
    std::map<QString, QVariant> row;
    {
        // Only the table and column names from masterOf go into the text; the farm and the number
        // are bound as parameters.
        SqlStatement stmt(c.handle(), QStringLiteral("SELECT * FROM %1 WHERE %2 AND %3 = :n LIMIT 1")
                                          .arg(QLatin1String(m->table), masterCondition(*m), QLatin1String(m->key)));
        stmt.bind({{QStringLiteral(":f"), field(record, "BetriebsNr")->AsInteger()}, {QStringLiteral(":n"), number}});
        if (stmt.step())
            for (int i = 0; i < stmt.columnCount(); ++i)
                row[stmt.columnName(i)] = stmt.value(i);
    }
    // No row means the number is not in the farm's list, or, for preselected lists, that it is not
    // ticked.
    if (row.empty())
        return m->chosenOnly
                   ? QStringLiteral("Die Nummer %1 ist in der Vorauswahl des Betriebs nicht ausgewählt.").arg(number)
                   : QStringLiteral("Die Nummer %1 gibt es bei den anderen Stoffen des Betriebs nicht.").arg(number);
    const QString name = row[QString::fromLatin1(m->name)].toString();
    // A content that was never entered would silently count as 0 kg N in every sum.
    const bool noN = kategorie == Beweidung ? isNull(row, "N_ANFALL")
                                            : isNull(row, kategorie == Organisch ? "NT" : "N") ||
                                                  (kategorie != Mineral && isNull(row, "NH4"));
    if (noN)
        return QStringLiteral("Für \"%1\" ist kein N-Gehalt eingetragen. Bitte erst in der Vorauswahl ergänzen.")
            .arg(name);

    // copy reads the row with operator[], so a column missing from the row is passed on as an
    // invalid QVariant.
    auto set = [&](const char *to, const QVariant &v) { field(record, to)->setValue(v); };
    auto copy = [&](const char *to, const char *from) { set(to, row[QString::fromLatin1(from)]); };
    // Contents known only as element or only as oxide still give both.
    auto phosphorus = [&](const char *p2o5Column) {
        // A zero counts as unknown. When both values are zero, both stay zero.
        double p = num(row, "P"), p2o5 = num(row, p2o5Column);
        if (p == 0 && p2o5 > 0)
            p = OrdinanceRules::POfP2O5(p2o5);
        if (p2o5 == 0 && p > 0)
            p2o5 = OrdinanceRules::P2O5OfP(p);
        set("P", p);
        set("P2O5", p2o5);
    };
    set("DngNummer", number);
    set("Dng", name.left(100));
    switch (kategorie) {
    case Mineral:
        copy("GruppeNr", "DuengerGruppeNr");
        // NT and NH4N are both taken from N, to match ComputeAmounts, which counts all mineral N
        // as available.
        copy("NT", "N");
        copy("NH4N", "N");
        phosphorus("P2O5");
        copy("Herkunft_Nr", "Herkunft_Nr");
        break;
    case Organisch:
        copy("DngGrpNummer", "OrgDngGrpNummer");
        copy("GruppeNr", "GruppeNr");
        copy("NT", "NT");
        copy("NH4N", "NH4");
        phosphorus("P2O5_Gehalt");
        copy("TaVerfNr", "TaVerfNr");
        copy("N_AnrechenbarAL", "N_AnrechenbarALWert");
        copy("N_AnrechenbarGL", "N_AnrechenbarGLWert");
        copy("Herkunft_Nr", "Herkunft_Nr");
        if (picked)
            copy("TM", "TM");
        break;
    case Beweidung:
        set("NT", GrazingNT(num(row, "N_ANFALL"), num(row, "VERLUST_WEIDE")));
        copy("P", "P_ANFALL");
        copy("GruppeNr", "TIERGRUPPE_NR");
        if (picked)
            copy("VERLUST_WEIDE", "VERLUST_WEIDE");
        break;
    case AndereStoffe:
        copy("GruppeNr", "StoffGruppeNr");
        copy("NT", "N");
        copy("NH4N", "NH4");
        phosphorus("P2O5");
        copy("TaVerfNr", "StoffGruppeNr");
        copy("Herkunft_Nr", "Herkunft_Nr");
        break;
    default:
        break;
    }
    return QString();
}

// The crop must belong to the record's farm and field. On success the record moves to that crop's
// year, which may be a later year than before. On failure the record is left unchanged and false
// is answered.
bool ApplyTargetCrop(TADODataSetMod &record, TADOModConnection &c, int cropId)
{
    const QVariant year =
        c.ScalarValue(QStringLiteral("SELECT Jahr FROM Anbau WHERE ID = :id AND BetriebsNr = :f AND Parzelle = :p"),
                      {{QStringLiteral(":id"), cropId},
                       {QStringLiteral(":f"), field(record, "BetriebsNr")->AsInteger()},
                       {QStringLiteral(":p"), field(record, "Parzelle")->AsInteger()}});
    if (!year.isValid() || year.isNull())
        return false;
    field(record, "ProbenID")->setAsInteger(cropId);
    field(record, "Jahr")->setValue(year);
    return true;
}

// Switching to a flat legume value clears Menge, since LegumeNges ignores it in that case.
void RecordRules(TADODataSetMod &record, const QString &column)
{
    if (column == QLatin1String("IsLegumPauschal") && record.FieldByName(column)->AsInteger() == 1 &&
        record.FieldByName(QStringLiteral("Menge"))->AsFloat() != 0)
        record.FieldByName(QStringLiteral("Menge"))->setAsFloat(0);
}

// Returns an empty string after writing the three sums, otherwise the first message. The Menge
// limits apply only where Menge enters the sums, so grazing and flat legume records skip them. NaN
// is tested on its own, because it fails both comparisons.
QString PrepareRecord(TADODataSetMod &record, double fieldSize)
{
    const int kategorie = field(record, "Kategorie")->AsInteger();
    const double menge = field(record, "Menge")->AsFloat();
    const bool perDt = kategorie == Leguminosen && field(record, "IsLegumPauschal")->AsInteger() != 1;
    if (kategorie != Beweidung && (kategorie != Leguminosen || perDt)) {
        if (std::isnan(menge) || menge < 0)
            return QStringLiteral("Die Menge darf nicht kleiner als 0 sein.");
        if (menge > MaxMenge)
            return QStringLiteral("Die Menge darf nicht größer als %1 sein.").arg(MaxMenge, 0, 'f', 0);
    }
    // Legumes need no master number; every other category needs a chosen one.
    if (kategorie != Leguminosen && field(record, "DngNummer")->AsInteger() == 0)
        return kategorie == Beweidung      ? QStringLiteral("Bitte die Tiergruppe auswählen.")
               : kategorie == AndereStoffe ? QStringLiteral("Bitte die Stoffart auswählen.")
                                           : QStringLiteral("Bitte die Düngerart auswählen.");
    AmountInputs in;
    in.kategorie = kategorie;
    in.nt = field(record, "NT")->AsFloat();
    in.nh4n = field(record, "NH4N")->AsFloat();
    in.p = field(record, "P")->AsFloat();
    in.menge = menge;
    in.fieldSize = fieldSize;
    if (kategorie == Beweidung) {
        in.weideTiere = field(record, "WeideTiere")->AsFloat();
        in.weideTage = field(record, "WeideTage")->AsFloat();
        if (std::isnan(in.weideTiere) || in.weideTiere < 0 || in.weideTiere > MaxWeideTiere)
            return QStringLiteral("Die Anzahl der Tiere muss zwischen 0 und %1 liegen.").arg(MaxWeideTiere, 0, 'f', 0);
        if (in.weideTage < 0 || in.weideTage > MaxWeideTage)
            return QStringLiteral("Die Weidetage müssen zwischen 0 und %1 liegen.").arg(MaxWeideTage);
    }
    if (kategorie == Leguminosen) {
        in.legume.dngNummer = field(record, "DngNummer")->AsInteger();
        in.legume.isLegumPauschal = field(record, "IsLegumPauschal")->AsInteger();
        in.legume.leguminosenanteil = field(record, "Leguminosenanteil")->AsFloat();
        in.legume.nBindungHa = field(record, "N_Bindung_ha")->AsFloat();
        in.legume.nBindungHaGr10P = field(record, "N_Bindung_ha_gr10P")->AsFloat();
        in.legume.nBindungDtFM = field(record, "N_Bindung_dt_FM")->AsFloat();
        in.legume.nBindungDtFMGr10P = field(record, "N_Bindung_dt_FM_gr10P")->AsFloat();
        in.legume.menge = menge;
    }
    // Empty here only for grazing on a field without a size.
    const std::optional<Amounts> a = ComputeAmounts(in);
    if (!a)
        return QStringLiteral(
            "Der Schlag hat keine Größe: die Nährstoffmengen der Weidehaltung können nicht berechnet werden. "
            "Bitte erst die Größe des Schlags eintragen.");
    field(record, "Nges")->setAsFloat(a->nges);
    field(record, "Nverf")->setAsFloat(a->nverf);
    field(record, "Pges")->setAsFloat(a->pges);
    return QString();
}

// "WHERE 1 = 0" opens the Dung columns without loading any rows, which gives Append a record to
// fill.
AddResult AddRecord(TADOModConnection &c, const NewRecord &input)
{
    TADODataSetMod record(&c);
    record.OpenSQL(QStringLiteral("SELECT * FROM Dung WHERE 1 = 0"));
    return AddRecord(record, c, input);
}

// Each refusal cancels the edit, sets refused and returns the message. A refused call leaves no
// record behind.
AddResult AddRecord(TADODataSetMod &record, TADOModConnection &c, const NewRecord &input)
{
    AddResult result;
    auto refuse = [&](const QString &message) {
        CancelIfEditing(record);
        result.refused = true;
        result.message = message;
        return result;
    };
    if (!masterOf(input.kategorie))
        return refuse(QStringLiteral("Unbekannte Kategorie %1.").arg(input.kategorie));
    // The field in one read: its size, its current crop and whether it has a crop at all.
    QVariant size, kulturId;
    bool hasCrop = false;
    {
        SqlStatement stmt(
            c.handle(),
            QStringLiteral(
                "SELECT S.Groesse, S.Kultur_ID, EXISTS (SELECT 1 FROM Anbau A WHERE A.BetriebsNr = S.BetriebsNr "
                "AND A.Jahr = S.Jahr AND A.Parzelle = S.Parzelle AND IFNULL(A.HauptfruchtNummer, 0) <> 0) "
                "FROM Schlag S WHERE S.BetriebsNr = :f AND S.Jahr = :j AND S.Parzelle = :p"));
        stmt.bind(fieldKeys(input.farm, input.year, input.parzelle));
        // No field row for that farm, year and parcel means there is nothing to record against.
        if (!stmt.step())
            return refuse(QStringLiteral("Den Schlag mit der Parzelle %1 gibt es im Düngejahr %2 nicht.")
                              .arg(input.parzelle)
                              .arg(input.year));
        size = stmt.value(0);
        kulturId = stmt.value(1);
        hasCrop = stmt.value(2).toInt() != 0;
    }
    if (!hasCrop)
        return refuse(
            QStringLiteral(
                "Der Schlag hat im Düngejahr %1 keine Kultur. Bitte erst in der Düngebedarfsermittlung eine Kultur "
                "anlegen.")
                .arg(input.year));
    // Grazing may go without a date; every other category needs a valid one.
    if (input.kategorie != Beweidung && !input.datum.isValid())
        return refuse(QStringLiteral("Bitte ein gültiges Datum eingeben."));
    if (DateTooEarly(input.year, input.datum))
        return refuse(DateMessage(input.year, input.datum));

    // A pending edit on the set is posted first, so the Append does not discard it.
    PostIfEditing(record);
    record.Append();
    initRecord(record, input.farm, input.year, input.parzelle, input.kategorie, kulturId);
    // A negative fruchtNr keeps the field's current crop. Any other value must name one of the
    // field's crops in that year.
    if (input.fruchtNr >= 0) {
        const QVariant crop = c.ScalarValue(
            QStringLiteral(
                "SELECT ID FROM Anbau WHERE BetriebsNr = :f AND Jahr = :j AND Parzelle = :p AND FruchtNr = :n"),
            [&] {
                SqlParams p = fieldKeys(input.farm, input.year, input.parzelle);
                p.push_back({QStringLiteral(":n"), input.fruchtNr});
                return p;
            }());
        if (!crop.isValid() || !ApplyTargetCrop(record, c, crop.toInt()))
            return refuse(QStringLiteral("Der Schlag hat keine Kultur mit der Fruchtnummer %1.").arg(input.fruchtNr));
    }
    // When ProbenID reads 0, neither the field row nor the chosen crop supplied a crop.
    if (field(record, "ProbenID")->AsInteger() == 0)
        return refuse(QStringLiteral("Der Schlag hat im Düngejahr %1 keine Hauptkultur.").arg(input.year));
    const QString master = ApplyMasterRow(record, c, input.number, true);
    if (!master.isEmpty())
        return refuse(master);
    // Grazing keeps Menge at 0; its amounts come from the animals, the days and the field size.
    field(record, "Menge")->setAsFloat(input.kategorie == Beweidung ? 0.0 : input.menge);
    if (input.datum.isValid())
        field(record, "Datum")->setAsDateTime(QDateTime(input.datum, QTime(0, 0)));
    if (input.kategorie == Beweidung) {
        field(record, "WeideTiere")->setAsFloat(input.weideTiere);
        field(record, "WeideTage")->setAsInteger(input.weideTage);
    }
    // The size comes from the field read above. A missing size reads as 0.0, and PrepareRecord
    // then refuses grazing.
    const QString problem = PrepareRecord(record, size.toDouble());
    if (!problem.isEmpty())
        return refuse(problem);
    TransactionScope tx(c);
    record.Post();
    tx.commit();
    // ID is read only after the post, once the new row has been stored.
    result.id = field(record, "ID")->AsInteger();
    // May carry a warning about a later year even though the record is already saved.
    result.message = DateMessage(input.year, input.datum);
    return result;
}

// Answers false when the record is missing, when it is a legume record, when the user says no, or
// when the delete removed no row.
bool DeleteRecord(TADOModConnection &c, int id)
{
    const QVariant kategorie =
        c.ScalarValue(QStringLiteral("SELECT Kategorie FROM Dung WHERE ID = :id"), {{QStringLiteral(":id"), id}});
    // Legume records follow their crop; they go only with it.
    if (!kategorie.isValid() || kategorie.isNull() || kategorie.toInt() == Leguminosen)
        return false;
    if (!AskYesNo(QStringLiteral("Datensatz wirklich löschen?")))
        return false;
    return c.ExecSQL(QStringLiteral("DELETE FROM Dung WHERE ID = :id"), {{QStringLiteral(":id"), id}}) &&
           c.changes() > 0;
}

namespace {
// The columns a copy takes from its source: all but the identity, the target and the take-over leftovers.
QString copiedColumns(TADOModConnection &c)
{
    // Compared without regard to case. Since the columns are read from the table on each call, a
    // column added to Dung is copied unless it is listed here.
    static const QStringList skip{QStringLiteral("ID"),
                                  QStringLiteral("Parzelle"),
                                  QStringLiteral("ProbenID"),
                                  QStringLiteral("OldProbenID"),
                                  QStringLiteral("OrgDngNummer"),
                                  QStringLiteral("OrgDng"),
                                  QStringLiteral("OrgDngGrpNummer"),
                                  QStringLiteral("TM"),
                                  QStringLiteral("VERLUST_WEIDE")};
    QStringList columns;
    // Column 1 of each table_info row is the column name.
    SqlStatement stmt(c.handle(), QStringLiteral("PRAGMA table_info(Dung)"));
    while (stmt.step()) {
        const QString name = stmt.value(1).toString();
        if (!skip.contains(name, Qt::CaseInsensitive))
            columns << name;
    }
    return columns.join(QStringLiteral(", "));
}

// Builds, for example, "INSERT INTO Dung (Parzelle, ProbenID, BetriebsNr, …) SELECT :zielParzelle,
// :zielKultur, BetriebsNr, … FROM Dung WHERE ID = :id". The one column list fills both places, so
// target and source columns line up. Returns the number of rows inserted, or 0 when the statement
// fails.
int copyWhere(TADOModConnection &c, const QString &condition, SqlParams params, int parzelle, int kulturId)
{
    const QString columns = copiedColumns(c);
    params.push_back({QStringLiteral(":zielParzelle"), parzelle});
    params.push_back({QStringLiteral(":zielKultur"), kulturId});
    if (!c.ExecSQL(
            QStringLiteral(
                "INSERT INTO Dung (Parzelle, ProbenID, %1) SELECT :zielParzelle, :zielKultur, %1 FROM Dung WHERE %2 "
                "ORDER BY ID")
                .arg(columns, condition),
            params))
        return 0;
    // Counts the rows of this INSERT only.
    return c.changes();
}
} // namespace

// Answers 1 when the source record exists and is copied, otherwise 0.
int CopyRecord(TADOModConnection &c, int sourceId, int parzelle, int kulturId)
{
    return copyWhere(c, QStringLiteral("ID = :id"), {{QStringLiteral(":id"), sourceId}}, parzelle, kulturId);
}

// Copies every record of the farm tied to the source crop within the listed categories. The copies
// keep their source's Jahr and take the target parcel and crop.
int CopyCropRecords(TADOModConnection &c, int farm, int sourceProbenId, int parzelle, int kulturId)
{
    return copyWhere(c, QStringLiteral("BetriebsNr = :f AND ProbenID = :q AND Kategorie IN (1, 2, 5)"),
                     {{QStringLiteral(":f"), farm}, {QStringLiteral(":q"), sourceProbenId}}, parzelle, kulturId);
}

} // namespace ApplicationRecords
