// Pictures of windows for a look at them: NIVARO_SCREENSHOTS=DIR keeps them there.
#pragma once

#include <QByteArray>
#include <QPixmap>
#include <QString>
#include <QWidget>

// Saves the window as DIR/name.png when NIVARO_SCREENSHOTS names a folder.
inline void SaveScreenshot(QWidget &w, const char *name)
{
    const QByteArray dir = qgetenv("NIVARO_SCREENSHOTS");
    if (!dir.isEmpty())
        w.grab().save(QString::fromUtf8(dir) + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png"));
}
