/*
 * Serves the dialog that moves a field of one year from one farm to another. It supplies the farm
 * and field list queries and their sort clauses, performs the move, and searches the field list.
 * MoveField refuses a parcel number already used by the target farm, updates the single Schlag
 * row, and tells listeners that Schlag, Anbau and Dung changed.
 */
#include "shell/AreaExchange.h"

#include "store/DatabaseError.h"
#include "store/Dialogs.h"
#include "store/TADODataSetMod.h"
#include "store/TADOModConnection.h"

#include <QCoreApplication>

namespace AreaExchange {

QString FarmListQuery(int receivingFarm)
{
    // Leaves out IDs ≤ 1 and the receiving farm itself.
    return QStringLiteral("select * from Betriebe where ID > 1 and ID <> %1").arg(receivingFarm);
}

QString FieldListQuery()
{
    // The caller binds :J (year) and :BNr (farm).
    return QStringLiteral("select * from Schlag where Jahr = :J and BetriebsNr = :BNr");
}

QString FarmOrder(const QString &column)
{
    // Further columns break ties. An unknown column gives an empty string.
    if (column == QLatin1String("Betriebsname"))
        return QStringLiteral("Betriebsname, SitzOrt, SitzOrtsTeil");
    if (column == QLatin1String("SitzOrt"))
        return QStringLiteral("SitzOrt, SitzOrtsTeil, Betriebsname");
    if (column == QLatin1String("SitzOrtsTeil"))
        return QStringLiteral("SitzOrtsTeil, SitzOrt, Betriebsname");
    return QString();
}

QString FieldOrder(const QString &column)
{
    static const std::pair<const char *, const char *> orders[] = {
        {"SchlagNr", "SchlagNr, Feldblock, Parzelle, ID"},
        {"SchlagName", "SchlagName, SchlagNr, Feldblock, Parzelle, ID"},
        {"Feldblock", "Feldblock, Parzelle, SchlagNr, ID"},
        {"Parzelle", "Parzelle, SchlagNr, Feldblock, ID"},
        {"Groesse", "Groesse, SchlagNr, Feldblock, Parzelle, ID"},
        {"Kultur", "Kultur, BG, BKR, SchlagNr, Feldblock, Parzelle, ID"}};
    // ID is the last key in every order, so rows with equal values keep a fixed sequence. An
    // unknown column gives an empty string.
    for (const auto &[c, order] : orders)
        if (column == QLatin1String(c))
            return QString::fromLatin1(order);
    return QString();
}

Result MoveField(TADOModConnection &c, int fromFarm, int year, int parzelle, int toFarm, int newParzelle)
{
    if (c.RecordExists(
            QStringLiteral("Schlag"), QString(), QStringLiteral("Jahr = :j and BetriebsNr = :r and Parzelle = :n"),
            {{QStringLiteral(":j"), year}, {QStringLiteral(":r"), toFarm}, {QStringLiteral(":n"), newParzelle}})) {
        ShowInfo(QStringLiteral("Diese Parzellennummer ist schon vergeben, bitte eine andere wählen. "));
        return Result::NumberTaken;
    }
    // Checked after the taken-number test, so a non-positive number returns Nothing without a
    // message.
    if (newParzelle <= 0)
        return Result::Nothing;
    int changed = 0;
    try {
        // Execute answers the number of rows changed. Anything other than exactly one counts as
        // failure.
        changed = c.Execute(
            QStringLiteral("UPDATE Schlag SET BetriebsNr = :r, Parzelle = :n WHERE BetriebsNr = :g AND Jahr = :j "
                           "AND Parzelle = :p"),
            {{QStringLiteral(":r"), toFarm},
             {QStringLiteral(":n"), newParzelle},
             {QStringLiteral(":g"), fromFarm},
             {QStringLiteral(":j"), year},
             {QStringLiteral(":p"), parzelle}});
    } catch (const EDatabaseError &) {
        // A database error is treated like zero rows, so it gets the same message.
        changed = 0;
    }
    if (changed != 1) {
        ShowInfo(QStringLiteral("Fläche konnte nicht umgesetzt werden, möglicherweise im Zielbetrieb schon vorhanden"));
        return Result::Failed;
    }
    // The field's crops and records went with it through the cascades.
    for (const char *table : {"Schlag", "Anbau", "Dung"})
        c.NotifyTableChanged(QString::fromLatin1(table));
    return Result::Moved;
}

bool SearchField(TADODataSetMod &fields, const QString &rawText)
{
    // Posts a pending edit before the cursor is moved.
    PostIfEditing(fields);
    const QString text = rawText.trimmed();
    if (text.isEmpty())
        return false;
    if (text.at(0).isDigit()) {
        bool ok = false;
        // Text such as "12a" starts with a digit but fails to convert, so it gets the message and
        // the search returns false.
        const int nr = text.toInt(&ok);
        if (!ok) {
            ShowInfo(QStringLiteral("\"%1\" ist kein gültiger ganzzahliger Wert.").arg(text));
            return false;
        }
        return fields.Locate(QStringLiteral("SchlagNr"), {nr});
    }
    // SchlagName is tried with every variant before Kultur. The row scan is the case-insensitive
    // substring fallback.
    for (const char *column : {"SchlagName", "Kultur"}) {
        const QString name = QString::fromLatin1(column);
        if (fields.Locate(name, {text}) || fields.Locate(name, {text}, {true, false}) ||
            fields.Locate(name, {text}, {true, true}))
            return true;
        const TField *f = fields.FieldByName(name);
        for (int row = 0; row < fields.RecordCount(); ++row)
            if (f->textOf(fields.valueAt(row, f->Index())).contains(text, Qt::CaseInsensitive)) {
                // setRecNo counts from 1, hence row + 1.
                fields.setRecNo(row + 1);
                return true;
            }
    }
    return false;
}

} // namespace AreaExchange
