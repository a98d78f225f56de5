/*
 * Checks one farm's fertilizer records of one year against the rules of the fertilization
 * ordinance and returns findings sorted for display. Checker::load reads the year's fields
 * (Schlag), crops (Anbau) and application records (DungMitFlaeche joined to the record's crop)
 * into maps and a date-ordered list. Each check then walks that data and appends findings through
 * add(). The checks only read what load() filled, so load() must run first. The nitrate-area
 * statement is computed lazily, at most once per run, and shared by the two nitrate-area checks.
 * The free functions at the end name the rules, give their captions and explanations, and tell
 * whether a list holds an error.
 */
#include "records/ComplianceCheck.h"

#include "records/ApplicationRecords.h"
#include "records/NutrientStatement.h"
#include "rules/OrdinanceRules.h"
#include "store/SqlStatement.h"
#include "store/SqlValue.h"
#include "store/TADOModConnection.h"
#include "store/TextHelpers.h"

#include <algorithm>
#include <map>
#include <set>

namespace ComplianceCheck {

using namespace ApplicationRecords;

namespace {
// Tolerance added to every limit, so that a sum equal to a limit except for floating-point
// rounding (170.0000000001 against 170) does not count as over it.
constexpr double kEpsilon = 1e-9;
constexpr int kGrassland = 2;  // KulturGruppe
constexpr int kVegetables = 3; // KulturGruppe
// Values of Schlag.P_Methode; any other value, including 0 for NULL, leaves phosphate() without a
// soil class, and the field is skipped.
constexpr int kPMethodCal = 1, kPMethodDl = 2, kPMethodEuf = 3;
// HD_FA: the crop sown in autumn; 1 to 8 are the crops of § 6 Abs. 9 Nr. 1 (catch crops, winter rape, field
// forage, winter barley after cereals), 9 none of them. Code 1 on the nitrate-area page is a catch crop with
// fodder use; code 8 (winter barley) is not offered there.
constexpr int kAutumnCatchCrop = 1, kAutumnWinterBarley = 8;

// Origins (TaVerfNr) of solid manure of hoofed or clawed animals (cattle, pigs, others such as horses and
// sheep) and of composts.
bool isSolidManureOrCompost(int taVerfNr)
{
    // A membership test only; a record without an origin is read as TaVerfNr 0, which is in
    // neither set, so it is never solid manure or liquid organic.
    static const std::set<int> origins{4, 5, 7, 15, 16, 17, 18, 20};
    return origins.count(taVerfNr) > 0;
}
// Liquid origins: slurries, liquid manures, liquid droppings, liquid digestates and sewage sludge.
bool isLiquidOrganic(int taVerfNr)
{
    static const std::set<int> origins{1, 2, 3, 8, 9, 10, 12, 13, 14, 21, 23};
    return origins.count(taVerfNr) > 0;
}

// Encodes a date as month * 100 + day, so dates within a year compare in calendar order: 1 October
// gives 1001 and 31 January gives 131.
int monthDay(const QDate &d)
{
    return d.month() * 100 + d.day();
}
// A period over the turn of the year: from start to the end of end (both month * 100 + day).
bool inWinterPeriod(const QDate &d, int start, int end)
{
    const int md = monthDay(d);
    // The period wraps the year end, so a date lies inside when it is at or after start or at or
    // before end. With start 1201 and end 115, 20 December (1220) and 10 January (110) match and 1
    // February (201) does not; this holds only when start > end.
    return md >= start || md <= end;
}
QString dayMonth(int md)
{
    // The inverse of monthDay for messages, zero-padded: 1201 gives "01.12." and 115 gives
    // "15.01.".
    return QStringLiteral("%1.%2.").arg(md % 100, 2, 10, QLatin1Char('0')).arg(md / 100, 2, 10, QLatin1Char('0'));
}
QString kg(double x)
{
    return FormatFixed1(x);
}

// One application row as load() reads it, with NULL amounts already read as 0. cropId is 0 and
// fruchtNr is -1 when no Anbau row of the same farm, year and field has the record's ProbenID.
struct Record
{
    int id = 0, jahr = 0, parzelle = 0, kategorie = 0, taVerfNr = 0;
    QDate datum;
    double nt = 0, tm = 0, p2o5 = 0, p = 0, menge = 0;
    double nges = 0, nverf = 0, pges = 0, anrechenbarAL = 0, anrechenbarGL = 0;
    bool nitrateArea = false;
    int cropId = 0, fruchtNr = -1, kulturGruppe = 0;
    QString dng;

    // Legume and grazing records fail this test, so every check that requires it leaves them out.
    bool fertilizer() const { return kategorie == Mineral || kategorie == Organisch || kategorie == AndereStoffe; }
    bool grassland() const { return kulturGruppe == kGrassland; }
    // § 2 Nr. 11 and 13: contents in % of the dry matter; mineral fertilizers carry % of the product.
    double percentOfDryMatter(double perUnit) const
    {
        if (kategorie == Mineral)
            return perUnit;
        // Dry-matter contents are derived from the content per unit: nt 4 with tm 8 gives 4 * 10 /
        // 8 = 5. Without dry matter, any positive content is taken as 100 %, so it counts as
        // significant, and a zero content stays 0.
        return tm > 0 ? perUnit * 10.0 / tm : (perUnit > 0 ? 100.0 : 0.0);
    }
    bool significantN() const { return fertilizer() && percentOfDryMatter(nt) > Limits::SignificantNPercent; }
    bool significantP() const
    {
        // The larger of the stored P2O5 and the P2O5 converted from P is used, so a record that
        // carries only P still counts.
        const double oxide = std::max(p2o5, OrdinanceRules::P2O5OfP(p));
        return fertilizer() && percentOfDryMatter(oxide) > Limits::SignificantP2O5Percent;
    }
    bool solidManure() const { return kategorie == Organisch && isSolidManureOrCompost(taVerfNr); }
    // § 3 Abs. 5: mineral N in full, organic N with the creditable share of Anlage 3 but at least the available
    // N, other substances with their available N.
    double countedN() const
    {
        // Example for an organic record on arable land: anrechenbarAL 0.5 and menge 20 give 10,
        // but Nverf 12 is larger, so 12 counts. Legume and grazing records count 0, and
        // requirement() skips them.
        switch (kategorie) {
        case Mineral:
            return nges;
        case Organisch:
            return std::max((grassland() ? anrechenbarGL : anrechenbarAL) * menge, nverf);
        case AndereStoffe:
            return nverf;
        default:
            return 0;
        }
    }
};

// One Anbau row of the year. hasRequirement is false when Duengebedarf is NULL, which tells "no
// requirement determined" apart from a requirement of 0.
struct Crop
{
    int id = 0, parzelle = 0, fruchtNr = 0, kulturGruppe = 0;
    QString kultur;
    bool hasRequirement = false;
    double requirement = 0;
};

// One Schlag row of the year. autumnRequirement comes from HD_DNG_RG in a nitrate area and from
// HD_DNG otherwise. harvest is filled in afterwards from the field's crops. pYears is kept within
// 1 to 3.
struct Field
{
    int parzelle = 0;
    QString name;
    bool nitrateArea = false;
    int autumnCrop = 0; // HD_FA
    double autumnRequirement = 0;
    bool hasAutumnRequirement = false;
    QDate harvest; // the latest harvest of a main crop of the year
    int pMethod = 0, pYears = 1;
    double pContent = 0, p2o5Content = 0, p2o5Removal = 0;
    bool hasRemoval = false;
};

// A stored date ("2024-03-01 00:00:00"); the common form is read directly, any other through the store's parser.
QDate storedDate(const QVariant &v)
{
    // A NULL date yields an invalid QDate; datedInYear() then excludes the record from all
    // date-based checks.
    if (v.isNull())
        return QDate();
    const QString t = v.toString();
    // Fast path: dashes at positions 4 and 7 mean "yyyy-MM-dd…", and the date is built from the
    // digits. An impossible day such as "2024-02-30" gives an invalid date and falls through to
    // ParseSqlDate.
    if (t.size() >= 10 && t.at(4) == QLatin1Char('-') && t.at(7) == QLatin1Char('-')) {
        const QDate d(QStringView(t).left(4).toInt(), QStringView(t).mid(5, 2).toInt(),
                      QStringView(t).mid(8, 2).toInt());
        if (d.isValid())
            return d;
    }
    return ParseSqlDate(t).date();
}

double num(const SqlStatement &s, int i)
{
    return s.value(i).toDouble();
}

// One check run for a farm and year. It owns the loaded data, the findings and the cached
// nitrate-area statement, and is used once through run().
class Checker
{
public:
    Checker(TADOModConnection &c, int farm, int year) : m_c(c), m_farm(farm), m_year(year) {}

