/*
 * Implements the input rules of the shape import sheet as pure functions of column, row and key,
 * plus the queries that fill the crop lists below it. TypedKey turns a typed character into a
 * KeyReaction that the caller carries out, while CellAfterEnter, PreviousRow and NextRow move the
 * cursor within the data rows. ChoiceList values double as column offsets: ListNameColumn and
 * ListKeyColumn add them to ColKultur and ColKulturNr, so the enum order must match the order of
 * those columns. CropListRows and PreviousCropRows load the choices, and CropListFilter decides
 * per sheet row which of them CropFilter::accepts.
 */
#include "shell/ShapeSheetInput.h"

#include "controls/sheet/SheetCells.h"
#include "shell/ShapeImport.h"
#include "store/SqlStatement.h"
#include "store/TADOModConnection.h"

#include <QRegularExpression>
#include <algorithm>

namespace ShapeImport {

namespace {
bool IsAsciiLetter(QChar c)
{
    // Only the 26 plain Latin letters count here; umlauts and ß are allowed separately in the name
    // column.
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}
bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}
bool IsErase(QChar c)
{
    return c == QLatin1Char('\b') || c == QChar(0x7F);
}

KeyReaction React(KeyReaction::Kind kind, const QString &text = QString())
{
    KeyReaction r;
    r.kind = kind;
    r.text = text;
    return r;
}

// Maps a yes/no check to Pass or Refuse, with no text.
KeyReaction PassIf(bool allowed)
{
    return React(allowed ? KeyReaction::Pass : KeyReaction::Refuse);
}
} // namespace

bool IsSelectableColumn(int col)
{
    // Columns 1 to 21 are selectable; zero, negatives and the key columns from 134 on are not.
    return col >= 1 && col <= LastInputCol;
}

bool IsTypedColumn(int col)
{
    // Only these eight columns open a cell editor; the crop columns are filled from the lists, and
    // the tick, soil group and method columns take a single key through SetCell in TypedKey.
    switch (col) {
    case ColSchlagNr:
    case ColSchlagName:
    case ColGroesse:
    case ColSteingehalt:
    case ColDurchwurzelung:
    case ColAckerzahl:
    case ColPDatum:
    case ColPGehalt:
        return true;
    default:
        return false;
    }
}

QString ColumnHint(int col)
{
    // One hint per input column, in column order, so column c reads kHints[c - 1]; a new input
    // column needs its hint at the same position.
    static const char *const kHints[] = {
        "Eindeutige Parzellen-Nummer aus dem Agrarantrag",
        "Feldblock-Bezeichnung aus dem Agrarantrag",
        "betriebsinterne Schlagnummer",
        "betriebsinterne Bezeichnung des Schlages",
        "Nutzfläche des Schlages",
        "Kulturbezeichnung aus dem Agrarantrag",
        "Bezeichnung der Kultur nach Düngeverordnung",
        "Bezeichnung der Vorfrucht nach Düngeverordnung",
        "Bezeichnung der Zwischenfrucht nach Düngeverordnung",
        "für Schläge, die von der Berechnung ausgeschlossen werden sollen",
        "Nitratgebiet, ausgewiesene Fläche nach § 13a DüV",
        "Phosphatgebiet, ausgewiesene Fläche nach § 13a DüV",
        "Auswahl, wenn anderweitige Düngungsbeschränkungen als nach DüV existieren",
        "durchschnittlicher Steingehalt des Bodens, nötig für Korrektur des Nmin-Gehaltes",
        "1 - Sand, 2 - schwach lehmiger Sand, 3 - stark lehmiger Sand, 4 - sandiger/ schluffiger Lehm, 5 - toniger "
        "Lehm bis Ton, 6 - Anmoor/ Niedermoor",
        "Auswahl wenn der gemessene Humusgehalt des Bodens über 4% liegt, nur für Ackerland",
        "tatsächliche mögliche Durchwurzelungstiefe des Boden, Änderung nur in begründeten Fällen",
        "mittlere Ackerzahl des Schlages",
        "C für CAL oder D für DL; EUF wird vom Programm nicht unterstützt",
        "Datum der letzten P-Bodenuntersuchung",
        "P-Gehalt in mg je 100 g Boden",
    };
    // The strings contain umlauts and §, so they are read as UTF-8; a column outside 1 to 21 gets
    // an empty hint instead of an index outside the array.
    return IsSelectableColumn(col) ? QString::fromUtf8(kHints[col - 1]) : QString();
}

