/*
 * Reads application records from Dung, together with their field and crop, through one joined
 * query, and derives each record's nitrogen and phosphate figures. readRow walks the selected
 * columns in order into a RecordRow and a RecordInputs, then fills the figures through
 * ComputeFigures, sets the calculation year and works out the per-hectare phosphate values; run
 * binds the parameters and collects one row per result. FieldRecords and DetailRecords differ in
 * their filter and their order. InSection and SectionRows split rows into six report sections by
 * category and organic group, and the label functions map stored numbers to fixed German texts,
 * answering an empty text, or "undefiniert", for numbers they do not know.
 */
#include "records/RecordQueries.h"

#include "records/ApplicationRecords.h"
#include "rules/OrdinanceRules.h"
#include "store/SqlStatement.h"
#include "store/SqlValue.h"
#include "store/TADOModConnection.h"

#include <QHash>
#include <QStringList>
#include <algorithm>

namespace RecordQueries {

using namespace ApplicationRecords;

// Nitrogen per hectare depends on the category. Legumes take the flat binding per hectare, or the
// binding per dt FM times the amount; e.g. share 12, amount 40 and 0.5 per dt give 20. Grazing
// takes animals × days × N content / size / 365; e.g. 10 animals, 73 days, N 100 and 4 ha give 730
// × 100 / 4 / 365 = 50. Every other category takes amount × N content. An input that is null
// leaves the figure at its default.
RecordFigures ComputeFigures(const RecordInputs &in)
{
    RecordFigures f;
    const bool hasSize = in.groesse.has_value();
    const double g = in.groesse.value_or(0);
    switch (in.kategorie) {
    case Leguminosen: {
        // The reports compare the unrounded share: exactly 10 % is not above 10.
        const bool above10 = in.leguminosenanteil > 10;
        // Only the value 1 selects the flat binding; any other value takes the amount path
        // whenever the amount is positive.
        if (in.isLegumPauschal == 1 || !in.menge || *in.menge <= 0)
            f.MengeN_ha = above10 ? in.nBindungHaGr10P : in.nBindungHa;
        else
            f.MengeN_ha = (above10 ? in.nBindungDtFMGr10P : in.nBindungDtFM) * *in.menge;
        break;
    }
    case Beweidung:
        if (hasSize && g != 0 && in.weideTiere && in.weideTage && in.nt)
            f.MengeN_ha = *in.weideTiere * *in.weideTage * *in.nt / g / 365.0;
        break;
    default:
        if (in.menge && in.nt)
            f.MengeN_ha = *in.menge * *in.nt;
        break;
    }
    // Without a size, MengeN equals the per-hectare figure (times 1), while MengeNH4N becomes 0.
    f.MengeN = f.MengeN_ha * (hasSize ? g : 1.0);
    if (in.menge && in.nh4n)
        f.MengeNH4N_ha = *in.menge * *in.nh4n;
    f.MengeNH4N = hasSize ? f.MengeNH4N_ha * g : 0.0;
    // The phosphate total needs a positive size and a P content. Grazing uses animals and days
    // over 365 without the size; other categories use P × size × amount, where a missing or
    // non-positive amount counts as 0; e.g. P 2, 3 ha and amount 10 give 60.
    if (hasSize && g > 0 && in.p) {
        if (in.kategorie == Beweidung)
            f.P_Menge = *in.p * in.weideTiere.value_or(0) * in.weideTage.value_or(0) / 365.0;
        else
            f.P_Menge = *in.p * g * (in.menge && *in.menge > 0 ? *in.menge : 0.0);
    }
    f.P2O5_Menge = OrdinanceRules::P2O5OfP(f.P_Menge);
    return f;
}

QString YesNo(bool yes)
{
    return yes ? QStringLiteral("Ja") : QStringLiteral("Nein");
}

QString RecordRow::Nitratgebiet() const
{
    return YesNo(OrdinanceRules::IsNitrateArea(BewirtschaftungsAuflagen));
}

QString RecordRow::PhosphatgebietText() const
{
    // Only the stored value 2 counts as a phosphate area; every other value gives "Nein".
    return YesNo(Phosphatgebiet == 2);
}

QString RecordRow::SonstigDuengebeschraenkungText() const
{
    return YesNo(SonstigDuengebeschraenkung);
}

namespace {
// Keeps a missing value apart from 0, so that ComputeFigures can skip a term whose input is null.
std::optional<double> optionalNumber(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toDouble();
}

QDate dateOf(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QDate();
    // The stored form begins with the ISO date; reading only that spares a time-zone lookup per row.
    const QString text = v.toString();
    const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
    // When the first ten characters are not an ISO date, the whole text goes to ParseSqlDate.
    return date.isValid() ? date : ParseSqlDate(text).date();
}

// The column order here is the order in which readRow reads. A column added, removed or moved here
// needs the same change there. The ORDER BY 6, 7, 10, 1 in FieldRecords refers to these positions:
// Datum, Kategorie, DngGrpNummer and ID. Every caller binds :f.
const char *const kSelect =
    "SELECT D.ID, D.BetriebsNr, D.Jahr, D.Parzelle, D.ProbenID, D.Datum, D.Kategorie, D.DngNummer, D.Dng, "
    "D.DngGrpNummer, D.GruppeNr, D.TaVerfNr, D.IsLegumPauschal, D.Herkunft_Nr, D.IstHerbstDuengung, D.Menge, D.NT, "
    "D.NH4N, D.P, D.P2O5, D.TM, D.WeideTiere, D.WeideTage, D.Leguminosenanteil, D.N_Bindung_ha, "
    "D.N_Bindung_ha_gr10P, D.N_Bindung_dt_FM, D.N_Bindung_dt_FM_gr10P, D.Nges, D.Nverf, D.Pges, "
    "S.Feldblock, S.SchlagNr, S.SchlagName, S.Groesse, S.BewirtschaftungsAuflagen, S.Phosphatgebiet, "
    "S.SonstigDuengebeschraenkung, A.Kultur, A.Jahr, A.HauptfruchtNummer "
    // A record keeps its place in the lists even when its crop or field were lost: the field is joined by the
    // record's own keys, which are the crop's field wherever the crop exists.
    "FROM Dung D LEFT JOIN Anbau A ON A.ID = D.ProbenID AND A.BetriebsNr = D.BetriebsNr "
    "LEFT JOIN Schlag S ON S.BetriebsNr = D.BetriebsNr AND S.Jahr = D.Jahr AND S.Parzelle = D.Parzelle "
    "WHERE D.BetriebsNr = :f";

RecordRow readRow(const SqlStatement &s)
{
    RecordRow r;
    int i = 0;
    // Each call consumes the next column, so the statements below must follow kSelect exactly.
    auto next = [&] { return s.value(i++); };
    r.ID = next().toInt();
    r.BetriebsNr = next().toInt();
    r.Jahr = next().toInt();
    r.Parzelle = next().toInt();
    r.ProbenID = next().toInt();
    r.Datum = dateOf(next());
    r.Kategorie = next().toInt();
    r.DngNummer = next().toInt();
    r.Dng = next().toString();
    r.DngGrpNummer = next().toInt();
    r.GruppeNr = next().toInt();
    r.TaVerfNr = next().toInt();
    r.IsLegumPauschal = next().toInt();
    r.Herkunft_Nr = next().toInt();
    r.IstHerbstDuengung = next().toInt() != 0;
    RecordInputs in;
    in.kategorie = r.Kategorie;
    in.isLegumPauschal = r.IsLegumPauschal;
    // Amounts, contents and grazing inputs stay optional in RecordInputs for the computation,
    // while the row keeps 0 for display.
    in.menge = optionalNumber(next());
    in.nt = optionalNumber(next());
    in.nh4n = optionalNumber(next());
    in.p = optionalNumber(next());
    r.Menge = in.menge.value_or(0);
    r.NT = in.nt.value_or(0);
    r.NH4N = in.nh4n.value_or(0);
    r.P = in.p.value_or(0);
    r.P2O5 = next().toDouble();
    r.TM = next().toDouble();
    in.weideTiere = optionalNumber(next());
    in.weideTage = optionalNumber(next());
    r.WeideTiere = in.weideTiere.value_or(0);
    // The grazing days are truncated to an int.
    r.WeideTage = int(in.weideTage.value_or(0));
    in.leguminosenanteil = r.Leguminosenanteil = next().toDouble();
    in.nBindungHa = next().toDouble();
    in.nBindungHaGr10P = next().toDouble();
    in.nBindungDtFM = next().toDouble();
    in.nBindungDtFMGr10P = next().toDouble();
    r.Nges = next().toDouble();
    r.Nverf = next().toDouble();
    r.Pges = next().toDouble();
    r.Feldblock = next().toString();
    r.SchlagNr = next().toInt();
    r.SchlagName = next().toString();
    in.groesse = r.Groesse = optionalNumber(next());
    r.BewirtschaftungsAuflagen = next().toInt();
    r.Phosphatgebiet = next().toInt();
    r.SonstigDuengebeschraenkung = next().toInt() != 0;
    r.Kultur = next().toString();
    const QVariant cropYear = next();
    // Uses the crop's year from Anbau, or the record's own year when no crop was joined; e.g.
    // "2024 Silomais".
    r.KulturMitJahr = QStringLiteral("%1 %2").arg(cropYear.isNull() ? r.Jahr : cropYear.toInt()).arg(r.Kultur);
    r.HauptfruchtNummer = next().toInt();

    r.figures = ComputeFigures(in);
    // Legumes count in their record year, all others in the year of their date. A record with an
    // invalid date outside the legume category keeps the default of Berechnungsjahr.
    if (r.Kategorie == Leguminosen)
        r.Berechnungsjahr = r.Jahr;
    else if (r.Datum.isValid())
        r.Berechnungsjahr = r.Datum.year();
    // Mineral and legume amounts are stored in dt and converted to t: 25 dt gives 2.5.
    r.Menge_t = r.Kategorie == Mineral || r.Kategorie == Leguminosen ? r.Menge * 0.10 : r.Menge;
    const double g = r.Groesse.value_or(0);
    // A zero or missing size leaves both per-hectare phosphate values at their defaults instead of
    // dividing.
    if (g != 0) {
        r.P_Menge_Ha = r.figures.P_Menge / g;
        r.P2O5_Menge_Ha = OrdinanceRules::P2O5OfP(r.figures.P_Menge) / g;
    }
    return r;
}

std::vector<RecordRow> run(TADOModConnection &c, const QString &sql, const SqlParams &params)
{
    SqlStatement stmt(c.handle(), sql);
    stmt.bind(params);
    std::vector<RecordRow> rows;
    // The rows keep the order in which the statement returns them.
    while (stmt.step())
        rows.push_back(readRow(stmt));
    return rows;
}
} // namespace

std::vector<RecordRow> FieldRecords(TADOModConnection &c, int farm, int year)
{
    // Each half extends kSelect's WHERE clause with AND, and the ORDER BY applies to the combined
    // result. The date window starts at YearStartText(year) inclusive and ends at the next year's
    // start exclusive. IFNULL keeps records with a null category in the second half, since NULL <>
    // 3 would drop them.
    std::vector<RecordRow> rows =
        run(c,
            // The legume records of the crop year and the other records of the calendar year, each read
            // through its own index; ordered by date, category, group and identity.
            QLatin1String(kSelect) + QStringLiteral(" AND D.Kategorie = 3 AND D.Jahr = :j UNION ALL ") +
                QLatin1String(kSelect) +
                QStringLiteral(" AND IFNULL(D.Kategorie, 0) <> 3 AND D.Datum >= :von AND D.Datum < :bis "
                               "ORDER BY 6, 7, 10, 1"),
            {{QStringLiteral(":f"), farm},
             {QStringLiteral(":j"), year},
             {QStringLiteral(":von"), YearStartText(year)},
             {QStringLiteral(":bis"), YearStartText(year + 1)}});
    // Field names in German order (umlauts with their base letter); each distinct name is compared once
    // rather than every record pair.
    QStringList names;
    for (const RecordRow &r : rows)
        names << r.SchlagName;
    names.removeDuplicates();
    // Sorting once and looking up each name's rank replaces the costly German comparison in the
    // record sort with a plain integer comparison.
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return GermanNameCompare(a, b) < 0; });
    QHash<QString, qsizetype> rank;
    for (qsizetype i = 0; i < names.size(); ++i)
        rank.insert(names[i], i);
    // The sort is stable, so records of the same field name keep the SQL order of date, category,
    // group and ID.
    std::stable_sort(rows.begin(), rows.end(), [&](const RecordRow &a, const RecordRow &b) {
        return rank.value(a.SchlagName) < rank.value(b.SchlagName);
    });
    return rows;
}