    // The order matters. load() fills everything the checks read. organicPerField may compute the
    // nitrate-area statement, and nitrateAreaTotal then reuses it from the cache.
    std::vector<Finding> run()
    {
        load();
        requirement();
        dates();
        autumn();
        grasslandAutumn();
        organicPerField();
        nitrateAreaTotal();
        phosphate();
        // Sorting puts errors before notes, then orders by field number (0, the farm-wide finding,
        // comes before the fields), then by date with undated findings first, then by rule name.
        // The sort is stable, so findings equal in all keys keep the order in which the checks
        // added them.
        std::stable_sort(m_findings.begin(), m_findings.end(), [](const Finding &a, const Finding &b) {
            if (a.schwere != b.schwere)
                return a.schwere == Schwere::Fehler;
            if (a.parzelle != b.parzelle)
                return a.parzelle < b.parzelle;
            // An invalid date sorts first; two valid dates compare normally; two invalid dates are
            // equal here and fall through to the rule name.
            if (a.datum != b.datum)
                return !a.datum.isValid() || (b.datum.isValid() && a.datum < b.datum);
            return a.regel < b.regel;
        });
        return m_findings;
    }

private:
    TADOModConnection &m_c;
    int m_farm, m_year;
    // Keyed by Parzelle, so each field number holds one row; a second Schlag row with the same
    // number replaces the first.
    std::map<int, Field> m_fields;
    std::map<int, Crop> m_crops;   // by ID
    // Filled in the SQL order by Datum and ID, so the running sums in the checks see records in
    // date order, and the first date at which a sum exceeds its limit is the earliest such date.
    std::vector<Record> m_records; // dated in the year or of the year's crops, by date
    std::vector<Finding> m_findings;
    // m_exemption is valid only once m_exemptionKnown is set by exemption(); m_nitrate is filled
    // at the same time.
    bool m_exemptionKnown = false, m_exemption = false;
    NutrientStatement::Statement m_nitrate;

    // The :f/:j parameters shared by the field and crop queries; the record and phosphate queries
    // bind their own date bounds.
    SqlParams keys() const { return {{QStringLiteral(":f"), m_farm}, {QStringLiteral(":j"), m_year}}; }
    // The record's date decides this, not its Jahr column: a record booked to this year but dated
    // in the next one fails the test.
    bool datedInYear(const Record &r) const { return r.datum.isValid() && r.datum.year() == m_year; }
    // nullptr when the record's field has no Schlag row of the year; every helper that takes a
    // Field accepts null.
    const Field *field(int parzelle) const
    {
        const auto it = m_fields.find(parzelle);
        return it == m_fields.end() ? nullptr : &it->second;
    }

    void add(Schwere schwere, const char *regel, int parzelle, int fruchtNr, const QDate &datum, double wert,
             double grenze, const QString &text)
    {
        Finding f;
        f.schwere = schwere;
        f.regel = QString::fromLatin1(regel);
        f.parzelle = parzelle;
        f.fruchtNr = fruchtNr;
        f.datum = datum;
        f.wert = wert;
        f.grenze = grenze;
        f.text = text;
        // The field name is attached only when the field was loaded; the farm-wide finding with
        // parzelle 0 gets none unless a field numbered 0 exists.
        if (const Field *fd = field(parzelle))
            f.schlagName = fd->name;
        m_findings.push_back(f);
    }

