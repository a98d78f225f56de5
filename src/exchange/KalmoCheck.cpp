/*
 * Finds rows of the four webKALMO working tables, for one farm and harvest year, whose crop or
 * fertilizer lacks a webKALMO code, or whose crop lacks a planting date. Check runs a Checker over
 * the chosen tables in a fixed order. Each table method reads its rows through each and passes
 * every crop to crop and every fertilizer to its own tests, and all of them report through add.
 * add keeps one finding per field and subject, so the first report of a crop on a field wins.
 * result sorts the findings by field, and ForCheckList places them on the field for the submission
 * check list.
 */
#include "exchange/KalmoCheck.h"

#include "store/SqlStatement.h"
#include "store/TADOModConnection.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace KalmoCheck {

namespace {

// The rotational fallows take the program's own fallow codes and no planting date: a fallow is not sown
// as a crop of the year, and the crop code list names no planting rule for it.
bool isFallow(int key)
{
    return key == 392201 || key == 393201 || key == 394101 || key == 395101;
}

// Trimmed, so a blank code or date counts as empty.
QString text(const SqlRow &row, const char *column)
{
    return ColumnValue(row, QString::fromLatin1(column)).toString().trimmed();
}

int number(const SqlRow &row, const char *column)
{
    return ColumnValue(row, QString::fromLatin1(column)).toInt();
}

// Shares the farm, the year, a crop-name cache and the seen pairs across every table pass. Call
// the table methods first and result once, since result moves the findings out.
class Checker
{
public:
    Checker(TADOModConnection &c, int farm, int year) : m_c(c), m_farm(farm), m_year(year) {}

    void anbau()
    {
        // The main crop is always checked, from HF_NR, Fruchtart and DatumAnbauFrucht. The
        // previous crop is checked only when VF_NR is positive.
        each(
            QStringLiteral("SELECT ID, Feldstuecknr AS Parzelle, HF_NR, VF_NR, Fruchtart, Vorfrucht, DatumAnbauFrucht, "
                           "DatumAnbauVorfrucht, Kultur, VorfruchtText FROM KalmoAnbau"),
            [this](const SqlRow &r, int parzelle, int id) {
                crop(QStringLiteral("KalmoAnbau"), id, parzelle, false, number(r, "HF_NR"), text(r, "Kultur"),
                     text(r, "Fruchtart"), !text(r, "DatumAnbauFrucht").isEmpty());
                if (number(r, "VF_NR") > 0)
                    crop(QStringLiteral("KalmoAnbau"), id, parzelle, true, number(r, "VF_NR"), text(r, "VorfruchtText"),
                         text(r, "Vorfrucht"), !text(r, "DatumAnbauVorfrucht").isEmpty());
            });
    }

    void nmin()
    {
        each(
            QStringLiteral("SELECT ID, Parzelle, FA_NR, KalmoNrFrucht, DatumAnbauFrucht, Kultur_Nivaro FROM KalmoNMin"),
            [this](const SqlRow &r, int parzelle, int id) {
                crop(QStringLiteral("KalmoNMin"), id, parzelle, false, number(r, "FA_NR"), text(r, "Kultur_Nivaro"),
                     text(r, "KalmoNrFrucht"), !text(r, "DatumAnbauFrucht").isEmpty());
            });
    }

    void orgDung()
    {
        each(QStringLiteral("SELECT ID, Parzelle, FA_NR, KalmoNrFrucht, DatumAnbauFrucht, BezeichnungDuengerart, "
                            "KalmoDngNummer, PARKOR, DngNummer, TaVerfNr FROM KalmoOrgDung"),
             [this](const SqlRow &r, int parzelle, int id) {
                 const QString table = QStringLiteral("KalmoOrgDung");
                 // The crop is checked before the fertilizer, so for one row its crop finding
                 // comes first.
                 fertilizedCrop(table, id, parzelle, r);
                 const QString name = text(r, "BezeichnungDuengerart");
                 const bool own = text(r, "PARKOR") == QLatin1String("n");
                 // The branch order matters. An own row whose number is a shipped fertilizer of
                 // the farm gets the shipped message. Otherwise an own row without a code blames
                 // its origin list, and any other row without a code blames KalmoOD.
                 if (own && isShippedOrganic(number(r, "DngNummer")))
                     add(table, id, parzelle,
                         QStringLiteral("Organischer Dünger „%1“: ein mitgelieferter Dünger, der in der Codeliste "
                                        "KalmoOD fehlt; er würde als eigener Dünger (PARKOR n) mit dem Code seiner "
                                        "Herkunft gemeldet. Bitte die Codeliste KalmoOD mit diesem Dünger einlesen.")
                             .arg(name));
                 else if (own && text(r, "KalmoDngNummer").isEmpty())
                     add(table, id, parzelle,
                         QStringLiteral("Eigener organischer Dünger „%1“: seine Herkunft (TaVerfNr %2) hat keinen "
                                        "webKALMO-Code in der Codeliste S_OD_VerlusteEigen.")
                             .arg(name)
                             .arg(number(r, "TaVerfNr")));
                 else if (text(r, "KalmoDngNummer").isEmpty())
                     add(table, id, parzelle,
                         QStringLiteral("Organischer Dünger „%1“ hat keinen webKALMO-Code. Bitte die Codeliste "
                                        "KalmoOD mit diesem Dünger einlesen.")
                             .arg(name));
             });
    }

