/*
 * Builds the semicolon-separated lines of the five webKALMO import files from the working tables
 * and writes each file into a farm folder through Win1252Writer. Each writer's per-row lambda
 * fills a Line by calling q, p, raw, empty and emptyQuoted in the fixed field order of its file;
 * Line counts the fields so that a Q_ASSERT can compare them with the layout. writeRows opens the
 * working rows with WorkingRowsQuery and passes each dataset position to the lambda, and writeFile
 * creates the folder and writes the file. Database and file errors are caught per file, shown with
 * ShowInfo and turned into false, so a caller can chain the writers with && and stop at the first
 * failure.
 */
#include "exchange/KalmoFiles.h"

#include "store/DatabaseError.h"
#include "store/Dialogs.h"
#include "store/ReplacingFile.h"
#include "store/TADODataSetMod.h"
#include "store/TADOModConnection.h"
#include "store/TextHelpers.h"
#include "store/Win1252.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <cmath>
#include <functional>

namespace KalmoFiles {

namespace {

// Normalises one field value before it is cut to length, so the length limits in QuotedField and
// PlainField count characters of the cleaned text.
QString cleaned(const QString &text)
{
    QString out = FlattenLineBreaks(text).trimmed();
    // The field separator must never appear inside a field.
    out.replace(QLatin1Char(';'), QLatin1Char(','));
    return out;
}

// One output line: every field is followed by ";".
class Line
{
public:
    // q wraps the cut text in quotes, and the quotes do not count toward n: q("abc", 2) appends
    // "\"ab\";".
    Line &q(const QString &text, int n) { return add(QuotedField(text, n)); }
    Line &p(const QString &text, int n) { return add(PlainField(text, n)); }
    // raw appends the text exactly as given, with no cleaning, quoting or cut.
    Line &raw(const QString &text) { return add(text); }
    // Every empty field still adds its ";" and counts toward fields(), so empty(3) appends ";;;"
    // and adds 3 to the count.
    Line &empty(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            add(QString());
        return *this;
    }
    // Adds a quoted empty text "\"\";" per count, unlike empty(), which leaves nothing between the
    // separators.
    Line &emptyQuoted(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            add(QStringLiteral("\"\""));
        return *this;
    }
    QString text() const { return m_text; }
    int fields() const { return m_fields; }

private:
    // Every field, the last one included, ends in ";", so a line of n fields holds exactly n
    // separators. m_fields is the number the writers' Q_ASSERT checks against the file layout.
    Line &add(const QString &field)
    {
        m_text += field + QLatin1Char(';');
        ++m_fields;
        return *this;
    }
    QString m_text;
    int m_fields = 0;
};

// Writes lines to one file; a failure is reported once and answered with false.
bool writeFile(const QString &folder, const QString &name, const QStringList &lines)
{
    // The target path is built before the try, so the catch below covers folder creation, opening
    // and every written line.
    const QString file = QDir(folder).filePath(name);
    try {
        // mkpath also answers true when the folder already exists. A failure is raised as
        // EDatabaseError so that it reaches the single catch below.
        if (!QDir().mkpath(folder))
            throw EDatabaseError(QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden.").arg(folder));
        ReplacingFile out(file);
        // A failed open carries the file object's own error text into the message.
        if (!out.open())
            throw EDatabaseError(out.errorText());
        Win1252Writer w(out.device());
        for (const QString &line : lines)
            w.writeLine(line);
        FinishTextFile(out, w, file, false);
        return true;
    } catch (const EDatabaseError &e) {
        ShowInfo(e.message());
        return false;
    }
}

// The farm ID is passed as the bound parameter :f rather than being placed in the SQL text.
QString euNumber(TADOModConnection &c, int farm)
{
    return c.ScalarValue(QStringLiteral("select EU_NUMMER from Betriebe where ID = :f"), {{QStringLiteral(":f"), farm}})
        .toString();
}

// One line per working row of the farm and year, written to one file; a failure is reported once.
bool writeRows(TADOModConnection &c, const char *table, int farm, int year, const QString &folder, const QString &name,
               const std::function<QString(TADODataSetMod &ds)> &line)
{
    // Both the query and every call of the line lambda run inside this try, so an error while
    // reading any row stops the file before writeFile is reached.
    try {
        TADODataSetMod ds(&c);
        ds.OpenSQL(WorkingRowsQuery(QString::fromLatin1(table), farm, year));
        QStringList lines;
        // An empty result still reaches writeFile with no lines, so a farm without working rows
        // still gets its file, empty.
        for (ds.First(); !ds.Eof(); ds.Next())
            lines << line(ds);
        return writeFile(folder, name, lines);
    } catch (const EDatabaseError &e) {
        ShowInfo(e.message());
        return false;
    }
}

} // namespace

// The cut applies to the cleaned text, and the quotes are added outside the n characters.
QString QuotedField(const QString &text, int n)
{
    return QLatin1Char('"') + cleaned(text).left(n) + QLatin1Char('"');
}

QString PlainField(const QString &text, int n)
{
    return cleaned(text).left(n);
}

QString DotDecimal(const QVariant &value, int decimals)
{
    if (!value.isValid() || value.isNull())
        return ToDotDecimal(QString());
    return ToDotDecimal(FormatFixed(decimals, value.toDouble()));
}

// Unlike DotDecimal, a null value gives an empty text here, so the field stays empty rather than
// holding a number.
QString WholeNumber(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    return FormatRounded(value.toDouble());
}

namespace {
// FarmFolder and FinishedText share this prefix, so the folder that is written and the folder
// named in the message always match.
const QString kFolderPrefix = QStringLiteral("webKALMO_Export_");
}

// The table name and both integers go straight into the SQL text. Sorting by ID makes the file
// order the same as the order of the rows in the working table.
QString WorkingRowsQuery(const QString &table, int farm, int year)
{
    return QStringLiteral("select * from %1 where IDX = %2 and Erntejahr = %3 order by ID")
        .arg(table)
        .arg(farm)
        .arg(year);
}

QString FarmFolder(const QString &programFolder, int year, const QString &eu)
{
    return FarmExportFolder(programFolder, kFolderPrefix, year, eu);
}

QString FinishedText(const QString &programFolder, int year)
{
    return ExportFinishedText(programFolder, kFolderPrefix, year);
}

// Writes IMPBETR.TXT as a single line of 9 fields: the EU number, 5 empty quoted fields, the
// farming type and 2 more empty quoted fields. An IsOeko value that converts to a nonzero int
// gives "ÖL"; anything that converts to 0 gives "DV".
bool WriteBetrieb(TADOModConnection &c, int farm, int year, const QString &folder)
{
    try {
        const bool organic =
            c.ScalarValue(QStringLiteral("select IsOeko from DuengeJahr where BetriebsNr = :f and Duengejahr = :y"),
                          {{QStringLiteral(":f"), farm}, {QStringLiteral(":y"), year}})
                .toInt() != 0;
        Line l;
        l.q(euNumber(c, farm), 12)
            .emptyQuoted(5)
            .q(organic ? QStringLiteral("ÖL") : QStringLiteral("DV"), 2)
            .emptyQuoted(2);
        return writeFile(folder, QStringLiteral("IMPBETR.TXT"), {l.text()});
    } catch (const EDatabaseError &e) {
        ShowInfo(e.message());
        return false;
    }
}

// The EU number is read once, outside the per-row lambda, and captured by reference. It needs its
// own try because the catch in writeRows only covers that function's body.
bool WriteAnbau(TADOModConnection &c, int farm, int year, const QString &folder)
{
    QString eu;
    try {
        eu = euNumber(c, farm);
    } catch (const EDatabaseError &e) {
        ShowInfo(e.message());
        return false;
    }
    return writeRows(c, "KalmoAnbau", farm, year, folder, QStringLiteral("IMPANBAU.TXT"), [&eu](TADODataSetMod &ds) {
        auto s = [&ds](const char *col) { return ds.FieldByName(QString::fromLatin1(col))->AsString(); };
        auto v = [&ds](const char *col) { return ds.FieldByName(QString::fromLatin1(col))->Value(); };
        QString block = s("Feldblock").trimmed();
        // Ten-character identifiers are the short form; webKALMO wants the full "DEBBLI" form.
        if (block.size() == 10)
            block = QStringLiteral("DEBBLI") + block;
        // Flaeche is cut to 6 characters after formatting: if 1234.5 is formatted as "1234.50",
        // left(6) keeps "1234.5".
        Line l;
        l.q(eu, 12).q(s("Feldstuecknr"), 10).q(s("SchlagNr"), 10).p(s("Erntejahr"), 4).q(s("SchlagName"), 30);
        l.p(DotDecimal(v("Flaeche"), 2), 6).q(block, 20).p(s("Ackerzahl"), 3).q(s("Bodenart"), 2).emptyQuoted();
        l.p(s("durchwurzelbareBodentiefe"), 3).p(s("HoeheUeberNN"), 3).p(s("Steinigkeit"), 2);
        l.q(s("Wasserschutzgebiet"), 1).q(s("BodenKlimaRaum"), 3).q(s("Humuseinstufung"), 1);
        l.raw(s("DatumAnbauVorfrucht")).q(s("Vorfrucht"), 4).emptyQuoted().raw(s("Vorfruchtertrag"));
        l.raw(s("VorfruchtNebenprodukt")).raw(s("DatumAnbauFrucht")).q(s("Fruchtart"), 4).emptyQuoted();
        l.raw(WholeNumber(v("ErwartungsertragFM"))).raw(WholeNumber(v("ErwartungsertragTM")));
        l.p(WholeNumber(v("Rohproteingehalt")), 2);
        l.raw(s("AnzahlSchnitte")).raw(s("Weideanteil")).raw(s("AnteilLeguminosen")).q(s("FolieOderVlies"), 1);
        l.emptyQuoted(2).q(s("StabilisierteNDuenger"), 1).emptyQuoted().raw(s("BBCH")).q(s("Pflanzendichte"), 1);
        l.raw(s("Vegetationsbeginn")).q(s("ErheblicheBlattverluste"), 1).empty();
        l.q(s("Nitratgebiet"), 1).q(s("IstDieKulturEineZweitfrucht"), 1).q(s("EinsatzStabiDuenger"), 1);
        l.raw(s("FruchtNebenprodukt")).q(s("ZwischenfruchtAbgefroren"), 2);
        // Q_ASSERT only checks in debug builds. Adding or removing a field in this layout means
        // changing the number 45 as well.
        Q_ASSERT(l.fields() == 45);
        return l.text();
    });
}

bool WriteNmin(TADOModConnection &c, int farm, int year, const QString &folder)
{
    // IMPNMIN.TXT has 31 fields. The 15 unquoted empty fields after ProbeNr keep Richtwert and the
    // three depth values at their positions in the file.
    return writeRows(c, "KalmoNMin", farm, year, folder, QStringLiteral("IMPNMIN.TXT"), [](TADODataSetMod &ds) {
        auto s = [&ds](const char *col) { return ds.FieldByName(QString::fromLatin1(col))->AsString(); };
        auto v = [&ds](const char *col) { return ds.FieldByName(QString::fromLatin1(col))->Value(); };
        Line l;
        l.q(s("Betriebsnr"), 12).q(s("Parzelle"), 10).q(s("SchlagNr"), 10).p(s("Erntejahr"), 4);
        l.p(s("DatumAnbauFrucht"), 10).q(s("KalmoNrFrucht"), 4).p(s("DatumNMinUntersuchung"), 10).q(s("ProbeNr"), 12);
        l.empty(15).q(s("Richtwert"), 1).empty(2);
        // Depths that ReadNmin set to NULL become empty fields, because WholeNumber returns an
        // empty text for null.
        l.p(WholeNumber(v("Nmin_0_30")), 5).p(WholeNumber(v("Nmin_30_60")), 5).p(WholeNumber(v("Nmin_60_90")), 5);
        l.q(s("Steinfrei"), 1).emptyQuoted();
        Q_ASSERT(l.fields() == 31);
        return l.text();
    });
}

bool WriteOrgDung(TADOModConnection &c, int farm, int year, const QString &folder)
{
    return writeRows(c, "KalmoOrgDung", farm, year, folder, QStringLiteral("IMPORG.TXT"), [](TADODataSetMod &ds) {
        auto s = [&ds](const char *col) { return ds.FieldByName(QString::fromLatin1(col))->AsString(); };
        auto v = [&ds](const char *col) { return ds.FieldByName(QString::fromLatin1(col))->Value(); };
        // A null K, MG or S becomes a quoted empty text. Any other value becomes a quoted number
        // with 3 decimals, cut to 5 characters.
        auto optional = [&v](const char *col) {
            const QVariant x = v(col);
            return x.isNull() ? QStringLiteral("\"\"") : QuotedField(DotDecimal(x, 3), 5);
        };
        Line l;
        l.q(s("Betriebsnr"), 12).q(s("Parzelle"), 10).q(s("SchlagNr"), 10).p(s("Erntejahr"), 4);
        l.p(s("DatumAnbauFrucht"), 10).q(s("KalmoNrFrucht"), 4).p(s("DatumOrgDuengung"), 10);
        l.q(s("KalmoDngNummer"), 3).q(s("DuengerartTier"), 40).emptyQuoted();
        l.p(DotDecimal(v("Menge"), 2), 5).p(DotDecimal(v("TS"), 2), 5).p(DotDecimal(v("N"), 2), 5);
        l.p(DotDecimal(v("NH4N"), 2), 5).q(DotDecimal(v("P"), 3), 5);
        l.raw(optional("K")).raw(optional("MG")).raw(optional("S")).emptyQuoted().empty();
        l.q(s("PARKOR"), 1).empty(2).q(s("Zufuhr"), 1);
        // IMPORG.TXT has 24 fields. P is always quoted, unlike the unquoted N and NH4N before it.
        Q_ASSERT(l.fields() == 24);
        return l.text();
    });
}

bool WriteMinDung(TADOModConnection &c, int farm, int year, const QString &folder)
{
    return writeRows(c, "KalmoMinDung", farm, year, folder, QStringLiteral("IMPMIND.TXT"), [](TADODataSetMod &ds) {
        auto s = [&ds](const char *col) { return ds.FieldByName(QString::fromLatin1(col))->AsString(); };
        auto v = [&ds](const char *col) { return ds.FieldByName(QString::fromLatin1(col))->Value(); };
        // Here a null nutrient becomes an unquoted empty field, unlike the quoted empty text used
        // for organic fertilizer.
        auto optional = [&v](const char *col) {
            const QVariant x = v(col);
            return x.isNull() ? QString() : PlainField(DotDecimal(x, 3), 5);
        };
        Line l;
        l.q(s("Betriebsnr"), 12).q(s("Parzelle"), 10).q(s("SchlagNr"), 10).p(s("Erntejahr"), 4);
        l.p(s("DatumAnbauFrucht"), 10).q(s("KalmoNrFrucht"), 4).p(s("DatumMinDuengung"), 10).emptyQuoted();
        l.q(s("BezeichnungDuengerart"), 40).p(DotDecimal(v("Menge"), 2), 6).p(DotDecimal(v("N"), 2), 6);
        l.p(DotDecimal(v("P"), 3), 5).raw(optional("K")).raw(optional("MG")).raw(optional("CaO")).raw(optional("S"));
        l.empty().q(s("PARKOR"), 1).empty().q(s("DngNummerKalmo"), 4);
        // IMPMIND.TXT has 20 fields, ending with the webKALMO fertilizer number.
        Q_ASSERT(l.fields() == 20);
        return l.text();
    });
}

} // namespace KalmoFiles
