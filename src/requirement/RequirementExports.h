// The lists of the requirement pages for further work in a spreadsheet: "Excel-Export" fills a copy of
// the page's template workbook, "CSV-Export" writes the same list as a semicolon-separated file. Shared
// by the pages "Stickstoff", "Phosphor", "Herbstdüngung", "Herbstdüngung Nitratgebiet" and the command line.
#pragma once

#include <QDate>
#include <QString>
#include <QVariant>
#include <functional>

class ExportSheet;
class TADOModConnection;

namespace RequirementExports {

enum class List { Stickstoff, Phosphor, Herbst, HerbstNitratgebiet };

// "ListeN", "ListeP", "ListeHD".
QString TemplateName(List list);
// The list's last column, which carries the date: 14, 16, 8.
int LastColumn(List list);

// Whether the page's field list holds a field; the buttons do nothing otherwise.
bool HasFields(TADOModConnection &connection, List list, int farm, int year);
// What runs before the save dialog: nitrogen, the rule groups 20, 50, 35 and 25 over the farm and year,
// then every crop of the farm without a yield above 0 or without a calculation date loses its
// requirement; autumn, the rule groups 40, 5, 10, 15, 20 and 50; phosphate, nothing. Answers the number
// of failed rule commands and statements (each one shown; the export goes on).
int Prepare(TADOModConnection &connection, List list, int farm, int year);

// Writes the farm block, the headings the target needs and one row per crop or field from row 9.
// Answers the number of rows.
int WriteList(TADOModConnection &connection, List list, int farm, int year, ExportSheet &sheet, const QDate &today);

// A field's phosphate result counts unless the EUF content is <= 3.6, the P content below 0.1, the
// sample older than six years, the main-crop yield rounds to 0 or the requirement is 0. `value` answers
// a column of the field row.
bool PhosphateResultValid(const std::function<QVariant(const QString &)> &value, int year);
// Fields whose phosphate result does not count lose P_DuengeBedarf and P2O5_DuengeBedarf (the advisory
// values stay). Answers the fields changed.
int CleanUpPhosphate(TADOModConnection &connection, int farm, int year);

// The CSV export after the dialog: the list, the phosphate clean-up, the file with its extension
// replaced by ".CSV". A file that cannot be written is shown; answers false then. *written receives
// the file name.
bool WriteCsv(TADOModConnection &connection, List list, int farm, int year, const QString &fileName, const QDate &today,
              QString *written = nullptr);

enum class WorkbookResult {
    Written, // the workbook holds the list (and is shown when asked)
    Locked,  // the target could not be replaced; the message is shown
    Failed,  // the spreadsheet could not be filled; the message is shown
};
// The spreadsheet export after the dialog: the template of the program folder copied to the file, the
// list written into it, then the phosphate clean-up. `show` hands the workbook to the spreadsheet
// program; otherwise it is only written (command line).
WorkbookResult WriteWorkbook(TADOModConnection &connection, List list, int farm, int year, const QString &fileName,
                             const QString &programFolder, bool show, const QDate &today);
// The messages.
QString WorkbookDoneMessage(); // "Fertig, bitte vor Weiterarbeit …"
QString WorkbookFailedMessage(List list);

} // namespace RequirementExports
