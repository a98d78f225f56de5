// The compliance check: the application records of a farm and year held against the limits of the
// fertilizer ordinance that an inspection checks. It only reads; nothing is changed.
#pragma once

#include <QDate>
#include <QString>
#include <vector>

class TADOModConnection;

namespace ComplianceCheck {

// The ordinance's figures, in one place with their paragraph (DüV as of 2024). Federal states may shift
// the periods (§ 6 Abs. 10, § 13a Abs. 3); the check uses the ordinance's own dates.
namespace Limits {
// § 3 Abs. 3 Satz 3: an exceedance of the requirement by at most 10 % after later circumstances.
inline constexpr double RequirementAllowance = 0.10;
// § 6 Abs. 8 Nr. 1: arable land is blocked from the harvest of the last main crop to the end of 31 January.
// Without a harvest date the check counts records from 2 October on (the day after the last exception day).
inline constexpr int ArableEnd = 131; // month * 100 + day
inline constexpr int UnknownHarvestStart = 1002;
inline constexpr int UnknownHarvestAsk = 801; // from 1 August a record asks for the harvest date
// § 6 Abs. 8 Nr. 2: grassland and multi-year field forage 1 November to 31 January;
// § 13a Abs. 2 Nr. 3: in nitrate areas from 1 October.
inline constexpr int GrasslandStart = 1101;
inline constexpr int GrasslandStartNitrate = 1001;
inline constexpr int GrasslandEnd = 131;
// § 6 Abs. 8 Satz 2: solid manure of hoofed or clawed animals and composts 1 December to 15 January;
// § 13a Abs. 2 Nr. 4: in nitrate areas 1 November to 31 January.
inline constexpr int SolidManureStart = 1201;
inline constexpr int SolidManureEnd = 115;
inline constexpr int SolidManureStartNitrate = 1101;
inline constexpr int SolidManureEndNitrate = 131;
// § 6 Abs. 8 Satz 3: fertilizers with a significant phosphate content 1 December to 15 January.
inline constexpr int PhosphateStart = 1201;
inline constexpr int PhosphateEnd = 115;
// § 6 Abs. 9: after the harvest until the end of 1 October (Nr. 1) or 1 December (Nr. 2, vegetables).
inline constexpr int AutumnExceptionEnd = 1001;
inline constexpr int VegetableExceptionEnd = 1201;
// § 6 Abs. 9 Nr. 1: in total at most 60 kg total N or 30 kg ammonium N per ha.
inline constexpr double AutumnTotalN = 60;
inline constexpr double AutumnAmmoniumN = 30;
// § 13a Abs. 2 Nr. 5: solid manure or compost to catch crops without fodder use in nitrate areas.
inline constexpr double CatchCropSolidManureNitrate = 120;
// § 6 Abs. 11 and § 13a Abs. 2 Nr. 6: liquid organic fertilizers on grassland from 1 September.
inline constexpr int GrasslandAutumnStart = 901;
inline constexpr double GrasslandAutumnN = 80;
inline constexpr double GrasslandAutumnNNitrate = 60;
// § 13a Abs. 2 Nr. 2: organic N per field and year in nitrate areas.
inline constexpr double OrganicNPerField = 170;
// § 13a Abs. 2 Nr. 1: the requirement of the nitrate-area fields reduced by 20 % (the statement's figure);
// the exemption for farms at most 160 kg total N/ha, of it at most 80 kg from mineral fertilizers.
inline constexpr double NitrateReduction = 0.20;
inline constexpr double ExemptionTotalN = 160;
inline constexpr double ExemptionMineralN = 80;
// § 2 Nr. 11 and 13: a significant content is above 1.5 % total N or 0.5 % phosphate in the dry matter.
inline constexpr double SignificantNPercent = 1.5;
inline constexpr double SignificantP2O5Percent = 0.5;
// § 3 Abs. 6: soil contents above 20 mg P2O5 (CAL), 25 mg P2O5 (DL) or 3.6 mg P (EUF) per 100 g.
inline constexpr double RichSoilP2O5Cal = 20;
inline constexpr double RichSoilP2O5Dl = 25;
inline constexpr double RichSoilPEuf = 3.6;
} // namespace Limits

enum class Schwere { Fehler, Hinweis };
// "Fehler" or "Hinweis".
QString SchwereText(Schwere schwere);

// The rules by the names the findings carry.
inline const char *const RegelDuengebedarf = "Duengebedarf";
inline const char *const RegelSperrfrist = "Sperrfrist";
inline const char *const RegelHerbstduengung = "Herbstduengung";
inline const char *const RegelGruenlandHerbst = "Gruenland_Herbst";
inline const char *const RegelNitratgebiet170 = "Nitratgebiet_170_Schlag";
inline const char *const RegelNitratgebietGesamt = "Nitratgebiet_Gesamt";
inline const char *const RegelPhosphat = "Phosphat_Abfuhr";
// Every rule in the order of the explanations.
const std::vector<QString> &Rules();
// The rule's caption and its short explanation with the paragraph; empty for an unknown rule.
QString RuleCaption(const QString &regel);
QString RuleExplanation(const QString &regel);

// One broken rule. Parzelle 0 and FruchtNr -1 for a finding on the farm's nitrate area as a whole; Datum
// invalid when the finding has no single date. Wert and Grenze in kg N or P2O5 per ha (farm findings in kg),
// in the unit the text names.
struct Finding
{
    Schwere schwere = Schwere::Fehler;
    int parzelle = 0;
    int fruchtNr = -1;
    QString regel;
    QString text;
    double wert = 0;
    double grenze = 0;
    QDate datum;
    QString schlagName;
};

// Every finding of the farm's records of the fertilization year (records dated in the year, and for the
// requirement the records of the year's crops), Fehler before Hinweis, then by field, date and rule.
std::vector<Finding> Run(TADOModConnection &connection, int farm, int year);
bool HasError(const std::vector<Finding> &findings);

} // namespace ComplianceCheck