std::vector<RecordRow> DetailRecords(TADOModConnection &c, int farm)
{
    return run(c, QLatin1String(kSelect) + QStringLiteral(" ORDER BY D.Kategorie, D.Datum, D.Parzelle, D.ID"),
               {{QStringLiteral(":f"), farm}});
}

const std::vector<DetailSection> &DetailSections()
{
    // Built once, on the first call; the numbers are the sections that InSection accepts.
    static const std::vector<DetailSection> sections{
        {1, QStringLiteral("Mineralische Düngemittel")},
        {2, QStringLiteral("Wirtschaftsdünger tierischer Herkunft")},
        {3, QStringLiteral("Sonstige organische Düngemittel")},
        {4, QStringLiteral("Stickstoffbindung Leguminosen")},
        {5, QStringLiteral("Weidehaltung")},
        {6, QStringLiteral("Sonstige Stoffe, Substrate, Hilfsmittel")},
    };
    return sections;
}

// Checks the year and the nitrate-area filter first. Organic records split by group: groups below
// 5 go to section 2, groups 5 and up to section 3, the same split that Assignment makes with > 4.
// Any other section number matches nothing.
bool InSection(const RecordRow &row, int section, int year, bool nitrateAreaOnly)
{
    if (row.Berechnungsjahr != year)
        return false;
    if (nitrateAreaOnly && !OrdinanceRules::IsNitrateArea(row.BewirtschaftungsAuflagen))
        return false;
    switch (section) {
    case 1:
        return row.Kategorie == Mineral;
    case 2:
        return row.Kategorie == Organisch && row.DngGrpNummer < 5;
    case 3:
        return row.Kategorie == Organisch && row.DngGrpNummer >= 5;
    case 4:
        return row.Kategorie == Leguminosen;
    case 5:
        return row.Kategorie == Beweidung;
    case 6:
        return row.Kategorie == AndereStoffe;
    default:
        return false;
    }
}

