// Placeholder data source of the record reports until the record queries and the statement are merged in.
#include "RecordReports.h"
namespace RecordReports {
int DrawFieldRecords(TADOModConnection &, TPDFDruckausgabe &, const PageContext &, std::optional<int>) { return 0; }
QString DrawStatementReport(TADOModConnection &, TPDFDruckausgabe &, const PageContext &, Scope) { return {}; }
bool DrawDetailReport(TADOModConnection &, TPDFDruckausgabe &, const PageContext &, Scope) { return false; }
}
