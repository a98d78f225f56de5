/*
 * Builds the fixed footer pieces of printed reports, the version text and the logo path, and draws
 * them through TPDFDruckausgabe at positions the caller gives.
 */
#include "output/ReportFooter.h"

#include "output/TPDFDruckausgabe.h"

#include <QDir>

namespace ReportFooter {

QString VersionText()
{
    return QStringLiteral("Nivaro2026 Version 4 Datenbankversion 7.0 Talmark, Stand Dezember 2025");
}

QString LogoFile(const QString &programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("src/Logo.bmp"));
}

void DrawVersionLine(TPDFDruckausgabe &report, double y, double x)
{
    // The font is set before each version line, so the line looks the same whatever font the
    // report used before.
    report.SetFont(8, 0, Qt::black, QStringLiteral("Tahoma"), 0, 0);
    report.TextAt(VersionText(), 0, 0, y, x);
}

void DrawLogo(TPDFDruckausgabe &report, const QString &programFolder, double y, double x, double width)
{
    // Only an empty program folder is checked here; the file itself is passed on to
    // DrawBitmapFile.
    if (!programFolder.isEmpty())
        report.DrawBitmapFile(LogoFile(programFolder), width, y, x);
}

} // namespace ReportFooter
