// The application records as the record reports and exports read them: each record with its field and target
// crop and the nutrient figures computed from its inputs, and the short labels those outputs use.
#pragma once

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

class TADOModConnection;

namespace RecordQueries {

// The inputs of one record that its report figures are computed from; an empty column is nullopt.
struct RecordInputs
{
    int kategorie = 0;
    std::optional<double> menge, nt, nh4n, p;
    std::optional<double> weideTiere, weideTage;
    int isLegumPauschal = 0;
    double leguminosenanteil = 0;
    double nBindungHa = 0, nBindungHaGr10P = 0, nBindungDtFM = 0, nBindungDtFMGr10P = 0;
    std::optional<double> groesse; // the field size G
};

// The figures of one record, kg on the field or kg per ha.
struct RecordFigures
{
    double MengeN_ha = 0;    // total N per ha
    double MengeN = 0;       // total N on the field
    double MengeNH4N_ha = 0; // available (ammonium) N per ha
    double MengeNH4N = 0;
    double P_Menge = 0; // kg P on the field
    double P2O5_Menge = 0;
};
// Computed from the record's inputs, independently of the amounts stored with the record.
RecordFigures ComputeFigures(const RecordInputs &in);

// One record with its field, its target crop and its figures.
struct RecordRow
{
    // The record (table Dung).
    int ID = 0;
    int BetriebsNr = 0;
    int Jahr = 0; // year of the target crop
    int Parzelle = 0;
    int ProbenID = 0;
    QDate Datum; // invalid when the record has no date
    int Kategorie = 0;
    int DngNummer = 0;
    QString Dng;
    int DngGrpNummer = 0;
    int GruppeNr = 0;
    int TaVerfNr = 0;
    int IsLegumPauschal = 0;
    int Herkunft_Nr = 0;
    bool IstHerbstDuengung = false;
    double Menge = 0; // as recorded: dt/ha (mineral), m³ or t/ha, dt FM/ha (legumes)
    double NT = 0, NH4N = 0, P = 0, P2O5 = 0, TM = 0;
    double WeideTiere = 0;
    int WeideTage = 0;
    double Leguminosenanteil = 0;
    double Nges = 0, Nverf = 0, Pges = 0; // stored kg/ha of the records window

    // The field of the target crop.
    QString Feldblock;
    int SchlagNr = 0;
    QString SchlagName;
    std::optional<double> Groesse; // G, ha
    int BewirtschaftungsAuflagen = 0;
    int Phosphatgebiet = 0;
    bool SonstigDuengebeschraenkung = false;

    // The target crop.
    QString Kultur;
    QString KulturMitJahr; // crop year, a blank and the crop name
    int HauptfruchtNummer = 0;

    // Computed.
    RecordFigures figures;
    std::optional<int> Berechnungsjahr; // the legume's crop year, else the year of the date
    double Menge_t = 0;                 // the field record's "Menge": t per ha for categories 1 and 3 (dt x 0.1)
    double P_Menge_Ha = 0;              // kg P per ha of G
    double P2O5_Menge_Ha = 0;

    QString Nitratgebiet() const;                   // "Ja" / "Nein"
    QString PhosphatgebietText() const;             // "Ja" / "Nein"
    QString SonstigDuengebeschraenkungText() const; // "Ja" / "Nein"
};

// The field-record query: the records of the farm whose calculation year is year, ordered by field name, date,
// category and organic-fertilizer group.
std::vector<RecordRow> FieldRecords(TADOModConnection &connection, int farm, int year);

// The detail-list query: every record of the farm (all years), ordered by category, date and field number.
std::vector<RecordRow> DetailRecords(TADOModConnection &connection, int farm);

// The six sections of the detail lists.
struct DetailSection
{
    int number;      // 1 to 6
    QString heading; // "Mineralische Düngemittel", ...
};
const std::vector<DetailSection> &DetailSections();
// Whether a row of the detail-list query belongs to the section in year; nitrateAreaOnly keeps the fields with
// BewirtschaftungsAuflagen 2 (the nitrate-area statement's lists).
bool InSection(const RecordRow &row, int section, int year, bool nitrateAreaOnly);
// The rows of a section, in the order of the query.
std::vector<RecordRow> SectionRows(const std::vector<RecordRow> &rows, int section, int year, bool nitrateAreaOnly);

// ---- Labels of the reports and exports

// "Min.-D.", "Org.-D.", "Legum.N.", "Weide", "And. Stoffe"; empty for any other value.
QString CategoryLabel(int kategorie);
// The assignment (Zuordnung) of a record.
QString Assignment(int kategorie, int dngGrpNummer);
// The short label of a kind of organic fertilizer (TaVerfNr 1 to 26); empty for any other value.
QString OrganicKindLabel(int taVerfNr);
// The kind code (Kuerzel) of a record.
QString KindCode(int kategorie, int gruppeNr, int taVerfNr, int isLegumPauschal);
QString KindCode(const RecordRow &row);
// "Richtwert", "Analyse", "Deklaration", else "undefiniert".
QString SourceText(int herkunftNr);
// The amount unit of the detail lists: "dt", "t/m³", "dt FM", "n/d"; empty for any other value.
QString AmountUnit(int kategorie);
// "Ja" / "Nein".
QString YesNo(bool yes);

} // namespace RecordQueries