    // Fields are loaded before crops because the crop loop writes harvest dates into m_fields.
    void load()
    {
        {
            SqlStatement s(m_c.handle(),
                           QStringLiteral("SELECT Parzelle, SchlagName, IFNULL(BewirtschaftungsAuflagen, 0), "
                                          "IFNULL(HD_FA, 0), HD_DNG, HD_DNG_RG, IFNULL(P_Methode, 0), "
                                          "IFNULL(P_Gehalt, 0), IFNULL(P2O5_Gehalt, 0), IFNULL(P_Jahre, 0), P2O5_EGes "
                                          "FROM Schlag WHERE BetriebsNr = :f AND Jahr = :j"));
            s.bind(keys());
            while (s.step()) {
                Field f;
                f.parzelle = s.value(0).toInt();
                f.name = s.value(1).toString().trimmed();
                f.nitrateArea = OrdinanceRules::IsNitrateArea(s.value(2).toInt());
                f.autumnCrop = s.value(3).toInt();
                // The autumn requirement column follows the field's nitrate-area flag: column 5
                // (HD_DNG_RG) inside a nitrate area, column 4 (HD_DNG) outside. A NULL value means
                // no autumn requirement.
                const QVariant autumn = s.value(f.nitrateArea ? 5 : 4);
                f.hasAutumnRequirement = !autumn.isNull();
                f.autumnRequirement = autumn.toDouble();
                f.pMethod = s.value(6).toInt();
                f.pContent = num(s, 7);
                // Uses the stored P2O5 content when it is positive; otherwise the content is
                // converted from the P content.
                f.p2o5Content = num(s, 8) > 0 ? num(s, 8) : OrdinanceRules::P2O5OfP(f.pContent);
                // A NULL P_Jahre reads as 0 and becomes 1; anything above 3 becomes 3, which
                // bounds the year loop in phosphate().
                f.pYears = std::clamp(s.value(9).toInt(), 1, 3);
                // Without P2O5_EGes the removal stays 0, and phosphate() reports an excess only as
                // a note.
                f.hasRemoval = !s.value(10).isNull();
                f.p2o5Removal = num(s, 10);
                m_fields[f.parzelle] = f;
            }
        }
        {
            SqlStatement s(
                m_c.handle(),
                QStringLiteral("SELECT ID, Parzelle, IFNULL(FruchtNr, 0), IFNULL(KulturGruppe, 0), Kultur, "
                               "Duengebedarf, ErnteHauptfrucht FROM Anbau WHERE BetriebsNr = :f AND Jahr = :j"));
            s.bind(keys());
            while (s.step()) {
                Crop cr;
                cr.id = s.value(0).toInt();
                cr.parzelle = s.value(1).toInt();
                cr.fruchtNr = s.value(2).toInt();
                cr.kulturGruppe = s.value(3).toInt();
                cr.kultur = s.value(4).toString().trimmed();
                cr.hasRequirement = !s.value(5).isNull();
                cr.requirement = num(s, 5);
                m_crops[cr.id] = cr;
                const QDate harvest = storedDate(s.value(6));
                auto it = m_fields.find(cr.parzelle);
                // Keeps, for each known field, the latest valid harvest among crops with a
                // positive FruchtNr. Catch crops (FruchtNr 0) and crops without a FruchtNr never
                // set it.
                if (harvest.isValid() && cr.fruchtNr > 0 && it != m_fields.end() &&
                    (!it->second.harvest.isValid() || harvest > it->second.harvest))
                    it->second.harvest = harvest;
            }
        }
        // A record is loaded if it is dated in the year or booked to the year. This takes in both
        // a record booked to the year but dated in another year and one dated in the year but
        // booked to another. The join matches only the crop whose ID is the record's ProbenID on
        // the same farm, year and field.
        SqlStatement s(
            m_c.handle(),
            QStringLiteral("SELECT D.ID, D.Jahr, D.Parzelle, D.Datum, IFNULL(D.Kategorie, 0), IFNULL(D.TaVerfNr, 0), "
                           "IFNULL(D.NT, 0), IFNULL(D.TM, 0), IFNULL(D.P2O5, 0), IFNULL(D.P, 0), IFNULL(D.Menge, 0), "
                           "IFNULL(D.Nges, 0), IFNULL(D.Nverf, 0), IFNULL(D.Pges, 0), IFNULL(D.N_AnrechenbarAL, 0), "
                           "IFNULL(D.N_AnrechenbarGL, 0), IFNULL(D.BewirtschaftungsAuflagen, 0), A.ID, "
                           "IFNULL(A.FruchtNr, -1), IFNULL(A.KulturGruppe, 0), D.Dng "
                           "FROM DungMitFlaeche D LEFT JOIN Anbau A ON A.BetriebsNr = D.BetriebsNr AND A.Jahr = D.Jahr "
                           "AND A.Parzelle = D.Parzelle AND A.ID = D.ProbenID WHERE D.BetriebsNr = :f AND "
                           "((D.Datum >= :von AND D.Datum < :bis) OR D.Jahr = :j) ORDER BY D.Datum, D.ID"));
        // :von and :bis are text bounds from YearStartText, compared with the stored date text.
        // They form the half-open range from 1 January of the year to 1 January of the next year.
        s.bind({{QStringLiteral(":f"), m_farm},
                {QStringLiteral(":j"), m_year},
                {QStringLiteral(":von"), YearStartText(m_year)},
                {QStringLiteral(":bis"), YearStartText(m_year + 1)}});
        while (s.step()) {
            Record r;
            r.id = s.value(0).toInt();
            r.jahr = s.value(1).toInt();
            r.parzelle = s.value(2).toInt();
            r.datum = storedDate(s.value(3));
            r.kategorie = s.value(4).toInt();
            r.taVerfNr = s.value(5).toInt();
            r.nt = num(s, 6);
            r.tm = num(s, 7);
            r.p2o5 = num(s, 8);
            r.p = num(s, 9);
            r.menge = num(s, 10);
            r.nges = num(s, 11);
            r.nverf = num(s, 12);
            r.pges = num(s, 13);
            r.anrechenbarAL = num(s, 14);
            r.anrechenbarGL = num(s, 15);
            r.nitrateArea = OrdinanceRules::IsNitrateArea(s.value(16).toInt());
            r.cropId = s.value(17).toInt();
            r.fruchtNr = s.value(18).toInt();
            r.kulturGruppe = s.value(19).toInt();
            r.dng = s.value(20).toString().trimmed();
            m_records.push_back(r);
        }
    }

    // "am 02.10.2024: Gülle Rind (76,0 kg N/ha)"
    static QString recordText(const Record &r)
    {
        return QStringLiteral("%1 am %2")
            .arg(r.dng.isEmpty() ? CategoryName(r.kategorie) : r.dng, r.datum.toString(QStringLiteral("dd.MM.yyyy")));
    }

    // ---- § 3 Abs. 3 and 5
    void requirement()
    {
        // Groups the fertilizer records booked to the year (by Jahr, not by date) by crop ID,
        // keeping the date order of m_records. Records without a crop go under key 0 and are
        // checked only if a crop has that ID.
        std::map<int, std::vector<const Record *>> byCrop; // in the order of their dates
        for (const Record &r : m_records)
            if (r.jahr == m_year && r.fertilizer())
                byCrop[r.cropId].push_back(&r);
        // For each crop, the counted N is summed in date order. The check records the date at
        // which the sum first exceeds the requirement and the date at which it first exceeds the
        // requirement plus RequirementAllowance.
        for (const auto &[id, crop] : m_crops) {
            double counted = 0;
            QDate overRequirement, overAllowance;
            bool requirementKnown = crop.hasRequirement;
            double limit = crop.requirement;
            const Field *fd = field(crop.parzelle);
            // A catch crop's requirement may be the autumn requirement of its field.
            if (!requirementKnown && crop.fruchtNr == 0 && fd && fd->hasAutumnRequirement) {
                requirementKnown = true;
                limit = fd->autumnRequirement;
            }
            QDate first;
            for (const Record *record : byCrop[id]) {
                const Record &r = *record;
                const double n = r.countedN();
                // Records that count no N add nothing; they also do not set the date of the first
                // application.
                if (n <= 0)
                    continue;
                counted += n;
                if (!first.isValid())
                    first = r.datum;
                if (!overRequirement.isValid() && counted > limit + kEpsilon)
                    overRequirement = r.datum;
                // Example with requirement 100 and an allowance of 0.1: applications of 60, 45 and
                // 10 give sums 60, 105 (over the requirement on the second date) and 115 (over 110
                // on the third date). The result is an error dated on the third application.
                if (!overAllowance.isValid() && counted > limit * (1 + Limits::RequirementAllowance) + kEpsilon)
                    overAllowance = r.datum;
            }
            // A crop with no counted N gives no finding, even when it has no requirement.
            if (counted <= kEpsilon)
                continue;
            const QString kultur = crop.kultur.isEmpty() ? QStringLiteral("Kultur %1").arg(crop.fruchtNr) : crop.kultur;
            // Exactly one finding per crop: an error with limit 0 when no requirement is known,
            // otherwise an error past the allowance, otherwise a note when only the requirement
            // itself is exceeded.
            if (!requirementKnown) {
                add(Schwere::Fehler, RegelDuengebedarf, crop.parzelle, crop.fruchtNr, first, counted, 0,
                    QStringLiteral("%1: %2 kg N/ha gedüngt, aber kein Düngebedarf ermittelt (§ 3 Abs. 2 DüV).")
                        .arg(kultur, kg(counted)));
            } else if (overAllowance.isValid()) {
                add(Schwere::Fehler, RegelDuengebedarf, crop.parzelle, crop.fruchtNr, overAllowance, counted, limit,
                    QStringLiteral("%1: anrechenbar gedüngt %2 kg N/ha, Düngebedarf %3 kg N/ha; mehr als 10 % "
                                   "über dem Bedarf (höchstens %4 kg N/ha, § 3 Abs. 3 DüV).")
                        .arg(kultur, kg(counted), kg(limit), kg(limit * (1 + Limits::RequirementAllowance))));
            } else if (overRequirement.isValid()) {
                add(Schwere::Hinweis, RegelDuengebedarf, crop.parzelle, crop.fruchtNr, overRequirement, counted, limit,
                    QStringLiteral("%1: anrechenbar gedüngt %2 kg N/ha, Düngebedarf %3 kg N/ha; die Überschreitung "
                                   "bis 10 % ist nur nach nachträglich eingetretenen Umständen zulässig und verlangt "
                                   "vorher eine erneute Düngebedarfsermittlung (§ 3 Abs. 3 Satz 4 DüV).")
                        .arg(kultur, kg(counted), kg(limit)));
            }
        }
    }

