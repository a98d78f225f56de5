// The printed records of a farm year: the field record, the annual nutrient statement and the detail lists.
#pragma once

#include "records/ComplianceCheck.h"
#include "records/NutrientStatement.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

class TADOModConnection;
class TPDFDruckausgabe;

namespace RecordReports {

// The farm's address block as every report prints it.
struct FarmLines
{
    QString name, street, postcodeLine, euNummer;
};
FarmLines ReadFarm(TADOModConnection &connection, int farm);

// What the reports need of the program folder and the day.
struct PageContext
{
    int farmNr = 0;
    FarmLines farm;
    int year = 0;
    QString logoFile; // drawn only when it exists
    QDate today;
    QDate creationDate; // the year's creation date of the statement
};

// ---- Field record

struct FieldHead
{
    QString parzelle, feldblock, schlagNr, schlagName;
    double groesse = 0;
    QString nitratgebiet, phosphatgebiet, sonstigDuengebeschraenkung; // "Ja" / "Nein"
};
struct FieldRecordLine
{
    QDate datum;
    QString kategorieLabel; // "Min.-D.", "Org.-D.", ...
    QString kultur, dng;
    double menge = 0; // t or m³ per ha, as printed
    QVariant weideTage, weideTiere;
    double mengeN = 0, mengeNH4N = 0, pMenge = 0, p2o5Menge = 0;
};
// Rows on one page of a field record.
constexpr int FieldRecordRowsPerPage = 18;
// Draws the pages of one field onto a portrait report; the caller starts a new page before a further field.
void DrawFieldRecord(TPDFDruckausgabe &report, const PageContext &context, const FieldHead &field,
                     const std::vector<FieldRecordLine> &lines);

// ---- Annual statement

using Scope = NutrientStatement::Scope;

// Draws the one statement page (whole farm or nitrate area, by the statement's scope) onto a portrait report.
void DrawStatement(TPDFDruckausgabe &report, const PageContext &context, const NutrientStatement::Statement &figures);

// ---- Detail lists

struct DetailLine
{
    int kategorie = 0;
    int bewirtschaftungsAuflagen = 0;
    QString feldblock, parzelle, schlagName;
    double groesse = 0;
    QString kultur, kuerzel, dng;
    QDate datum;
    QVariant menge;
    int isLegumPauschal = 0;
    QVariant weideTiere, weideTage;
    double mengeN = 0, mengeNH4N = 0, pMenge = 0, p2o5Menge = 0;
};
// One section of the detail lists with the records it keeps.
struct DetailSection
{
    QString heading;
    QString amountUnit;
    std::vector<DetailLine> lines;
};
constexpr int DetailRowsPerPage = 14;
// The amount column of the detail lists.
QString DetailAmount(const DetailLine &line);
// Draws the sections that have records onto a landscape report, each from a new page. Answers whether anything
// was drawn.
bool DrawDetailLists(TPDFDruckausgabe &report, const PageContext &context, Scope scope,
                     const std::vector<DetailSection> &sections);

// ---- The reports of a farm year, as the records window and the command line print them

// The farm's address, the year's creation date and the logo below the program folder.
PageContext ReadContext(TADOModConnection &connection, int farm, int year, const QString &programFolder,
                        const QDate &today);
// The field records of one field, or of every field with records in the order of the field list, a new page
// before each further field. Answers the number of fields drawn (0: nothing printable).
int DrawFieldRecords(TADOModConnection &connection, TPDFDruckausgabe &report, const PageContext &context,
                     std::optional<int> parzelle);
// The statement page of the year; answers why it cannot be printed (the farm areas are missing), or an empty text.
QString DrawStatementReport(TADOModConnection &connection, TPDFDruckausgabe &report, const PageContext &context,
                            Scope scope);
// The detail lists of the year; answers whether any section had records.
bool DrawDetailReport(TADOModConnection &connection, TPDFDruckausgabe &report, const PageContext &context, Scope scope);

// ---- Compliance check

// The report "Einhaltungsprüfung": the header with farm and year, one entry per finding (or "keine Beanstandung"),
// then the explanation of every rule that has a finding. Portrait.
void DrawComplianceReport(TPDFDruckausgabe &report, const PageContext &context,
                          const std::vector<ComplianceCheck::Finding> &findings);

} // namespace RecordReports
