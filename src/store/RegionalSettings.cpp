/*
 * Reads the currency symbol and separators of the process's default locale into RegionalSettings
 * and compares them with the German formats the program expects. InstallGermanFormats sets that
 * default locale.
 */
#include "store/RegionalSettings.h"

#include "store/Dialogs.h"

#include <QLocale>

void InstallGermanFormats()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

namespace {
// Example: "dd.MM.yy" gives '.', "HH:mm" gives ':'; the fallback is used when the format holds
// only letters.
QChar firstNonLetter(const QString &format, QChar fallback)
{
    for (QChar c : format)
        if (!c.isLetter())
            return c;
    return fallback;
}
} // namespace

RegionalSettings EffectiveRegionalSettings()
{
    const QLocale locale;
    RegionalSettings s;
    s.currencySymbol = locale.currencySymbol(QLocale::CurrencySymbol);
    // Only the first character of the locale's string is kept; an empty string gives a null QChar,
    // which fails the check.
    s.thousandsSeparator = locale.groupSeparator().isEmpty() ? QChar() : locale.groupSeparator().at(0);
    s.decimalSeparator = locale.decimalPoint().isEmpty() ? QChar() : locale.decimalPoint().at(0);
    s.dateSeparator = firstNonLetter(locale.dateFormat(QLocale::ShortFormat), QChar());
    s.timeSeparator = firstNonLetter(locale.timeFormat(QLocale::ShortFormat), QChar());
    // Lists in German formats are separated by ";" wherever "," is the decimal separator.
    s.listSeparator = s.decimalSeparator == QLatin1Char(',') ? QLatin1Char(';') : QLatin1Char(',');
    return s;
}

bool CheckRegionalSettings(const RegionalSettings &s)
{
    // All six values must match; the answer is inverted, false meaning no problem and true meaning
    // the message was shown.
    const bool ok = s.currencySymbol == QStringLiteral("€") && s.thousandsSeparator == QLatin1Char('.') &&
                    s.decimalSeparator == QLatin1Char(',') && s.dateSeparator == QLatin1Char('.') &&
                    s.timeSeparator == QLatin1Char(':') && s.listSeparator == QLatin1Char(';');
    if (ok)
        return false;
    ShowInfo(QStringLiteral(
        "Fehlerhafte Ländereinstellung gefunden. Bitte stellen Sie vor der Verwendung des Programms in der "
        "Systemsteuerung im Unterpunkt Region und Sprache auf der Seite Formate dasFormat einmal auf "
        "\"Englisch (USA)\" um dann wieder zurück auf \"Deutsch (Deutschland)\"."));
    return true;
}

// Checks whatever default locale is in effect at the moment of the call.
bool CheckRegionalSettings()
{
    return CheckRegionalSettings(EffectiveRegionalSettings());
}
