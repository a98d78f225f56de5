// Windows-1252 encoding and the text writer used by every file export.
#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

// Characters outside Windows-1252 become '?', visibly; *replaced counts them.
QByteArray ToWin1252(const QString &text, int *replaced = nullptr);
QString FromWin1252(const QByteArray &bytes);

// Writes Windows-1252 text, lines ended by CR LF, no byte-order mark.
class Win1252Writer
{
public:
    explicit Win1252Writer(QIODevice &device) : m_device(device) {}
    void write(const QString &text);
    void writeLine(const QString &line = QString());
    int replacedCharacters() const { return m_replaced; }
    bool ok() const { return m_ok; }

private:
    QIODevice &m_device;
    int m_replaced = 0;
    bool m_ok = true;
};