    void minDung()
    {
        each(QStringLiteral("SELECT ID, Parzelle, FA_NR, KalmoNrFrucht, DatumAnbauFrucht, BezeichnungDuengerart, "
                            "DngNummerKalmo, PARKOR FROM KalmoMinDung"),
             [this](const SqlRow &r, int parzelle, int id) {
                 const QString table = QStringLiteral("KalmoMinDung");
                 fertilizedCrop(table, id, parzelle, r);
                 // The farm's own mineral fertilizers are reported with their contents and PARKOR "n";
                 // the web system's list has no code for them.
                 if (text(r, "PARKOR") != QLatin1String("n") && number(r, "DngNummerKalmo") == 0)
                     add(table, id, parzelle,
                         QStringLiteral("Mineraldünger „%1“ hat keinen webKALMO-Code. Bitte die Codeliste KalmoMD "
                                        "mit diesem Dünger einlesen.")
                             .arg(text(r, "BezeichnungDuengerart")));
             });
    }

    // The stable sort orders by field only, keeping within each field the table order of Check and
    // the ID order of the rows.
    std::vector<Finding> result()
    {
        std::stable_sort(m_out.begin(), m_out.end(),
                         [](const Finding &a, const Finding &b) { return a.parzelle < b.parzelle; });
        return std::move(m_out);
    }

private:
    // Appends the farm and year filter and the ID order, so every select must leave room for a
    // WHERE and must yield columns named ID and Parzelle; KalmoAnbau aliases Feldstuecknr for
    // this.
    template <typename Visit> void each(const QString &select, Visit visit)
    {
        SqlStatement st(m_c.handle(), select + QStringLiteral(" WHERE IDX = :f AND Erntejahr = :j ORDER BY ID"));
        st.bind({{QStringLiteral(":f"), m_farm}, {QStringLiteral(":j"), m_year}});
        while (st.step()) {
            const SqlRow r = st.row();
            visit(r, number(r, "Parzelle"), number(r, "ID"));
        }
    }

    void fertilizedCrop(const QString &table, int id, int parzelle, const SqlRow &r)
    {
        const bool dated = !text(r, "DatumAnbauFrucht").isEmpty();
        // Fertilizer rows carry no crop text, so only the lookup in cropName can name the crop.
        crop(table, id, parzelle, false, number(r, "FA_NR"), QString(), text(r, "KalmoNrFrucht"), dated);
    }

    void crop(const QString &table, int id, int parzelle, bool previous, int key, const QString &rowName,
              const QString &code, bool dated)
    {
        // A fallow needs no date, so a fallow with a code is never reported, and one without a
        // code gets only the no-code message. For a non-fallow, a code "0102" without a date gives
        // the date message; no code and no date give the combined message.
        const bool needsDate = !isFallow(key);
        if (!code.isEmpty() && (dated || !needsDate))
            return;
        // A previous crop is named Vorfrucht whatever its key. Otherwise keys below 100 are catch
        // crops.
        const QString role = previous    ? QStringLiteral("Vorfrucht")
                             : key < 100 ? QStringLiteral("Zwischenfrucht")
                                         : QStringLiteral("Kultur");
        const QString what = QStringLiteral("%1 „%2“ (Nr. %3)").arg(role, cropName(key, rowName)).arg(key);
        // what is passed as the subject, so the same crop in the same role is reported once per
        // field, even from several rows or tables.
        if (code.isEmpty())
            add(table, id, parzelle,
                what +
                    (dated || !needsDate ? QStringLiteral(" hat keinen webKALMO-Code.")
                                         : QStringLiteral(" hat keinen webKALMO-Code und kein Anbaudatum.")) +
                    QStringLiteral(" Bitte die Codeliste AlleKalmoKulturen mit dieser Kultur einlesen."),
                what);
        else
            add(table, id, parzelle,
                what + QStringLiteral(" hat kein Anbaudatum: die Codeliste AlleKalmoKulturen nennt keine Anbauregel "
                                      "für sie. Bitte das Datum in der Zeile eintragen oder die Liste ergänzen."),
                what);
    }

