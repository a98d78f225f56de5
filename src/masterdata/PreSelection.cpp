/*
 * Builds the SQL and the row edits behind the pre-selection window: the list query and filter text
 * for each page, bulk choice updates, yield checks and conversions, and the preparation of own
 * fertilizers and substances before and after they are saved. Functions that take a TADODataSetMod
 * act on its current row and leave posting to the caller, except ToggleCrop and ToggleChoice,
 * which post themselves. Choose and ChooseAndClose repeat the window's toggling on a fresh dataset
 * inside a transaction and answer a message instead of showing one. UpdateRecordsFromMasterData is
 * the closing step and calls into FarmMasterData.
 */
#include "masterdata/PreSelection.h"

#include "masterdata/FarmMasterData.h"
#include "rules/OrdinanceRules.h"
#include "store/DatabaseError.h"
#include "store/Dialogs.h"
#include "store/NutrientRules.h"
#include "store/TADODataSetMod.h"
#include "store/TADOModConnection.h"
#include "store/TextHelpers.h"

#include <cmath>
#include <vector>

namespace PreSelection {

// Only crops with a positive yield level are listed, and a row without a crop name is kept only
// when its InvekosNummer is 999. Rows are sorted by group, then by name with the DE collation.
QString CropQuery(int farm)
{
    return QStringLiteral(
               "select * from S_KulturenNP where BetriebsNr = %1 and Ertragsniveau > 0 and (Kultur is not null or "
               "InvekosNummer = 999) order by Kulturgruppe, Kultur collate DE")
        .arg(farm);
}

// One farm's mineral fertilizers, ordered by group number and then by name.
QString MineralQuery(int farm)
{
    return QStringLiteral(
               "select * from S_MinDung where BetriebsNr = %1 order by DuengerGruppeNr, Duengemittel collate DE")
        .arg(farm);
}

// IFNULL treats a missing OEKO_GRUPPE as 1. Index 0 hides rows with group 0. Index 1 hides rows
// with 1 and rows with null. Index 2 hides only rows whose group is 2, so rows with 0, 1 and null
// all show.
QString OrganicQuery(int farm, int management)
{
    // The radio index 0 shows the conventional values (OEKO_GRUPPE 1), 1 the organic ones (0), 2 all.
    return QStringLiteral("select * from S_OrgDung where BetriebsNr = %1 and IFNULL(OEKO_GRUPPE, 1) <> %2")
        .arg(farm)
        .arg(management);
}

// Any management other than 1 answers empty without a query. The count uses the same condition
// that OrganicQuery uses for management 1, so the note appears when the organic view would list no
// rows.
QString OrganicListNote(TADOModConnection &connection, int farm, int management)
{
    if (management != 1)
        return QString();
    const int rows = connection
                         .ScalarValue(QStringLiteral("select count(*) from S_OrgDung where BetriebsNr = :f and "
                                                     "IFNULL(OEKO_GRUPPE, 1) <> 1"),
                                      {{QStringLiteral(":f"), farm}})
                         .toInt();
    if (rows > 0)
        return QString();
    return QStringLiteral(
        "Für den ökologischen Landbau sind keine Richtwerte hinterlegt. Bitte unter „Bewirtschaftung“ "
        "„Alle“ wählen oder mit „eigenen anlegen“ einen eigenen Dünger (Art der Erzeugung „ökologisch“) "
        "erfassen.");
}

QString OtherQuery(int farm)
{
    return QStringLiteral("select * from S_AndereStoffe where BetriebsNr = %1").arg(farm);
}

// The animals are limited by a 0/1 flag column chosen here. DueV is used unless bundesland is 12
// and tierauswahl is 1, 2 or 4; for example, bundesland 12 with tierauswahl 3 still uses DueV. The
// column name goes into the statement as text.
QString AnimalQuery(int farm, int bundesland, int tierauswahl)
{
    QString flag = QStringLiteral("DueV");
    if (bundesland == 12) {
        if (tierauswahl == 1)
            flag = QStringLiteral("TB_Foerderung");
        else if (tierauswahl == 2)
            flag = QStringLiteral("Fuetterung");
        else if (tierauswahl == 4)
            flag = QStringLiteral("Tierauswahl");
    }
    return QStringLiteral(
               "select * from S_Tiere where BetriebsNr = %1 and %2 = 1 order by TIERGRUPPE_NR, TIERART collate DE")
        .arg(farm)
        .arg(flag);
}

// Gruppe_TA joins the trimmed Gruppe and TaVerf with one space between them; the organic detail's
// lookup box shows it as an origin's display text.
QString OriginQuery()
{
    return QStringLiteral("select *, trim(Gruppe) || ' ' || trim(TaVerf) as Gruppe_TA from S_OD_AusbringVerlusteNP");
}

// The filter builders answer an empty string for group 0 or below, and callers treat that as no
// filter.
QString CropFilter(int group)
{
    return group > 0 ? QStringLiteral("FRU_ARTGRNR = %1").arg(group) : QString();
}

QString MineralFilter(int group)
{
    return group > 0 ? QStringLiteral("DuengerGruppeNr = %1").arg(group) : QString();
}

// 999 selects own organic fertilizers by IstEigen instead of by group number, so own rows show
// under "Eigene" whatever group they were given.
QString OrganicFilter(int group)
{
    if (group == 999)
        return QStringLiteral("IstEigen = 1");
    return group > 0 ? QStringLiteral("OrgDngGrpNummer_Temp = %1").arg(group) : QString();
}

QString AnimalFilter(int group)
{
    return group > 0 ? QStringLiteral("TIERGRUPPE_NR = %1").arg(group) : QString();
}

QString ChosenFilter()
{
    return QStringLiteral("Auswahl = 1");
}

namespace {
// Maps a page to its table; the empty fallback after the switch is reached only for a value
// outside the enum.
QString tableOf(Page page)
{
    switch (page) {
    case Page::Crops:
        return QStringLiteral("S_KulturenNP");
    case Page::Mineral:
        return QStringLiteral("S_MinDung");
    case Page::Organic:
        return QStringLiteral("S_OrgDung");
    case Page::Other:
        return QStringLiteral("S_AndereStoffe");
    case Page::Animals:
        return QStringLiteral("S_Tiere");
    }
    return QString();
}
} // namespace

// The filter is wrapped in parentheses so that an "or" inside it cannot widen the update beyond
// BetriebsNr. The window passes the same text its dataset is filtered with, so the update covers
// the farm's rows that match the current filter button. NotifyTableChanged runs even when the
// update failed.
bool SetAllChoices(TADOModConnection &c, Page page, int farm, const QString &filter, bool chosen)
{
    QString where = QStringLiteral("BetriebsNr = :f");
    if (!filter.trimmed().isEmpty())
        where += QStringLiteral(" and (") + filter + QLatin1Char(')');
    const bool ok = c.ExecSQL(
        QStringLiteral("UPDATE %1 SET Auswahl = %2 WHERE %3").arg(tableOf(page)).arg(chosen ? 1 : 0).arg(where),
        {{QStringLiteral(":f"), farm}});
    c.NotifyTableChanged(tableOf(page));
    return ok;
}

// Returns true without changing anything when the farm has no DuengeJahr row. Crops are only
// added: those grown as main crop in Anbau or named as previous or following crop in Schlag, and
// existing choices stay. Fertilizers and animals are first cleared, then chosen from Dung by the
// page's category and key column. The Other page returns true unchanged.
bool ChooseUsed(TADOModConnection &c, Page page, int farm)
{
    if (!c.RecordExists(QStringLiteral("DuengeJahr"), QString(), QStringLiteral("BetriebsNr = :f"),
                        {{QStringLiteral(":f"), farm}}))
        return true;
    const SqlParams p{{QStringLiteral(":f"), farm}};
    if (page == Page::Crops) {
        const bool ok = c.ExecSQL(
            QStringLiteral(
                "UPDATE S_KulturenNP SET Auswahl = 1 WHERE BetriebsNr = :f AND (FA_NR IN (SELECT HauptfruchtNummer "
                "FROM Anbau WHERE BetriebsNr = :f) OR FA_NR IN (SELECT Vorfrucht FROM Schlag WHERE BetriebsNr = :f) "
                "OR FA_NR IN (SELECT Folgefrucht_1 FROM Schlag WHERE BetriebsNr = :f) OR FA_NR IN (SELECT "
                "Folgefrucht_2 FROM Schlag WHERE BetriebsNr = :f))"),
            p);
        c.NotifyTableChanged(tableOf(page));
        return ok;
    }
    int category = 0;
    QString key;
    switch (page) {
    case Page::Mineral:
        category = 1, key = QStringLiteral("DuengeMittelNr");
        break;
    case Page::Organic:
        category = 2, key = QStringLiteral("OrgDngNummer");
        break;
    case Page::Animals:
        category = 4, key = QStringLiteral("TA_NR");
        break;
    default:
        return true;
    }
    // The choosing update runs only after the clearing update succeeded.
    const bool ok =
        c.ExecSQL(QStringLiteral("UPDATE %1 SET Auswahl = 0 WHERE BetriebsNr = :f").arg(tableOf(page)), p) &&
        c.ExecSQL(QStringLiteral(
                      "UPDATE %1 SET Auswahl = 1 WHERE BetriebsNr = :f AND %2 IN (SELECT DngNummer FROM Dung WHERE "
                      "BetriebsNr = :f AND Kategorie = %3)")
                      .arg(tableOf(page), key)
                      .arg(category),
                  p);
    c.NotifyTableChanged(tableOf(page));
    return ok;
}

// The bounds come from OrdinanceRules for the crop's yield level and are shown rounded.
QString YieldRangeMessage(double e)
{
    return QStringLiteral(
               "Das eingegebene Ertragsniveau liegt außerhalb des zulässigen Bereichs von %1 dt/ha bis %2 dt/ha.")
        .arg(FormatRounded(OrdinanceRules::YieldRangeLow(e)), FormatRounded(OrdinanceRules::YieldRangeHigh(e)));
}

// Zero always passes, so clearing a yield is never refused. A nonzero value outside the range
// shows the message and answers 0, which callers write back into the field.
double AcceptedYield(double yield, double e)
{
    if (yield == 0 || OrdinanceRules::YieldInRange(yield, e))
        return yield;
    ShowInfo(YieldRangeMessage(e));
    return 0;
}

// Looks up every partner rule for the page whose source matches the edited field, ignoring case,
// and writes value × factor into each target field. Crops and Animals have no rules and the
// organic page has no K rules, so such edits change nothing. The organic P rule fills both P2O5
// and P2O5_Gehalt.
void FollowNutrient(Page page, TADODataSetMod &list, const QString &field)
{
    using namespace OrdinanceRules;
    struct Partner
    {
        Page page;
        const char *from;
        std::vector<const char *> to;
        double factor;
    };
    // Static, so it is built once; the factors are the conversion constants from OrdinanceRules.
    static const Partner partners[] = {
        {Page::Mineral, "P", {"P2O5"}, P2O5PerP},
        {Page::Mineral, "P2O5", {"P"}, PPerP2O5},
        {Page::Mineral, "K", {"K2O"}, K2OPerK},
        {Page::Mineral, "K2O", {"K"}, KPerK2O},
        {Page::Organic, "P", {"P2O5", "P2O5_Gehalt"}, P2O5PerP},
        {Page::Organic, "P2O5_Gehalt", {"P"}, PPerP2O5},
        {Page::Other, "P", {"P2O5"}, P2O5PerP},
        {Page::Other, "P2O5", {"P"}, PPerP2O5},
    };
    for (const Partner &p : partners) {
        if (p.page != page || field.compare(QLatin1String(p.from), Qt::CaseInsensitive) != 0)
            continue;
        // The source is read once, before any write, so every target gets the value as entered.
        const double value = list.FieldByName(field)->AsFloat();
        for (const char *to : p.to)
            list.FieldByName(QString::fromLatin1(to))->setAsFloat(value * p.factor);
    }
}

// Kulturgruppe 2 asks for dry matter and any other group for fresh mass, matching the unit column
// the window shows.
QString YieldQuestion(const QString &kultur, int kulturgruppe)
{
    return QStringLiteral("Bitte den betrieblichen Durchschnittsertrag der letzten 5 Jahre für ") + kultur.trimmed() +
           (kulturgruppe == 2 ? QStringLiteral(" in dt/ha Trockenmasse eingeben!")
                              : QStringLiteral(" in dt/ha Frischmasse eingeben!"));
}

// Dividing by 0.2 multiplies by 5, and the result is rounded to an integer: 80 dt dry matter gives
// 400, and 81 gives 405.
int FreshMassFromDry(double dry)
{
    return int(std::nearbyint(dry / 0.2));
}

// 400 gives 80 and 403 gives 80.6, which rounds to 81. The result is a whole number of dt, so a
// fresh value that is not a multiple of 5 does not come back unchanged: 403 becomes 81, which
// shows as 405.
double DryFromFreshMass(double fresh)
{
    return std::nearbyint(fresh * 0.2);
}

// Empty lists are ignored. A row that becomes chosen, is not in group 750 and has no yield yet
// asks for one. An answer outside the range shows the message and leaves TatsErtrag at 0, yet the
// row stays chosen. The row is then prepared like any crop row and posted.
void ToggleCrop(TADODataSetMod &crops, int year)
{
    if (crops.IsEmpty())
        return;
    crops.Edit();
    TField *choice = crops.FieldByName(QStringLiteral("Auswahl"));
    const bool chosen = !choice->AsBoolean();
    choice->setAsBoolean(chosen);
    if (chosen && crops.FieldByName(QStringLiteral("FRU_ARTGRNR"))->AsInteger() != 750 &&
        crops.FieldByName(QStringLiteral("TatsErtrag"))->AsFloat() == 0) {
        const int answer = AskInteger(YieldQuestion(crops.FieldByName(QStringLiteral("Kultur"))->AsString(),
                                                    crops.FieldByName(QStringLiteral("Kulturgruppe"))->AsInteger()));
        const double e = crops.FieldByName(QStringLiteral("Ertragsniveau"))->AsFloat();
        if (!OrdinanceRules::YieldInRange(answer, e))
            ShowInfo(YieldRangeMessage(e));
        else
            crops.FieldByName(QStringLiteral("TatsErtrag"))->setAsFloat(answer);
    }
    PrepareCropRow(crops, year);
    crops.Post();
}

// Copies the yield into the two-digit year column; for example, year 2023 writes TatsErtrag_23.
// Outside 2018–2030, or with no yield, nothing is copied, and a zero yield leaves an existing year
// value as it is.
void PrepareCropRow(TADODataSetMod &crops, int year)
{
    const double yield = crops.FieldByName(QStringLiteral("TatsErtrag"))->AsFloat();
    if (yield > 0 && year >= 2018 && year <= 2030)
        crops.FieldByName(QStringLiteral("TatsErtrag_%1").arg(year % 100, 2, 10, QLatin1Char('0')))->setAsFloat(yield);
}

// Flips Auswahl of the current row and posts it at once; empty lists are ignored.
void ToggleChoice(TADODataSetMod &list)
{
    if (list.IsEmpty())
        return;
    list.Edit();
    TField *choice = list.FieldByName(QStringLiteral("Auswahl"));
    choice->setAsBoolean(!choice->AsBoolean());
    list.Post();
}

// PrepareMineralRow, DeleteOwn, MineralFilter(999) and the detail panel's read-only check all
// recognise an own fertilizer by group 999. The row is left in insert state for the user to fill
// in and save.
void AppendOwnMineral(TADODataSetMod &m, int farm)
{
    m.Append();
    m.FieldByName(QStringLiteral("BetriebsNr"))->setAsInteger(farm);
    m.FieldByName(QStringLiteral("DuengerGruppeNr"))->setAsInteger(999);
    m.FieldByName(QStringLiteral("DuengerGruppe"))->setAsString(QStringLiteral("eigene"));
    m.FieldByName(QStringLiteral("Auswahl"))->setAsBoolean(true);
}

namespace {
// Prefixes the trimmed name with one underscore: "Kalk " becomes "_Kalk", and "_Kalk" stays as it
// is.
void underscoreName(TADODataSetMod &ds, const QString &field)
{
    TField *name = ds.FieldByName(field);
    if (!name->AsString().startsWith(QLatin1Char('_')))
        name->setAsString(QLatin1Char('_') + name->AsString().trimmed());
}
} // namespace

void PrepareMineralRow(TADODataSetMod &m)
{
    if (m.FieldByName(QStringLiteral("DuengerGruppeNr"))->AsInteger() == 999)
        underscoreName(m, QStringLiteral("Duengemittel"));
}

// Every row still without a fertilizer number gets its own ID. There is no BetriebsNr condition,
// so this covers every farm's rows. Entries, Choose and ChooseUsed address fertilizers by this
// number.
void AfterMineralSaved(TADOModConnection &c)
{
    c.ExecSQLQuiet(QStringLiteral("UPDATE S_MinDung SET DuengeMittelNr = ID WHERE IFNULL(DuengeMittelNr, 0) = 0"));
    c.NotifyTableChanged(QStringLiteral("S_MinDung"));
}

// OEKO_GRUPPE follows the year: 0 in an organic year and 1 otherwise, so the new row matches the
// management view the window opens with. IstEigen 1 marks the row as own for OrganicFilter(999),
// DeleteOwn and the detail panel.
void AppendOwnOrganic(TADODataSetMod &o, int farm, bool organicYear)
{
    o.Append();
    o.FieldByName(QStringLiteral("BetriebsNr"))->setAsInteger(farm);
    o.FieldByName(QStringLiteral("OrgDngGrpNummer_Temp"))->setAsInteger(999);
    o.FieldByName(QStringLiteral("OEKO_GRUPPE"))->setAsInteger(organicYear ? 0 : 1);
    o.FieldByName(QStringLiteral("Auswahl"))->setAsBoolean(true);
    o.FieldByName(QStringLiteral("IstEigen"))->setAsInteger(1);
}

// Copies fifteen values of the current origin row into the current organic row, putting it into
// edit state if needed. TaVerfNr goes to both TaVerfNr and TaVerfNrNeu, and Gruppe goes to both
// OrgDngGrp and Gruppe. A closed or empty origins set, such as one filtered to a group without
// origins, changes nothing.
void ApplyOrigin(TADODataSetMod &o, const TADODataSetMod &origins)
{
    if (!origins.Active() || origins.IsEmpty())
        return;
    EditIfBrowsing(o);
    auto copy = [&](const char *to, const char *from) {
        o.FieldByName(QString::fromLatin1(to))->setValue(origins.FieldByName(QString::fromLatin1(from))->Value());
    };
    copy("TaVerfNr", "TaVerfNr");
    copy("TierartVerfahrenGrp", "TaVerf");
    copy("OrgDngGrp", "Gruppe");
    copy("Abzug", "Abzug");
    copy("Rest", "Rest");
    copy("D_Kuerzel", "D_Kuerzel");
    copy("Aufbringverluste", "Aufbringverluste");
    copy("Aufbringverluste2020", "Aufbringverluste2020");
    copy("IstPflanzlich", "IstPflanzlich");
    copy("Gruppe", "Gruppe");
    copy("GruppeNr", "GruppeNr");
    copy("Biogasverluste", "Biogasverluste");
    copy("TaVerfNrNeu", "TaVerfNr");
    copy("N_AnrechenbarAL", "N_AnrechenbarAL");
    copy("N_AnrechenbarGL", "N_AnrechenbarGL");
    o.FieldByName(QStringLiteral("IstEigen"))->setAsInteger(1);
}

// The two ...Wert fields are NT times the percentage in N_AnrechenbarAL or N_AnrechenbarGL: NT 5
// with 60 gives 3.0. Own rows, marked by 999 in OrgDngGrpNummer_Temp, also get the underscore
// prefix.
void PrepareOrganicRow(TADODataSetMod &o)
{
    if (o.FieldByName(QStringLiteral("OrgDngGrpNummer_Temp"))->AsInteger() == 999)
        underscoreName(o, QStringLiteral("OrgDng"));
    const double nt = o.FieldByName(QStringLiteral("NT"))->AsFloat();
    o.FieldByName(QStringLiteral("N_AnrechenbarALWert"))
        ->setAsFloat(nt * o.FieldByName(QStringLiteral("N_AnrechenbarAL"))->AsFloat() * 0.01);
    o.FieldByName(QStringLiteral("N_AnrechenbarGLWert"))
        ->setAsFloat(nt * o.FieldByName(QStringLiteral("N_AnrechenbarGL"))->AsFloat() * 0.01);
}

// Like AfterMineralSaved: numberless rows take their ID as OrgDngNummer, across all farms.
void AfterOrganicSaved(TADOModConnection &c)
{
    c.ExecSQLQuiet(QStringLiteral("UPDATE S_OrgDung SET OrgDngNummer = ID WHERE IFNULL(OrgDngNummer, 0) = 0"));
    c.NotifyTableChanged(QStringLiteral("S_OrgDung"));
}

// Kinds 1 to 4 match the window's creator buttons; any other kind answers an empty name.
QString SubstanceKindName(int kind)
{
    switch (kind) {
    case 1:
        return QStringLiteral("Pflanzenhilfsstoffe");
    case 2:
        return QStringLiteral("Kultursubstrate");
    case 3:
        return QStringLiteral("Bodenhilfsstoffe");
    case 4:
        return QStringLiteral("Abfälle Beseitigung");
    }
    return QString();
}

// The next number is one above the highest StoffNr in the whole table, not only this farm's, and
// it is read before Append.
void AppendSubstance(TADODataSetMod &other, TADOModConnection &c, int farm, int kind)
{
    const int next = int(c.MaxOf(QStringLiteral("S_AndereStoffe"), QStringLiteral("StoffNr"), QString())) + 1;
    other.Append();
    other.FieldByName(QStringLiteral("BetriebsNr"))->setAsInteger(farm);
    other.FieldByName(QStringLiteral("StoffNr"))->setAsInteger(next);
    other.FieldByName(QStringLiteral("StoffGruppeNr"))->setAsInteger(kind);
    other.FieldByName(QStringLiteral("StoffGruppe"))->setAsString(SubstanceKindName(kind));
}

// Every other substance counts as own. Mineral ones count when in group 999, organic ones when
// IstEigen is 1, and crops and animals never. Answers false for an empty list, a row that is not
// own or a declined question, and true only after Delete.
bool DeleteOwn(TADODataSetMod &list, Page page)
{
    if (list.IsEmpty())
        return false;
    bool own = page == Page::Other;
    if (page == Page::Mineral)
        own = list.FieldByName(QStringLiteral("DuengerGruppeNr"))->AsInteger() == 999;
    if (page == Page::Organic)
        own = list.FieldByName(QStringLiteral("IstEigen"))->AsInteger() == 1;
    if (!own || !AskYesNo(QStringLiteral("Datensatz wirklich löschen?")))
        return false;
    list.Delete();
    return true;
}

namespace {
// key is the number column, name is the text column, and caption is the list's name used in
// Choose's error message.
struct PageList
{
    const char *key;
    const char *name;
    const char *caption;
};
// Animals fall through to the return after the switch.
PageList pageList(Page page)
{
    switch (page) {
    case Page::Crops:
        return {"FA_NR", "Kultur", "Kulturen"};
    case Page::Mineral:
        return {"DuengeMittelNr", "Duengemittel", "Mineraldünger"};
    case Page::Organic:
        return {"OrgDngNummer", "OrgDng", "organische Dünger"};
    case Page::Other:
        return {"StoffNr", "Stoff", "andere Stoffe"};
    case Page::Animals:
        break;
    }
    return {"TA_NR", "TIERART", "Weidehaltung"};
}

// Organic lists use management 2, so every organic row can be found by number. Animals read
// Bundesland and Tierauswahl; a missing DuengeJahr row gives an invalid value, toInt makes it 0,
// and AnimalQuery then uses the DueV column.
QString pageQuery(TADOModConnection &c, int farm, int year, Page page)
{
    switch (page) {
    case Page::Crops:
        return CropQuery(farm);
    case Page::Mineral:
        return MineralQuery(farm);
    case Page::Organic:
        return OrganicQuery(farm, 2);
    case Page::Other:
        return OtherQuery(farm);
    case Page::Animals:
        break;
    }
    const int bundesland =
        c.ScalarValue(QStringLiteral("select Bundesland from Betriebe where ID = :f"), {{QStringLiteral(":f"), farm}})
            .toInt();
    const int tierauswahl =
        c.ScalarValue(QStringLiteral("select Tierauswahl from DuengeJahr where BetriebsNr = :f and Duengejahr = :j"),
                      {{QStringLiteral(":f"), farm}, {QStringLiteral(":j"), year}})
            .toInt();
    return AnimalQuery(farm, bundesland, tierauswahl);
}
} // namespace

// Rows come in the query's order with trimmed names. Other substances always report chosen because
// they have no choice.
std::vector<Entry> Entries(TADOModConnection &c, int farm, int year, Page page)
{
    const PageList list = pageList(page);
    TADODataSetMod ds(&c);
    ds.OpenSQL(pageQuery(c, farm, year, page));
    std::vector<Entry> out;
    for (ds.First(); !ds.Eof(); ds.Next())
        out.push_back({ds.FieldByName(QString::fromLatin1(list.key))->AsInteger(),
                       ds.FieldByName(QString::fromLatin1(list.name))->AsString().trimmed(),
                       page == Page::Other || ds.FieldByName(QStringLiteral("Auswahl"))->AsBoolean()});
    return out;
}

// Locates each item by the page's number column in a fresh dataset. The first unknown number,
// out-of-range yield or missing yield ends the run with a message before commit is reached. Other
// substances are only checked for existence. For crops, a given yield of 0 is stored and counts as
// given, so it skips the question. PrepareCropRow is called directly because this local dataset
// has no BeforePost hook.
QString Choose(TADOModConnection &c, int farm, int year, Page page, const std::vector<Item> &items)
{
    const PageList list = pageList(page);
    TransactionScope tx(c);
    TADODataSetMod ds(&c);
    ds.OpenSQL(pageQuery(c, farm, year, page));
    for (const Item &item : items) {
        if (!ds.Locate(QString::fromLatin1(list.key), {item.number}))
            return QStringLiteral("Die Nummer %1 gibt es in der Liste „%2“ nicht.")
                .arg(item.number)
                .arg(QString::fromUtf8(list.caption));
        if (page == Page::Other)
            continue;
        if (page != Page::Crops) {
            ds.Edit();
            ds.FieldByName(QStringLiteral("Auswahl"))->setAsBoolean(true);
            ds.Post();
            continue;
        }
        // The name and yield level are read before Edit; they serve the messages and the range
        // check.
        const QString kultur = ds.FieldByName(QStringLiteral("Kultur"))->AsString().trimmed();
        const double level = ds.FieldByName(QStringLiteral("Ertragsniveau"))->AsFloat();
        ds.Edit();
        ds.FieldByName(QStringLiteral("Auswahl"))->setAsBoolean(true);
        for (const auto &[yield, column] :
             {std::pair{item.yield, "TatsErtrag"}, std::pair{item.nitrateAreaYield, "TatsErtragRG"}}) {
            // An unset optional leaves that column as it is.
            if (!yield)
                continue;
            // Cancel drops this row's edit; rows posted earlier in the loop are inside the
            // transaction, which is then not committed.
            if (*yield != 0 && !OrdinanceRules::YieldInRange(*yield, level)) {
                ds.Cancel();
                return QStringLiteral("%1 (%2): %3").arg(kultur).arg(item.number).arg(YieldRangeMessage(level));
            }
            ds.FieldByName(QString::fromLatin1(column))->setAsFloat(*yield);
        }
        if (!item.yield && ds.FieldByName(QStringLiteral("FRU_ARTGRNR"))->AsInteger() != 750 &&
            ds.FieldByName(QStringLiteral("TatsErtrag"))->AsFloat() == 0) {
            ds.Cancel();
            return QStringLiteral("%1 (%2): %3")
                .arg(kultur)
                .arg(item.number)
                .arg(YieldQuestion(kultur, ds.FieldByName(QStringLiteral("Kulturgruppe"))->AsInteger()));
        }
        PrepareCropRow(ds, year);
        ds.Post();
    }
    tx.commit();
    return QString();
}

// One outer transaction spans every page and the closing update, with Choose opening its own
// TransactionScope inside it. The first problem is returned without commit.
QString ChooseAndClose(TADOModConnection &c, int farm, int year,
                       const std::vector<std::pair<Page, std::vector<Item>>> &pages)
{
    TransactionScope tx(c);
    for (const auto &[page, items] : pages) {
        const QString problem = Choose(c, farm, year, page, items);
        if (!problem.isEmpty())
            return problem;
    }
    if (!UpdateRecordsFromMasterData(c, farm))
        return QStringLiteral("Die Aufzeichnungen konnten nicht an die Stammdaten angepasst werden.");
    tx.commit();
    return QString();
}

// Every step runs even after an earlier one failed, because the statement stands to the left of
// "&& ok"; the result is false if any step failed.
bool UpdateRecordsFromMasterData(TADOModConnection &c, int farm)
{
    bool ok = FarmMasterData::RefreshRecordsFromMasterData(c, farm);
    // The P2O5 entered in the window lives in P2O5_Gehalt; a fertilizer without P2O5 takes it from there.
    ok = c.ExecSQL(
             QStringLiteral("UPDATE S_OrgDung SET P2O5 = P2O5_Gehalt WHERE IstEigen = 1 AND IFNULL(P2O5, 0) = 0 AND "
                            "IFNULL(P, 0) = 0 AND P2O5_Gehalt > 0")) &&
         ok;
    // Runs after the P2O5 copy above, so the copied values are in place when it runs; both Dung
    // and S_OrgDung are then announced as changed.
    ok = NutrientRules::FillOwnOrganicPhosphorus(c) && ok;
    c.NotifyTableChanged(QStringLiteral("Dung"));
    c.NotifyTableChanged(QStringLiteral("S_OrgDung"));
    return ok;
}

} // namespace PreSelection
