// A field or a crop entered in one go (the command line): the same rules as the requirement window's
// field page and crop panels, all saved or nothing.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <utility>
#include <vector>

class TADOModConnection;

namespace FieldsAndCrops {

// Column and value, applied in order with the field page's rules after each.
using ColumnValues = std::vector<std::pair<QString, QVariant>>;

struct InputResult
{
    bool saved = false;
    bool created = false;
    QString problem;     // why nothing was saved
    QStringList missing; // captions of the mandatory inputs that are empty
    int fruchtNr = 0;    // the crop saved (SaveCrop)
};

// Adds the field `parzelle` of the farm and year (with a new field's values) or changes it. P and P2O5
// content follow each other when only one is given. Refused with nothing saved when a mandatory input
// is empty (fields without fertilization excepted) or the row breaks a rule of the field page.
InputResult SaveField(TADOModConnection &connection, int farm, int year, int parzelle, const ColumnValues &values);

struct CropInput
{
    int fruchtNr = 0;      // 0: a new main crop ("Kultur anlegen"); otherwise the crop to change
    int mainCrop = 0;      // FA_NR, 0 keeps it (a new crop needs one)
    int precedingCrop = 0; // FA_NR, 0 keeps the proposal or the stored one
    int catchCrop = 0;     // S_Zwifru id of the catch crop grown before crop 1; 0 leaves it
    ColumnValues values;   // further inputs of the crop panel
};
// Adds or changes a main crop of the field as the crop panel saves it (rule group 20, the field's crop,
// the legume records), and its catch crop. The crop must be in the farm's pre-selection.
InputResult SaveCrop(TADOModConnection &connection, int farm, int year, int parzelle, const CropInput &input);
// Deletes main crop `fruchtNr` of the field as "Kultur löschen" does.
InputResult RemoveCrop(TADOModConnection &connection, int farm, int year, int parzelle, int fruchtNr);

} // namespace FieldsAndCrops
