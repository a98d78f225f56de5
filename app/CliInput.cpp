/*
 * Parses the arguments that follow a command into named values, then turns them into typed values
 * on demand, gathering every refusal in problems instead of stopping at the first. The constructor
 * sorts the arguments into plain words and named options. Every reader goes through text, so a
 * missing required option is reported only there, through refuse. Callers read all they need
 * first, then check ok() and, on any problem, call usage to print every refusal with the call.
 */
#include "CliInput.h"

#include "CliSupport.h"

#include <QRegularExpression>
#include <cmath>

namespace CliInput {

// The pattern allows an optional minus, digits, and at most one "," or "." followed by digits. For
// example "12,5" gives 12.5, while "1.000,5" and ".5" fail the pattern and answer nothing.
std::optional<double> Decimal(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^-?\\d+([.,]\\d+)?$"));
    if (!form.match(text.trimmed()).hasMatch())
        return std::nullopt;
    return QString(text.trimmed()).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
}

Input::Input(const QStringList &positional, const QStringList &values, const QStringList &switches)
    : m_switches(switches)
{
    // The first entry is skipped; any other argument that does not start with "--" goes to words
    // for the caller to judge.
    for (qsizetype i = 1; i < positional.size(); ++i) {
        const QString arg = positional.at(i);
        if (!arg.startsWith(QLatin1String("--"))) {
            words << arg;
            continue;
        }
        QString name = arg.mid(2);
        QString value;
        bool inline_ = false;
        // The name is split at its first "=", so "--betrieb=7" gives name "betrieb" and value "7",
        // and no value is then taken from the next argument.
        if (const qsizetype eq = name.indexOf(QLatin1Char('=')); eq >= 0) {
            value = name.mid(eq + 1);
            name = name.left(eq);
            inline_ = true;
        }
        // A bare switch is stored as "ja", which onOff reads as true; an inline value is kept as
        // written for onOff to judge. A repeated switch is not reported, and the last one wins.
        if (switches.contains(name)) {
            m_given.insert(name, inline_ ? value : QStringLiteral("ja"));
            continue;
        }
        // Parsing goes on after an unknown name, so a single call collects every problem.
        if (!values.contains(name)) {
            problems << QStringLiteral("Unbekannte Angabe --%1.").arg(name);
            continue;
        }
        // Without "=", the next argument becomes the value even if it starts with "--", so "--jahr
        // --betrieb" gives jahr the value "--betrieb"; i is advanced past it.
        if (!inline_) {
            if (i + 1 >= positional.size()) {
                problems << QStringLiteral("--%1: der Wert fehlt.").arg(name);
                continue;
            }
            value = positional.at(++i);
        }
        // A repeated option is reported, but the later value still replaces the earlier one.
        if (m_given.contains(name))
            problems << QStringLiteral("--%1 ist mehrfach angegeben.").arg(name);
        m_given.insert(name, value);
    }
}

void Input::refuse(const QString &name, const QString &reason)
{
    problems << QStringLiteral("--%1: %2").arg(name, reason);
}

std::optional<QString> Input::text(const QString &name, bool required)
{
    if (!has(name)) {
        if (required)
            refuse(name, QStringLiteral("die Angabe fehlt."));
        return std::nullopt;
    }
    return m_given.value(name).trimmed();
}

std::optional<int> Input::integer(const QString &name, bool required, int low, int high)
{
    // A non-number and an out-of-range value each add one refusal; with low 1 and high 12, "13" is
    // refused as "13 liegt nicht zwischen 1 und 12."
    const auto t = text(name, required);
    if (!t)
        return std::nullopt;
    bool ok = false;
    const int v = t->toInt(&ok);
    if (!ok) {
        refuse(name, QStringLiteral("\"%1\" ist keine ganze Zahl.").arg(*t));
        return std::nullopt;
    }
    if (v < low || v > high) {
        refuse(name, QStringLiteral("%1 liegt nicht zwischen %2 und %3.").arg(v).arg(low).arg(high));
        return std::nullopt;
    }
    return v;
}

std::optional<double> Input::decimal(const QString &name, bool required)
{
    const auto t = text(name, required);
    if (!t)
        return std::nullopt;
    const auto v = Decimal(*t);
    if (!v)
        refuse(
            name,
            QStringLiteral("\"%1\" ist keine Zahl (Dezimalzeichen \",\" oder \".\", ohne Tausenderpunkte).").arg(*t));
    else if (*v < 0)
        refuse(name, QStringLiteral("der Wert darf nicht negativ sein."));
    // Decimal accepts a leading minus, so "-3" passes the pattern but is refused here and answers
    // nothing.
    return v && *v >= 0 ? v : std::nullopt;
}

std::optional<QDate> Input::date(const QString &name, bool required)
{
    const auto t = text(name, required);
    if (!t)
        return std::nullopt;
    // Either the ISO form or the day.month.year form is accepted, the ISO form tried first;
    // anything else is refused.
    QDate d = QDate::fromString(*t, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        d = QDate::fromString(*t, QStringLiteral("dd.MM.yyyy"));
    if (!d.isValid()) {
        refuse(name, QStringLiteral("\"%1\" ist kein Datum (JJJJ-MM-TT).").arg(*t));
        return std::nullopt;
    }
    return d;
}

// A missing switch is never refused; after trimming and lowering, only "ja"/"1" and "nein"/"0" are
// accepted.
std::optional<bool> Input::onOff(const QString &name)
{
    if (!has(name))
        return std::nullopt;
    const QString v = m_given.value(name).trimmed().toLower();
    if (v == QLatin1String("ja") || v == QLatin1String("1"))
        return true;
    if (v == QLatin1String("nein") || v == QLatin1String("0"))
        return false;
    refuse(name, QStringLiteral("\"%1\" ist weder ja noch nein.").arg(v));
    return std::nullopt;
}

std::optional<int> Input::choice(const QString &name, const QMap<QString, int> &codes, bool required)
{
    const auto t = text(name, required);
    if (!t)
        return std::nullopt;
    // A word matches by its key with case ignored, or by its code written as a number. With
    // {"mineral": 1}, both "Mineral" and "1" answer 1. Keys are tried in the map's sorted order.
    for (auto it = codes.cbegin(); it != codes.cend(); ++it)
        if (it.key().compare(*t, Qt::CaseInsensitive) == 0 || QString::number(it.value()) == *t)
            return it.value();
    refuse(name, QStringLiteral("\"%1\" ist keine der Möglichkeiten %2.")
                     .arg(*t, QStringList(codes.keys()).join(QStringLiteral(", "))));
    return std::nullopt;
}

int Input::usage(const QString &call) const
{
    for (const QString &p : problems)
        CliSupport::err(p);
    CliSupport::err(QStringLiteral("Aufruf: nivaro-cli ") + call);
    return 2;
}

} // namespace CliInput
