/*
 * Turns a semicolon-separated Nmin file into rows and writes them into the crops of one farm and
 * year. Read decodes the bytes and maps header names case-insensitively to positions. It validates
 * each data line and stops at the first bad cell, leaving no rows and a problem naming line and
 * column. Store finds each row's field and crop and applies the nitrogen page's origin corrections
 * and date check. It then writes the layers, origins, plain sum and date, and estimates layer 3
 * where allowed. Commit is reached only when every row has been accepted.
 */
#include "requirement/NminImport.h"

#include "requirement/NitrogenRequirement.h"
#include "store/DatabaseError.h"
#include "store/SqlStatement.h"
#include "store/TADOModConnection.h"
#include "store/Win1252.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <optional>

namespace NminImport {

namespace {
// A leading UTF-8 byte-order mark is dropped. The rest is decoded as strict UTF-8, and any invalid
// sequence makes the whole file decode as Windows-1252 instead.
QString decode(const QByteArray &bytes)
{
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(view);
    return utf8.hasError() ? FromWin1252(view.toByteArray()) : text;
}

// Removes one pair of surrounding quotes and un-doubles inner quotes. For example, ` "a""b" `
// becomes a"b.
QString cell(const QString &raw)
{
    QString t = raw.trimmed();
    if (t.size() >= 2 && t.startsWith(QLatin1Char('"')) && t.endsWith(QLatin1Char('"')))
        t = t.mid(1, t.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\"")).trimmed();
    return t;
}

// A number with "," or "." as decimal separator and no thousands separator.
std::optional<double> decimal(const QString &text)
{
    // Needs digits, optionally one separator and more digits. "23,5" gives 23.5, while "-1", ".5",
    // "1." and "1.000,5" are rejected.
    static const QRegularExpression form(QStringLiteral("^\\d+([.,]\\d+)?$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    return QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
}

// An empty cell means origin 1. Either the code or its display text (any case) is accepted, but
// only for 1, 4 and 2.
std::optional<int> origin(const QString &text)
{
    if (text.isEmpty())
        return 1;
    for (const int code : {1, 4, 2})
        if (text == QString::number(code) ||
            text.compare(NitrogenRequirement::OriginText(code), Qt::CaseInsensitive) == 0)
            return code;
    return std::nullopt;
}
} // namespace

Table Read(const QByteArray &bytes)
{
    Table table;
    // Accepts CRLF, LF and CR endings. An empty file still splits into one empty line, which the
    // header test catches.
    const QStringList lines = decode(bytes).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    if (lines.isEmpty() || lines.first().trimmed().isEmpty()) {
        table.problem = QStringLiteral("Die Datei hat keine Kopfzeile.");
        return table;
    }
    QHash<QString, int> column;
    const QStringList header = lines.first().split(QLatin1Char(';'));
    for (int i = 0; i < header.size(); ++i)
        column.insert(cell(header[i]).toLower(), i);
    auto has = [&](const char *name) { return column.contains(QString::fromLatin1(name).toLower()); };
    QStringList absent;
    // Either field key suffices; the layer and date columns are all required.
    if (!has("Feldblock") && !has("Parzelle"))
        absent << QStringLiteral("Feldblock oder Parzelle");
    for (const char *name : {"Nmin_0_30", "Nmin_30_60", "Nmin_60_90", "Datum"})
        if (!has(name))
            absent << QString::fromLatin1(name);
    if (!absent.isEmpty()) {
        table.problem = QStringLiteral("Zeile 1: es fehlen die Spalten %1.").arg(absent.join(QStringLiteral(", ")));
        return table;
    }
    for (int n = 1; n < lines.size(); ++n) {
        if (lines[n].trimmed().isEmpty())
            continue;
        const QStringList cells = lines[n].split(QLatin1Char(';'));
        auto value = [&](const char *name) {
            const int i = column.value(QString::fromLatin1(name).toLower(), -1);
            // A missing column or a short line yields an empty cell rather than an error.
            return i >= 0 && i < cells.size() ? cell(cells[i]) : QString();
        };
        // Any bad cell ends the whole read. The rows gathered so far are dropped, so callers see
        // either every row or none.
        auto refuse = [&](const char *name, const QString &reason) {
            table.problem = QStringLiteral("Zeile %1, Spalte %2: %3").arg(n + 1).arg(QString::fromLatin1(name), reason);
            table.rows.clear();
            return table;
        };
        Row row;
        row.line = n + 1;
        // A filled Parzelle takes precedence over Feldblock. 0 is refused because Store treats 0
        // as "look up by block".
        if (has("Parzelle") && !value("Parzelle").isEmpty()) {
            bool ok = false;
            row.parzelle = value("Parzelle").toInt(&ok);
            if (!ok || row.parzelle == 0)
                return refuse("Parzelle", QStringLiteral("\"%1\" ist keine Parzellennummer.").arg(value("Parzelle")));
        } else {
            row.feldblock = value("Feldblock");
            if (row.feldblock.isEmpty())
                return refuse(has("Feldblock") ? "Feldblock" : "Parzelle", QStringLiteral("der Schlag fehlt."));
        }
        // Without a FruchtNr cell the row keeps 1.
        if (has("FruchtNr") && !value("FruchtNr").isEmpty()) {
            bool ok = false;
            row.fruchtNr = value("FruchtNr").toInt(&ok);
            if (!ok || row.fruchtNr < 1)
                return refuse("FruchtNr",
                              QStringLiteral("\"%1\" ist keine Fruchtnummer (1, 2, …).").arg(value("FruchtNr")));
        }
        const char *const layers[] = {"Nmin_0_30", "Nmin_30_60", "Nmin_60_90"};
        for (int i = 0; i < 3; ++i) {
            const QString text = value(layers[i]);
            // Layer 1 is mandatory; empty layers 2 and 3 stay invalid and are stored as NULL.
            if (text.isEmpty()) {
                if (i == 0)
                    return refuse(layers[i], QStringLiteral("der Wert fehlt."));
                continue;
            }
            const auto v = decimal(text);
            if (!v)
                return refuse(layers[i], QStringLiteral("\"%1\" ist keine Zahl (kg N/ha, z. B. 23,5).").arg(text));
            row.layers[i] = *v;
        }
        const QString date = value("Datum");
        // The ISO form is tried first, then the German one; "2024-3-1" fits neither.
        row.datum = QDate::fromString(date, QStringLiteral("yyyy-MM-dd"));
        if (!row.datum.isValid())
            row.datum = QDate::fromString(date, QStringLiteral("dd.MM.yyyy"));
        if (!row.datum.isValid())
            return refuse("Datum", QStringLiteral("\"%1\" ist kein Datum (JJJJ-MM-TT oder TT.MM.JJJJ).").arg(date));
        const auto o = origin(value("Herkunft"));
        if (!o)
            return refuse("Herkunft",
                          QStringLiteral("\"%1\" ist keine Datenherkunft (1, 4 oder 2).").arg(value("Herkunft")));
        row.herkunft = *o;
        table.rows.push_back(row);
    }
    // A header with only blank lines below it is refused as well.
    if (table.rows.empty())
        table.problem = QStringLiteral("Die Datei enthält keine Zeilen.");
    return table;
}

Result Store(TADOModConnection &c, int farm, int year, const std::vector<Row> &rows)
{
    using namespace NitrogenRequirement;
    Result result;
    const SqlParams fy{{QStringLiteral(":f"), farm}, {QStringLiteral(":j"), year}};
    // Read once and passed to CheckOrigins for every row.
    const int bundesland = c.ScalarValue(QStringLiteral("SELECT Bundesland FROM Betriebe WHERE ID = :f"), fy).toInt();
    // Outcomes and notes are cleared so a refused file reports only its problem. Returning skips
    // the commit.
    auto refuse = [&](const Row &row, const QString &reason) {
        result.problem = QStringLiteral("Zeile %1: %2").arg(row.line).arg(reason);
        result.outcomes.clear();
        result.notes.clear();
        return result;
    };
    TransactionScope tx(c);
    QSet<int> seen;
    for (const Row &row : rows) {
        SqlParams p = fy;
        QString where;
        if (row.parzelle != 0) {
            where = QStringLiteral("S.Parzelle = :p");
            p.push_back({QStringLiteral(":p"), row.parzelle});
        } else {
            where = QStringLiteral("trim(S.Feldblock) = :b");
            p.push_back({QStringLiteral(":b"), row.feldblock});
        }
        p.push_back({QStringLiteral(":n"), row.fruchtNr});
        // Fetches the field's number and the ID of its crop with that FruchtNr, which is null when
        // the field has no such crop.
        SqlStatement find(
            c.handle(), QStringLiteral("SELECT S.Parzelle, (SELECT A.ID FROM Anbau A WHERE A.BetriebsNr = S.BetriebsNr "
                                       "AND A.Jahr = S.Jahr AND A.Parzelle = S.Parzelle AND A.FruchtNr = :n) "
                                       "FROM Schlag S WHERE S.BetriebsNr = :f AND S.Jahr = :j AND %1")
                            .arg(where));
        find.bind(p);
        const QString field = row.parzelle != 0 ? QStringLiteral("Parzelle %1").arg(row.parzelle)
                                                : QStringLiteral("Feldblock %1").arg(row.feldblock);
        if (!find.step())
            return refuse(row, QStringLiteral("den Schlag (%1) gibt es im Düngejahr %2 nicht.").arg(field).arg(year));
        const int parzelle = find.value(0).toInt();
        const QVariant crop = find.value(1);
        // A second matching field makes a block ambiguous, and the whole file is refused.
        if (find.step())
            return refuse(row,
                          QStringLiteral("der Feldblock %1 gehört zu mehreren Schlägen; bitte die Parzelle angeben.")
                              .arg(row.feldblock));
        if (crop.isNull() || !crop.isValid())
            return refuse(row, QStringLiteral("der Schlag (%1) hat keine Kultur mit der Fruchtnummer %2.")
                                   .arg(field)
                                   .arg(row.fruchtNr));
        const int id = crop.toInt();
        // Two lines naming the same crop are refused rather than letting the later one overwrite
        // the earlier.
        if (seen.contains(id))
            return refuse(row, QStringLiteral("die Kultur %1 des Schlages (%2) steht schon in einer früheren Zeile.")
                                   .arg(row.fruchtNr)
                                   .arg(field));
        seen.insert(id);
        // Layer 3 follows the origin of layers 1 and 2; without a value an analysis estimates it.
        QVariant q3 = row.herkunft;
        // For example, origin 1 with no layer 3 gives layer-3 origin 3, which CheckOrigins turns
        // into an estimate. With origin 2, layer 3 keeps 2.
        if (!row.layers[2].isValid() && row.herkunft != 2)
            q3 = 3;
        const OriginCheck check = CheckOrigins(row.herkunft, q3, bundesland);
        for (const QString &m : check.messages)
            result.notes << QStringLiteral("Zeile %1: %2").arg(row.line).arg(m);
        const QDateTime date(row.datum, QTime(0, 0));
        if (DateOutsideYear(date, year))
            result.notes << QStringLiteral("Zeile %1: %2").arg(row.line).arg(DateOutsideYearMessage());
        c.Execute(
            QStringLiteral("UPDATE Anbau SET Nmin_0_30 = :a, Nmin_30_60 = :b, Nmin_60_90 = :c, Quelle_0_30 = :q1, "
                           "Quelle_60_90 = :q3, Nmin = :sum, BerechnungsDatum = :d WHERE ID = :id"),
            {{QStringLiteral(":a"), row.layers[0]},
             {QStringLiteral(":b"), row.layers[1]},
             {QStringLiteral(":c"), row.layers[2]},
             {QStringLiteral(":q1"), row.herkunft},
             {QStringLiteral(":q3"), check.q3.isValid() ? check.q3 : QVariant()},
             {QStringLiteral(":sum"), PlainNminSum(row.layers[0], row.layers[1], row.layers[2])},
             {QStringLiteral(":d"), date},
             {QStringLiteral(":id"), id}});
        Outcome outcome{parzelle, row.fruchtNr, 0, false};
        // Estimation needs both a reason (a correction or origin 3) and the layer values
        // CanEstimateLayer3 requires.
        if ((check.estimate || (check.q3.isValid() && check.q3.toInt() == 3)) &&
            CanEstimateLayer3(row.layers[0], row.layers[1], row.layers[2], row.herkunft)) {
            // Any failed statement or rule command refuses the whole file.
            if (EstimateLayer3(c, id) > 0)
                return refuse(row, QStringLiteral("die Schätzung der dritten Schicht ist fehlgeschlagen."));
            outcome.estimated = true;
        }
        // Read after the estimate so the reported Nmin is what the group left, not the plain sum
        // written above.
        outcome.nmin = c.ScalarValue(QStringLiteral("SELECT IFNULL(Nmin, 0) FROM Anbau WHERE ID = :id"),
                                     {{QStringLiteral(":id"), id}})
                           .toDouble();
        result.outcomes.push_back(outcome);
    }
    tx.commit();
    return result;
}

} // namespace NminImport
