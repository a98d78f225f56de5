// The pieces every printed page carries: the program's version line and the authority logo.
#pragma once

#include <QDir>
#include <QString>

namespace ReportFooter {

inline QString VersionLine()
{
    return QStringLiteral("Nivaro2026 Version 4 Datenbankversion 7.0 Talmark, Stand Dezember 2025");
}

// The logo below the program folder; reports draw it only when the file exists.
inline QString LogoFile(const QString &programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("src/Logo.bmp"));
}

} // namespace ReportFooter
