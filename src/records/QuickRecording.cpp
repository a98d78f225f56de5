/*
 * Turns rows of a quick-entry sheet into fertilization records of the Dung table for one farm and
 * year. CompleteFromLists fills the sheet's helper columns (field name, number and size, category
 * number, item number, crop ID) from the farm's field, master and crop lists. StoreRows then skips
 * empty rows, reports rows lacking field, category or crop as incomplete, and hands the others to
 * RowWriter, which checks the cells and appends one record per row. Everything is written inside
 * one transaction that is committed only when no row was refused; the stored rows are then cleared
 * from the sheet. Column texts, date and number parsing and category labels serve the sheet that
 * shows these rows.
 */
#include "records/QuickRecording.h"

#include "controls/sheet/SheetCells.h"
#include "records/ApplicationRecords.h"
#include "store/DatabaseError.h"
#include "store/SqlStatement.h"
#include "store/TADODataSetMod.h"
#include "store/TADOModConnection.h"
#include "store/TextHelpers.h"

#include <QRegularExpression>
#include <QStringList>
#include <cmath>
#include <map>

using namespace ApplicationRecords;

namespace QuickRecording {

namespace {
// Caption, input hint and help text of one sheet column, kept as UTF-8 literals and converted when
// read.
struct ColumnTexts
{
    const char *caption;
    const char *inputHint;
    const char *help;
};

const ColumnTexts *textsOf(int col)
{
    // The entries must stay in the order of the column numbers: entry 0 belongs to column 1, and
    // so on.
    static const ColumnTexts texts[] = {
        {"Parzelle", "Nr. eingeben",
         "Eindeutige Parzellen-Nummer aus dem Agrarantrag: Eingeben oder rechts Schlag auswählen."},
        {"Schlagnr", "eingeben", "Schlagnummer: Eingeben oder rechts Schlag auswählen."},
        {"Schlagname", "rechts auswählen", "Schlagname: durch Eingabe des Namens suchen oder rechts auswählen."},
        {"Datum", "mit \"+\" eingeben",
         "Datum der Düngemaßnahme: Eingeben oder mit \"+\" heute setzen, mit \"-\" je einen Tag zurück oder \"?\" für "
         "Kalender."},
        {"Menge", "t/m³/ha, bei MinD dt",
         "Ausgebrachte Düngermenge: in Tonnen/ha oder m³/ha bzw. Dezitonnen/ha bei Mineraldung  eingeben oder \"?\" "
         "für Taschenrechner."},
        {"Kategorie", "m, o, s oder w",
         "Düngerkategorie: durch Eingabe von \"m\" für mineralisch, \"o\" für organisch, \"w\" für Weide oder \"s\" "
         "für sonstige Stoffe auswählen."},
        {"Bezeichnung", "rechts auswählen", "Konkreter Dünger: durch Eingabe suchen oder rechts auswählen."},
        {"Gedüngte Kultur", "rechts auswählen", "Gedüngte Kultur: durch Eingabe suchen oder rechts auswählen."},
        {"Herbstdüngung", "\"x\" wenn ja", "Wenn Herbstdüngung: mit \"x\" kennzeichnen oder mit \" \" löschen."},
        {"Anzahl Tiere", "eingeben",
         "Anzahl der auf der Weide stehenden Tiere: Eingeben oder \"?\" für Taschenrechner."},
        {"Weidetage", "a 24 h eingeben", "Weidetage zu je 24 Stunden: Eingeben oder \"?\" für Taschenrechner."},
    };
    // Columns outside 1..LastVisibleCol get nullptr, which the three text getters turn into an
    // empty string.
    return col >= 1 && col <= LastVisibleCol ? &texts[col - 1] : nullptr;
}

QString quoted(const QString &text)
{
    // Puts text in German low-high quotation marks for the messages shown to the user.
    return QStringLiteral("„%1“").arg(text);
}

// A number as typed into the sheet ("1,5"); files written by other programs may carry "1.5".
std::optional<double> cellNumber(const QString &text)
{
    // The German form is tried first, so "1,5" gives 1.5; only if that fails is "1.5" read with a
    // dot.
    double value = 0;
    if (ParseGermanNumber(text, &value) || ParseDotNumber(text, &value))
        return value;
    return std::nullopt;
}

std::optional<int> cellInteger(const QString &text)
{
    // One to nine digits only, so toInt cannot overflow (999,999,999 is below 2^31 − 1); a sign,
    // blanks or an empty cell give nullopt.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    return text.toInt();
}

// The column to point the user at and the message explaining why a row was not stored.
struct Refusal
{
    int col = 0;
    QString message;
};

// Appends one Dung record per sheet row for one farm and year, refusing rows whose cells do not
// pass the checks.
class RowWriter
{
public:
    RowWriter(TADOModConnection &c, int farm, int year) : m_c(c), m_farm(farm), m_year(year), m_record(&c)
    {
        // The query matches no row; it only opens a dataset with the columns of Dung, to which the
        // records are appended.
        m_record.OpenSQL(QStringLiteral("SELECT * FROM Dung WHERE 1 = 0"));
        SqlStatement stmt(c.handle(),
                          QStringLiteral("SELECT Parzelle, Groesse FROM Schlag WHERE BetriebsNr = :f AND Jahr = :j"));
        stmt.bind({{QStringLiteral(":f"), farm}, {QStringLiteral(":j"), year}});
        // The sizes of the year's fields by Parzelle, used both to check that a row's field exists
        // and to scale the grazing amounts.
        while (stmt.step())
            m_fieldSizes[stmt.value(0).toInt()] = stmt.value(1).toDouble();
    }

