// The annual farm nutrient statement: requirement against applied N and P by kind of input, and the N per
// hectare the 170-kg limit refers to, for the whole farm or its nitrate area. Read by the records window, the
// reports, the exports and the reporting files.
#pragma once

#include <QDate>
#include <QString>
#include <vector>

class TADOModConnection;

namespace NutrientStatement {

enum class Scope {
    Gesamtbetrieb, // page "Betrieblicher Nährstoffeinsatz Gesamtbetrieb"
    Nitratgebiet   // page "Betrieblicher Nährstoffeinsatz Nitratgebiet": records and requirement of fields with
                   // BewirtschaftungsAuflagen 2 only
};

// Every figure in kg (or kg/ha for the *_ha figures, ha for FlaecheRotesGebiet); an empty sum is 0.
// The members carry the column names the statement is known by in the reports and files.
struct Statement
{
    int farm = 0;
    int year = 0;
    Scope scope = Scope::Gesamtbetrieb;
    // Whether the year has crop rows; without them every figure below is 0.
    bool hasCrops = false;

    // The year row.
    double Betriebsgroesse = 0;
    double Flaeche170kg = 0;
    QDate ErstellungsdatumAufzeichnungBedarf; // invalid when not set

    // Requirement.
    double NBedarf = 0;
    double NBedarfRot = 0;
    double NBedarfHD = 0;
    double PBedarf = 0;
    double P2O5Bedarf = 0;

    // Nitrogen applied.
    double NMinDung = 0;
    double NTierDung = 0;
    double NVerfN = 0;     // available N of farm manure of animal origin
    double NVerfNTier = 0; // the same value under its second name
    double NWeide = 0;
    double NSonstDung = 0;
    double NVerfSonstDung = 0;
    double NPflanzenHilf = 0;
    double NKulturSubstrat = 0;
    double NBodenHilf = 0;
    double NAbfall = 0;
    double NPflanzenHilfVerf = 0;
    double NKulturSubstratVerf = 0;
    double NBodenHilfVerf = 0;
    double NAbfallVerf = 0;
    double NLegum = 0;
    double NSummeOhneLegumWeide = 0;
    double NSummeOhneLegumWeideVerf = 0;
    double NSumme_Verf = 0; // the same value as NSummeOhneLegumWeideVerf
    double NSumme = 0;
    double NSummeVerf = 0;
    double NSumme_ha = 0; // the figure of the 170-kg limit (page 1); N per ha of the nitrate area (page 2)
    double NSumme_haVerf = 0;

    // Phosphorus applied (kg P; P2O5 = P x 2.2914).
    double PMinDung = 0;
    double PTierDung = 0;
    double PWeide = 0;
    double PSonstDung = 0;
    double PPflanzenHilf = 0;
    double PKulturSubstrat = 0;
    double PBodenHilf = 0;
    double PAbfall = 0;
    double PSonstige = 0;
    double PSummeOhneWeide = 0;
    double PSumme = 0;

    // Nitrate area (the same on both pages).
    double NMinDungRG = 0;
    double NSummeRGOhneLWT = 0;
    double FlaecheRotesGebiet = 0;
    double NMinDungRG_ha = 0;
    double NSummeRGOhneLWT_ha = 0;
};

// One figure by its column name, for lists of figures (command line, files).
struct Figure
{
    const char *name;
    double Statement::*value;
};
// Every numeric figure of the statement in the order of the page: header figures, the rows of the grid, the
// nitrate-area figures.
const std::vector<Figure> &Figures();
// The figures a page shows, in its order: the header figures, then the grid's rows (N figure, then P figure).
const std::vector<Figure> &PageFigures(Scope scope);
// One figure by its column name; nullptr when there is none.
const Figure *FindFigure(const QString &name);

// Computes the statement of farm and fertilization year (1 January to 31 December of year). Records of
// categories 1, 2, 4 and 5 count by their date (none without a date), legume records by their crop year.
Statement ComputeStatement(TADOModConnection &connection, int farm, int year, Scope scope);

// "Bitte Betriebsflächen vollständig eingeben" when the year's farm area or 170-kg area, rounded to a whole
// number, is not above 0 (the statement is not shown then); else empty.
QString MissingAreasMessage(const Statement &statement);

// Writes the creation date of the statement (ErstellungsdatumAufzeichnungBedarf) into the year row.
bool SetCreationDate(TADOModConnection &connection, int farm, int year, const QDate &date);

// Whether the fertilization year has a nitrate-area page (years after 2020).
bool HasNitrateAreaPage(int year);

} // namespace NutrientStatement
