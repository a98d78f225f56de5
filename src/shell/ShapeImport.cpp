/*
 * Turns the part-area attribute table of a shape export into a sheet of fields, and then into the
 * farm's fields for a year. ReadAttributeTable reads the dBASE table, adds parcel names and crops
 * mapped from the farm's use codes, folds part areas into their parcel and writes the rows into
 * SheetCells. CheckSheet judges the sheet, and CreateFields writes each row as a Schlag row
 * through FieldWriter, then derives the Anbau crop rows and their master values in one
 * transaction. The Col constants index both the internal Row vectors and the sheet columns, so the
 * two line up one to one.
 */
#include "shell/ShapeImport.h"

#include "controls/sheet/DbfReader.h"
#include "controls/sheet/SheetCells.h"
#include "requirement/FieldsAndCrops.h"
#include "requirement/RuleCommands.h"
#include "rules/OrdinanceRules.h"
#include "store/DatabaseError.h"
#include "store/SqlStatement.h"
#include "store/TADOModConnection.h"
#include "store/TextHelpers.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <cmath>
#include <optional>
#include <vector>

namespace ShapeImport {

namespace {
// Each Row has kLastCol + 1 entries, so every Col constant stored into a Row must not exceed this
// value.
constexpr int kLastCol = ColZwischenfruchtNr;
// Every text cell read from the tables is cut to this length by Cut.
constexpr int kMaxText = 50;
using Row = std::vector<QString>; // index = column, 0 unused

QString Cut(const QString &text)
{
    return text.left(kMaxText);
}

// Tables written in Windows-1252 but read as DOS text show "ü" as "³".
QString RepairUmlaut(QString text)
{
    return text.replace(QChar(0xB3), QChar(0xFC));
}

// An invalid or null cell becomes an empty string, so a missing column and an empty value are
// treated alike.
QString CellText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    // With 15 significant digits, 12.1 prints as "12.1" rather than with binary noise, and a whole
    // number such as 12.0 prints as "12".
    if (v.typeId() == QMetaType::Double) {
        // Parcel numbers of part areas ("12.1") keep the point that separates the part.
        return QString::number(v.toDouble(), 'g', 15);
    }
    // dBASE text is padded with blanks up to its field width; trimming lets lookups such as the
    // parcel names match.
    return v.toString().trimmed();
}

// Looks up columns and reads cells of one table that has already been read. It holds a reference,
// so the DbfTable must outlive it.
struct Columns
{
    const DbfTable &table;
    // Columns are found by their trimmed names among the first 50.
    int find(const char *name) const
    {
        // Only the first 50 columns are searched, so a column further right is reported as missing
        // (-1).
        const int n = qMin<int>(table.fieldNames.size(), 50);
        for (int i = 0; i < n; ++i)
            if (table.fieldNames.at(i).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    QVariant value(int record, int col) const
    {
        // A missing column (-1) yields an invalid QVariant, which CellText turns into an empty
        // string, so optional columns need no check where they are read.
        if (col < 0)
            return {};
        const QVariantList &r = table.records.at(record);
        // A record shorter than the header yields an empty value instead of reading past its end.
        return col < r.size() ? r.at(col) : QVariant();
    }
};

// The dBASE table beside a shape file; the file systems here tell ".dbf" from ".DBF".
QString AttributeTableOf(const QString &base)
{
    // The first spelling that exists wins; when none exists, the lower-case name is returned
    // anyway.
    for (const char *suffix : {".dbf", ".DBF", ".Dbf"})
        if (QFileInfo::exists(base + QLatin1String(suffix)))
            return base + QLatin1String(suffix);
    return base + QStringLiteral(".dbf");
}

// Any non-blank text counts as yes unless it starts with N or n: "x", "Ja" and "1" are flags,
// "nein" is not.
bool IsFlagged(const QString &text)
{
    const QString t = text.trimmed();
    return !t.isEmpty() && !t.startsWith(QLatin1Char('N')) && !t.startsWith(QLatin1Char('n'));
}

std::optional<double> Number(const QString &text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // A decimal comma is accepted, so "1,5" reads as 1.5; "1.234,5" becomes "1.234.5" and is no
    // number.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<int> Integer(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    // Decimal text such as "12.1" is not an integer and yields nullopt.
    return ok ? std::optional<int>(v) : std::nullopt;
}

QVariant IntOrNull(const QString &text)
{
    const auto v = Integer(text);
    return v ? QVariant(*v) : QVariant();
}

QVariant NumberOrNull(const QString &text)
{
    const auto v = Number(text);
    return v ? QVariant(*v) : QVariant();
}

// Soil groups 1 to 6 in order; FieldParams indexes this array with bg - 1 only after checking that
// bg lies in 1..6.
const char *const kBodengruppen[] = {"1 - Sand",
                                     "2 - schwach lehmiger Sand",
                                     "3 - stark lehmiger Sand",
                                     "4 - sandiger/ schluffiger Lehm",
                                     "5 - toniger Lehm bis Ton",
                                     "6 - Anmoor/ Niedermoor"};
} // namespace

// Writes the two heading rows: row 1 holds the column name, and row 2 holds the unit or entry
// hint, written empty where there is none. The column numbers are the sheet positions that the Col
// constants address.
void WriteHeadings(SheetCells &cells)
{
    const std::vector<std::tuple<int, const char *, const char *>> headings = {
        {1, "Parzelle-Nr.", ""},
        {2, "FLIK_FLEK", ""},
        {3, "SchlagNr.", ""},
        {4, "SchlagName", ""},
        {5, "Schlaggröße", "in ha"},
        {6, "NU_BEZ", "(Kultur nach InVeKoS)"},
        {7, "Zugewiesene Kultur (DüV)", "unten auswählen"},
        {8, "Vorfrucht", "unten auswählen"},
        {9, "Zwischenfrucht", "unten auswählen"},
        {10, "keine Berechnung", "x für Ja"},
        {11, "Nitratgebiet", "x für Ja"},
        {12, "Phosphatgebiet", "x für Ja"},
        {13, "Sonst. Düngebeschr.", "x für Ja"},
        {14, "Steingehalt", "in %"},
        {15, "Bodengruppe", "1 bis 6"},
        {16, "Humus  > 4%", "x für Ja"},
        {17, "Durchwurzelungstiefe", "in cm"},
        {18, "Ackerzahl", ""},
        {19, "P-Analyseart", "C oder D"},
        {20, "P-Analysedatum", "TT.MM.JJJJ"},
        {21, "P-Gehalt", "mg P/100g"},
        {134, "FLIK-Vorsatz", ""},
        {135, "Nutzung", ""},
        {136, "NU_CODE", ""},
        {137, "Interne-FruchtNummer", ""},
        {138, "Interne-VorFruchtNummer", ""},
        {139, "Interne-ZwischenFruchtNummer", ""}};
    for (const auto &[col, first, second] : headings) {
        cells.WriteCell(col, 1, QString::fromUtf8(first));
        cells.WriteCell(col, 2, QString::fromUtf8(second));
    }
}

bool IsPartAreaFile(const QString &fileName)
{
    // Only the file name is tested, ignoring case, so a folder whose name contains "_teilflaechen"
    // does not qualify.
    return QFileInfo(fileName).fileName().toLower().contains(QLatin1String("_teilflaechen"));
}

int ReadAttributeTable(TADOModConnection &c, int farm, const QString &fileName, Options &options, SheetCells &cells)
{
    // The sheet is cleared first, so after any thrown error it is empty instead of holding an
    // earlier import.
    cells.Clear();
    if (!IsPartAreaFile(fileName))
        throw EDatabaseError(QStringLiteral("Bitte ..._teilflaechen.dbf auswählen"));
    const QFileInfo info(fileName);
    // Any file of the shape set may be chosen; the attribute table is found from its folder and
    // complete base name.
    const QString dbfName = AttributeTableOf(info.dir().filePath(info.completeBaseName()));
    const DbfTable table = ReadDbfTable(dbfName);
    const Columns cols{table};
    const int nummer = cols.find("NUMMER");
    const int flik = cols.find("FLIK_FLEK");
    if (flik < 0)
        throw EDatabaseError(QStringLiteral("Die Datei \"%1\" enthält keine Spalte FLIK_FLEK (Feldblock). Bitte die "
                                            "Teilflächen-Datei des Nutzungsnachweises auswählen.")
                                 .arg(info.fileName()));
    if (nummer < 0)
        throw EDatabaseError(QStringLiteral("Die Datei \"%1\" enthält keine Spalte NUMMER (Parzelle). Bitte die "
                                            "Teilflächen-Datei des Nutzungsnachweises auswählen.")
                                 .arg(info.fileName()));
    // Data fills rows FirstDataRow through kSheetRows; if kSheetRows were 1000 and FirstDataRow 3,
    // at most 998 records would fit.
    const int maxRows = kSheetRows - FirstDataRow + 1;
    if (int(table.records.size()) > maxRows)
        throw EDatabaseError(QStringLiteral("Die Datei \"%1\" hat %2 Zeilen; eingelesen werden können höchstens %3.")
                                 .arg(info.fileName())
                                 .arg(table.records.size())
                                 .arg(maxRows));
    if (table.records.empty())
        throw EDatabaseError(QStringLiteral("Die Datei \"%1\" enthält keine Teilflächen.").arg(info.fileName()));

    // An EU number or year given by the caller wins; the table's first record fills them only when
    // they are blank or not positive.
    if (options.euNumber.trimmed().isEmpty())
        options.euNumber = CellText(cols.value(0, cols.find("BTNR")));
    // toInt of an empty or non-numeric cell gives 0, so the year may still be 0 afterwards.
    if (options.year <= 0)
        options.year = CellText(cols.value(0, cols.find("ANTRAGSJAH"))).toInt();

    // A farm without a federal state reads as 0 and is refused below.
    const int state = c.ScalarValue(QStringLiteral("SELECT IFNULL(Bundesland, 0) FROM Betriebe WHERE ID = :f"),
                                    {{QStringLiteral(":f"), farm}})
                          .toInt();
    if (state != 12 && state != 15)
        throw EDatabaseError(
            QStringLiteral("Der Shape-Import ist nur für Betriebe in Brandenburg (12) und Sachsen-Anhalt "
                           "(15) möglich."));

    std::vector<Row> rows;
    rows.reserve(table.records.size());
    const int constant = cols.find("CONSTANT");
    const int flaeche = cols.find("FLAECHE");
    const int codeBez = cols.find("CODE_BEZ");
    const int code = cols.find("CODE");
    for (int r = 0; r < int(table.records.size()); ++r) {
        Row row(kLastCol + 1);
        row[ColParzelle] = RepairUmlaut(Cut(CellText(cols.value(r, nummer))));
        row[ColFlikVorsatz] = RepairUmlaut(Cut(CellText(cols.value(r, constant))));
        // The field block is the prefix column followed by FLIK_FLEK, cut again so the joined text
        // keeps the 50-character limit.
        row[ColFeldblock] = Cut(row[ColFlikVorsatz] + Cut(CellText(cols.value(r, flik))));
        const QVariant area = cols.value(r, flaeche);
        // A numeric area is formatted as a number; anything else is kept as text for CheckSheet to
        // judge.
        row[ColGroesse] = area.typeId() == QMetaType::Double ? FormatGeneralNumber(area.toDouble())
                                                             : RepairUmlaut(Cut(CellText(area)));
        // With keineAktuellenFruechte set, the use columns stay empty, so no row gets a crop and
        // none is marked for no calculation.
        if (!options.keineAktuellenFruechte) {
            row[ColNutzungText] = RepairUmlaut(Cut(CellText(cols.value(r, codeBez))));
            row[ColNutzungCode] = RepairUmlaut(Cut(CellText(cols.value(r, code))));
        }
        // Each row starts with no catch crop, both by number and by text.
        row[ColZwischenfruchtNr] = QString::number(FieldsAndCrops::NoCatchCrop);
        row[ColZwischenfrucht] = QString::fromLatin1(FieldsAndCrops::NoCatchCropText);
        rows.push_back(std::move(row));
    }

    // Parcel names from the parcels table beside the part areas.
    QString parcelsBase = info.dir().filePath(info.completeBaseName());
    parcelsBase.replace(QLatin1String("_teilflaechen"), QLatin1String("_parzellen"), Qt::CaseInsensitive);
    const QString parcelsName = AttributeTableOf(parcelsBase);
    // Parcel names are read for state 12 in any year, and otherwise only from 2018 on. Comparing
    // with dbfName avoids reading the part-area table again when the replacement changed nothing.
    if ((state == 12 || options.year >= 2018) && parcelsName != dbfName && QFileInfo::exists(parcelsName)) {
        const DbfTable parcels = ReadDbfTable(parcelsName);
        const Columns pc{parcels};
        const int pNummer = pc.find("NUMMER");
        const int pName = pc.find("NAME");
        QHash<QString, QString> names;
        // Keys are the parcel numbers as CellText renders them; a later record with the same
        // number overwrites an earlier name.
        for (int r = 0; r < int(parcels.records.size()); ++r)
            names.insert(CellText(pc.value(r, pNummer)), RepairUmlaut(Cut(CellText(pc.value(r, pName)))));
        for (Row &row : rows) {
            // A part area "12.1" looks up parcel "12", because the name belongs to the whole
            // parcel.
            const QString parcel = row[ColParzelle].section(QLatin1Char('.'), 0, 0);
            const auto it = names.constFind(parcel);
            if (it != names.constEnd())
                row[ColSchlagName] = *it;
        }
    }

    // Use code -> crop: the first row of the farm's crop-use view in crop-key order, the crop key with
    // its last two digits set to 01, and that crop among the listed crops (no fallow).
    const QString view = state == 12 ? QStringLiteral("V_Nutzung_BB") : QStringLiteral("V_Nutzung_ST");
    QHash<QString, int> useToCrop;
    QHash<int, QString> listedCrops;
    // listedCrops maps each crop of the farm's crop list, for the chosen preselection, from its
    // faNr to its name.
    for (const CropChoice &crop : CropListRows(c, farm, options.kulturVorauswahl))
        listedCrops.insert(crop.faNr, crop.kultur);
    {
        SqlStatement q(c.handle(), QStringLiteral("SELECT NU_Code, FA_NR FROM %1 WHERE BetriebsNr = :f AND "
                                                  "Ertragsniveau > 0 AND Kultur IS NOT NULL ORDER BY FA_NR")
                                       .arg(view));
        q.bind({{QStringLiteral(":f"), farm}});
        // Rows come ordered by FA_NR, so when a use code appears for several crops the lowest crop
        // key is kept.
        while (q.step()) {
            const QString useCode = q.value(0).toString().trimmed();
            if (!useToCrop.contains(useCode))
                useToCrop.insert(useCode, q.value(1).toInt());
        }
    }
    for (Row &row : rows) {
        const QString useCode = row[ColNutzungCode].trimmed();
        bool mapped = false;
        if (!useCode.isEmpty()) {
            const auto it = useToCrop.constFind(useCode);
            if (it != useToCrop.constEnd()) {
                // Integer division keeps all but the last two digits: key 41512 becomes 41501.
                const int k = *it / 100 * 100 + 1;
                const auto crop = listedCrops.constFind(k);
                if (crop != listedCrops.constEnd()) {
                    row[ColKultur] = *crop;
                    row[ColKulturNr] = QString::number(k);
                    mapped = true;
                }
            }
        }
        // An unmapped row is marked for no calculation only when use codes were read; with
        // keineAktuellenFruechte no row is marked.
        if (!mapped && !options.keineAktuellenFruechte)
            row[ColKeineBerechnung] = QStringLiteral("x");
        // Defaults for every imported row: no nitrate area, no humus flag, stone content 1 and
        // rooting depth 90, in the units named by heading row 2.
        row[ColNitratgebiet].clear();
        row[ColHumus].clear();
        row[ColSteingehalt] = QStringLiteral("1");
        row[ColDurchwurzelung] = QStringLiteral("90");
    }

    // Part areas ("12.1", "12.2") are reduced to their parcel: the first part keeps the parcel number,
    // the others are left out.
    for (int i = int(rows.size()) - 1; i >= 0; --i) {
        // The loop walks backwards, so erasing a row does not skip the one after it.
        const QString parcel = rows[i][ColParzelle];
        const int dot = parcel.indexOf(QLatin1Char('.'));
        if (dot < 0)
            continue;
        // At most four digits after the point are read. "12.1" keeps parcel 12, while "12.2" and
        // "12.10" are dropped; "12." and "12.x" give part 0 and also keep 12.
        const int part = parcel.mid(dot + 1, 4).toInt();
        if (part < 2)
            rows[i][ColParzelle] = parcel.left(dot);
        else
            rows.erase(rows.begin() + i);
    }

    // Empty values are not written, so those sheet cells stay blank.
    WriteHeadings(cells);
    for (int i = 0; i < int(rows.size()); ++i)
        for (int col = 1; col <= kLastCol; ++col)
            if (!rows[i][col].isEmpty())
                cells.WriteCell(col, FirstDataRow + i, rows[i][col]);
    // Answers the number of rows written after part areas were folded, which may be fewer than the
    // table's records.
    return int(rows.size());
}

QString Problem::text() const
{
    // Row 7 with reason "X" gives "Zeile 7: X".
    return QStringLiteral("Zeile %1: %2").arg(row).arg(reason);
}

// Collects every problem of every row, not just the first one. Rows with an empty parcel cell are
// skipped entirely, so their other cells go unchecked.
QList<Problem> CheckSheet(const SheetCells &cells, bool requireCrops)
{
    QList<Problem> problems;
    QHash<int, int> seen;
    for (int r = FirstDataRow; r <= cells.LastUsedRow(); ++r) {
        const QString parcel = cells.ReadCell(ColParzelle, r);
        if (parcel.isEmpty())
            continue;
        auto add = [&](const QString &reason) { problems.push_back(Problem{r, reason}); };
        const auto number = Integer(parcel);
        // Parcel numbers must be positive whole numbers and unique. seen remembers the first row
        // of each number, so a duplicate in row 9 of a number first met in row 4 names row 4.
        if (!number || *number <= 0) {
            add(QStringLiteral("Parzelle-Nr. \"%1\" ist keine ganze Zahl über 0.").arg(parcel));
        } else if (seen.contains(*number)) {
            add(QStringLiteral("Parzelle-Nr. %1 kommt mehrfach vor (auch in Zeile %2).")
                    .arg(*number)
                    .arg(seen.value(*number)));
        } else {
            seen.insert(*number, r);
        }
        if (const QString problem = NameTextProblem(QStringLiteral("Schlagname"), cells.ReadCell(ColSchlagName, r), 0);
            !problem.isEmpty())
            add(problem);
        const auto area = Number(cells.ReadCell(ColGroesse, r));
        // An empty or non-numeric area counts as not above 0; a positive area must not exceed
        // FieldsAndCrops::MaxFieldHectares.
        if (!area || *area <= 0)
            add(QStringLiteral("Schlaggröße \"%1\" ist keine Fläche über 0 ha.").arg(cells.ReadCell(ColGroesse, r)));
        else if (*area > FieldsAndCrops::MaxFieldHectares)
            add(QStringLiteral("Schlaggröße \"%1\" liegt über %2 ha und ist nicht plausibel.")
                    .arg(cells.ReadCell(ColGroesse, r), FormatFixed(0, FieldsAndCrops::MaxFieldHectares)));
        // These columns may stay empty, but once filled they must hold whole numbers.
        for (const auto &[col, name] :
             std::vector<std::pair<int, const char *>>{{ColSchlagNr, "SchlagNr."},
                                                       {ColSteingehalt, "Steingehalt"},
                                                       {ColDurchwurzelung, "Durchwurzelungstiefe"},
                                                       {ColAckerzahl, "Ackerzahl"},
                                                       {ColKulturNr, "Interne-FruchtNummer"},
                                                       {ColVorfruchtNr, "Interne-VorFruchtNummer"},
                                                       {ColZwischenfruchtNr, "Interne-ZwischenFruchtNummer"}}) {
            const QString t = cells.ReadCell(col, r);
            if (!t.isEmpty() && !Integer(t))
                add(QStringLiteral("%1 \"%2\" ist keine ganze Zahl.").arg(QString::fromUtf8(name), t));
        }
        const QString pGehalt = cells.ReadCell(ColPGehalt, r);
        if (!pGehalt.isEmpty() && !Number(pGehalt))
            add(QStringLiteral("P-Gehalt \"%1\" ist keine Zahl.").arg(pGehalt));
        const QString bg = cells.ReadCell(ColBodengruppe, r);
        // An empty soil group passes; a filled one must lie between 1 and 6, matching
        // kBodengruppen.
        if (!bg.isEmpty() && (!Integer(bg) || *Integer(bg) < 1 || *Integer(bg) > 6))
            add(QStringLiteral("Bodengruppe \"%1\" liegt nicht zwischen 1 und 6.").arg(bg));
        // When crops are required, a row without an internal crop number is a problem. The message
        // names the imported use code when there is one.
        if (requireCrops && cells.ReadCell(ColKulturNr, r).isEmpty()) {
            const QString code = cells.ReadCell(ColNutzungCode, r);
            add(code.isEmpty() ? QStringLiteral("keine Kultur zugewiesen.")
                               : QStringLiteral("Nutzungscode %1 (\"%2\") ist keiner Kultur zugeordnet.")
                                     .arg(code, cells.ReadCell(ColNutzungText, r)));
        }
    }
    return problems;
}

// The ordinance rule groups for a farm and year are the ones run after an import.
QList<int> RuleGroupsAfterImport()
{
    return OrdinanceRules::FarmYearGroups();
}

namespace {
SqlParams FieldParams(int farm, int year, const SheetCells &cells, int r, int bkr)
{
    // CreateFields calls this only after CheckSheet has accepted the parcel cell as a positive
    // whole number.
    const int parzelle = cells.ReadCellInteger(ColParzelle, r);
    const int crop = Integer(cells.ReadCell(ColKulturNr, r)).value_or(0);
    // The crop group is the hundreds digit of the crop key: 41501 gives group 5, and no crop gives
    // 0.
    const int group = crop > 0 ? crop / 100 % 10 : 0;
    const QString bgText = cells.ReadCell(ColBodengruppe, r);
    const int bg = Integer(bgText).value_or(0);
    const auto pGehalt = Number(cells.ReadCell(ColPGehalt, r));
    const std::optional<QDate> date = AnalysisDate(cells.ReadCell(ColPDatum, r));
    const QString method = cells.ReadCell(ColPMethode, r).toUpper();
    // Blank optional cells become NULL. Flags become the codes of the Schlag columns: phosphate
    // area 2 or 1, the nitrate area one of the ordinance codes, and the other flags 1 or 0. P
    // method "C" is 1, "D" is 2 and anything else 0. The use form falls back to 1 when there is no
    // crop group.
    return SqlParams{
        {QStringLiteral(":f"), farm},
        {QStringLiteral(":j"), year},
        {QStringLiteral(":parzelle"), parzelle},
        {QStringLiteral(":feldblock"), cells.ReadCell(ColFeldblock, r)},
        {QStringLiteral(":schlagnr"), IntOrNull(cells.ReadCell(ColSchlagNr, r))},
        {QStringLiteral(":name"), cells.ReadCell(ColSchlagName, r)},
        {QStringLiteral(":groesse"), NumberOrNull(cells.ReadCell(ColGroesse, r))},
        {QStringLiteral(":bkr"), bkr},
        {QStringLiteral(":keine"), IsFlagged(cells.ReadCell(ColKeineBerechnung, r)) ? 1 : 0},
        {QStringLiteral(":nitrat"), IsFlagged(cells.ReadCell(ColNitratgebiet, r)) ? OrdinanceRules::NitrateAreaCode
                                                                                  : OrdinanceRules::NoRestrictionCode},
        {QStringLiteral(":phosphat"), IsFlagged(cells.ReadCell(ColPhosphatgebiet, r)) ? 2 : 1},
        {QStringLiteral(":sonst"), IsFlagged(cells.ReadCell(ColSonstBeschr, r)) ? 1 : 0},
        {QStringLiteral(":stein"), IntOrNull(cells.ReadCell(ColSteingehalt, r))},
        {QStringLiteral(":bg"), bg > 0 ? QVariant(bg) : QVariant()},
        {QStringLiteral(":bgtext"),
         bg >= 1 && bg <= 6 ? QVariant(QString::fromUtf8(kBodengruppen[bg - 1])) : QVariant()},
        // Soil group 6 (peat) always counts as humus above 4 %.
        {QStringLiteral(":humus"), IsFlagged(cells.ReadCell(ColHumus, r)) || bg == 6 ? 1 : 0},
        {QStringLiteral(":tiefe"), IntOrNull(cells.ReadCell(ColDurchwurzelung, r))},
        {QStringLiteral(":az"), IntOrNull(cells.ReadCell(ColAckerzahl, r))},
        {QStringLiteral(":kultur"), cells.ReadCell(ColKultur, r)},
        {QStringLiteral(":hfnr"), crop > 0 ? QVariant(crop) : QVariant()},
        {QStringLiteral(":gruppe"), group},
        {QStringLiteral(":nutzung"), group > 0 ? group : 1},
        {QStringLiteral(":vf"), IntOrNull(cells.ReadCell(ColVorfruchtNr, r))},
        {QStringLiteral(":vfname"), cells.ReadCell(ColVorfrucht, r)},
        {QStringLiteral(":zf"), IntOrNull(cells.ReadCell(ColZwischenfruchtNr, r))},
        {QStringLiteral(":pgehalt"), pGehalt ? QVariant(*pGehalt) : QVariant()},
        {QStringLiteral(":p2o5"), pGehalt ? QVariant(OrdinanceRules::P2O5OfP(*pGehalt)) : QVariant()},
        {QStringLiteral(":pdatum"), date ? QVariant(*date) : QVariant()},
        {QStringLiteral(":pmethode"), method == QLatin1String("C")   ? 1
                                      : method == QLatin1String("D") ? 2
                                                                     : 0},
    };
}

// Saves the sheet rows as fields: an existing field of the year with the parcel number is updated,
// otherwise one is added with the defaults of a field entered by hand. The statements are prepared once.
class FieldWriter
{
public:
    // All three statements use the same farm, year and parcel key. The insert writes only the key,
    // the year's federal state and the fixed defaults, and save fills every other column through
    // the update.
    explicit FieldWriter(TADOModConnection &c)
        : m_exists(c.handle(), QStringLiteral("SELECT COUNT(*) FROM Schlag WHERE ") + kKey),
          m_insert(
              c.handle(),
              QStringLiteral(
                  "INSERT INTO Schlag (BetriebsNr, Jahr, Parzelle, Bundesland, Phosphatgebiet, NutzungsForm, HD_LOD, "
                  "NPVFAbgefahren, NPAbgefahren, NPFF_1Abgefahren, GemueseModus, PhGroesserSieben) VALUES (:f, :j, "
                  ":parzelle, (SELECT Bundesland FROM DuengeJahr WHERE BetriebsNr = :f AND Duengejahr = :j), 1, 1, "
                  "0, 0, 0, 0, 0, 0)")),
          m_update(
              c.handle(),
              QStringLiteral(
                  "UPDATE Schlag SET Feldblock = :feldblock, SchlagNr = :schlagnr, SchlagName = :name, Groesse = "
                  ":groesse, "
                  "BKR = :bkr, KeineDuengung = :keine, BewirtschaftungsAuflagen = :nitrat, Phosphatgebiet = :phosphat, "
                  "SonstigDuengebeschraenkung = :sonst, SteingehaltKrume = :stein, BG = :bg, BGText = :bgtext, "
                  "HumusGroesserVier = :humus, Durchwurzelungstiefe = :tiefe, AZ = :az, Kultur = :kultur, HF_Name = "
                  ":kultur, "
                  "HauptfruchtNummer = :hfnr, KulturGruppe = :gruppe, NutzungsForm = :nutzung, Vorfrucht = :vf, "
                  "VF_Name = :vfname, Zwischenfrucht = :zf, P_Gehalt = :pgehalt, P2O5_Gehalt = :p2o5, "
                  "P_AnalyseDatum = :pdatum, P_Methode = :pmethode WHERE ") +
                  kKey)
    {
    }