    // Names are cached per key for the whole run. A catch crop comes from S_Zwifru. Other crops
    // prefer the farm's own S_KulturenNP entry over farm 1's, because of the descending BetriebsNr
    // order. When the lookup is blank, the row's text is used and cached, so later rows of that
    // key get the first row's text.
    QString cropName(int key, const QString &fallback)
    {
        if (const auto it = m_names.constFind(key); it != m_names.constEnd())
            return it.value();
        QString name = key < 100
                           ? m_c.ScalarValue(QStringLiteral("SELECT Fruchtart FROM S_Zwifru WHERE ID = :k"),
                                             {{QStringLiteral(":k"), key}})
                                 .toString()
                           : m_c.ScalarValue(QStringLiteral("SELECT Kultur FROM S_KulturenNP WHERE FA_NR = :k AND "
                                                            "BetriebsNr IN (:f, 1) ORDER BY BetriebsNr DESC LIMIT 1"),
                                             {{QStringLiteral(":k"), key}, {QStringLiteral(":f"), m_farm}})
                                 .toString();
        if (name.trimmed().isEmpty())
            name = fallback;
        m_names.insert(key, name.trimmed());
        return name.trimmed();
    }

    bool isShippedOrganic(int number)
    {
        // True when the farm lists this number in S_OrgDung as not its own.
        return m_c.RecordExists(QStringLiteral("S_OrgDung"), QString(),
                                QStringLiteral("BetriebsNr = :f AND OrgDngNummer = :n AND IFNULL(IstEigen, 0) <> 1"),
                                {{QStringLiteral(":f"), m_farm}, {QStringLiteral(":n"), number}});
    }

    // Once per field and subject: the crop (as main or previous crop) or the text itself.
    void add(const QString &table, int id, int parzelle, const QString &text, const QString &subject = QString())
    {
        // Without a subject, the message text itself is the key, so identical messages on one
        // field collapse into one.
        const std::pair<int, QString> seen{parzelle, subject.isEmpty() ? text : subject};
        if (!m_seen.contains(seen)) {
            m_seen.insert(seen);
            m_out.push_back({SubmissionCheck::Severity::Fehler, parzelle, text, table, id});
        }
    }

    TADOModConnection &m_c;
    int m_farm;
    int m_year;
    QHash<int, QString> m_names;
    QSet<std::pair<int, QString>> m_seen;
    std::vector<Finding> m_out;
};

} // namespace

QStringList Tables()
{
    // Same order as Check runs the tables.
    return {QStringLiteral("KalmoAnbau"), QStringLiteral("KalmoNMin"), QStringLiteral("KalmoOrgDung"),
            QStringLiteral("KalmoMinDung")};
}

// Table names are matched case-sensitively. A table missing from the list is not checked at all.
std::vector<Finding> Check(TADOModConnection &c, int farm, int year, const QStringList &tables)
{
    Checker check(c, farm, year);
    if (tables.contains(QStringLiteral("KalmoAnbau")))
        check.anbau();
    if (tables.contains(QStringLiteral("KalmoNMin")))
        check.nmin();
    if (tables.contains(QStringLiteral("KalmoOrgDung")))
        check.orgDung();
    if (tables.contains(QStringLiteral("KalmoMinDung")))
        check.minDung();
    return check.result();
}

// Drops the table and row ID, placing every finding on the field (Schlag) with its severity, field
// number and text.
std::vector<SubmissionCheck::Finding> ForCheckList(const std::vector<Finding> &findings)
{
    std::vector<SubmissionCheck::Finding> out;
    for (const Finding &f : findings)
        out.push_back({f.severity, f.parzelle, f.text, SubmissionCheck::Place::Schlag});
    return out;
}

} // namespace KalmoCheck
