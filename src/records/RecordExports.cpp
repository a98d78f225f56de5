/*
 * Writes the year's records out as files: the TAB-separated reporting files for the applications
 * and the two nutrient statements, and the field-record list as a CSV file or a workbook. Every
 * reporting file starts from the farm row that readFarm reads, whose nine cells lead each data
 * line. It is written through ReportingFile, which opens the target in the folder, writes one
 * encoded line per call and hands file and writer to FinishTextFile at the end. The public writers
 * run their work inside reported, so an EDatabaseError from reading, computing or opening becomes
 * a shown message and an empty result. The CSV and workbook paths share fillList and differ only
 * in the sheet they fill and in how saving fails.
 */
#include "records/RecordExports.h"

#include "controls/sheet/SheetFiles.h"
#include "output/CsvExportSheet.h"
#include "output/ExportSheet.h"
#include "output/WorkbookExportSheet.h"
#include "records/NutrientStatement.h"
#include "records/RecordQueries.h"
#include "rules/OrdinanceRules.h"
#include "store/DatabaseError.h"
#include "store/Dialogs.h"
#include "store/ReplacingFile.h"
#include "store/TADODataSetMod.h"
#include "store/TADOModConnection.h"
#include "store/TextHelpers.h"
#include "store/Win1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <unordered_map>