std::vector<RecordRow> SectionRows(const std::vector<RecordRow> &rows, int section, int year, bool nitrateAreaOnly)
{
    std::vector<RecordRow> out;
    for (const RecordRow &r : rows)
        if (InSection(r, section, year, nitrateAreaOnly))
            out.push_back(r);
    return out;
}

QString CategoryLabel(int kategorie)
{
    switch (kategorie) {
    case Mineral:
        return QStringLiteral("Min.-D.");
    case Organisch:
        return QStringLiteral("Org.-D.");
    case Leguminosen:
        return QStringLiteral("Legum.N.");
    case Beweidung:
        return QStringLiteral("Weide");
    case AndereStoffe:
        return QStringLiteral("And. Stoffe");
    default:
        return QString();
    }
}

QString Assignment(int kategorie, int dngGrpNummer)
{
    switch (kategorie) {
    case Mineral:
        return QStringLiteral("Mineralische Düngemittel");
    case Organisch:
        return dngGrpNummer > 4 ? QStringLiteral("sonstige organische Düngemittel")
                                : QStringLiteral("Wirtschaftsdünger tierischer Herkunft");
    case Leguminosen:
        return QStringLiteral("N-Bindung Leguminosen");
    case Beweidung:
        return QStringLiteral("Weidehaltung");
    case AndereStoffe:
        return QStringLiteral("Sonstige Stoffe");
    default:
        return QString();
    }
}

