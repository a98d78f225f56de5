/*
 * Recognizes numbers in cell text that uses dots for thousands and commas for decimals, and turns
 * a cell's text into what the cell shows. ClassifyCell strips thousands dots with
 * RemoveThousandsDots, then tries an int and then ReadDecimal. CellDisplayText uses that class to
 * choose the alignment and the form, and hands real numbers to FormatSheetNumber.
 */
#include "controls/sheet/SheetFormat.h"

#include "controls/sheet/SheetCells.h"

#include <cmath>
#include <limits>

QString ColumnLetters(int col)
{
    // Past Z the first letter comes from (col - 1) / 26 and the second from the remainder, so 27
    // gives "AA" and 256 gives "IV".
    if (col <= 26)
        return QString(QChar(64 + col));
    return QString(QChar(64 + (col - 1) / 26)) + QChar(64 + (col - 1) % 26 + 1);
}

QString CellAddressText(int col, int row)
{
    return (col <= 26 ? QStringLiteral("   ") : QStringLiteral("  ")) + ColumnLetters(col) + QString::number(row);
}

QString RemoveThousandsDots(const QString &text)
{
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    bool remove = false;
    if (comma >= 4) // the first comma at position 5 or later
        remove = true;
    else if (comma < 0)
        remove = text.size() >= 4 && text.at(text.size() - 4) == QLatin1Char('.');
    if (!remove)
        return text;
    QString out = text;
    out.remove(QLatin1Char('.'));
    return out;
}

bool ReadDecimal(const QString &text, double *value)
{
    QString t = text;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    if (value)
        *value = v;
    return true;
}

TCellClass ClassifyCell(const QString &text, double *value)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return TCellClass::Empty;
    const QString plain = RemoveThousandsDots(trimmed);
    bool ok = false;
    // "1.234" arrives here as "1234" and counts as a whole number; whole numbers outside the int
    // range fail toInt and are classed as real numbers.
    const int whole = plain.toInt(&ok);
    if (ok) {
        if (value)
            *value = whole;
        return TCellClass::WholeNumber;
    }
    double v = 0;
    if (ReadDecimal(plain, &v)) {
        if (value)
            *value = v;
        return TCellClass::RealNumber;
    }
    return TCellClass::Text;
}

QString FormatSheetNumber(double value, int precision)
{
    if (precision < 0)
        return FormatGeneralNumber(value);
    const double magnitude = std::fabs(value);
    // Integer digits count toward the 15-digit limit: 12345.678 has 5, so a precision of 12 is cut
    // to 10 decimals.
    const int intDigits = magnitude >= 1 ? int(std::floor(std::log10(magnitude))) + 1 : 1;
    int decimals = precision;
    if (intDigits + decimals > 15)
        decimals = std::max(0, 15 - intDigits);
    QString s = QString::number(value, 'f', decimals);
    if (s.startsWith(QLatin1Char('-')) && s.toDouble() == 0)
        s.remove(0, 1); // no "-0,00"
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    return s;
}

QString CellDisplayText(const QString &text, int precision, bool *rightAligned)
{
    double value = 0;
    const TCellClass cls = ClassifyCell(text, &value);
    if (rightAligned)
        *rightAligned = cls == TCellClass::WholeNumber || cls == TCellClass::RealNumber;
    switch (cls) {
    case TCellClass::Empty:
        return QString();
    case TCellClass::WholeNumber:
        return QString::number(qint64(value));
    case TCellClass::RealNumber:
        return FormatSheetNumber(value, precision);
    case TCellClass::Text:
        break;
    }
    // Text cells show their original, untrimmed text.
    return text;
}