    // The update always follows, so a new field and an existing one end with the same column
    // values from the sheet.
    void save(const SqlParams &p)
    {
        // The statement is reused for every row, so it is reset before each bind.
        m_exists.reset();
        m_exists.bind(p);
        // A step that yields no row counts as not existing and leads to an insert.
        const bool exists = m_exists.step() && m_exists.value(0).toInt() > 0;
        if (!exists)
            run(m_insert, p);
        run(m_update, p);
    }

private:
    static void run(SqlStatement &statement, const SqlParams &p)
    {
        statement.reset();
        statement.bind(p);
        statement.step();
    }
    inline static const QString kKey = QStringLiteral("BetriebsNr = :f AND Jahr = :j AND Parzelle = :parzelle");
    SqlStatement m_exists;
    SqlStatement m_insert;
    SqlStatement m_update;
};
} // namespace

// Runs the rule groups on their own for a farm and year, and answers how many commands failed.
int RunRuleGroupsAfterImport(TADOModConnection &c, int farm, int year)
{
    // The rule commands report their own failures and go on; inside one transaction they cost no
    // commit per statement.
    TransactionScope transaction(c);
    const int failures =
        RuleCommands::RunCommandGroups(c, RuleGroupsAfterImport(), RuleCommands::Target::FarmYear(farm, year));
    transaction.commit();
    return failures;
}

// Stops early with a message and ok false when the year is missing, the sheet has problems or it
// has no parcels. Otherwise all writes happen in one transaction, and an EDatabaseError leaves ok
// false with the engine's message.
CreateResult CreateFields(TADOModConnection &c, int farm, int year, const SheetCells &cells, bool runRules)
{
    CreateResult result;
    const SqlParams fy{{QStringLiteral(":f"), farm}, {QStringLiteral(":j"), year}};
    // A year of 0 or below is refused without querying.
    if (year <= 0 ||
        c.ScalarValue(QStringLiteral("SELECT COUNT(*) FROM DuengeJahr WHERE BetriebsNr = :f AND Duengejahr = :j"), fy)
                .toInt() == 0) {
        result.message = QStringLiteral("Bitte legen zuerst ein Düngejahr an!");
        return result;
    }
    // Crops are not required here, so fields without a crop are created as well.
    const QList<Problem> problems = CheckSheet(cells, false);
    if (!problems.isEmpty()) {
        QStringList lines;
        for (const Problem &p : problems)
            lines << p.text();
        result.message = QStringLiteral("Die Schläge wurden nicht angelegt:\n") + lines.join(QLatin1Char('\n'));
        return result;
    }
    QList<int> parcels;
    for (int r = FirstDataRow; r <= cells.LastUsedRow(); ++r)
        if (!cells.ReadCell(ColParzelle, r).isEmpty())
            parcels << r;
    if (parcels.isEmpty()) {
        result.message = QStringLiteral("Die Tabelle enthält keine Parzellen.");
        return result;
    }
    // The farm's BKR goes into every field; a farm without one gives 0.
    const int bkr = c.ScalarValue(QStringLiteral("SELECT IFNULL(BKR, 0) FROM Betriebe WHERE ID = :f"), fy).toInt();
    try {
        // Every statement must succeed for the fields to be kept; the engine's message ends the import.
        TransactionScope transaction(c);
        // Crop rows with an ID above this are treated as the ones this import inserts: with
        // MAX(ID) 120, only rows 121 and up get master values below.
        const qint64 lastCropId = c.ScalarValue(QStringLiteral("SELECT IFNULL(MAX(ID), 0) FROM Anbau")).toLongLong();
        {
            FieldWriter writer(c);
            for (int r : parcels)
                writer.save(FieldParams(farm, year, cells, r, bkr));
        }

        // The crops grown on the farm's fields are the farm's chosen crops.
        c.Execute(
            QStringLiteral(
                "UPDATE S_KulturenNP SET Auswahl = 1 WHERE BetriebsNr = :f AND FA_NR IN (SELECT HauptfruchtNummer "
                "FROM Schlag WHERE BetriebsNr = :f AND HauptfruchtNummer IS NOT NULL UNION SELECT Vorfrucht FROM "
                "Schlag WHERE BetriebsNr = :f AND Vorfrucht IS NOT NULL)"),
            fy);
        // The S_KulturenNP update above covers the farm's fields of every year; the statements
        // below are limited to the fields of this year.
        const QString fieldsOfYear = QStringLiteral("BetriebsNr = :f AND Jahr = :j");
        // Fields left without a catch crop (NULL or 0) get the no-catch-crop number, so the next
        // statement finds a text for each of them.
        c.Execute(
            QStringLiteral(
                "UPDATE Schlag SET Zwischenfrucht = %1 WHERE %2 AND (Zwischenfrucht IS NULL OR Zwischenfrucht = 0)")
                .arg(FieldsAndCrops::NoCatchCrop)
                .arg(fieldsOfYear),
            fy);
        // The catch-crop text is read again from S_Zwifru for every field of the year, replacing
        // whatever the field held before.
        c.Execute(
            QStringLiteral("UPDATE Schlag SET ZwischenfruchtText = (SELECT Z.Fruchtart FROM S_Zwifru Z WHERE Z.ID = "
                           "Schlag.Zwischenfrucht) WHERE ") +
                fieldsOfYear,
            fy);
        // %1 takes a FruchtNr condition: a field gets a main-crop row only when it has none with
        // FruchtNr >= 1, and a catch-crop row only when it has none with FruchtNr 0, so existing
        // crops are not doubled.
        const QString noCrop =
            QStringLiteral("NOT EXISTS (SELECT 1 FROM Anbau A WHERE A.BetriebsNr = S.BetriebsNr AND A.Jahr = "
                           "S.Jahr AND A.Parzelle = S.Parzelle AND A.FruchtNr %1)");
        // Main-crop rows take FruchtNr 1. RotesGebiet copies the field's nitrate code, and the
        // Nmin values start empty.
        c.Execute(
            QStringLiteral(
                "INSERT INTO Anbau (BetriebsNr, Jahr, Parzelle, Feldblock, FruchtNr, HauptfruchtNummer, Vorfrucht, "
                "Zwischenfrucht, VorfruchtText, ZwischenfruchtText, KulturGruppe, Kultur, RotesGebiet, Nmin_0_30, "
                "Nmin_30_60, "
                "Nmin_60_90) SELECT BetriebsNr, Jahr, Parzelle, Feldblock, 1, HauptfruchtNummer, Vorfrucht, "
                "Zwischenfrucht, VF_Name, ZwischenfruchtText, KulturGruppe, Kultur, BewirtschaftungsAuflagen, NULL, "
                "NULL, NULL FROM Schlag S WHERE "
                "S.BetriebsNr = :f AND S.Jahr = :j AND ") +
                noCrop.arg(QStringLiteral(">= 1")),
            fy);
        // Catch-crop rows take FruchtNr 0, are made only for fields with a real catch crop, and
        // carry the catch crop number as HauptfruchtNummer too. Their Kultur is the prefix
        // followed by the catch-crop text.
        c.Execute(QStringLiteral(
                      "INSERT INTO Anbau (BetriebsNr, Jahr, Parzelle, Feldblock, FruchtNr, HauptfruchtNummer, "
                      "Zwischenfrucht, "
                      "ZwischenfruchtText, Kultur, RotesGebiet) SELECT BetriebsNr, Jahr, Parzelle, Feldblock, 0, "
                      "Zwischenfrucht, Zwischenfrucht, ZwischenfruchtText, '%1' || IFNULL(ZwischenfruchtText, ''), "
                      "BewirtschaftungsAuflagen FROM Schlag S WHERE S.BetriebsNr = :f AND S.Jahr = :j AND "
                      "S.Zwischenfrucht <> %2 AND ")
                          .arg(QLatin1String(FieldsAndCrops::CatchCropPrefix))
                          .arg(FieldsAndCrops::NoCatchCrop) +
                      noCrop.arg(QStringLiteral("= 0")),
                  fy);

        // The new crop rows take the farm's master values of their crop.
        SqlParams fresh = fy;
        fresh.push_back({QStringLiteral(":last"), lastCropId});
        // %1 names a column; the subquery reads that column from the farm's master row for the
        // row's HauptfruchtNummer.
        const QString master =
            QStringLiteral("(SELECT K.%1 FROM S_KulturenNP K WHERE K.BetriebsNr = Anbau.BetriebsNr AND "
                           "K.FA_NR = Anbau.HauptfruchtNummer LIMIT 1)");
        QStringList sets;
        for (const char *col : {"Kulturgruppe",
                                "Kultur",
                                "FRU_ARTGRNR",
                                "Ertragsniveau",
                                "Stickstoffbedarfswert",
                                "BezuggsErtragsdifferenz",
                                "ZuschlagErtrag",
                                "AbschlagErtrag",
                                "Rohprotein",
                                "ZuschlagRohprotein",
                                "Probenahmetiefe",
                                "NP_HP_Verh",
                                "P2O5_HP",
                                "P2O5_NP",
                                "AlGlSonst",
                                "ALoderGL",
                                "VfAbschlag",
                                "HP_TM_Umr",
                                "IsEinzelErtrag",
                                "IsLegum",
                                "GemueseHinweis",
                                "P2O5_HPO",
                                "P2O5_NPO",
                                "N_Bindung_ha",
                                "N_Bindung_dt_FM",
                                "N_Bindung_dt_FM_gr10P",
                                "N_Bindung_ha_gr10P"})
            sets << QStringLiteral("%1 = %2").arg(QLatin1String(col), master.arg(QLatin1String(col)));
        // The actual yield depends on whether the nitrate-area rules apply for the row's
        // RotesGebiet and year: TatsErtragRG when they do, TatsErtrag otherwise.
        sets << QStringLiteral("TatsErtrag = CASE WHEN %1 THEN %2 ELSE %3 END")
                    .arg(
                        OrdinanceRules::SqlNitrateAreaRulesApply(QStringLiteral("RotesGebiet"), QStringLiteral("Jahr")),
                        master.arg(QStringLiteral("TatsErtragRG")), master.arg(QStringLiteral("TatsErtrag")));
        // Only the rows above :last whose crop exists in the farm's master list are updated; the
        // others keep their values.
        c.Execute(
            QStringLiteral(
                "UPDATE Anbau SET %1 WHERE BetriebsNr = :f AND Jahr = :j AND ID > :last AND EXISTS (SELECT 1 FROM "
                "S_KulturenNP K WHERE K.BetriebsNr = Anbau.BetriebsNr AND K.FA_NR = Anbau.HauptfruchtNummer)")
                .arg(sets.join(QStringLiteral(", "))),
            fresh);
        // The fields' single yields come from the master TatsErtrag without the nitrate-area
        // choice; a crop missing from the list gives NULL.
        const QString yieldOf =
            QStringLiteral("(SELECT K.TatsErtrag FROM S_KulturenNP K WHERE K.BetriebsNr = Schlag.BetriebsNr "
                           "AND K.FA_NR = Schlag.%1 LIMIT 1)");
        c.Execute(
            QStringLiteral("UPDATE Schlag SET VFEinzelertrag = %1, HFEinzelertrag = %2 WHERE ")
                    .arg(yieldOf.arg(QStringLiteral("Vorfrucht")), yieldOf.arg(QStringLiteral("HauptfruchtNummer"))) +
                fieldsOfYear,
            fy);

        // Legume fixation: the legume catch crops and the legume main crops of the new rows.
        QList<int> legumeRows;
        {
            // Catch-crop rows count as legumes when their catch crop number lies between 9 and 12,
            // main-crop rows when IsLegum is set.
            SqlStatement q(c.handle(),
                           QStringLiteral("SELECT ID FROM Anbau WHERE BetriebsNr = :f AND Jahr = :j AND ID > :last AND "
                                          "((FruchtNr = 0 AND HauptfruchtNummer BETWEEN 9 AND 12) OR (FruchtNr > 0 "
                                          "AND IFNULL(IsLegum, 0) > 0))"));
            q.bind(fresh);
            while (q.step())
                legumeRows << q.value(0).toInt();
        }
        // Any failure here throws, which ends the import before the commit.
        for (int id : legumeRows)
            if (!FieldsAndCrops::UpdateLegumeRecords(c, id))
                throw EDatabaseError(QStringLiteral("Die Leguminosen-Aufzeichnungen der neuen Kulturen konnten nicht "
                                                    "angelegt werden."));
        if (!FieldsAndCrops::RefreshFieldCropReferences(c, farm, year))
            throw EDatabaseError(QStringLiteral("Die Kulturen der neuen Schläge konnten nicht eingetragen werden."));
        // The rule commands report their own failures and go on; inside the transaction they cost no
        // commit per statement.
        if (runRules)
            result.failures =
                RuleCommands::RunCommandGroups(c, RuleGroupsAfterImport(), RuleCommands::Target::FarmYear(farm, year));
        // Reached only when every step above succeeded; failed rule commands do not prevent the
        // commit.
        transaction.commit();
    } catch (const EDatabaseError &e) {
        result.message = e.message();
        return result;
    }

    // The fields as saved, in the order of the sheet.
    QHash<int, CreatedField> saved;
    // The fields are read back after the commit, so the result shows the values as stored,
    // including any changes made by the rules.
    SqlStatement q(c.handle(),
                   QStringLiteral("SELECT Parzelle, Feldblock, Groesse, IFNULL(FA_NR, 0) FROM Schlag WHERE BetriebsNr "
                                  "= :f AND Jahr = :j"));
    q.bind(fy);
    while (q.step())
        saved.insert(q.value(0).toInt(), CreatedField{q.value(0).toInt(), q.value(1).toString(), q.value(2).toDouble(),
                                                      q.value(3).toInt()});
    // Sheet order is kept, and each parcel appears once because CheckSheet refused duplicate
    // numbers.
    for (int r : parcels) {
        const auto it = saved.constFind(cells.ReadCellInteger(ColParzelle, r));
        if (it != saved.constEnd())
            result.fields.push_back(*it);
    }
    result.ok = true;
    return result;
}

// Only the digits of the EU number are kept: "DE 12-345" gives Shape12345.TXT in the folder, and a
// number without digits yields an empty name.
QString SavedSheetFileName(const QString &folder, const QString &euNumber)
{
    QString digits;
    for (const QChar ch : euNumber)
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9'))
            digits += ch;
    if (digits.isEmpty())
        return {};
    return QDir(folder).filePath(QStringLiteral("Shape") + digits + QStringLiteral(".TXT"));
}

} // namespace ShapeImport