namespace RecordExports {

namespace {

// Day, month and four-digit year, e.g. 05.03.2024; an invalid date gives an empty cell.
QString dateText(const QDate &d)
{
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

// A missing or null database value gives an empty cell instead of being converted; any other value
// is read as a date and formatted by the overload above.
QString dateText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    return dateText(v.toDate());
}

// The farm row as the files show it.
struct Farm
{
    // The Betriebe columns as text, declared in the order that cells() and names() use, so the two
    // lists stay aligned column for column.
    QString betriebsname, euNummer, sitzStrasse, sitzPLZ, sitzOrt, sitzOrtsTeil, kreisNr, kreis, bkr;
    // The nine leading columns of every reporting file: trimmed, BKR as stored.
    QStringList cells() const
    {
        return {betriebsname.trimmed(), euNummer.trimmed(), sitzStrasse.trimmed(),
                sitzPLZ.trimmed(),      sitzOrt.trimmed(),  sitzOrtsTeil.trimmed(),
                kreisNr.trimmed(),      kreis.trimmed(),    bkr};
    }
    // The names of those columns.
    static QStringList names()
    {
        return {QStringLiteral("Betriebsname"), QStringLiteral("EU_NUMMER"), QStringLiteral("SitzStrasse"),
                QStringLiteral("SitzPLZ"),      QStringLiteral("SitzOrt"),   QStringLiteral("SitzOrtsTeil"),
                QStringLiteral("KreisNr"),      QStringLiteral("Kreis"),     QStringLiteral("BKR")};
    }
};

// Reads the farm's Betriebe row by its ID. An unknown farm throws EDatabaseError, which the public
// writers turn into a shown message. The brace list fills Farm's members in declaration order, so
// the text() calls must keep the order of the members.
Farm readFarm(TADOModConnection &c, int farm)
{
    TADODataSetMod f(&c);
    f.OpenSQL(QStringLiteral("select * from Betriebe where ID = ") + QString::number(farm));
    if (f.IsEmpty())
        throw EDatabaseError(QStringLiteral("Der Betrieb %1 wurde nicht gefunden.").arg(farm));
    auto text = [&f](const char *col) { return f.FieldByName(QString::fromLatin1(col))->AsString(); };
    return {text("Betriebsname"), text("EU_NUMMER"), text("SitzStrasse"), text("SitzPLZ"), text("SitzOrt"),
            text("SitzOrtsTeil"), text("KreisNr"),   text("Kreis"),       text("BKR")};
}

// The DuengeJahr figures of one farm and year that the statement line carries after the farm
// cells.
struct Year
{
    double ackerland = 0, gruenland = 0, betriebsgroesse = 0, flaeche170kg = 0;
    bool oeko = false;
    QString erstellungsdatum;
};

// Throws EDatabaseError when the farm has no row for the year. The creation date is stored already
// formatted as text, and it is empty when the column is null.
Year readYear(TADOModConnection &c, int farm, int year)
{
    TADODataSetMod y(&c);
    y.OpenSQL(QStringLiteral("select * from DuengeJahr where BetriebsNr = %1 and Duengejahr = %2").arg(farm).arg(year));
    if (y.IsEmpty())
        throw EDatabaseError(
            QStringLiteral("Das Düngejahr %1 des Betriebes %2 wurde nicht gefunden.").arg(year).arg(farm));
    auto num = [&y](const char *col) { return y.FieldByName(QString::fromLatin1(col))->AsFloat(); };
    return {num("Ackerland"),
            num("Gruenland"),
            num("Betriebsgroesse"),
            num("Flaeche170kg"),
            y.FieldByName(QStringLiteral("IsOeko"))->AsBoolean(),
            dateText(y.FieldByName(QStringLiteral("ErstellungsdatumAufzeichnungBedarf"))->Value())};
}

// A reporting file: header line, data lines, then the check line once the file is closed.
class ReportingFile
{
public:
    // The member order matters here: m_file is built first from folder and name, then m_out takes
    // that path and m_writer the device of m_out, because members are initialised in declaration
    // order. The folder is made before the file is opened. When either step fails, the file's own
    // error text is thrown, or, when it has none, a message that names the folder.
    ReportingFile(const QString &folder, const QString &name)
        : m_file(QDir(folder).filePath(name)), m_out(m_file), m_writer(m_out.device())
    {
        if (!QDir().mkpath(folder) || !m_out.open())
            throw EDatabaseError(m_out.errorText().isEmpty()
                                     ? QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden.")
                                           .arg(QDir::toNativeSeparators(folder))
                                     : m_out.errorText());
    }
    // Each call writes one record, with the cells joined by TabSeparatedLine.
    void line(const QStringList &cells) { m_writer.writeLine(TabSeparatedLine(cells)); }
    // Hands file and writer to FinishTextFile, with the native-separator path for its messages,
    // and answers the path in Qt's form.
    QString finish()
    {
        FinishTextFile(m_out, m_writer, QDir::toNativeSeparators(m_file), true);
        return m_file;
    }

private:
    QString m_file;
    ReplacingFile m_out;
    Win1252Writer m_writer;
};

// A NaN or infinite figure, such as a division by zero yields, is written as 0 rather than passed
// to FormatFixed1.
QString fixed1(double v)
{
    return FormatFixed1(std::isfinite(v) ? v : 0.0);
}

// Passes the text from work through. An EDatabaseError is shown with ShowInfo and becomes an empty
// text, which callers read as failure. Other exceptions are not caught.
template <typename Work> QString reported(Work work)
{
    try {
        return work();
    } catch (const EDatabaseError &e) {
        ShowInfo(e.message());
        return QString();
    }
}

// Builds one header line and one data line in step: each add() appends a name and a value
// together, so both lists always have the same length. The farm cells and year figures come first,
// then the nitrogen figures, the six red-area figures only for the nitrate-area statement, and
// last each phosphate figure twice. Two names change with nitrateArea while the value stays the
// same: NBedarfHD becomes NBedarfHDRot and NVerfTierDung becomes NVerfN.
QString writeStatement(TADOModConnection &c, int farm, int year, const QString &folder, bool nitrateArea)
{
    using NutrientStatement::Statement;
    const Farm f = readFarm(c, farm);
    const Year y = readYear(c, farm, year);
    const Statement s = NutrientStatement::ComputeStatement(
        c, farm, year, nitrateArea ? NutrientStatement::Scope::Nitratgebiet : NutrientStatement::Scope::Gesamtbetrieb);

    QStringList names = Farm::names();
    names << QStringLiteral("ErstellungsdatumAufzeichnungBedarf") << QStringLiteral("Duengejahr")
          << QStringLiteral("Ackerland") << QStringLiteral("Gruenland") << QStringLiteral("Betriebsgroesse")
          << QStringLiteral("Flaeche170kg") << QStringLiteral("Bewirtschaftung");
    QStringList values = f.cells();
    values << y.erstellungsdatum << QString::number(year) << fixed1(y.ackerland) << fixed1(y.gruenland)
           << fixed1(y.betriebsgroesse) << fixed1(y.flaeche170kg)
           << (y.oeko ? QStringLiteral("o") : QStringLiteral("k"));
    auto add = [&](const char *name, double value) {
        names << QString::fromLatin1(name);
        values << fixed1(value);
    };
    add("NBedarf", s.NBedarf);
    add(nitrateArea ? "NBedarfHDRot" : "NBedarfHD", s.NBedarfHD);
    add("PBedarf", s.PBedarf);
    add("P2O5Bedarf", s.P2O5Bedarf);
    if (nitrateArea) {
        add("NBedarfRot", s.NBedarfRot);
        add("FlaecheRotesGebiet", s.FlaecheRotesGebiet);
        add("NMinDungRG", s.NMinDungRG);
        add("NSummeRGOhneLWT", s.NSummeRGOhneLWT);
        add("NMinDungRG_ha", s.NMinDungRG_ha);
        add("NSummeRGOhneLWT_ha", s.NSummeRGOhneLWT_ha);
    }
    add("NMinDung", s.NMinDung);
    add("NTierDung", s.NTierDung);
    add(nitrateArea ? "NVerfN" : "NVerfTierDung", s.NVerfN);
    add("NWeide", s.NWeide);
    add("NSonstDung", s.NSonstDung);
    add("NVerfSonstDung", s.NVerfSonstDung);
    add("NBodenHilf", s.NBodenHilf);
    add("NKulturSubstrat", s.NKulturSubstrat);
    add("NPflanzenHilf", s.NPflanzenHilf);
    add("NAbfall", s.NAbfall);
    add("NLegum", s.NLegum);
    add("NSummeOhneLegumWeide", s.NSummeOhneLegumWeide);
    add("NSumme", s.NSumme);
    add("NSumme_ha", s.NSumme_ha);
    add("NSummeVerf", s.NSummeVerf);
    // One stem table serves both loops, so the P and P2O5 columns come in the same order; e.g. the
    // stem "Summe" gives PSumme and, ten columns later, P2O5Summe, whose value is P2O5OfP of the
    // same figure.
    const std::pair<const char *, double> phosphate[] = {{"MinDung", s.PMinDung},
                                                         {"TierDung", s.PTierDung},
                                                         {"Weide", s.PWeide},
                                                         {"SonstDung", s.PSonstDung},
                                                         {"BodenHilf", s.PBodenHilf},
                                                         {"KulturSubstrat", s.PKulturSubstrat},
                                                         {"PflanzenHilf", s.PPflanzenHilf},
                                                         {"Abfall", s.PAbfall},
                                                         {"SummeOhneWeide", s.PSummeOhneWeide},
                                                         {"Summe", s.PSumme}};
    for (const auto &[stem, value] : phosphate)
        add((QByteArray("P") + stem).constData(), value);
    for (const auto &[stem, value] : phosphate)
        add((QByteArray("P2O5") + stem).constData(), OrdinanceRules::P2O5OfP(value));

    // The file is opened only after all reading and computing, so no file is opened when those
    // steps throw.
    ReportingFile file(folder, ReportingFileName(nitrateArea ? kNitrateStatementPrefix : kStatementPrefix, f.kreisNr,
                                                 f.euNummer, year));
    file.line(names);
    file.line(values);
    return file.finish();
}

// The field-record list from row 9, below the farm block and, in a CSV file, the title and the
// column heads that a workbook's template carries itself.
void fillList(ExportSheet &sheet, TADOModConnection &c, int farm, int year, const QDate &today)
{
    // The farm block is written first, for both kinds of sheet.
    WriteFarmBlock(sheet, FarmBlock::Read(c, farm), 15, year, today);
    if (sheet.IsCsv()) {
        sheet.Text(1, 5, QStringLiteral("Aufzeichnung Düngungsmaßnahmen nach DüV"));
        const char *heads[] = {"Schlag-Nr.", "Schlagname",  "Größe", "Nitrat-gebiet", "Kultur",       "Datum Düngung",
                               "Kategorie",  "Bezeichnung", "Menge", "Weide-tage",    "Anzahl Tiere", "Nges.",
                               "Nverf.",     "P",           "P2O5"};
        // heads[col - 1] maps columns 1 to 15 onto the fifteen entries of the array.
        for (int col = 1; col <= 15; ++col)
            sheet.Text(col, 7, QString::fromUtf8(heads[col - 1]));
        sheet.Text(3, 8, QStringLiteral("ha"));
        sheet.Text(4, 8, QStringLiteral("j/n"));
        sheet.Text(10, 8, QStringLiteral("zu je 24 h"));
        for (int col = 12; col <= 15; ++col)
            sheet.Text(col, 8, QStringLiteral("kg/ha"));
    }
    // This unit cell is written for both kinds of sheet, outside the CSV-only block.
    sheet.Text(9, 8, QStringLiteral("t/m³/ha"));
    // Data starts on row 9, one row per record, in the order FieldRecords answers: by field name,
    // then by date, category, group and ID.
    int row = 9;
    for (const RecordQueries::RecordRow &r : RecordQueries::FieldRecords(c, farm, year)) {
        sheet.Text(1, row, QString::number(r.SchlagNr));
        sheet.Text(2, row, r.SchlagName);
        sheet.Number(3, row, r.Groesse.value_or(0));
        sheet.Text(4, row, r.Nitratgebiet());
        sheet.Text(5, row, r.KulturMitJahr);
        sheet.Text(6, row, dateText(r.Datum));
        sheet.Text(7, row, RecordQueries::CategoryLabel(r.Kategorie));
        sheet.Text(8, row, r.Dng);
        sheet.Number(9, row, r.Menge_t);
        sheet.Integer(10, row, r.WeideTage);
        // WeideTiere is a double; under the default rounding mode, std::nearbyint rounds halves to
        // even, so 2.5 gives 2 and 3.5 gives 4.
        sheet.Integer(11, row, qint64(std::nearbyint(r.WeideTiere)));
        sheet.Number(12, row, r.figures.MengeN_ha);
        sheet.Number(13, row, r.figures.MengeNH4N_ha);
        sheet.Number(14, row, r.P_Menge_Ha);
        sheet.Number(15, row, r.P2O5_Menge_Ha);
        ++row;
    }
}

// Columns the applications file writes as they are stored: an empty column stays empty.
struct StoredColumns
{
    QString weideTage, dngGrpNummer, gruppeNr, taVerfNr;
};
// Reads these four columns of every Dung record of the farm, keyed by ID. Reading them as text
// keeps a null as an empty cell, where RecordRow, filled through toInt, would hold 0.
std::unordered_map<int, StoredColumns> storedColumns(TADOModConnection &c, int farm)
{
    std::unordered_map<int, StoredColumns> columns;
    TADODataSetMod q(&c);
    q.OpenSQL(QStringLiteral("select ID, WeideTage, DngGrpNummer, GruppeNr, TaVerfNr from Dung where BetriebsNr = ") +
              QString::number(farm));
    // The field pointers are fetched once and read again on each row as the dataset moves forward.
    const TField *id = q.FieldByName(QStringLiteral("ID")), *tage = q.FieldByName(QStringLiteral("WeideTage")),
                 *dngGrp = q.FieldByName(QStringLiteral("DngGrpNummer")),
                 *gruppe = q.FieldByName(QStringLiteral("GruppeNr")),
                 *taVerf = q.FieldByName(QStringLiteral("TaVerfNr"));
    for (q.First(); !q.Eof(); q.Next())
        columns[id->AsInteger()] = {tage->AsString(), dngGrp->AsString(), gruppe->AsString(), taVerf->AsString()};
    return columns;
}

} // namespace

QString ReportingFileName(const QString &prefix, const QString &kreisNr, const QString &euNummer, int year)
{
    // The district number is trimmed before padding, and the EU number goes through
    // EuNumberInFileName.
    return prefix + ZeroPad(kreisNr.trimmed(), 3) + QLatin1Char('_') + EuNumberInFileName(euNummer) + QLatin1Char('_') +
           QString::number(year) + QStringLiteral(".TXT");
}

QString WriteStatementFile(TADOModConnection &c, int farm, int year, const QString &folder)
{
    return reported([&] { return writeStatement(c, farm, year, folder, false); });
}

QString WriteNitrateStatementFile(TADOModConnection &c, int farm, int year, const QString &folder)
{
    return reported([&] { return writeStatement(c, farm, year, folder, true); });
}

QString WriteApplicationsFile(TADOModConnection &c, int farm, int year, const QString &folder)
{
    return reported([&] {
        const Farm f = readFarm(c, farm);
        ReportingFile file(folder, ReportingFileName(kApplicationsPrefix, f.kreisNr, f.euNummer, year));
        // These 29 names match, in order, the 29 values appended per record below. The NVerf
        // columns carry the NH4-N figures.
        const QStringList columns{QStringLiteral("Duengejahr"),
                                  QStringLiteral("Feldblock_ID"),
                                  QStringLiteral("Parzelle"),
                                  QStringLiteral("Schlagname"),
                                  QStringLiteral("Groesse"),
                                  QStringLiteral("NG"),
                                  QStringLiteral("HF"),
                                  QStringLiteral("HF_Nr"),
                                  QStringLiteral("Zuordnung"),
                                  QStringLiteral("Kategorie"),
                                  QStringLiteral("Bezeichnung"),
                                  QStringLiteral("Datum"),
                                  QStringLiteral("Menge"),
                                  QStringLiteral("NT"),
                                  QStringLiteral("NH4N"),
                                  QStringLiteral("P"),
                                  QStringLiteral("Menge_N"),
                                  QStringLiteral("Menge_NVerf"),
                                  QStringLiteral("P_Menge"),
                                  QStringLiteral("Menge_N_ha"),
                                  QStringLiteral("Menge_NVerf_ha"),
                                  QStringLiteral("P_Menge_ha"),
                                  QStringLiteral("IstHerbstDuengung"),
                                  QStringLiteral("Datenherkunft"),
                                  QStringLiteral("Weidetiere"),
                                  QStringLiteral("Weidetage"),
                                  QStringLiteral("DngGrpNummer"),
                                  QStringLiteral("GruppeNr"),
                                  QStringLiteral("TaVerfNr")};
        file.line(Farm::names() + columns);
        const QStringList farmCells = f.cells();
        const QString yearText = QString::number(year);
        const std::unordered_map<int, StoredColumns> stored = storedColumns(c, farm);
        // DetailRecords answers every record of the farm in the order of category, date, field and
        // ID. Only records whose calculation year equals year are written: legumes by their record
        // year, all others by the year of their date.
        for (const RecordQueries::RecordRow &r : RecordQueries::DetailRecords(c, farm)) {
            if (r.Berechnungsjahr != year)
                continue;
            // The size is 0 when the record's field was not found by the join.
            const double g = r.Groesse.value_or(0);
            const auto raw = stored.find(r.ID);
            // A record absent from the map gets four empty cells.
            const StoredColumns as = raw == stored.end() ? StoredColumns{} : raw->second;
            QStringList cells = farmCells;
            cells << yearText << r.Feldblock << QString::number(r.Parzelle) << r.SchlagName << fixed1(g)
                  << r.Nitratgebiet() << r.Kultur << QString::number(r.HauptfruchtNummer)
                  << RecordQueries::Assignment(r.Kategorie, r.DngGrpNummer) << RecordQueries::KindCode(r) << r.Dng
                  << dateText(r.Datum) << fixed1(r.Menge) << fixed1(r.NT) << fixed1(r.NH4N) << fixed1(r.P)
                  << fixed1(r.figures.MengeN) << fixed1(r.figures.MengeNH4N) << fixed1(r.figures.P_Menge)
                  << fixed1(r.figures.MengeN_ha) << fixed1(r.figures.MengeNH4N_ha)
                  << fixed1(SafeDivide(g, r.figures.P_Menge)) << RecordQueries::YesNo(r.IstHerbstDuengung)
                  << RecordQueries::SourceText(r.Herkunft_Nr) << fixed1(r.WeideTiere) << as.weideTage << as.dngGrpNummer
                  << as.gruppeNr << as.taVerfNr;
            file.line(cells);
        }
        return file.finish();
    });
}

QString WriteRecordsCsv(TADOModConnection &c, int farm, int year, const QString &fileName, const QDate &today)
{
    // The return type is stated so that both paths yield QString. An ESheetFileError from saving
    // is thrown again as EDatabaseError, so reported shows it like the database errors.
    return reported([&]() -> QString {
        CsvExportSheet sheet;
        fillList(sheet, c, farm, year, today);
        try {
            return sheet.Save(fileName);
        } catch (const ESheetFileError &e) {
            throw EDatabaseError(e.message());
        }
    });
}

bool WriteRecordsWorkbook(TADOModConnection &c, int farm, int year, const QString &fileName,
                          const QString &programFolder, bool show, const QDate &today)
{
    WorkbookExportSheet sheet;
    // When Open fails, the function returns false at once. fillList and Finish run only on an
    // opened sheet.
    if (!sheet.Open(TemplateWorkbook(programFolder, QStringLiteral("ListeDuengung"), fileName), fileName))
        return false;
    try {
        fillList(sheet, c, farm, year, today);
        sheet.Finish(show);
        return true;
    } catch (const EDatabaseError &e) {
        ShowInfo(
            QStringLiteral("Excelausgabe wird auf ihrem Rechner möglicherweise nicht unterstützt oder Excel war ist "
                           "offen, bitte vor Weiterarbeit im Nivaro unbedingt erst Excel schließen.\n") +
            e.message());
        return false;
    }
}

} // namespace RecordExports
