// Named inputs of the commands that enter data (jahr, vorauswahl, schlag, kultur): values and switches
// read by a table of options, each refusal naming the option and the reason.
#pragma once

#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <climits>
#include <optional>

namespace CliInput {

class Input
{
public:
    // `values` take a value ("--name X" or "--name=X"); `switches` stand alone ("--name") or take
    // "=ja"/"=nein".
    Input(const QStringList &positional, const QStringList &values, const QStringList &switches = {});

    bool has(const QString &name) const { return m_given.contains(name); }
    // Each reader records its refusal (and answers nothing) when the value is malformed or, with
    // `required`, missing.
    std::optional<int> integer(const QString &name, bool required = false, int low = INT_MIN, int high = INT_MAX);
    // Decimals with "," or "."; no thousands separators.
    std::optional<double> decimal(const QString &name, bool required = false);
    std::optional<QDate> date(const QString &name, bool required = false);
    std::optional<bool> onOff(const QString &name);
    std::optional<QString> text(const QString &name, bool required = false);
    // One of the given words (case ignored), answered as its code.
    std::optional<int> choice(const QString &name, const QMap<QString, int> &codes, bool required = false);
    void refuse(const QString &name, const QString &reason);

    QStringList words;
    QStringList problems;
    bool ok() const { return problems.isEmpty(); }
    // Prints the refusals and the call; answers the exit code 2.
    int usage(const QString &call) const;

private:
    QMap<QString, QString> m_given;
    QStringList m_switches;
};

// A decimal with "," or "." and no thousands separator.
std::optional<double> Decimal(const QString &text);

} // namespace CliInput
