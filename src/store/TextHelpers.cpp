/*
 * Formats and parses numbers with a decimal comma or dot, pads and flattens text for export lines,
 * builds export folder names from a farm number, maps DOS code page bytes, and computes a check
 * code over Windows-1252 bytes. CheckCode and AppendCheckLine both end in CheckCodeOfBytes, text
 * encoding goes through ToWin1252 and FromWin1252, and ToLocalDecimal reads the shared regional
 * settings. The functions keep no state of their own.
 */
#include "store/TextHelpers.h"

#include "store/RegionalSettings.h"
#include "store/Win1252.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cmath>
#include <cstdint>

// Rounds the magnitude and puts the sign back in front, so rounding is symmetric around zero.
QString FormatFixed(int decimals, double x)
{
    QString sign;
    if (x < 0) {
        sign = QStringLiteral("-");
        x = -x;
    }
    // With no decimals, ties round to even in the default rounding mode (2.5 gives 2) and no comma
    // is added.
    if (decimals <= 0)
        return sign + QString::number(std::nearbyint(x), 'f', 0);
    decimals = std::min(decimals, 8);
    // The small addend lifts a product that lands a hair below .5 in binary, such as 2.675 × 100,
    // over the tie, so it rounds to 268 and prints 2,68.
    const double scaled = std::nearbyint(x * std::pow(10.0, decimals) + 0.001);
    QString digits = QString::number(scaled, 'f', 0);
    // The zeros guarantee a digit before the comma: 0.05 with two decimals scales to 5, is padded
    // to 005 and becomes 0,05.
    while (digits.size() <= decimals)
        digits.prepend(QLatin1Char('0'));
    digits.insert(digits.size() - decimals, QLatin1Char(','));
    return sign + digits;
}

QString FormatFixed1(double x)
{
    return FormatFixed(1, x);
}
QString FormatFixed2(double x)
{
    return FormatFixed(2, x);
}
QString FormatFixed3(double x)
{
    return FormatFixed(3, x);
}
QString FormatFixed4(double x)
{
    return FormatFixed(4, x);
}

QString FormatRounded(double x)
{
    // The comparison with 0 also catches -0, so -0.4 prints 0 rather than -0.
    const double r = std::nearbyint(x);
    return QString::number(r == 0 ? 0.0 : r, 'f', 0);
}

bool ParseGermanNumber(const QString &text, double *out)
{
    // Optional sign, then either a first group of one to three digits followed by groups of
    // exactly three (1.234.567) or ungrouped digits, then an optional comma fraction; 1.23 is
    // rejected.
    static const QRegularExpression form(
        QStringLiteral("^[+-]?(?:[1-9][0-9]{0,2}(?:\\.[0-9]{3})+|[0-9]*)(?:,[0-9]*)?$"));
    const QString t = text.trimmed();
    // The pattern alone also matches an empty text, a lone sign or a lone comma, so at least one
    // digit is required.
    if (!t.contains(QRegularExpression(QStringLiteral("[0-9]"))) || !form.match(t).hasMatch())
        return false;
    QString plain = t;
    plain.remove(QLatin1Char('.'));
    plain.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double d = plain.toDouble(&ok);
    if (ok && out)
        *out = d;
    return ok;
}

bool ParseDotNumber(const QString &text, double *out)
{
    // No comma and no grouping: 1,5 fails instead of being read as 15 or 1.5.
    static const QRegularExpression form(QStringLiteral("^[+-]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?$"));
    const QString t = text.trimmed();
    if (!form.match(t).hasMatch())
        return false;
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (ok && out)
        *out = d;
    return ok;
}

QString ToLocalDecimal(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("0,0");
    QString out = text;
    // With a comma separator dots become commas; otherwise commas become the configured separator,
    // so 3,5 turns into 3.5 where the separator is a dot.
    const QChar sep = EffectiveRegionalSettings().decimalSeparator;
    if (sep == QLatin1Char(','))
        out.replace(QLatin1Char('.'), QLatin1Char(','));
    else
        out.replace(QLatin1Char(','), sep);
    return out;
}

QString ToDotDecimal(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("0.0");
    QString out = text;
    out.replace(QLatin1Char(','), QLatin1Char('.'));
    return out;
}

QString TabSeparatedLine(const QStringList &cells)
{
    QStringList flat;
    flat.reserve(cells.size());
    for (const QString &cell : cells)
        flat << FlattenLineBreaks(cell);
    return flat.join(QLatin1Char('\t'));
}

QString EuNumberInFileName(const QString &euNummer)
{
    QString digits;
    // Only ASCII digits survive and a longer number is kept whole: DE 09 123 gives 09123 and then
    // 000000009123.
    for (const QChar c : euNummer)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    return ZeroPad(digits, 12);
}

QString FarmExportFolder(const QString &programFolder, const QString &prefix, int year, const QString &euNummer)
{
    return QDir(QDir(programFolder).filePath(prefix + QString::number(year)))
        .filePath(QStringLiteral("B_") + EuNumberInFileName(euNummer));
}

