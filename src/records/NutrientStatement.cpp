/*
 * Builds a farm's nutrient statement for one fertilization year from the database and exposes its
 * figures by name. ComputeStatement reads the farm and 170-kg areas from DuengeJahr and sums the
 * crop and field requirements through requirement(). It then sums the application records per kind
 * of input through recordGroups(), books each group into the Statement's fields with addApplied(),
 * and finally derives the per-hectare figures for the chosen scope. Figures, PageFigures and
 * FindFigure describe Statement members as name and member-pointer pairs, so a caller can read any
 * figure without knowing the struct. SetCreationDate is the only call that writes.
 */
#include "records/NutrientStatement.h"

#include "records/ApplicationRecords.h"
#include "rules/OrdinanceRules.h"
#include "store/SqlStatement.h"
#include "store/SqlValue.h"
#include "store/TADOModConnection.h"

#include <array>
#include <cmath>
#include <map>

namespace NutrientStatement {

using namespace ApplicationRecords;

namespace {
constexpr int NitrateArea = OrdinanceRules::NitrateAreaCode;
constexpr int NoRestriction = OrdinanceRules::NoRestrictionCode;

// A farm manure of animal origin (kinds 1 to 12) or another organic fertilizer (13 to 26).
bool isAnimalManure(int taVerfNr)
{
    return taVerfNr >= 1 && taVerfNr <= 12;
}
bool isOtherOrganic(int taVerfNr)
{
    return taVerfNr >= 13 && taVerfNr <= 26;
}

// Gives 0 instead of dividing when no area is entered, so a missing area shows 0 rather than
// infinity. Example: 340 kg over 2 ha gives 170.
double perHectare(double kg, double area)
{
    return area > 0 ? kg / area : 0.0;
}

// The records of the farm that count in the year, summed per kind of input: by date for every category but
// the legumes, by crop year for the legumes. A record may count both ways (a dated legume record).
struct RecordGroup
{
    // The three numbers and three flags form the group's key; n, nverf and p are the group's
    // summed kg.
    int kategorie = 0, taVerfNr = 0, dngGrpNummer = 0;
    bool nitrateArea = false, dated = false, cropYear = false;
    double n = 0, nverf = 0, p = 0; // kg
};

// Example of the flag number: a dated legume record of the crop year in a nitrate area gives 4 + 2
// + 1 = 7, and an undated legume record outside gives 1. The second query also takes records with
// no date, because IFNULL turns the NULL comparison into 0 and NOT 0 is true. Those records count
// by crop year only.
std::vector<RecordGroup> recordGroups(TADOModConnection &c, int farm, int year)
{
    // The two ways a record counts are read apart, each through its own index (the farm's records of the
    // calendar year by date, its legume records by crop year), so that the other years of the farm are
    // not read; a record that counts both ways is read once, with the dated ones. The records are summed
    // here rather than grouped by the engine, which would sort them all first; each group adds up its
    // records in the order they are read and the groups come in the order of their keys, as a grouped
    // query would return them. The three flags come as one number (nitrate area x 4 + dated x 2 + crop
    // year), which orders as they do one after another; an empty value adds 0, which leaves a sum as it is.
    SqlStatement stmt(c.handle(),
                      QStringLiteral("SELECT IFNULL(Kategorie, 0), IFNULL(TaVerfNr, 0), IFNULL(DngGrpNummer, 0), "
                                     "CASE WHEN %1 THEN 4 ELSE 0 END + 2 + CASE WHEN Kategorie = 3 AND Jahr = :j "
                                     "THEN 1 ELSE 0 END, IFNULL(Nges * Flaeche, 0), IFNULL(Nverf * Flaeche, 0), "
                                     "IFNULL(Pges * Flaeche, 0) "
                                     "FROM DungMitFlaeche WHERE BetriebsNr = :f AND Datum >= :von AND Datum < :bis "
                                     "UNION ALL "
                                     "SELECT 3, IFNULL(TaVerfNr, 0), IFNULL(DngGrpNummer, 0), CASE WHEN %1 THEN 4 "
                                     "ELSE 0 END + 1, IFNULL(Nges * Flaeche, 0), IFNULL(Nverf * Flaeche, 0), "
                                     "IFNULL(Pges * Flaeche, 0) "
                                     "FROM DungMitFlaeche WHERE BetriebsNr = :f AND Jahr = :j AND Kategorie = 3 AND "
                                     "NOT IFNULL(Datum >= :von AND Datum < :bis, 0)")
                          .arg(OrdinanceRules::SqlIsNitrateArea(QStringLiteral("BewirtschaftungsAuflagen"))));
    // The date range is half-open, from the text for this year up to but not including the text
    // for the next year, so no record falls into two years.
    stmt.bind({{QStringLiteral(":f"), farm},
               {QStringLiteral(":j"), year},
               {QStringLiteral(":von"), YearStartText(year)},
               {QStringLiteral(":bis"), YearStartText(year + 1)}});
    using Key = std::array<qint64, 4>;
    // The map keeps each key once even when the same key comes back later, which happens because
    // the two UNION ALL parts arrive unsorted.
    std::map<Key, RecordGroup> groups;
    RecordGroup *last = nullptr;
    Key lastKey{};
    while (stmt.step()) {
        const Key key{stmt.intValue(0), stmt.intValue(1), stmt.intValue(2), stmt.intValue(3)};
        // Consecutive rows with the same key reuse the cached group and skip the map lookup.
        if (!last || key != lastKey) {
            auto [it, added] = groups.try_emplace(key);
            // Only a new group decodes its key. Example: flag number 6 sets nitrateArea and dated
            // but not cropYear.
            if (added) {
                RecordGroup &g = it->second;
                g.kategorie = int(key[0]);
                g.taVerfNr = int(key[1]);
                g.dngGrpNummer = int(key[2]);
                g.nitrateArea = (key[3] & 4) != 0;
                g.dated = (key[3] & 2) != 0;
                g.cropYear = (key[3] & 1) != 0;
            }
            // A pointer to a std::map element stays valid when later keys are inserted, so the
            // cache survives new groups.
            last = &it->second;
            lastKey = key;
        }
        last->n += stmt.doubleValue(4);
        last->nverf += stmt.doubleValue(5);
        last->p += stmt.doubleValue(6);
    }
    // The vector keeps the map's ascending key order: category first, then kind, group number and
    // flags.
    std::vector<RecordGroup> out;
    out.reserve(groups.size());
    for (const auto &entry : groups)
        out.push_back(entry.second);
    return out;
}

// A crop-year group adds legume N and P to the totals. A dated group is booked into the verfügbar
// total, the category totals and one detail row.
void addApplied(Statement &s, const RecordGroup &g)
{
    // Crop-year legume N goes into NLegum and the overall totals, but not into NSummeVerf.
    if (g.cropYear) {
        s.NLegum += g.n;
        s.NSumme += g.n;
        s.PSumme += g.p;
    }
    // An undated crop-year group ends here.
    if (!g.dated)
        return;
    s.NSummeVerf += g.nverf;
    const int k = g.kategorie;
    // Grazing counts in the overall totals but is left out of the sums without legumes and grazing
    // below.
    if (k == Mineral || k == Organisch || k == Beweidung || k == AndereStoffe) {
        s.NSumme += g.n;
        s.PSumme += g.p;
    }
    if (k == Mineral || k == Organisch || k == AndereStoffe) {
        s.NSummeOhneLegumWeide += g.n;
        s.NSummeOhneLegumWeideVerf += g.nverf;
        s.PSummeOhneWeide += g.p;
    }
    switch (k) {
    case Mineral:
        s.NMinDung += g.n;
        s.PMinDung += g.p;
        break;
    case Organisch:
        // Organic kinds outside 1 to 26 reach only the totals above. Group number 6 also adds its
        // P to PSonstige, so that P appears in two rows.
        if (isAnimalManure(g.taVerfNr)) {
            s.NTierDung += g.n;
            s.NVerfN += g.nverf;
            s.PTierDung += g.p;
        } else if (isOtherOrganic(g.taVerfNr)) {
            s.NSonstDung += g.n;
            s.NVerfSonstDung += g.nverf;
            s.PSonstDung += g.p;
        }
        if (g.dngGrpNummer == 6)
            s.PSonstige += g.p;
        break;
    case Beweidung:
        s.NWeide += g.n;
        s.PWeide += g.p;
        break;
    case AndereStoffe:
        // Other substances are split by kind 1 to 4. Any other kind counts only in the totals.
        switch (g.taVerfNr) {
        case 1:
            s.NPflanzenHilf += g.n;
            s.NPflanzenHilfVerf += g.nverf;
            s.PPflanzenHilf += g.p;
            break;
        case 2:
            s.NKulturSubstrat += g.n;
            s.NKulturSubstratVerf += g.nverf;
            s.PKulturSubstrat += g.p;
            break;
        case 3:
            s.NBodenHilf += g.n;
            s.NBodenHilfVerf += g.nverf;
            s.PBodenHilf += g.p;
            break;
        case 4:
            s.NAbfall += g.n;
            s.NAbfallVerf += g.nverf;
            s.PAbfall += g.p;
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
}

// Requirement sums in kg, each the per-hectare value times the area, taken from the crops of
// AnbauMitRG and from the fields of Schlag.
struct Requirement
{
    int crops = 0;
    double cropsNoRestriction = 0, cropsNitrateArea = 0; // Σ Duengebedarf x Flaeche
    int fields = 0;
    double autumn = 0, autumnNitrateArea = 0; // Σ HD_DNG x Groesse, Σ HD_DNG_RG x Groesse
    double p = 0, p2o5 = 0, pNitrateArea = 0, p2o5NitrateArea = 0;
    double nitrateArea = 0; // ha
};

// SQLite's total() yields 0.0 over no rows, and a CASE without ELSE yields NULL, which total()
// skips. Example: 150 kg/ha on 2 ha with no restriction and 100 kg/ha on 3 ha in a nitrate area
// give 300 and 300.
Requirement requirement(TADOModConnection &c, int farm, int year)
{
    const SqlParams keys{{QStringLiteral(":f"), farm}, {QStringLiteral(":j"), year}};
    Requirement r;
    {
        // Fields with any other restriction code carry no requirement into the statement. Summed per
        // restriction without grouping, which would sort the crops first.
        SqlStatement stmt(c.handle(),
                          QStringLiteral("SELECT COUNT(*), total(CASE WHEN IFNULL(BewirtschaftungsAuflagen, 0) = %1 "
                                         "THEN Duengebedarf * Flaeche END), total(CASE WHEN "
                                         "IFNULL(BewirtschaftungsAuflagen, 0) = %2 THEN Duengebedarf * Flaeche END) "
                                         "FROM AnbauMitRG WHERE BetriebsNr = :f AND Jahr = :j")
                              .arg(NoRestriction)
                              .arg(NitrateArea));
        stmt.bind(keys);
        // An aggregate without GROUP BY returns one row even for no crops, so crops is then 0.
        if (stmt.step()) {
            r.crops = stmt.value(0).toInt();
            r.cropsNoRestriction = stmt.value(1).toDouble();
            r.cropsNitrateArea = stmt.value(2).toDouble();
        }
    }
    // Autumn requirement uses HD_DNG on unrestricted fields and HD_DNG_RG on nitrate-area fields.
    // The P totals cover every field, and the last column is the nitrate area in ha.
    SqlStatement stmt(c.handle(),
                      QStringLiteral("SELECT COUNT(*), "
                                     "total(CASE WHEN %1 THEN HD_DNG * Groesse END), "
                                     "total(CASE WHEN %2 THEN HD_DNG_RG * Groesse END), "
                                     "total(P_DuengeBedarf * Groesse), total(P2O5_DuengeBedarf * Groesse), "
                                     "total(CASE WHEN %2 THEN P_DuengeBedarf * Groesse END), "
                                     "total(CASE WHEN %2 THEN P2O5_DuengeBedarf * Groesse END), "
                                     "total(CASE WHEN %2 THEN Groesse END) "
                                     "FROM Schlag WHERE BetriebsNr = :f AND Jahr = :j")
                          .arg(OrdinanceRules::SqlHasNoRestriction(QStringLiteral("BewirtschaftungsAuflagen")),
                               OrdinanceRules::SqlIsNitrateArea(QStringLiteral("BewirtschaftungsAuflagen"))));
    stmt.bind(keys);
    if (stmt.step()) {
        r.fields = stmt.value(0).toInt();
        r.autumn = stmt.value(1).toDouble();
        r.autumnNitrateArea = stmt.value(2).toDouble();
        r.p = stmt.value(3).toDouble();
        r.p2o5 = stmt.value(4).toDouble();
        r.pNitrateArea = stmt.value(5).toDouble();
        r.p2o5NitrateArea = stmt.value(6).toDouble();
        r.nitrateArea = stmt.value(7).toDouble();
    }
    return r;
}
} // namespace

// Returns an empty string only when both areas round to at least 1. Example: 0.5 ha rounds to 0
// and asks for input, while 1.5 rounds to 2 and passes.
QString MissingAreasMessage(const Statement &s)
{
    // The default rounding mode rounds halves to the even neighbour.
    if (std::nearbyint(s.Betriebsgroesse) > 0 && std::nearbyint(s.Flaeche170kg) > 0)
        return QString();
    return QStringLiteral("Bitte Betriebsflächen vollständig eingeben");
}

// Stores the date as midnight. Returns true only if the statement succeeds and changes a row, so a
// missing DuengeJahr row for farm and year gives false.
bool SetCreationDate(TADOModConnection &c, int farm, int year, const QDate &date)
{
    return c.ExecSQL(QStringLiteral("UPDATE DuengeJahr SET ErstellungsdatumAufzeichnungBedarf = :d "
                                    "WHERE BetriebsNr = :f AND Duengejahr = :j"),
                     {{QStringLiteral(":d"), QDateTime(date, QTime(0, 0))},
                      {QStringLiteral(":f"), farm},
                      {QStringLiteral(":j"), year}}) &&
           c.changes() > 0;
}

bool HasNitrateAreaPage(int year)
{
    return OrdinanceRules::HasNitrateAreaRules(year);
}

// The areas are read before the crop check, so they are filled even on the early return.
Statement ComputeStatement(TADOModConnection &c, int farm, int year, Scope scope)
{
    Statement s;
    s.farm = farm;
    s.year = year;
    s.scope = scope;
    {
        SqlStatement stmt(c.handle(), QStringLiteral("SELECT Betriebsgroesse, Flaeche170kg, "
                                                     "ErstellungsdatumAufzeichnungBedarf FROM DuengeJahr "
                                                     "WHERE BetriebsNr = :f AND Duengejahr = :j"));
        stmt.bind({{QStringLiteral(":f"), farm}, {QStringLiteral(":j"), year}});
        if (stmt.step()) {
            s.Betriebsgroesse = stmt.value(0).toDouble();
            s.Flaeche170kg = stmt.value(1).toDouble();
            s.ErstellungsdatumAufzeichnungBedarf = ParseSqlDate(stmt.value(2).toString()).date();
        }
    }
    const Requirement r = requirement(c, farm, year);
    s.hasCrops = r.crops > 0;
    // Without crops every sum stays 0 and hasCrops is false.
    if (!s.hasCrops)
        return s;

    const bool nitrateOnly = scope == Scope::Nitratgebiet;
    for (const RecordGroup &g : recordGroups(c, farm, year)) {
        // The nitrate-area figures come from dated groups in both scopes, so both pages can show
        // them.
        if (g.dated && g.nitrateArea) {
            if (g.kategorie == Mineral)
                s.NMinDungRG += g.n;
            if (g.kategorie == Mineral || g.kategorie == Organisch || g.kategorie == AndereStoffe)
                s.NSummeRGOhneLWT += g.n;
        }
        // The farm scope books every group; the nitrate scope books only groups from nitrate-area
        // fields.
        if (!nitrateOnly || g.nitrateArea)
            addApplied(s, g);
    }
    s.NVerfNTier = s.NVerfN;
    s.NSumme_Verf = s.NSummeOhneLegumWeideVerf;

    s.FlaecheRotesGebiet = r.nitrateArea;
    // Divided by the nitrate area summed from Schlag; the result is 0 when that area is 0.
    s.NMinDungRG_ha = perHectare(s.NMinDungRG, r.nitrateArea);
    s.NSummeRGOhneLWT_ha = perHectare(s.NSummeRGOhneLWT, r.nitrateArea);

    if (nitrateOnly) {
        s.NBedarf = r.cropsNitrateArea + r.autumnNitrateArea;
        // Nitrate areas must stay 20 % below the crops' requirement; the autumn requirement is not reduced.
        s.NBedarfRot = OrdinanceRules::ReducedRequirement(r.cropsNitrateArea) + r.autumnNitrateArea;
        s.NBedarfHD = r.autumnNitrateArea;
        s.PBedarf = r.pNitrateArea;
        s.P2O5Bedarf = r.p2o5NitrateArea;
        // In the nitrate scope the per-hectare total includes legume and grazing N and is divided
        // by the nitrate area. The verfügbar variant is the same figure.
        s.NSumme_ha = perHectare(s.NSumme, r.nitrateArea);
        s.NSumme_haVerf = s.NSumme_ha;
    } else {
        s.NBedarf = r.cropsNoRestriction + r.cropsNitrateArea + r.autumn + r.autumnNitrateArea;
        s.NBedarfRot = r.cropsNitrateArea + r.autumnNitrateArea;
        s.NBedarfHD = r.autumn + r.autumnNitrateArea;
        s.PBedarf = r.p;
        s.P2O5Bedarf = r.p2o5;
        // The 170-kg limit covers organic fertilizers, other substances and grazing: mineral N is taken out again.
        s.NSumme_ha = perHectare(s.NWeide + s.NSummeOhneLegumWeide - s.NMinDung, s.Flaeche170kg);
        // This variant leaves grazing out and is 0 when the year has no fields in Schlag.
        s.NSumme_haVerf = r.fields > 0 ? perHectare(s.NSummeOhneLegumWeideVerf - s.NMinDung, s.Flaeche170kg) : 0.0;
    }
    return s;
}

// The macro pairs the stringized member name with its member pointer, so each figure's name is
// spelt exactly like the Statement field. The static list is built once.
const std::vector<Figure> &Figures()
{
#define NIVARO_FIGURE(name)                                                                                            \
    Figure                                                                                                             \
    {                                                                                                                  \
#name, &Statement::name                                                                                        \
    }
    static const std::vector<Figure> figures{
        NIVARO_FIGURE(NBedarf),
        NIVARO_FIGURE(NBedarfRot),
        NIVARO_FIGURE(NBedarfHD),
        NIVARO_FIGURE(PBedarf),
        NIVARO_FIGURE(P2O5Bedarf),
        NIVARO_FIGURE(Betriebsgroesse),
        NIVARO_FIGURE(Flaeche170kg),
        NIVARO_FIGURE(NMinDung),
        NIVARO_FIGURE(NTierDung),
        NIVARO_FIGURE(NVerfN),
        NIVARO_FIGURE(NVerfNTier),
        NIVARO_FIGURE(NWeide),
        NIVARO_FIGURE(NSonstDung),
        NIVARO_FIGURE(NVerfSonstDung),
        NIVARO_FIGURE(NBodenHilf),
        NIVARO_FIGURE(NBodenHilfVerf),
        NIVARO_FIGURE(NKulturSubstrat),
        NIVARO_FIGURE(NKulturSubstratVerf),
        NIVARO_FIGURE(NPflanzenHilf),
        NIVARO_FIGURE(NPflanzenHilfVerf),
        NIVARO_FIGURE(NAbfall),
        NIVARO_FIGURE(NAbfallVerf),
        NIVARO_FIGURE(NLegum),
        NIVARO_FIGURE(NSummeOhneLegumWeide),
        NIVARO_FIGURE(NSummeOhneLegumWeideVerf),
        NIVARO_FIGURE(NSumme_Verf),
        NIVARO_FIGURE(NSumme),
        NIVARO_FIGURE(NSummeVerf),
        NIVARO_FIGURE(NSumme_ha),
        NIVARO_FIGURE(NSumme_haVerf),
        NIVARO_FIGURE(PMinDung),
        NIVARO_FIGURE(PTierDung),
        NIVARO_FIGURE(PWeide),
        NIVARO_FIGURE(PSonstDung),
        NIVARO_FIGURE(PBodenHilf),
        NIVARO_FIGURE(PKulturSubstrat),
        NIVARO_FIGURE(PPflanzenHilf),
        NIVARO_FIGURE(PAbfall),
        NIVARO_FIGURE(PSonstige),
        NIVARO_FIGURE(PSummeOhneWeide),
        NIVARO_FIGURE(PSumme),
        NIVARO_FIGURE(NMinDungRG),
        NIVARO_FIGURE(NSummeRGOhneLWT),
        NIVARO_FIGURE(FlaecheRotesGebiet),
        NIVARO_FIGURE(NMinDungRG_ha),
        NIVARO_FIGURE(NSummeRGOhneLWT_ha),
    };
    return figures;
}

// Both pages share the grid rows. The farm page puts requirement and areas in front, and the
// nitrate page puts the reduced requirement and the nitrate-area figures in front.
const std::vector<Figure> &PageFigures(Scope scope)
{
    // Rows 1 to 16 of the statement grid, N before P.
#define NIVARO_GRID                                                                                                    \
    NIVARO_FIGURE(NMinDung), NIVARO_FIGURE(PMinDung), NIVARO_FIGURE(NTierDung), NIVARO_FIGURE(PTierDung),              \
        NIVARO_FIGURE(NVerfN), NIVARO_FIGURE(NWeide), NIVARO_FIGURE(PWeide), NIVARO_FIGURE(NSonstDung),                \
        NIVARO_FIGURE(PSonstDung), NIVARO_FIGURE(NVerfSonstDung), NIVARO_FIGURE(NBodenHilf),                           \
        NIVARO_FIGURE(PBodenHilf), NIVARO_FIGURE(NKulturSubstrat), NIVARO_FIGURE(PKulturSubstrat),                     \
        NIVARO_FIGURE(NPflanzenHilf), NIVARO_FIGURE(PPflanzenHilf), NIVARO_FIGURE(NAbfall), NIVARO_FIGURE(PAbfall),    \
        NIVARO_FIGURE(NLegum), NIVARO_FIGURE(NSummeOhneLegumWeide), NIVARO_FIGURE(PSummeOhneWeide),                    \
        NIVARO_FIGURE(NSumme), NIVARO_FIGURE(PSumme), NIVARO_FIGURE(NSumme_ha), NIVARO_FIGURE(NSummeVerf)
    static const std::vector<Figure> farm{NIVARO_FIGURE(NBedarf),      NIVARO_FIGURE(PBedarf),
                                          NIVARO_FIGURE(P2O5Bedarf),   NIVARO_FIGURE(Betriebsgroesse),
                                          NIVARO_FIGURE(Flaeche170kg), NIVARO_GRID};
    static const std::vector<Figure> nitrateArea{NIVARO_FIGURE(NBedarf),
                                                 NIVARO_FIGURE(NBedarfRot),
                                                 NIVARO_FIGURE(FlaecheRotesGebiet),
                                                 NIVARO_FIGURE(PBedarf),
                                                 NIVARO_FIGURE(P2O5Bedarf),
                                                 NIVARO_FIGURE(NMinDungRG),
                                                 NIVARO_FIGURE(NMinDungRG_ha),
                                                 NIVARO_FIGURE(NSummeRGOhneLWT),
                                                 NIVARO_FIGURE(NSummeRGOhneLWT_ha),
                                                 NIVARO_GRID};
#undef NIVARO_GRID
#undef NIVARO_FIGURE
    return scope == Scope::Nitratgebiet ? nitrateArea : farm;
}

// Exact, case-sensitive linear search; unknown names give nullptr. The returned pointer points
// into the static list, so it stays valid.
const Figure *FindFigure(const QString &name)
{
    for (const Figure &f : Figures())
        if (name == QLatin1String(f.name))
            return &f;
    return nullptr;
}

} // namespace NutrientStatement
