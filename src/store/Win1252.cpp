/*
 * Converts between QString and Windows-1252 bytes through one table for 0x80..0x9F, with every
 * other byte standing for the code point of its own value. Win1252Writer streams text through
 * ToWin1252, adds up replaced characters and remembers any short write.
 */
#include "store/Win1252.h"

#include <QIODevice>

namespace {
// Code points of the bytes 0x80..0x9F; 0 marks a byte without a character.
constexpr char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

int encodeChar(char16_t c)
{
    // Code points up to 0xFF outside the table's range encode as themselves; the rest are searched
    // for in the table, skipping empty slots.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] != 0 && kHigh[i] == c)
            return 0x80 + i;
    return -1;
}
} // namespace

QByteArray ToWin1252(const QString &text, int *replaced)
{
    QByteArray out;
    out.reserve(text.size());
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i; // one character outside the BMP: one replacement
        const int b = encodeChar(ch.unicode());
        if (b < 0) {
            out.append('?');
            ++count;
        } else {
            out.append(static_cast<char>(b));
        }
    }
    // Adds to *replaced rather than setting it, so a caller can total several calls.
    if (replaced)
        *replaced += count;
    return out;
}

QString FromWin1252(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // Bytes whose table slot is empty decode to the code point of their own value.
        if (b >= 0x80 && b <= 0x9F && kHigh[b - 0x80] != 0)
            out.append(QChar(kHigh[b - 0x80]));
        else
            out.append(QChar(b));
    }
    return out;
}

void Win1252Writer::write(const QString &text)
{
    const QByteArray bytes = ToWin1252(text, &m_replaced);
    // Once false, m_ok stays false; later writes still go to the device.
    if (m_device.write(bytes) != bytes.size())
        m_ok = false;
}

void Win1252Writer::writeLine(const QString &line)
{
    write(line);
    if (m_device.write("\r\n", 2) != 2)
        m_ok = false;
}
