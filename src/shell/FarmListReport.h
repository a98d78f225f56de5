// "Betriebsliste drucken": the farm list as a landscape report, nine farms to a page.
#pragma once

#include <QDate>
#include <QString>

class TADOModConnection;
class TPDFDruckausgabe;

namespace FarmListReport {

constexpr int FarmsPerPage = 9;
// The logo at the top right of every page, below the program folder.
QString LogoFile(const QString &programFolder);
// Draws the pages of the farm list (ordered like the farm list) onto a report begun in landscape.
void Draw(TADOModConnection &connection, TPDFDruckausgabe &report, const QString &programFolder, const QDate &today);

} // namespace FarmListReport