    // Whether the field's autumn crop is one of § 6 Abs. 9 Nr. 1 that may receive N until 1 October.
    static bool autumnExceptionCrop(const Field *fd, const Record &r)
    {
        // Example: autumn crop code 8 qualifies outside a nitrate area and not inside. Outside,
        // any record booked to a catch crop (FruchtNr 0) also qualifies, whatever the field's
        // code.
        if (!fd)
            return false;
        if (fd->nitrateArea)
            return fd->autumnCrop >= kAutumnCatchCrop && fd->autumnCrop < kAutumnWinterBarley;
        return (fd->autumnCrop >= kAutumnCatchCrop && fd->autumnCrop <= kAutumnWinterBarley) || r.fruchtNr == 0;
    }
    // In a nitrate area: a record to a crop that the exception covers outside (winter barley, catch crops
    // without fodder use) but not inside.
    static bool nitrateExcludedCrop(const Field *fd, const Record &r)
    {
        // Inside a nitrate area this covers winter barley, and also a catch-crop record whose
        // field does not carry code 1. A field with code 9 and a record booked to FruchtNr 0 is
        // such a case.
        return fd && fd->nitrateArea &&
               (fd->autumnCrop == kAutumnWinterBarley || (r.fruchtNr == 0 && fd->autumnCrop != kAutumnCatchCrop));
    }
    // The record lies after the harvest (or, without a harvest date, from 2 October on).
    static bool afterHarvest(const Field *fd, const Record &r)
    {
        const QDate harvest = fd ? fd->harvest : QDate();
        // Dates up to ArableEnd are never treated as after the harvest here; dates() has already
        // reported them as the January part of the closed period.
        if (monthDay(r.datum) <= Limits::ArableEnd)
            return false;
        // With a harvest date, any later date counts. Without one, the date alone decides, from
        // UnknownHarvestStart on.
        return harvest.isValid() ? r.datum > harvest : monthDay(r.datum) >= Limits::UnknownHarvestStart;
    }
    // The autumn window of § 6 Abs. 9 Nr. 1: after the harvest (unknown: from 1 August) until 1 October.
    static bool inAutumnWindow(const Field *fd, const Record &r)
    {
        const int md = monthDay(r.datum);
        // Nothing after AutumnExceptionEnd belongs to the autumn window. Inside it, the known
        // harvest decides, or else UnknownHarvestAsk does.
        if (md > Limits::AutumnExceptionEnd)
            return false;
        const QDate harvest = fd ? fd->harvest : QDate();
        return harvest.isValid() ? r.datum > harvest : md >= Limits::UnknownHarvestAsk;
    }