KeyReaction TypedKey(int col, QChar key, const QString &cell)
{
    // Tab, Escape and the other control keys keep their meaning in the grid.
    if (key.unicode() < 0x20 && key != QLatin1Char('\b'))
        return React(KeyReaction::Pass);
    // Backspace is below 0x20 but was held back above, so each column decides whether erasing is
    // allowed; the soil group and method columns, for example, refuse it.
    switch (col) {
    case ColSchlagNr:
    case ColSteingehalt:
    case ColDurchwurzelung:
    case ColAckerzahl:
        return PassIf(IsDigit(key) || IsErase(key));
    case ColSchlagName:
        // Digits are refused, so "Acker-Nord" can be typed but "Schlag 3" stops at the 3.
        return PassIf(IsAsciiLetter(key) || IsErase(key) || QStringLiteral("ÄÖÜäöüß $%&()-./:_").contains(key));
    case ColGroesse:
    case ColPGehalt:
        // '?' opens the calculator instead of reaching the cell; only the comma is a decimal
        // separator, so "12,5" can be typed while "12.5" is refused at the dot.
        if (key == QLatin1Char('?'))
            return React(KeyReaction::Calculator);
        return PassIf(IsDigit(key) || key == QLatin1Char(',') || IsErase(key));
    case ColPDatum:
        // Only digits and dots pass, which is the form AnalysisDate reads.
        if (key == QLatin1Char('?'))
            return React(KeyReaction::DatePicker);
        return PassIf(IsDigit(key) || key == QLatin1Char('.') || IsErase(key));
    case ColKultur:
    case ColVorfrucht:
    case ColZwischenfrucht:
        // '+' reaches the editor unchanged; digits and punctuation are refused.
        if (key == QLatin1Char('+'))
            return React(KeyReaction::Pass);
        if (key.isLetter()) {
            KeyReaction r = React(KeyReaction::SearchList);
            // ColKultur, ColVorfrucht and ColZwischenfrucht are 7, 8 and 9, so col - ColKultur
            // yields the ChoiceList values 0, 1 and 2; column 8 gives ChoiceList::Vorfrucht.
            r.list = ChoiceList(col - ColKultur);
            return r;
        }
        return React(KeyReaction::Refuse);
    case ColKeineBerechnung:
    case ColNitratgebiet:
    case ColPhosphatgebiet:
    case ColSonstBeschr:
    case ColHumus:
        // 'x' toggles the tick: an empty or blank cell becomes "x", and any other text becomes
        // empty; space and erasing always clear the cell.
        if (key == QLatin1Char('x') || key == QLatin1Char('X'))
            return React(KeyReaction::SetCell, cell.trimmed().isEmpty() ? QStringLiteral("x") : QString());
        if (key == QLatin1Char(' ') || IsErase(key))
            return React(KeyReaction::SetCell);
        return React(KeyReaction::Refuse);
    case ColBodengruppe:
        // A digit replaces the whole cell, so typing 4 over "2" gives "4", not "24".
        if (key >= QLatin1Char('1') && key <= QLatin1Char('6'))
            return React(KeyReaction::SetCell, QString(key));
        return React(KeyReaction::Refuse);
    case ColPMethode:
        // Lower-case c or d is stored in upper case, so keys only ever write "C" or "D".
        if (key.toUpper() == QLatin1Char('C') || key.toUpper() == QLatin1Char('D'))
            return React(KeyReaction::SetCell, QString(key.toUpper()));
        return React(KeyReaction::Refuse);
    default: // parcel, field block, declared use and the columns behind the input columns
        return React(KeyReaction::Refuse);
    }
}

std::pair<int, int> CellAfterEnter(int col, int row)
{
    // Columns 1 and 2 come from the table, so Enter from either goes to column 3 of the same row;
    // from column 21 or any later column it wraps to the next row, so (21, 5) gives (3, 6).
    if (col < ColSchlagNr)
        return {ColSchlagNr, row};
    if (col >= LastInputCol)
        return {ColSchlagNr, row + 1};
    return {col + 1, row};
}

int PreviousRow(int row)
{
    // Clamps so that Voriger never leaves the data rows: from row 3 it stays at 3, and from row 10
    // it goes to 9.
    return std::max(FirstDataRow, row - 1);
}

int NextRow(int row)
{
    // Clamps at kSheetRows, so on the last row Nächster stays where it is.
    return std::min(kSheetRows, row + 1);
}

int ListNameColumn(ChoiceList list)
{
    // ChoiceList::Zwischenfrucht (2) writes its name into column 7 + 2 = 9, and ListKeyColumn
    // gives 137 + 2 = 139.
    return ColKultur + int(list);
}

int ListKeyColumn(ChoiceList list)
{
    return ColKulturNr + int(list);
}

QString AnalysisDateMask()
{
    return QStringLiteral("!90/90/0000;1;_");
}