    // Appends the row's record; answers why it was refused.
    std::optional<Refusal> write(const SheetCells &cells, int row);

private:
    TField *field(const char *name) { return m_record.FieldByName(QString::fromLatin1(name)); }
    // Used once a record has been appended: it is cancelled so that a refused row leaves nothing
    // behind in the dataset.
    std::optional<Refusal> refuse(int col, const QString &message)
    {
        CancelIfEditing(m_record);
        return Refusal{col, message};
    }

    TADOModConnection &m_c;
    int m_farm;
    int m_year;
    TADODataSetMod m_record;
    std::map<int, double> m_fieldSizes; // by Parzelle
};

std::optional<Refusal> RowWriter::write(const SheetCells &cells, int row)
{
    // Each check below returns at the first failing cell, so one row reports one problem.
    const auto text = [&](int col) { return cells.ReadCell(col, row); };
    const auto notANumber = [&](int col) {
        return Refusal{col, QStringLiteral("%1 ist keine gültige Zahl.").arg(quoted(text(col)))};
    };

    const std::optional<int> parzelle = cellInteger(text(ColParzelle));
    if (!parzelle)
        return Refusal{ColParzelle,
                       text(ColParzelle).isEmpty()
                           ? QStringLiteral("Bitte die Parzelle eingeben oder rechts den Schlag auswählen.")
                           : QStringLiteral("Die Parzelle %1 ist keine Nummer.").arg(quoted(text(ColParzelle)))};
    // The Parzelle must be a field of this farm in this fertilization year.
    const auto fieldIt = m_fieldSizes.find(*parzelle);
    if (fieldIt == m_fieldSizes.end())
        return Refusal{
            ColParzelle,
            QStringLiteral("Den Schlag mit der Parzelle %1 gibt es im Düngejahr %2 nicht.").arg(*parzelle).arg(m_year)};

    const std::optional<int> kategorie = cellInteger(text(ColKategorieNr));
    // A number without a label (CategoryLabel empty) is not one of the four known categories.
    if (!kategorie || CategoryLabel(*kategorie).isEmpty())
        return Refusal{ColKategorie,
                       QStringLiteral("Die Kategorie ist unbekannt: bitte \"m\", \"o\", \"s\" oder \"w\" eingeben.")};
    const bool grazing = *kategorie == Beweidung;

    // Grazing rows may have no date; datum then stays invalid and is not written to the record.
    QDate datum;
    if (!text(ColDatum).isEmpty()) {
        datum = ParseSheetDate(text(ColDatum));
        if (!datum.isValid())
            return Refusal{ColDatum, QStringLiteral("%1 ist kein gültiges Datum.").arg(quoted(text(ColDatum)))};
    } else if (!grazing)
        return Refusal{ColDatum, QStringLiteral("Bitte ein gültiges Datum eingeben.")};
    if (DateTooEarly(m_year, datum))
        return Refusal{ColDatum, DateMessage(m_year, datum)};

    // An amount left out is not the same as nothing applied: the rows that need one must carry it.
    const auto number = [&](int col, bool required, std::optional<double> &out) -> std::optional<Refusal> {
        if (text(col).isEmpty()) {
            if (required)
                return Refusal{col, QStringLiteral("Bitte %1 eingeben.").arg(quoted(ColumnCaption(col)))};
            // An empty optional cell counts as 0: a grazing row leaves Menge at 0, any other row
            // leaves Tiere and Tage at 0.
            out = 0.0;
            return std::nullopt;
        }
        out = cellNumber(text(col));
        if (!out)
            return notANumber(col);
        return std::nullopt;
    };
    std::optional<double> menge, tiere, tage;
    if (auto r = number(ColMenge, !grazing, menge))
        return r;
    if (auto r = number(ColTiere, grazing, tiere))
        return r;
    if (auto r = number(ColTage, grazing, tage))
        return r;
    // Example: 2.5 Weidetage is refused, while 3 or 3,0 passes.
    if (*tage != std::floor(*tage))
        return Refusal{ColTage, QStringLiteral("Die Weidetage werden in ganzen Tagen eingegeben.")};
    // The Menge range is checked only for non-grazing rows; Tiere and Tage are checked for every
    // row, where an empty cell already gave 0.
    if (!grazing && (*menge < 0 || *menge > MaxMenge))
        return Refusal{ColMenge, QStringLiteral("Die Menge muss zwischen 0 und %1 liegen.").arg(MaxMenge, 0, 'f', 0)};
    if (*tiere < 0 || *tiere > MaxWeideTiere)
        return Refusal{
            ColTiere,
            QStringLiteral("Die Anzahl der Tiere muss zwischen 0 und %1 liegen.").arg(MaxWeideTiere, 0, 'f', 0)};
    if (*tage < 0 || *tage > MaxWeideTage)
        return Refusal{ColTage, QStringLiteral("Die Weidetage müssen zwischen 0 und %1 liegen.").arg(MaxWeideTage)};
    // Written as !(size > 0), so a size of zero, a negative one and NaN are all refused.
    if (grazing && !(fieldIt->second > 0))
        return Refusal{ColParzelle,
                       QStringLiteral("Der Schlag hat keine Größe: die Nährstoffmengen der Weidehaltung können nicht "
                                      "berechnet werden. Bitte erst die Größe des Schlags eintragen.")};

    const QString herbst = text(ColHerbst);
    // Only an empty cell or "x" in either case is accepted; any other text is refused rather than
    // read as no.
    if (!herbst.isEmpty() && herbst.compare(QLatin1String("x"), Qt::CaseInsensitive) != 0)
        return Refusal{ColHerbst,
                       QStringLiteral("Bitte \"x\" für eine Herbstdüngung eintragen oder die Zelle leeren.")};

    const std::optional<int> dngNummer = cellInteger(text(ColDngNummer));
    // The item number comes from the helper column that CompleteFromLists fills from the
    // Bezeichnung; 0 or no number means the name was not found in the category's list.
    if (!dngNummer || *dngNummer == 0)
        return Refusal{ColBezeichnung,
                       text(ColBezeichnung).isEmpty()
                           ? QStringLiteral("Bitte die Bezeichnung rechts auswählen.")
                           : QStringLiteral("%1 steht nicht in der Liste der Kategorie %2: bitte rechts auswählen.")
                                 .arg(quoted(text(ColBezeichnung)), quoted(CategoryLabel(*kategorie)))};
    // A missing crop ID is not refused here; it fails the crop check after the record has been
    // appended.
    const std::optional<int> kulturId = cellInteger(text(ColKulturId));

    PostIfEditing(m_record);
    m_record.Append();
    field("BetriebsNr")->setAsInteger(m_farm);
    field("Jahr")->setAsInteger(m_year);
    field("Parzelle")->setAsInteger(*parzelle);
    field("Kategorie")->setAsInteger(*kategorie);
    // The crop carries the year of the record, as in the records window.
    if (!kulturId || !ApplyTargetCrop(m_record, m_c, *kulturId) || field("Jahr")->AsInteger() > m_year + 1 ||
        field("Jahr")->AsInteger() < m_year)
        return refuse(ColKultur, QStringLiteral("Die gedüngte Kultur %1 gehört nicht zum Schlag mit der Parzelle %2 "
                                                "in den Jahren %3 und %4.")
                                     .arg(quoted(text(ColKultur)))
                                     .arg(*parzelle)
                                     .arg(m_year)
                                     .arg(m_year + 1));
    // A non-empty answer is the reason the item could not be applied; it is shown at the
    // Bezeichnung column.
    const QString master = ApplyMasterRow(m_record, m_c, *dngNummer, true);
    if (!master.isEmpty())
        return refuse(ColBezeichnung, master);
    field("Menge")->setAsFloat(*menge);
    if (datum.isValid())
        field("Datum")->setAsDateTime(QDateTime(datum, QTime(0, 0)));
    field("WeideTiere")->setAsFloat(*tiere);
    // tage was checked above to be a whole number, so the cast drops nothing.
    field("WeideTage")->setAsInteger(int(*tage));
    // Any non-empty cell that got this far is "x".
    field("IstHerbstDuengung")->setAsBoolean(!herbst.isEmpty());
    field("Bundesland")->setAsInteger(15);
    field("IsLegumPauschal")->setAsInteger(1);
    // Given the field size; its problem is shown at Tiere for grazing rows, where the amount
    // depends on the animals, and at Menge otherwise.
    const QString problem = PrepareRecord(m_record, fieldIt->second);
    if (!problem.isEmpty())
        return refuse(grazing ? ColTiere : ColMenge, problem);
    try {
        m_record.Post();
    } catch (const EDatabaseError &e) {
        // A database error on Post becomes a refusal of the row, so the other rows are still
        // checked.
        return refuse(ColParzelle, e.message());
    }
    return std::nullopt;
}

// What a complete row must carry before it is checked at all.
QStringList missingDetails(const SheetCells &cells, int row, int *firstCol)
{
    QStringList missing;
    *firstCol = 0;
    // KategorieNr, not Kategorie, is checked, because only a recognized category gets its number;
    // the user is pointed at the visible Kategorie column instead.
    for (int col : {int(ColSchlagName), int(ColKategorieNr), int(ColKultur)}) {
        if (!cells.ReadCell(col, row).isEmpty())
            continue;
        const int shown = col == ColKategorieNr ? int(ColKategorie) : col;
        // firstCol is the first missing column in the order field name, category, crop; 0 when
        // nothing is missing.
        if (*firstCol == 0)
            *firstCol = shown;
        missing << quoted(ColumnCaption(shown));
    }
    return missing;
}
} // namespace

QString ColumnCaption(int col)
{
    const ColumnTexts *t = textsOf(col);
    return t ? QString::fromUtf8(t->caption) : QString();
}

QString ColumnInputHint(int col)
{
    const ColumnTexts *t = textsOf(col);
    return t ? QString::fromUtf8(t->inputHint) : QString();
}

QString ColumnHelp(int col)
{
    const ColumnTexts *t = textsOf(col);
    return t ? QString::fromUtf8(t->help) : QString();
}

void WriteCaptions(SheetCells &cells)
{
    // Writes the caption row and the input hint row for every visible column.
    for (int col = 1; col <= LastVisibleCol; ++col) {
        cells.WriteCell(col, CaptionRow, ColumnCaption(col));
        cells.WriteCell(col, HintRow, ColumnInputHint(col));
    }
}

std::optional<CategoryLetter> CategoryOfLetter(QChar letter)
{
    // Case-insensitive: "M" and "m" both give Mineral with its label.
    switch (letter.toLower().unicode()) {
    case 'm':
        return CategoryLetter{CategoryLabel(Mineral), Mineral};
    case 'o':
        return CategoryLetter{CategoryLabel(Organisch), Organisch};
    case 's':
        return CategoryLetter{CategoryLabel(AndereStoffe), AndereStoffe};
    case 'w':
        return CategoryLetter{CategoryLabel(Beweidung), Beweidung};
    default:
        return std::nullopt;
    }
}

QString CategoryLabel(int kategorie)
{
    switch (kategorie) {
    case Mineral:
        return QStringLiteral("Min-Dünger");
    case Organisch:
        return QStringLiteral("Org-Dünger");
    case AndereStoffe:
        return QStringLiteral("sonst. Stoffe");
    case Beweidung:
        return QStringLiteral("Beweidung");
    default:
        return QString();
    }
}

QString FormatSheetDate(const QDate &date)
{
    // Example: 5 March 2024 gives "05.03.24", which ParseSheetDate reads back; an invalid date
    // gives an empty cell.
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yy")) : QString();
}

QDate ParseSheetDate(const QString &text)
{
    // The date edit leaves blanks where optional digits were not typed.
    static const QRegularExpression form(
        QStringLiteral("^([0-9]{1,2}) *[./] *([0-9]{1,2}) *[./] *([0-9]{2}|[0-9]{4})$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch())
        return QDate();
    // Example: "5. 3.24" matches with day 5, month 3, year 24, giving 5 March 2024; "05/03/2024"
    // gives the same date.
    int year = m.captured(3).toInt();
    // Two-digit years are those of the fertilization years this program keeps.
    if (m.captured(3).size() == 2)
        year += 2000;
    // Numbers that match the pattern but name no calendar day, such as "31.02.24", give an invalid
    // QDate.
    return QDate(year, m.captured(2).toInt(), m.captured(1).toInt());
}

bool RowIsEmpty(const SheetCells &cells, int row)
{
    // Only columns up to LastCol count, and cells holding only blanks count as empty.
    for (const auto &[col, text] : cells.RowCells(row))
        if (col <= LastCol && !text.trimmed().isEmpty())
            return false;
    return true;
}

// Only columns up to LastCol are cleared; cells to the right of them are kept.
void ClearRow(SheetCells &cells, int row)
{
    const auto filled = cells.RowCells(row);
    for (const auto &cell : filled)
        if (cell.first <= LastCol)
            cells.WriteCell(cell.first, row, QString());
}

// A row is refused when its problem is not an incomplete one; a single refusal means nothing of
// the pass is committed.
bool StoreResult::refused() const
{
    for (const RowProblem &p : problems)
        if (!p.incomplete)
            return true;
    return false;
}

bool StoreResult::incomplete() const
{
    for (const RowProblem &p : problems)
        if (p.incomplete)
            return true;
    return false;
}

// Example: one incomplete and one refused row give the heading, both refusal lines, the incomplete
// line and one line per problem.
QString StoreResult::Message() const
{
    if (problems.isEmpty())
        return QString();
    QStringList lines{QStringLiteral("Achtung:")};
    if (refused()) {
        lines << QStringLiteral("Es konnten nicht alle Datensätze übernommen werden.");
        lines << QStringLiteral("Es wurde deshalb kein Datensatz übernommen; die Zeilen sind unverändert.");
    }
    if (incomplete())
        lines << QStringLiteral("Einige Datensätze konntenwegen fehlender Angaben (Schlag, Kategorie, gedüngte "
                                "Kultur) nicht übernommen werden.");
    for (const RowProblem &p : problems)
        lines << QStringLiteral("Zeile %1, Spalte %2: %3").arg(p.row).arg(quoted(ColumnCaption(p.col)), p.message);
    lines << QStringLiteral("Sie können die fehlenden Angaben komplettieren und noch mal Übernehmen.");
    return lines.join(QLatin1Char('\n'));
}

void CompleteFromLists(TADOModConnection &c, int farm, int year, SheetCells &cells)
{
    const SqlParams keys{{QStringLiteral(":f"), farm}, {QStringLiteral(":j"), year}};
    struct FieldRow
    {
        QVariant schlagNr, name, size;
    };
    std::map<int, FieldRow> fields;
    {
        // Fields marked KeineDuengung are left out, so their names and sizes are never filled in.
        SqlStatement stmt(c.handle(), QStringLiteral("SELECT Parzelle, SchlagNr, SchlagName, Groesse FROM Schlag WHERE "
                                                     "BetriebsNr = :f AND Jahr = :j AND IFNULL(KeineDuengung, 0) = 0"));
        stmt.bind(keys);
        while (stmt.step())
            fields[stmt.value(0).toInt()] = FieldRow{stmt.value(1), stmt.value(2), stmt.value(3)};
    }
    // Item numbers by category and lower-case name.
    std::map<std::pair<int, QString>, int> items;
    for (int kategorie : {int(Mineral), int(Organisch), int(Beweidung), int(AndereStoffe)}) {
        SqlStatement stmt(c.handle(), MasterListQuery(kategorie));
        stmt.bind({{QStringLiteral(":f"), farm}});
        const MasterColumns columns = MasterListColumns(kategorie);
        // The key and name columns are found by name in each category's query; the column names
        // differ between categories.
        int keyIndex = -1, nameIndex = -1;
        for (int i = 0; i < stmt.columnCount(); ++i) {
            if (stmt.columnName(i).compare(columns.key, Qt::CaseInsensitive) == 0)
                keyIndex = i;
            if (stmt.columnName(i).compare(columns.name, Qt::CaseInsensitive) == 0)
                nameIndex = i;
        }
        // emplace keeps the first item of a duplicate name within a category; keys are trimmed and
        // lower-case.
        while (stmt.step())
            items.emplace(std::make_pair(kategorie, stmt.value(nameIndex).toString().trimmed().toLower()),
                          stmt.value(keyIndex).toInt());
    }
    // Crops by field and lower-case name; the year's own crop comes first.
    std::map<std::pair<int, QString>, int> crops;
    {
        SqlStatement stmt(c.handle(),
                          QStringLiteral("SELECT Parzelle, Jahr, Kultur, ID FROM Anbau WHERE BetriebsNr = :f "
                                         "AND Jahr >= :j AND Jahr <= :j + 1 ORDER BY Jahr DESC, FruchtNr"));
        stmt.bind(keys);
        // Later rows overwrite earlier ones with the same key; since the query sorts Jahr
        // descending, the year's own crop is written last and wins over the next year's crop of
        // the same name.
        while (stmt.step()) {
            const int parzelle = stmt.value(0).toInt();
            const QString name = stmt.value(2).toString().trimmed().toLower();
            crops[{parzelle, name}] = stmt.value(3).toInt();
            // A second key with the year in front, such as "2024 mais", lets the user name the
            // next year's crop when both years share a name.
            crops[{parzelle, stmt.value(1).toString() + QLatin1Char(' ') + name}] = stmt.value(3).toInt();
        }
    }

    const auto fill = [&](int col, int row, const QVariant &value) {
        // Filled only when the cell is empty and the value exists, so anything the user typed is
        // kept; text stays text, everything else is written as a number.
        if (!cells.ReadCell(col, row).isEmpty() || !value.isValid() || value.isNull())
            return;
        if (value.typeId() == QMetaType::QString)
            cells.WriteCell(col, row, value.toString());
        else
            cells.WriteCellNumber(col, row, value.toDouble());
    };
    const int lastRow = cells.LastUsedRow();
    for (int row = FirstDataRow; row <= lastRow; ++row) {
        if (RowIsEmpty(cells, row))
            continue;
        const std::optional<int> parzelle = cellInteger(cells.ReadCell(ColParzelle, row));
        // Field details are filled only while the field name is empty and the Parzelle is a field
        // of the list.
        if (parzelle && cells.ReadCell(ColSchlagName, row).isEmpty()) {
            if (const auto it = fields.find(*parzelle); it != fields.end()) {
                fill(ColSchlagName, row, it->second.name);
                fill(ColSchlagNr, row, it->second.schlagNr);
                fill(ColGroesse, row, it->second.size);
            }
        }
        if (cells.ReadCell(ColKategorieNr, row).isEmpty()) {
            const QString label = cells.ReadCell(ColKategorie, row);
            const std::optional<CategoryLetter> letter =
                label.size() == 1 ? CategoryOfLetter(label.at(0)) : std::nullopt;
            for (int k : {int(Mineral), int(Organisch), int(Beweidung), int(AndereStoffe)}) {
                // Example: "o" or "org-dünger" both write "Org-Dünger" and the number of
                // Organisch; other text leaves the number empty, and the row is then reported
                // without a category.
                if ((letter && letter->kategorie == k) || label.compare(CategoryLabel(k), Qt::CaseInsensitive) == 0) {
                    cells.WriteCell(ColKategorie, row, CategoryLabel(k));
                    cells.WriteCellInteger(ColKategorieNr, row, k);
                }
            }
        }
        const std::optional<int> kategorie = cellInteger(cells.ReadCell(ColKategorieNr, row));
        if (kategorie && cells.ReadCell(ColDngNummer, row).isEmpty()) {
            // The key is the Bezeichnung cell lower-cased; without a match DngNummer stays empty
            // and RowWriter refuses the row.
            const auto it = items.find({*kategorie, cells.ReadCell(ColBezeichnung, row).toLower()});
            if (it != items.end())
                cells.WriteCellInteger(ColDngNummer, row, it->second);
        }
        if (parzelle && cells.ReadCell(ColKulturId, row).isEmpty()) {
            const auto it = crops.find({*parzelle, cells.ReadCell(ColKultur, row).toLower()});
            if (it != crops.end())
                cells.WriteCellInteger(ColKulturId, row, it->second);
        }
    }
}

StoreResult StoreRows(TADOModConnection &c, int farm, int year, SheetCells &cells)
{
    StoreResult result;
    // Built before the transaction starts; its constructor already reads the field sizes of the
    // year.
    RowWriter writer(c, farm, year);
    TransactionScope tx(c);
    const int lastRow = cells.LastUsedRow();
    for (int row = FirstDataRow; row <= lastRow; ++row) {
        if (RowIsEmpty(cells, row))
            continue;
        int col = 0;
        const QStringList missing = missingDetails(cells, row, &col);
        // Incomplete rows are reported and skipped, but they do not stop the commit of the other
        // rows.
        if (!missing.isEmpty()) {
            result.problems.append(
                {row, col, true, QStringLiteral("Es fehlt: %1.").arg(missing.join(QStringLiteral(", ")))});
            continue;
        }
        // Every row is checked, so that one pass names all rows that need correcting.
        if (const std::optional<Refusal> r = writer.write(cells, row))
            result.problems.append({row, r->col, false, r->message});
        else
            result.storedRows.append(row);
    }
    // One refused row discards the whole pass: commit is skipped, storedRows is emptied and the
    // sheet stays unchanged, as the message tells the user.
    if (result.refused()) {
        result.storedRows.clear();
        return result;
    }
    tx.commit();
    result.stored = int(result.storedRows.size());
    // Rows are cleared only after the commit, so a failed pass never loses what the user typed.
    for (int row : result.storedRows)
        ClearRow(cells, row);
    cells.RecalcUsedRange();
    return result;
}

} // namespace QuickRecording
