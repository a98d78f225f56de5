/*
 * Keeps the farm's actual yield per crop. It builds the crop list query, maps fertilization years
 * to yield columns and checks a row's yields against the range set by its yield level before the
 * row is posted, then writes the farm's yields as a tab-separated text file. PrepareRow runs
 * CheckRow and, when the row passes, copies the actual yield into the year's column. WriteFile
 * reads the farm row once and repeats its address cells on every crop line of ListQuery. Database
 * errors there are shown as a message and turned into an empty answer.
 */
#include "records/Yields.h"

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
#include <cmath>

namespace Yields {

QString ListQuery(int farm)
{
    // QString::arg fills every %1 marker, so the one farm number limits the outer select and each
    // subquery; crops of group 750 are left out whatever their selection or use.
    const QString f = QString::number(farm);
    return QStringLiteral(
               "select * from S_KulturenNP where BetriebsNr = %1 and FRU_ARTGRNR <> 750 and (Auswahl <> 0 or FA_NR in "
               "(select HauptfruchtNummer from Anbau where BetriebsNr = %1) or FA_NR in (select Folgefrucht_1 from "
               "Schlag "
               "where BetriebsNr = %1) or FA_NR in (select Folgefrucht_2 from Schlag where BetriebsNr = %1) or FA_NR "
               "in "
               "(select ZFP0_NR from Schlag where BetriebsNr = %1) or FA_NR in (select ZFP1_NR from Schlag where "
               "BetriebsNr = %1) "
               "or FA_NR in (select ZFP2_NR from Schlag where BetriebsNr = %1)) order by Kultur collate DE")
        .arg(f);
}

QString YearColumn(int year)
{
    if (year < 2018 || year > 2030)
        return QString();
    // The column takes the year's last two digits, zero-filled: 2024 gives "TatsErtrag_24" and
    // 2018 gives "TatsErtrag_18".
    return QStringLiteral("TatsErtrag_%1").arg(year % 100, 2, 10, QLatin1Char('0'));
}

QString PreviousYearColumn(int year)
{
    // This case comes before the range test because no column exists before 2018, so 2018 reuses
    // its own column; from 2020 on the answer is the prior year's column, e.g. 2020 gives
    // "TatsErtrag_19".
    if (year == 2018 || year == 2019)
        return QStringLiteral("TatsErtrag_18");
    if (year < 2018 || year > 2030)
        return QString();
    return YearColumn(year - 1);
}

QString CheckRow(double tats, double tatsRG, double e, int year)
{
    const auto message = [e](const char *area) {
        return QStringLiteral(
                   "Der tatsächliche Ertrag im %1 liegt außerhalb des zulässigen Bereichs von %2 und %3 dt/ha. "
                   "Bitte korrigieren.")
            .arg(QString::fromLatin1(area), FormatRounded(OrdinanceRules::YieldRangeLow(e)),
                 FormatRounded(OrdinanceRules::YieldRangeHigh(e)));
    };
    // The normal area is tested first, so its message wins when both yields are out of range.
    if (!OrdinanceRules::YieldInRange(tats, e))
        return message("Normalgebiet");
    // The nitrate-area yield counts only in years with nitrate-area rules and only when above
    // zero, so a 0 there passes.
    if (OrdinanceRules::HasNitrateAreaRules(year) && tatsRG > 0 && !OrdinanceRules::YieldInRange(tatsRG, e))
        return message("Nitratgebiet");
    return QString();
}

void PrepareRow(TADODataSetMod &list, int year)
{
    const double tats = list.FieldByName(QStringLiteral("TatsErtrag"))->AsFloat();
    const QString problem = CheckRow(tats, list.FieldByName(QStringLiteral("TatsErtragRG"))->AsFloat(),
                                     list.FieldByName(QStringLiteral("Ertragsniveau"))->AsFloat(), year);
    if (!problem.isEmpty()) {
        ShowInfo(problem);
        // The abort exception stops the post after the message, and the year column is left
        // untouched.
        throw EAbort();
    }
    const QString column = YearColumn(year);
    // Only a positive yield is copied, so a zero never clears a stored year value; years without a
    // column copy nothing.
    if (tats > 0 && !column.isEmpty())
        list.FieldByName(column)->setAsFloat(tats);
}

QString Unit(int kulturgruppe)
{
    return kulturgruppe == 2 ? QStringLiteral("dt TM/ha") : QStringLiteral("dt/ha");
}

QString TopLabel(int year)
{
    return !OrdinanceRules::YieldLevelIsFiveYearMean(year)
               ? QStringLiteral(
                     "Bitte tatsächlichen betrieblichen Ertrag im 3-jährigen Mittel (dt/ha) eingeben/prüfen.")
               : QStringLiteral(
                     "Bitte tatsächlichen betrieblichen Ertrag im 5-jährigen Mittel (dt/ha) eingeben/prüfen.");
}

QString NoteLabel(int year)
{
    return !OrdinanceRules::YieldLevelIsFiveYearMean(year)
               ? QStringLiteral("Bitte beachten, das Ertragsmittel der letzten 3 Jahre angeben.")
               : QStringLiteral("Bitte beachten, für normales Gebiet das Ertragsmittel der letzten 5 Jahre angeben.");
}

QString FileName(int kreisNr, const QString &euNummer, int year)
{
    // The first arg call fills %1 and %2; the year goes into %3 by a second call.
    return QStringLiteral("Ertraege_%1_%2_%3.TXT")
        .arg(ZeroPad(QString::number(kreisNr), 3), EuNumberInFileName(euNummer))
        .arg(year);
}

namespace {
QString general(const QVariant &v)
{
    // A missing or null yield is written as "0"; any other value gets up to 15 significant digits
    // with a decimal comma, so 42.5 becomes "42,5" and 40 stays "40".
    if (!v.isValid() || v.isNull())
        return QStringLiteral("0");
    QString s = QString::number(v.toDouble(), 'g', 15);
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    return s;
}
} // namespace

QString WriteFile(TADOModConnection &c, int farm, int year, const QString &folder)
{
    try {
        TADODataSetMod f(&c);
        f.OpenSQL(QStringLiteral("select * from Betriebe where ID = ") + QString::number(farm));
        if (f.IsEmpty())
            throw EDatabaseError(QStringLiteral("Der Betrieb %1 wurde nicht gefunden.").arg(farm));
        // Trims the farm row's text; BKR below is taken without trimming.
        auto text = [&f](const char *col) { return f.FieldByName(QString::fromLatin1(col))->AsString().trimmed(); };
        const QString file = QDir(folder).filePath(
            FileName(f.FieldByName(QStringLiteral("KreisNr"))->AsInteger(), text("EU_NUMMER"), year));
        // The folder is created first so the file can be opened in a folder that does not exist
        // yet.
        QDir().mkpath(folder);
        ReplacingFile out(file);
        if (!out.open())
            throw EDatabaseError(out.errorText());
        Win1252Writer w(out.device());
        w.writeLine(
            QStringLiteral("Betriebsname\tEU_NUMMER\tSitzStrasse\tSitzPLZ\tSitzOrt\tSitzOrtsTeil\tKreisNr\tKreis\tBKR\t"
                           "Duengejahr\tHF\tHF_NR\tErtrag\tErtragNG\tAndererErtrag"));
        TADODataSetMod list(&c);
        list.OpenSQL(ListQuery(farm));
        for (list.First(); !list.Eof(); list.Next()) {
            const TField *einzel = list.FieldByName(QStringLiteral("IsEinzelErtrag"));
            // The cells follow the order of the header line; the NG yield is "0" in years without
            // nitrate-area rules, and the last cell stays empty when IsEinzelErtrag is null.
            QStringList cells{text("Betriebsname"),
                              text("EU_NUMMER"),
                              text("SitzStrasse"),
                              text("SitzPLZ"),
                              text("SitzOrt"),
                              text("SitzOrtsTeil"),
                              text("KreisNr"),
                              text("Kreis"),
                              f.FieldByName(QStringLiteral("BKR"))->AsString(),
                              QString::number(year),
                              list.FieldByName(QStringLiteral("Kultur"))->AsString(),
                              list.FieldByName(QStringLiteral("FA_NR"))->AsString(),
                              general(list.FieldByName(QStringLiteral("TatsErtrag"))->Value()),
                              !OrdinanceRules::HasNitrateAreaRules(year)
                                  ? QStringLiteral("0")
                                  : general(list.FieldByName(QStringLiteral("TatsErtragRG"))->Value()),
                              einzel->IsNull() ? QString()
                                               : (einzel->AsBoolean() ? QStringLiteral("Ja") : QStringLiteral("Nein"))};
            w.writeLine(TabSeparatedLine(cells));
        }
        FinishTextFile(out, w, file, true);
        return file;
    } catch (const EDatabaseError &e) {
        ShowInfo(e.message());
        return QString();
    }
}

} // namespace Yields
