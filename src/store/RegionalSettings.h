// The number and date formats the program works with, and the start-up check of them.
#pragma once

#include <QChar>
#include <QString>

struct RegionalSettings
{
    QString currencySymbol;
    QChar thousandsSeparator;
    QChar decimalSeparator;
    QChar dateSeparator;
    QChar timeSeparator;
    QChar listSeparator;
};

// Makes German (Germany) the default locale of the process, so that the program does not
// depend on the desktop's settings.
void InstallGermanFormats();
// The formats in effect (read from the default locale).
RegionalSettings EffectiveRegionalSettings();
// false when the settings are usable; otherwise shows the message and answers true.
bool CheckRegionalSettings();
bool CheckRegionalSettings(const RegionalSettings &settings);