QString OrganicKindLabel(int taVerfNr)
{
    static const char *const labels[] = {
        "Gülle Rind",          "Gülle Schwein",       "Gülle Geflügel",        "Festmist Rind",
        "Festmist Schwein",    "Festmist Geflügel",   "Festmist Andere",       "Jauche Rind",
        "Jauche Schwein",      "Jauche Geflügel",     "Geflügelkot (trocken)", "Geflügelkot (flüssig)",
        "Gärr. fl. pflanzl.",  "Klärschlamm flüssig", "Klärschlammkompost",    "Frischkomposte",
        "Bioabfallkompost",    "Fertigkompost",       "alle anderen",          "Grünschnittkompost",
        "Gärr. fl. tierisch",  "Gärr. fest tierisch", "Gärr. fl. sonstige",    "Gärr. fest sonstige",
        "Gärr. fest pflanzl.", "Klärschlamm fest"};
    // Numbers 1 to 26 pick the label at taVerfNr - 1; any other number gives an empty text.
    if (taVerfNr < 1 || taVerfNr > int(std::size(labels)))
        return QString();
    return QString::fromUtf8(labels[taVerfNr - 1]);
}

// For minerals, groups 4 and 7 both give Mg-Dünger and 999 gives "eigene". For legumes, only the
// flag value 1 means "flächenbezogen". Unknown groups give an empty text.
QString KindCode(int kategorie, int gruppeNr, int taVerfNr, int isLegumPauschal)
{
    switch (kategorie) {
    case Mineral:
        switch (gruppeNr) {
        case 1:
            return QStringLiteral("N-Dünger");
        case 2:
            return QStringLiteral("P-Dünger");
        case 3:
            return QStringLiteral("K-Dünger");
        case 4:
        case 7:
            return QStringLiteral("Mg-Dünger");
        case 5:
            return QStringLiteral("Kalk-Dünger");
        case 6:
            return QStringLiteral("Mehrnährstoffdünger");
        case 8:
            return QStringLiteral("S-Dünger");
        case 999:
            return QStringLiteral("eigene");
        default:
            return QString();
        }
    case Organisch:
        return OrganicKindLabel(taVerfNr);
    case Leguminosen:
        return isLegumPauschal == 1 ? QStringLiteral("flächenbezogen") : QStringLiteral("mengenbezogen");
    case Beweidung:
        switch (gruppeNr) {
        case 1:
            return QStringLiteral("Milchkühe");
        case 2:
            return QStringLiteral("sonstige Rinder");
        case 3:
            return QStringLiteral("Schweine");
        case 4:
            return QStringLiteral("Geflügel");
        case 5:
            return QStringLiteral("Pferde");
        case 6:
            return QStringLiteral("alle anderen");
        default:
            return QString();
        }
    case AndereStoffe:
        switch (gruppeNr) {
        case 1:
            return QStringLiteral("Pflanzenhilfstoffe");
        case 2:
            return QStringLiteral("Kultursubstrate");
        case 3:
            return QStringLiteral("Bodenhilfstoffe");
        case 4:
            return QStringLiteral("Abfälle z. Beseitigung");
        default:
            return QString();
        }
    default:
        return QString();
    }
}

QString KindCode(const RecordRow &row)
{
    return KindCode(row.Kategorie, row.GruppeNr, row.TaVerfNr, row.IsLegumPauschal);
}

// Any other number, including 0, gives "undefiniert" rather than an empty text.
QString SourceText(int herkunftNr)
{
    switch (herkunftNr) {
    case 1:
        return QStringLiteral("Richtwert");
    case 2:
        return QStringLiteral("Analyse");
    case 3:
        return QStringLiteral("Deklaration");
    default:
        return QStringLiteral("undefiniert");
    }
}

// Organic and other materials share t/m³; an unknown category gives an empty text.
QString AmountUnit(int kategorie)
{
    switch (kategorie) {
    case Mineral:
        return QStringLiteral("dt");
    case Organisch:
    case AndereStoffe:
        return QStringLiteral("t/m³");
    case Leguminosen:
        return QStringLiteral("dt FM");
    case Beweidung:
        return QStringLiteral("n/d");
    default:
        return QString();
    }
}

} // namespace RecordQueries