    // ---- § 6 Abs. 8 and 9, § 13a Abs. 2 Nr. 3 and 4
    void dates()
    {
        // Only fertilizer records dated in the year are checked. Each N branch adds at most one
        // finding and then moves to the next record, so a record reported for N gets no phosphate
        // finding.
        for (const Record &r : m_records) {
            if (!datedInYear(r) || !r.fertilizer())
                continue;
            const Field *fd = field(r.parzelle);
            // The nitrate-area flag comes from the record's own column, not from its field.
            const bool nitrate = r.nitrateArea;
            const QString what = recordText(r);
            auto blocked = [&](int start, int end, const QString &land) {
                // Closed-period findings carry the record's Nges as value and 0 as limit.
                add(Schwere::Fehler, RegelSperrfrist, r.parzelle, r.fruchtNr, r.datum, r.nges, 0,
                    QStringLiteral("%1 (%2 kg N/ha) in der Sperrfrist %3 (%4–%5).")
                        .arg(what, kg(r.nges), land, dayMonth(start), dayMonth(end)));
            };
            if (r.significantN()) {
                // Solid manure and compost are judged only by their own periods. When such a
                // record falls outside them, the grassland and arable tests are skipped and only
                // the phosphate test remains.
                if (r.solidManure()) {
                    if (nitrate &&
                        inWinterPeriod(r.datum, Limits::SolidManureStartNitrate, Limits::SolidManureEndNitrate)) {
                        blocked(Limits::SolidManureStartNitrate, Limits::SolidManureEndNitrate,
                                QStringLiteral("für Festmist/Kompost im Nitratgebiet"));
                        continue;
                    }
                    if (!nitrate && inWinterPeriod(r.datum, Limits::SolidManureStart, Limits::SolidManureEnd)) {
                        blocked(Limits::SolidManureStart, Limits::SolidManureEnd,
                                QStringLiteral("für Festmist/Kompost"));
                        continue;
                    }
                } else if (r.grassland()) {
                    const int start = nitrate ? Limits::GrasslandStartNitrate : Limits::GrasslandStart;
                    if (inWinterPeriod(r.datum, start, Limits::GrasslandEnd)) {
                        blocked(start, Limits::GrasslandEnd,
                                nitrate ? QStringLiteral("für Grünland im Nitratgebiet")
                                        : QStringLiteral("für Grünland"));
                        continue;
                    }
                } else {
                    const int md = monthDay(r.datum);
                    const bool vegetable = r.kulturGruppe == kVegetables;
                    const bool exceptionCrop = autumnExceptionCrop(fd, r);
                    // A date up to ArableEnd is in the arable closed period whatever the harvest
                    // or autumn crop.
                    if (md <= Limits::ArableEnd) {
                        add(Schwere::Fehler, RegelSperrfrist, r.parzelle, r.fruchtNr, r.datum, r.nges, 0,
                            QStringLiteral("%1 (%2 kg N/ha) in der Sperrfrist für Ackerland (nach der Ernte bis "
                                           "31.01.).")
                                .arg(what, kg(r.nges)));
                        continue;
                    }
                    if (afterHarvest(fd, r)) {
                        // After the harvest, vegetables are allowed until VegetableExceptionEnd.
                        // Exception crops and the crops restricted in nitrate areas are allowed
                        // until AutumnExceptionEnd, and autumn() judges their amounts. Example:
                        // harvest 20 July and application 15 September on a field with autumn crop
                        // code 2 is allowed; with code 9 it is an error.
                        const bool allowed =
                            (vegetable && md <= Limits::VegetableExceptionEnd) ||
                            ((exceptionCrop || nitrateExcludedCrop(fd, r)) && md <= Limits::AutumnExceptionEnd);
                        if (!allowed) {
                            const QString since = fd && fd->harvest.isValid()
                                                      ? QStringLiteral("nach der Ernte am %1")
                                                            .arg(fd->harvest.toString(QStringLiteral("dd.MM.yyyy")))
                                                      : QStringLiteral("ohne Erntedatum ab %1")
                                                            .arg(dayMonth(Limits::UnknownHarvestStart));
                            add(Schwere::Fehler, RegelSperrfrist, r.parzelle, r.fruchtNr, r.datum, r.nges, 0,
                                QStringLiteral("%1 (%2 kg N/ha) in der Sperrfrist für Ackerland (%3 bis 31.01.; "
                                               "Ausnahmen bis 01.10. zu Zwischenfrüchten, Winterraps, Feldfutter, "
                                               "Wintergerste, bis 01.12. zu Gemüse).")
                                    .arg(what, kg(r.nges), since));
                            continue;
                        }
                    } else if (!(fd && fd->harvest.isValid()) && md >= Limits::UnknownHarvestAsk &&
                               md <= Limits::AutumnExceptionEnd && !exceptionCrop && !vegetable &&
                               !nitrateExcludedCrop(fd, r)) {
                        add(Schwere::Hinweis, RegelSperrfrist, r.parzelle, r.fruchtNr, r.datum, r.nges, 0,
                            QStringLiteral("%1 (%2 kg N/ha): die Ernte der Hauptfrucht ist nicht eingetragen. "
                                           "Liegt die Düngung nach der Ernte, fällt sie in die Sperrfrist. Bitte "
                                           "\"Ernte der Hauptfrucht am\" eintragen.")
                                .arg(what, kg(r.nges)));
                        continue;
                    }
                }
            }
            if (r.significantP() && inWinterPeriod(r.datum, Limits::PhosphateStart, Limits::PhosphateEnd)) {
                // The value shown is the P2O5 converted from the record's Pges, not from its
                // contents.
                const double p2o5 = OrdinanceRules::P2O5OfP(r.pges);
                add(Schwere::Fehler, RegelSperrfrist, r.parzelle, r.fruchtNr, r.datum, p2o5, 0,
                    QStringLiteral("%1 (%2 kg P2O5/ha) in der Sperrfrist für phosphathaltige Düngemittel (%3–%4).")
                        .arg(what, kg(p2o5), dayMonth(Limits::PhosphateStart), dayMonth(Limits::PhosphateEnd)));
            }
        }
    }

    // ---- § 6 Abs. 9 Nr. 1, § 13a Abs. 2 Nr. 5
    void autumn()
    {
        struct Sum
        {
            // Running sums per field. total and ammonium cover the exception crops; solid and
            // other cover the crops restricted in nitrate areas. The dates mark the first time
            // each limit was passed.
            double total = 0, ammonium = 0, solid = 0, other = 0;
            QDate overTotal, overAmmonium, overSolid, firstOther;
            int fruchtNr = -1;
        };
        std::map<int, Sum> sums;
        for (const Record &r : m_records) {
            // Considers only records with significant N dated in the year, except grassland and
            // vegetable records, which dates() and grasslandAutumn() judge.
            if (!datedInYear(r) || !r.significantN() || r.grassland() || r.kulturGruppe == kVegetables)
                continue;
            const Field *fd = field(r.parzelle);
            if (!inAutumnWindow(fd, r))
                continue;
            // The entry is created before the record may be skipped below; an entry whose dates
            // stay invalid gives no finding.
            Sum &s = sums[r.parzelle];
            if (nitrateExcludedCrop(fd, r)) {
                // Catch crops without fodder use: solid manure and compost only, winter barley: nothing.
                const bool catchCrop = fd->autumnCrop != kAutumnWinterBarley;
                // Solid manure for a catch crop is limited by amount. Everything else, and every
                // record when the autumn crop is winter barley, goes into the forbidden sum.
                if (catchCrop && r.solidManure()) {
                    s.solid += r.nges;
                    if (!s.overSolid.isValid() && s.solid > Limits::CatchCropSolidManureNitrate + kEpsilon)
                        s.overSolid = r.datum;
                } else {
                    s.other += r.nges;
                    if (!s.firstOther.isValid())
                        s.firstOther = r.datum;
                }
                // The finding carries the FruchtNr of the last record added to the field's sum.
                s.fruchtNr = r.fruchtNr;
                continue;
            }
            // Outside the nitrate-area restrictions, solid manure and crops without the exception
            // are not counted against the autumn limits.
            if (r.solidManure() || !autumnExceptionCrop(fd, r))
                continue;
            s.total += r.nges;
            s.ammonium += r.nverf;
            s.fruchtNr = r.fruchtNr;
            if (!s.overTotal.isValid() && s.total > Limits::AutumnTotalN + kEpsilon)
                s.overTotal = r.datum;
            if (!s.overAmmonium.isValid() && s.ammonium > Limits::AutumnAmmoniumN + kEpsilon)
                s.overAmmonium = r.datum;
        }
        for (const auto &[parzelle, s] : sums) {
            const Field *fd = field(parzelle);
            // One finding covers both limits. Its date is the earlier of the two first-exceeded
            // dates; its value and limit are those of total N when that was exceeded. Example with
            // limits 60 and 30: total 70 exceeded on 5 September and ammonium 35 exceeded on 1
            // September give the date 1 September, value 70 and limit 60.
            if (s.overTotal.isValid() || s.overAmmonium.isValid()) {
                const bool total = s.overTotal.isValid();
                const QDate datum = total && s.overAmmonium.isValid() ? std::min(s.overTotal, s.overAmmonium)
                                                                      : (total ? s.overTotal : s.overAmmonium);
                add(Schwere::Fehler, RegelHerbstduengung, parzelle, s.fruchtNr, datum, total ? s.total : s.ammonium,
                    total ? Limits::AutumnTotalN : Limits::AutumnAmmoniumN,
                    QStringLiteral("Herbstdüngung nach der Ernte bis 01.10.: %1 kg Gesamt-N/ha und %2 kg "
                                   "Ammonium-N/ha; erlaubt sind höchstens %3 kg Gesamt-N oder %4 kg Ammonium-N/ha "
                                   "(§ 6 Abs. 9 Nr. 1 DüV).")
                        .arg(kg(s.total), kg(s.ammonium), kg(Limits::AutumnTotalN), kg(Limits::AutumnAmmoniumN)));
            }
            // Any amount in the forbidden sum is an error whatever its size, so the limit is given
            // as 0.
            if (s.firstOther.isValid()) {
                const bool barley = fd && fd->autumnCrop == kAutumnWinterBarley;
                add(Schwere::Fehler, RegelHerbstduengung, parzelle, s.fruchtNr, s.firstOther, s.other, 0,
                    QStringLiteral("Im Nitratgebiet keine Herbstdüngung zu %1: %2 kg N/ha gedüngt (§ 13a Abs. 2 Nr. 5 "
                                   "DüV).")
                        .arg(barley ? QStringLiteral("Wintergerste")
                                    : QStringLiteral("Zwischenfrüchten ohne Futternutzung (nur Festmist/Kompost "
                                                     "bis 120 kg Gesamt-N/ha)"),
                             kg(s.other)));
            }
            if (s.overSolid.isValid())
                add(Schwere::Fehler, RegelHerbstduengung, parzelle, s.fruchtNr, s.overSolid, s.solid,
                    Limits::CatchCropSolidManureNitrate,
                    QStringLiteral("Im Nitratgebiet zu Zwischenfrüchten ohne Futternutzung %1 kg Gesamt-N/ha aus "
                                   "Festmist/Kompost; erlaubt sind höchstens %2 kg (§ 13a Abs. 2 Nr. 5 DüV).")
                        .arg(kg(s.solid), kg(Limits::CatchCropSolidManureNitrate)));
        }
    }

