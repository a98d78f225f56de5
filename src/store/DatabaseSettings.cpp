/*
 * Holds the password setting in a function-local static that stays empty until SetDatabasePassword
 * fills it. DatabasePassword checks that value first, then the environment variable, then the
 * built-in default.
 */
#include "store/DatabaseSettings.h"

#include <QFile>
#include <optional>

namespace {
std::optional<QString> &explicitPassword()
{
    static std::optional<QString> value;
    return value;
}
// Default of the setting; files made by earlier installations carry this password.
const char *const kDefaultPassword = "Wiesenkerbel7";
} // namespace

QString DatabasePassword()
{
    // An explicitly set empty text still wins here, because the optional then holds a value.
    if (explicitPassword())
        return *explicitPassword();
    const QByteArray env = qgetenv("NIVARO_DB_PASSWORD");
    if (!env.isEmpty())
        return QString::fromUtf8(env);
    return QString::fromLatin1(kDefaultPassword);
}

void SetDatabasePassword(const QString &password)
{
    explicitPassword() = password;
}

bool LoadDatabasePasswordFile(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QString line = QString::fromUtf8(f.readLine());
    // Strips every trailing CR and LF, so a file with Windows line ends gives the same password.
    while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    SetDatabasePassword(line);
    return true;
}