QString ExportFinishedText(const QString &programFolder, const QString &prefix, int year)
{
    // Native separators and exactly one trailing separator let prefix and year follow the folder
    // directly.
    QString folder = QDir::toNativeSeparators(QDir(programFolder).absolutePath());
    if (!folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    return QStringLiteral("Fertig, Sie finden die erzeugten Dateien im Ordner \"") + folder + prefix +
           QString::number(year);
}

QString FlattenLineBreaks(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
    return out;
}

namespace {
QString padWith(const QString &text, int n, QChar fill)
{
    // Trims first and never truncates, so a text longer than n comes back whole, only without its
    // outer blanks.
    QString out = text.trimmed();
    if (out.size() < n)
        out.prepend(QString(n - out.size(), fill));
    return out;
}
} // namespace

QString PadLeft(const QString &text, int n)
{
    return padWith(text, n, QLatin1Char(' '));
}
QString ZeroPad(const QString &text, int n)
{
    return padWith(text, n, QLatin1Char('0'));
}

QString OemToAnsiText(const QByteArray &dosText)
{
    QString out;
    out.reserve(dosText.size());
    // Each byte yields exactly one character, so the result has as many characters as the input
    // has bytes.
    for (char c : dosText) {
        switch (static_cast<unsigned char>(c)) {
        case 0x81:
            out.append(QChar(0xFC));
            break; // ü
        case 0x84:
            out.append(QChar(0xE4));
            break; // ä
        case 0x8E:
            out.append(QChar(0xC4));
            break; // Ä
        case 0x94:
            out.append(QChar(0xF6));
            break; // ö
        case 0x99:
            out.append(QChar(0xD6));
            break; // Ö
        case 0x9A:
            out.append(QChar(0xDC));
            break; // Ü
        case 0xE1:
            out.append(QChar(0xDF));
            break; // ß
        case 0xEF:
            out.append(QChar(0xB4));
            break; // ´
        case 0xF5:
            out.append(QChar(0xA7));
            break; // §
        case 0xF8:
            out.append(QChar(0xB0));
            break; // °
        case 0xFC:
            out.append(QChar(0xB3));
            break; // ³
        case 0xFD:
            out.append(QChar(0xB2));
            break; // ²
        default:
            out.append(FromWin1252(QByteArray(1, c)));
            break;
        }
    }
    return out;
}

double SafeDivide(double a, double b)
{
    // The divisor is the first argument: SafeDivide(4, 2) is 0.5.
    return a == 0 ? 0.0 : b / a;
}

int CheckCodeOfBytes(const QByteArray &bytes)
{
    // Trim as the text functions of the program do: every byte up to the blank counts as space.
    qsizetype begin = 0, end = bytes.size();
    while (begin < end && static_cast<unsigned char>(bytes.at(begin)) <= 0x20)
        ++begin;
    while (end > begin && static_cast<unsigned char>(bytes.at(end - 1)) <= 0x20)
        --end;
    // An all-blank text returns 0, which no other text can produce because a zero code is turned
    // into 1 below.
    if (begin == end)
        return 0;
    std::int32_t code = 0;
    // Example: the bytes AB are 65 and 66, giving 65 and then 65 × 131 + 66 = 8581.
    for (qsizetype i = begin; i < end; ++i) {
        const std::int32_t b = static_cast<unsigned char>(bytes.at(i));
        // code < modulus, so code * multiplier + 255 stays below 2^31.
        code = (code * kCheckCodeMultiplier + b) % kCheckCodeModulus;
    }
    return code == 0 ? 1 : code;
}

int CheckCode(const QString &text)
{
    // Characters outside Windows-1252 enter the code as '?' bytes, so texts that differ only in
    // such characters share a code.
    return CheckCodeOfBytes(ToWin1252(text));
}

bool AppendCheckLine(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadWrite) && AppendCheckLine(file);
}

bool AppendCheckLine(QFileDevice &file)
{
    // Reading from the start makes the code cover the whole file whatever the current position;
    // the second seek puts the line after the last byte read.
    if (!file.seek(0))
        return false;
    const QByteArray content = file.readAll();
    // The code stays below 9999991, at most seven digits, so PadLeft always fills the 10
    // characters with leading blanks.
    const QByteArray line = ToWin1252(PadLeft(QString::number(CheckCodeOfBytes(content)), 10));
    if (!file.seek(content.size()))
        return false;
    return file.write(line) == line.size() && file.flush();
}

QString NameTextProblem(const QString &caption, const QString &text, int maxLength)
{
    // Control characters are reported before length, so a long text with a tab gets only the
    // control-character message; the length counts UTF-16 units.
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control)
            return QStringLiteral(
                       "\"%1\" enthält ein Steuerzeichen (z. B. Tabulator, Zeilenumbruch oder Escape); bitte "
                       "entfernen.")
                .arg(caption);
    if (maxLength > 0 && text.size() > maxLength)
        return QStringLiteral("\"%1\" ist %2 Zeichen lang; gespeichert werden können höchstens %3 Zeichen. Bitte "
                              "kürzen.")
            .arg(caption)
            .arg(text.size())
            .arg(maxLength);
    return QString();
}