    // ---- § 6 Abs. 11, § 13a Abs. 2 Nr. 6
    void grasslandAutumn()
    {
        struct Sum
        {
            double n = 0;
            QDate over;
            int fruchtNr = -1;
        };
        std::map<int, Sum> sums;
        for (const Record &r : m_records) {
            // Only liquid organic records with significant N on grassland, dated in the year, take
            // part.
            if (!datedInYear(r) || !r.grassland() || r.kategorie != Organisch || !isLiquidOrganic(r.taVerfNr) ||
                !r.significantN())
                continue;
            const int md = monthDay(r.datum);
            // The end of the window follows the record's own nitrate flag. With
            // GrasslandAutumnStart 901 and a closed period from 1101, dates from 1 September to 31
            // October count; from 1 November on, dates() judges the record instead.
            const int start = r.nitrateArea ? Limits::GrasslandStartNitrate : Limits::GrasslandStart;
            if (md < Limits::GrasslandAutumnStart || md >= start)
                continue;
            const double limit = r.nitrateArea ? Limits::GrasslandAutumnNNitrate : Limits::GrasslandAutumnN;
            Sum &s = sums[r.parzelle];
            s.n += r.nges;
            s.fruchtNr = r.fruchtNr;
            // The first date at which the field's running sum passes its limit is kept; later
            // records still add to the sum reported.
            if (!s.over.isValid() && s.n > limit + kEpsilon)
                s.over = r.datum;
        }
        for (const auto &[parzelle, s] : sums) {
            if (!s.over.isValid())
                continue;
            const Field *fd = field(parzelle);
            // The limit and the wording of the finding follow the field's nitrate flag.
            const bool nitrate = fd && fd->nitrateArea;
            const double limit = nitrate ? Limits::GrasslandAutumnNNitrate : Limits::GrasslandAutumnN;
            add(Schwere::Fehler, RegelGruenlandHerbst, parzelle, s.fruchtNr, s.over, s.n, limit,
                QStringLiteral("Grünland ab 01.09. bis zur Sperrfrist: %1 kg Gesamt-N/ha aus flüssigen organischen "
                               "Düngern; erlaubt sind höchstens %2 kg (%3).")
                    .arg(kg(s.n), kg(limit),
                         nitrate ? QStringLiteral("Nitratgebiet, § 13a Abs. 2 Nr. 6 DüV")
                                 : QStringLiteral("§ 6 Abs. 11 DüV")));
        }
    }

    // The nitrate-area exemption of § 13a Abs. 2 Nr. 1 from the statement's nitrate-area figures.
    bool exemption()
    {
        // Computes the nitrate-area statement at most once per Checker and caches both the
        // statement and the result. The exemption needs a nitrate area above 0 and both
        // per-hectare figures within their limits.
        if (!m_exemptionKnown) {
            m_nitrate =
                NutrientStatement::ComputeStatement(m_c, m_farm, m_year, NutrientStatement::Scope::Nitratgebiet);
            m_exemption = m_nitrate.FlaecheRotesGebiet > 0 &&
                          m_nitrate.NSummeRGOhneLWT_ha <= Limits::ExemptionTotalN + kEpsilon &&
                          m_nitrate.NMinDungRG_ha <= Limits::ExemptionMineralN + kEpsilon;
            m_exemptionKnown = true;
        }
        return m_exemption;
    }
    QString exemptionText()
    {
        // Reads m_nitrate, so it is only meaningful after exemption() has run.
        return QStringLiteral("Der Betrieb bringt im Nitratgebiet im Mittel %1 kg Gesamt-N/ha auf, davon %2 kg aus "
                              "Mineraldüngern (Ausnahme bis %3 / %4 kg, § 13a Abs. 2 Nr. 1 DüV).")
            .arg(kg(m_nitrate.NSummeRGOhneLWT_ha), kg(m_nitrate.NMinDungRG_ha), kg(Limits::ExemptionTotalN),
                 kg(Limits::ExemptionMineralN));
    }

    // ---- § 13a Abs. 2 Nr. 2
    void organicPerField()
    {
        // Only years with a nitrate-area page are checked.
        if (!NutrientStatement::HasNitrateAreaPage(m_year))
            return;
        struct Sum
        {
            double n = 0;
            QDate over;
        };
        std::map<int, Sum> sums;
        for (const Record &r : m_records) {
            // Sums Nges of organic records dated in the year whose own nitrate flag is set, per
            // field; all crops of the field are summed together, so the finding has no FruchtNr
            // (-1).
            if (!datedInYear(r) || !r.nitrateArea || r.kategorie != Organisch)
                continue;
            Sum &s = sums[r.parzelle];
            s.n += r.nges;
            if (!s.over.isValid() && s.n > Limits::OrganicNPerField + kEpsilon)
                s.over = r.datum;
        }
        for (const auto &[parzelle, s] : sums) {
            if (!s.over.isValid())
                continue;
            // The statement is computed only when some field exceeds the limit. With the
            // exemption, the excess becomes a note that explains why the limit does not apply.
            const bool exempt = exemption();
            QString text = QStringLiteral("Im Nitratgebiet %1 kg Gesamt-N/ha aus organischen Düngern auf dem Schlag; "
                                          "erlaubt sind höchstens %2 kg je Schlag und Jahr (§ 13a Abs. 2 Nr. 2 DüV).")
                               .arg(kg(s.n), kg(Limits::OrganicNPerField));
            if (exempt)
                text += QLatin1Char(' ') + exemptionText() + QStringLiteral(" Die Grenze gilt daher nicht.");
            add(exempt ? Schwere::Hinweis : Schwere::Fehler, RegelNitratgebiet170, parzelle, -1, s.over, s.n,
                Limits::OrganicNPerField, text);
        }
    }

