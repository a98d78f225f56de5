// The "Excel-Export" and "CSV-Export" buttons of the pages "Stickstoff", "Phosphor" and both autumn pages:
// the preparation, the save dialog, the list and the final message; the page's list is positioned
// afterwards as the user expects it.
#pragma once

#include "requirement/RequirementExports.h"

class TADODataSetMod;
class TADOModConnection;

namespace RequirementExportActions {

// `pageList` is the page's own list (crops on "Stickstoff", fields on the others).
void ExcelExport(TADOModConnection &connection, RequirementExports::List list, int farm, int year,
                 TADODataSetMod &pageList);
void CsvExport(TADOModConnection &connection, RequirementExports::List list, int farm, int year,
               TADODataSetMod &pageList);

} // namespace RequirementExportActions