std::optional<QDate> AnalysisDate(const QString &text)
{
    // Takes a one- or two-digit day and month and a two- or four-digit year, separated only by
    // dots; QDate checks the ranges below.
    static const QRegularExpression kDate(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{2}|\\d{4})$"));
    const auto m = kDate.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    int year = m.captured(3).toInt();
    if (m.captured(3).size() == 2)
        year += year <= 50 ? 2000 : 1900;
    const QDate date(year, m.captured(2).toInt(), m.captured(1).toInt());
    // A date such as 31.02.2020 matches the pattern but makes an invalid QDate, so it also yields
    // no value.
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

int FirstStartingWith(const QList<QString> &texts, QChar letter)
{
    // Scans in list order and answers the first match, so 'w' and 'W' both find an entry such as
    // "Weizen".
    for (int i = 0; i < texts.size(); ++i)
        if (texts.at(i).startsWith(letter, Qt::CaseInsensitive))
            return i;
    return -1;
}

QList<CropChoice> CropListRows(TADOModConnection &c, int farm, KulturVorauswahl item)
{
    QString sql;
    // The crop-use view depends on the farm's Bundesland: 12 selects V_Nutzung_BB, and any other
    // value, including a NULL read as 0, selects V_Nutzung_ST. Only this branch reads NU_Code into
    // useCode.
    if (item == KulturVorauswahl::ZuInvekos) {
        const int state = c.ScalarValue(QStringLiteral("SELECT IFNULL(Bundesland, 0) FROM Betriebe WHERE ID = :f"),
                                        {{QStringLiteral(":f"), farm}})
                              .toInt();
        sql = QStringLiteral("SELECT Kultur, FA_NR, NU_Code, IFNULL(Auswahl, 0) FROM %1 WHERE BetriebsNr = :f AND "
                             "Ertragsniveau > 0 AND FRU_ARTGRNR <> 750 AND Kultur IS NOT NULL ORDER BY Kultur")
                  .arg(state == 12 ? QStringLiteral("V_Nutzung_BB") : QStringLiteral("V_Nutzung_ST"));
    } else {
        // The other items read S_KulturenNP and select NULL for the use code. NurAusgewaehlte
        // fills the %1 slot with the Auswahl condition, while Alle leaves it empty.
        sql =
            QStringLiteral("SELECT Kultur, FA_NR, NULL, IFNULL(Auswahl, 0) FROM S_KulturenNP WHERE BetriebsNr = :f AND "
                           "Ertragsniveau > 0 AND Kultur IS NOT NULL%1 AND FRU_ARTGRNR <> 750 ORDER BY Kultur")
                .arg(item == KulturVorauswahl::NurAusgewaehlte ? QStringLiteral(" AND IFNULL(Auswahl, 0) <> 0")
                                                               : QString());
    }
    QList<CropChoice> rows;
    SqlStatement q(c.handle(), sql);
    q.bind({{QStringLiteral(":f"), farm}});
    // Names and use codes are trimmed, so they compare equal to the trimmed use code that
    // CropListFilter stores.
    while (q.step())
        rows.push_back(CropChoice{q.value(0).toString().trimmed(), q.value(1).toInt(), q.value(2).toString().trimmed(),
                                  q.value(3).toInt() != 0});
    return rows;
}

QList<CropChoice> PreviousCropRows(TADOModConnection &c, int farm, bool chosenOnly)
{
    QList<CropChoice> rows;
    // Unlike CropListRows, this query keeps FRU_ARTGRNR 750 and leaves useCode empty, so a filter
    // with byUseCode set would reject every previous crop.
    SqlStatement q(
        c.handle(),
        QStringLiteral("SELECT Kultur, FA_NR, IFNULL(Auswahl, 0) FROM S_KulturenNP WHERE BetriebsNr = :f AND "
                       "Ertragsniveau > 0 AND Kultur IS NOT NULL%1 ORDER BY Kultur")
            .arg(chosenOnly ? QStringLiteral(" AND IFNULL(Auswahl, 0) <> 0") : QString()));
    q.bind({{QStringLiteral(":f"), farm}});
    while (q.step())
        rows.push_back(
            CropChoice{q.value(0).toString().trimmed(), q.value(1).toInt(), QString(), q.value(2).toInt() != 0});
    return rows;
}

bool CropFilter::accepts(const CropChoice &choice) const
{
    // A choice must pass both conditions: with byUseCode it needs exactly the stored use code, and
    // with chosenOnly it needs auswahl; a default filter accepts every choice.
    if (byUseCode && choice.useCode != useCode)
        return false;
    return !chosenOnly || choice.auswahl;
}

CropFilter CropListFilter(KulturVorauswahl item, const QString &useCode, bool keineAktuellenFruechte)
{
    CropFilter f;
    switch (item) {
    case KulturVorauswahl::ZuInvekos:
        // A row with a use code sees only the crops of that code, so " 411 " filters on "411".
        // Without a use code, or when current crops are not read, the list falls back to the
        // pre-selected crops.
        if (useCode.trimmed().isEmpty() || keineAktuellenFruechte)
            f.chosenOnly = true;
        else {
            f.byUseCode = true;
            f.useCode = useCode.trimmed();
        }
        break;
    case KulturVorauswahl::NurAusgewaehlte:
        f.chosenOnly = true;
        break;
    case KulturVorauswahl::Alle:
        // Both flags stay off, so every row of the list is offered.
        break;
    }
    return f;
}

} // namespace ShapeImport