    // ---- § 13a Abs. 2 Nr. 1
    void nitrateAreaTotal()
    {
        if (!NutrientStatement::HasNitrateAreaPage(m_year))
            return;
        // exemption() is called before the area test because it fills m_nitrate, which the
        // following lines read.
        const bool exempt = exemption();
        // No finding when the statement shows no nitrate area or no crops there.
        if (!(m_nitrate.FlaecheRotesGebiet > 0) || !m_nitrate.hasCrops)
            return;
        const double applied = m_nitrate.NSummeRGOhneLWT;
        const double limit = m_nitrate.NBedarfRot;
        if (applied <= limit + kEpsilon)
            return;
        QString text = QStringLiteral("Auf den Schlägen im Nitratgebiet (%1 ha) %2 kg N aufgebracht; der um 20 % "
                                      "verminderte Düngebedarf beträgt %3 kg N (§ 13a Abs. 2 Nr. 1 DüV).")
                           .arg(FormatFixed2(m_nitrate.FlaecheRotesGebiet), kg(applied), kg(limit));
        if (exempt)
            text += QLatin1Char(' ') + exemptionText() + QStringLiteral(" Die Verminderung gilt daher nicht.");
        // A farm-wide finding with field 0 and no date, so it sorts before every field finding of
        // the same severity.
        add(exempt ? Schwere::Hinweis : Schwere::Fehler, RegelNitratgebietGesamt, 0, -1, QDate(), applied, limit, text);
    }

