// The rules behind the pre-selection window: what a farm chooses, its yields and its own entries.
#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <vector>

class TADODataSetMod;
class TADOModConnection;

namespace PreSelection {

enum class Page { Crops, Mineral, Organic, Other, Animals };

// Queries of the window's lists for a farm.
QString CropQuery(int farm);
QString MineralQuery(int farm);
QString OrganicQuery(int farm, int management); // 0 conventional, 1 organic, 2 all
QString OtherQuery(int farm);
QString AnimalQuery(int farm, int bundesland, int tierauswahl);
QString OriginQuery();
// The note above the organic-fertilizer list: the shipped guide values are conventional ones only, so
// the organic view of a farm without organic-farming rows says where values come from. Empty otherwise.
QString OrganicListNote(TADOModConnection &connection, int farm, int management);

// The filter of a filter button (for the dataset and, with the farm, for the selection statements).
QString CropFilter(int group);    // FRU_ARTGRNR; 0 = none
QString MineralFilter(int group); // DuengerGruppeNr; 999 = own
QString OrganicFilter(int group); // OrgDngGrpNummer_Temp; 999 = own (IstEigen = 1)
QString AnimalFilter(int group);  // TIERGRUPPE_NR
QString ChosenFilter();           // "Ausgewählte"

// "alle auswählen" / "alle aufheben": every row of the farm matching the filter. Errors are shown; false then.
bool SetAllChoices(TADOModConnection &connection, Page page, int farm, const QString &filter, bool chosen);
// "verwendete auswählen"; nothing when the farm has no fertilization year. False when a statement failed
// (its text was shown).
bool ChooseUsed(TADOModConnection &connection, Page page, int farm);

// Yields of crops.
QString YieldRangeMessage(double ertragsniveau);
// A yield left in a yield edit: kept when 0 or plausible, otherwise the range message and 0.
double AcceptedYield(double yield, double ertragsniveau);
// After a nutrient value of the page's current row was entered: its partner form follows
// (P → P2O5 and back, K → K2O and back; own organic fertilizers enter P2O5 as P2O5_Gehalt).
void FollowNutrient(Page page, TADODataSetMod &list, const QString &field);
QString YieldQuestion(const QString &kultur, int kulturgruppe);
int FreshMassFromDry(double dry);
double DryFromFreshMass(double fresh);
// Toggling the choice of the current crop (asks for the yield when needed) and saving the row.
void ToggleCrop(TADODataSetMod &crops, int year);
// Before a crop row is saved: the yield goes into the year column too.
void PrepareCropRow(TADODataSetMod &crops, int year);
// Toggling the choice of any other list's current row and saving it.
void ToggleChoice(TADODataSetMod &list);

// Own entries.
void AppendOwnMineral(TADODataSetMod &mineral, int farm);
void PrepareMineralRow(TADODataSetMod &mineral);
void AfterMineralSaved(TADOModConnection &connection);
void AppendOwnOrganic(TADODataSetMod &organic, int farm, bool organicYear);
void ApplyOrigin(TADODataSetMod &organic, const TADODataSetMod &origins);
void PrepareOrganicRow(TADODataSetMod &organic);
void AfterOrganicSaved(TADOModConnection &connection);
void AppendSubstance(TADODataSetMod &other, TADOModConnection &connection, int farm, int kind);
QString SubstanceKindName(int kind);
// Deletes the current row when it is an own entry and the user confirms.
bool DeleteOwn(TADODataSetMod &list, Page page);

// Choosing by item number, as toggling rows in the window does (the command line). A crop without a
// yield needs one (the window asks for it); a yield given is checked against the crop's range and
// stored as the window's yield edit stores it. Other substances are all offered and have no choice.
struct Item
{
    int number = 0;
    std::optional<double> yield;            // crops only: TatsErtrag
    std::optional<double> nitrateAreaYield; // crops only: TatsErtragRG
};
// Answers "" when every item was chosen, else why nothing was.
QString Choose(TADOModConnection &connection, int farm, int year, Page page, const std::vector<Item> &items);
// Choosing items on several pages in one go, then the window's closing work (UpdateRecordsFromMasterData);
// all or nothing. Answers "" when every item was chosen, else why nothing was.
QString ChooseAndClose(TADOModConnection &connection, int farm, int year,
                       const std::vector<std::pair<Page, std::vector<Item>>> &pages);
// What can be chosen on a page: item number, name and whether it is chosen, in the window's order.
struct Entry
{
    int number = 0;
    QString name;
    bool chosen = false;
};
std::vector<Entry> Entries(TADOModConnection &connection, int farm, int year, Page page);

// Closing the window: the farm's records take the master values again, own fertilizers get P/P2O5. False
// when a statement failed (its text was shown).
bool UpdateRecordsFromMasterData(TADOModConnection &connection, int farm);

} // namespace PreSelection
