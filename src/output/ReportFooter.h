// What every printed report carries besides its own content: the program's version line at the foot
// of the page and the authority logo, read from the program folder when it is there.
#pragma once

#include <QString>

class TPDFDruckausgabe;

namespace ReportFooter {

// The program name with its version, the database version and the release month.
QString VersionText();
// The logo bitmap below the program folder ("src/Logo.bmp").
QString LogoFile(const QString &programFolder);
// The version line in 8 pt "Tahoma" with its top-left corner at (y, x) mm.
void DrawVersionLine(TPDFDruckausgabe &report, double y, double x);
// The logo `width` mm wide with its top-left corner at (y, x) mm; nothing when the file is missing.
void DrawLogo(TPDFDruckausgabe &report, const QString &programFolder, double y, double x, double width = 35);

} // namespace ReportFooter