    // ---- § 3 Abs. 6
    void phosphate()
    {
        // The phosphate applied per field and calendar year over the three years a rotation may cover.
        struct Applied
        {
            double p = 0;
            QDate last;
        };
        // Phosphate applied per (field, calendar year) across the three years from m_year, keyed
        // by the year of the date rather than the booked year.
        std::map<std::pair<int, int>, Applied> applied; // (Parzelle, year)
        {
            // Reads Dung directly and groups by field and the year taken from the date text.
            // total() sums Pges, MAX(Datum) gives the latest date as text, and storedDate reads
            // that date.
            SqlStatement s(m_c.handle(),
                           QStringLiteral("SELECT Parzelle, substr(Datum, 1, 4), total(Pges), MAX(Datum) FROM Dung "
                                          "WHERE BetriebsNr = :f AND Kategorie IN (1, 2, 5) AND Datum >= :von AND "
                                          "Datum < :bis GROUP BY 1, 2"));
            s.bind({{QStringLiteral(":f"), m_farm},
                    {QStringLiteral(":von"), YearStartText(m_year)},
                    {QStringLiteral(":bis"), YearStartText(m_year + 3)}});
            while (s.step())
                applied[{s.value(0).toInt(), s.value(1).toInt()}] = {num(s, 2), storedDate(s.value(3))};
        }
        for (const auto &[parzelle, fd] : m_fields) {
            bool rich = false;
            QString content;
            // A field counts as highly supplied only when its soil method has a bound and its
            // content lies above that bound; every other field is skipped.
            if (fd.pMethod == kPMethodCal || fd.pMethod == kPMethodDl) {
                const double bound = fd.pMethod == kPMethodCal ? Limits::RichSoilP2O5Cal : Limits::RichSoilP2O5Dl;
                rich = fd.p2o5Content > bound + kEpsilon;
                content = QStringLiteral("%1 mg P2O5/100 g (%2, Grenze %3 mg)")
                              .arg(kg(fd.p2o5Content),
                                   fd.pMethod == kPMethodCal ? QStringLiteral("CAL") : QStringLiteral("DL"), kg(bound));
            } else if (fd.pMethod == kPMethodEuf) {
                rich = fd.pContent > Limits::RichSoilPEuf + kEpsilon;
                content =
                    QStringLiteral("%1 mg P/100 g (EUF, Grenze %2 mg)").arg(kg(fd.pContent), kg(Limits::RichSoilPEuf));
            }
            if (!rich)
                continue;
            double p = 0;
            QDate last;
            // Sums the years m_year to m_year + pYears - 1, with last set to the latest date of
            // the last year that had records. Example with pYears 2 and year 2024: 20 P in 2024
            // and 15 in 2025 give 35 P, converted to P2O5, and the date is the last one in 2025.
            for (int y = m_year; y < m_year + fd.pYears; ++y) {
                const auto it = applied.find({parzelle, y});
                if (it == applied.end())
                    continue;
                p += it->second.p;
                last = it->second.last;
            }
            const double p2o5 = OrdinanceRules::P2O5OfP(p);
            // Compared with the expected removal; without a determined removal this is 0, so any
            // phosphate exceeds it.
            if (p2o5 <= fd.p2o5Removal + kEpsilon)
                continue;
            const QString years = fd.pYears > 1 ? QStringLiteral("%1–%2").arg(m_year).arg(m_year + fd.pYears - 1)
                                                : QString::number(m_year);
            // Without a determined removal the limit is unknown: the farmer is told to determine it, not
            // charged with an excess that may not exist.
            add(fd.hasRemoval ? Schwere::Fehler : Schwere::Hinweis, RegelPhosphat, parzelle, -1, last, p2o5,
                fd.p2o5Removal,
                QStringLiteral("Boden %1: %2 kg P2O5/ha aufgebracht (%3), erwartete Abfuhr %4 kg P2O5/ha%5 "
                               "(§ 3 Abs. 6 DüV).")
                    .arg(content, kg(p2o5), years, kg(fd.p2o5Removal),
                         fd.hasRemoval ? QString() : QStringLiteral(" (Phosphatbedarf nicht ermittelt)")));
        }
    }
};
} // namespace

QString SchwereText(Schwere schwere)
{
    // Any severity other than Fehler reads as "Hinweis".
    return schwere == Schwere::Fehler ? QStringLiteral("Fehler") : QStringLiteral("Hinweis");
}

const std::vector<QString> &Rules()
{
    // Built once, on first call; the same rule names that findings carry in regel.
    static const std::vector<QString> rules{
        QString::fromLatin1(RegelDuengebedarf),    QString::fromLatin1(RegelSperrfrist),
        QString::fromLatin1(RegelHerbstduengung),  QString::fromLatin1(RegelGruenlandHerbst),
        QString::fromLatin1(RegelNitratgebiet170), QString::fromLatin1(RegelNitratgebietGesamt),
        QString::fromLatin1(RegelPhosphat)};
    return rules;
}

QString RuleCaption(const QString &regel)
{
    static const std::map<QString, QString> captions{
        {QString::fromLatin1(RegelDuengebedarf), QStringLiteral("Düngebedarf (§ 3 Abs. 3 und 5 DüV)")},
        {QString::fromLatin1(RegelSperrfrist), QStringLiteral("Sperrfristen (§ 6 Abs. 8 und 9, § 13a Abs. 2 DüV)")},
        {QString::fromLatin1(RegelHerbstduengung),
         QStringLiteral("Herbstdüngung (§ 6 Abs. 9, § 13a Abs. 2 Nr. 5 DüV)")},
        {QString::fromLatin1(RegelGruenlandHerbst),
         QStringLiteral("Grünland im Herbst (§ 6 Abs. 11, § 13a Abs. 2 Nr. 6 DüV)")},
        {QString::fromLatin1(RegelNitratgebiet170),
         QStringLiteral("170 kg N je Schlag im Nitratgebiet (§ 13a Abs. 2 Nr. 2 DüV)")},
        {QString::fromLatin1(RegelNitratgebietGesamt),
         QStringLiteral("Düngebedarf minus 20 % im Nitratgebiet (§ 13a Abs. 2 Nr. 1 DüV)")},
        {QString::fromLatin1(RegelPhosphat), QStringLiteral("Phosphat auf hoch versorgten Böden (§ 3 Abs. 6 DüV)")},
    };
    const auto it = captions.find(regel);
    // An unknown rule name gets an empty caption.
    return it == captions.end() ? QString() : it->second;
}

QString RuleExplanation(const QString &regel)
{
    static const std::map<QString, QString> texts{
        {QString::fromLatin1(RegelDuengebedarf),
         QStringLiteral("Der ermittelte Stickstoffdüngebedarf einer Kultur darf nicht überschritten werden. "
                        "Mineraldünger zählen voll, organische Dünger mit dem Mindestanteil nach Anlage 3, "
                        "mindestens mit ihrem verfügbaren Stickstoff; Leguminosen und Weide zählen nicht. Bis 10 % "
                        "mehr sind nur nach nachträglich eingetretenen Umständen erlaubt, und der Bedarf muss vorher "
                        "neu ermittelt werden (Hinweis); darüber ist es ein Fehler. Ohne ermittelten Bedarf darf kein "
                        "Stickstoff gedüngt werden.")},
        {QString::fromLatin1(RegelSperrfrist),
         QStringLiteral("Düngemittel mit wesentlichem Stickstoffgehalt (über 1,5 % N in der Trockenmasse): Ackerland "
                        "nach der Ernte der letzten Hauptfrucht bis 31.01. (ohne eingetragene Ernte zählt die "
                        "Düngung ab 02.10.; eine Düngung im August oder September bittet um das Erntedatum), "
                        "Ausnahmen bis 01.10. zu Zwischenfrüchten, Winterraps, Feldfutter und Wintergerste nach "
                        "Getreide, bis 01.12. zu Gemüse; Grünland und mehrjähriges Feldfutter 01.11.–31.01., im "
                        "Nitratgebiet 01.10.–31.01.; Festmist von Huf- und Klauentieren und Komposte 01.12.–15.01., "
                        "im Nitratgebiet 01.11.–31.01. Düngemittel mit wesentlichem Phosphatgehalt (über 0,5 % P2O5): "
                        "01.12.–15.01. Die Länder können die Zeiträume verschieben; geprüft wird mit den Daten der "
                        "Verordnung.")},
        {QString::fromLatin1(RegelHerbstduengung),
         QStringLiteral("Nach der Ernte bis 01.10. zu Zwischenfrüchten, Winterraps, Feldfutter und Wintergerste nach "
                        "Getreide (Angabe auf der Seite \"Herbstdüngung\") zusammen höchstens 60 kg Gesamt-N oder "
                        "30 kg Ammonium-N je Hektar. Im Nitratgebiet keine Herbstdüngung zu Wintergerste und zu "
                        "Zwischenfrüchten ohne Futternutzung (dort nur Festmist oder Kompost bis 120 kg Gesamt-N/ha), "
                        "zu Winterraps nur bei nachgewiesenem Nmin bis 45 kg/ha. Die Länder können die Zeiträume "
                        "verschieben; geprüft wird mit den Daten der Verordnung.")},
        {QString::fromLatin1(RegelGruenlandHerbst),
         QStringLiteral("Auf Grünland und mehrjährigem Feldfutter vom 01.09. bis zum Beginn der Sperrfrist höchstens "
                        "80 kg Gesamt-N je Hektar mit flüssigen organischen Düngern (Gülle, Jauche, flüssige "
                        "Gärreste), im Nitratgebiet höchstens 60 kg.")},
        {QString::fromLatin1(RegelNitratgebiet170),
         QStringLiteral("Im Nitratgebiet höchstens 170 kg Gesamt-N je Hektar und Jahr aus organischen und "
                        "organisch-mineralischen Düngern auf jedem Schlag, nicht nur im Betriebsmittel. Ausgenommen "
                        "sind Betriebe, die im Nitratgebiet im Mittel höchstens 160 kg Gesamt-N/ha aufbringen, davon "
                        "höchstens 80 kg aus Mineraldüngern (dann ein Hinweis).")},
        {QString::fromLatin1(RegelNitratgebietGesamt),
         QStringLiteral("Die Düngung aller Schläge im Nitratgebiet zusammen darf den um 20 % verminderten "
                        "Düngebedarf dieser Schläge nicht überschreiten (Zahlen der Seite \"Betrieblicher "
                        "Nährstoffeinsatz Nitratgebiet\"). Ausnahme wie bei der 170-kg-Grenze je Schlag.")},
        {QString::fromLatin1(RegelPhosphat),
         QStringLiteral("Auf Böden über 20 mg P2O5 (CAL), 25 mg P2O5 (DL) oder 3,6 mg P (EUF) je 100 g darf "
                        "höchstens die erwartete Phosphatabfuhr gedüngt werden, über die Fruchtfolge von bis zu drei "
                        "Jahren, wie sie der Phosphatbedarf des Schlags rechnet.")},
    };
    const auto it = texts.find(regel);
    // An unknown rule name gets an empty explanation.
    return it == texts.end() ? QString() : it->second;
}

std::vector<Finding> Run(TADOModConnection &connection, int farm, int year)
{
    // A new Checker for each call, so data and the exemption cache never carry over between runs.
    return Checker(connection, farm, year).run();
}

bool HasError(const std::vector<Finding> &findings)
{
    // False for an empty list; true as soon as any finding is an error, whether or not notes are
    // present.
    return std::any_of(findings.begin(), findings.end(), [](const Finding &f) { return f.schwere == Schwere::Fehler; });
}

} // namespace ComplianceCheck
