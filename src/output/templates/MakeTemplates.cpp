// Writes the template workbooks of the spreadsheet exports into the program folder's "src": the sheet
// "Tabelle1" with the column headings, units, widths and print settings; the program fills in the farm
// block, the year and the rows. Run at build time: MakeTemplates <folder>.
#include <xlsxwriter.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {
// One column of a template. The heading goes into the 0-based sheet row 6 and the unit into row 7,
// which are rows 7 and 8 as the spreadsheet shows them. The width is handed unchanged to
// worksheet_set_column as the column width.
struct Column
{
    const char *heading; // row 7
    const char *unit;    // row 8
    double width;
    bool number;         // data cells show numbers right-aligned
};

// A heading that spans several columns. It is written after the single headings, so it replaces
// them. In ListeN the span 6..8 lies over the three Nmin depth columns, whose own headings are
// "Nmin kg/ha", "" and "".
struct Merge
{
    int firstCol, lastCol; // heading row 7, 0-based
    const char *text;
};

// The layout of one template workbook. Each entry becomes two files, one per extension in main.
struct Template
{
    const char *name;  // file name without extension
    const char *title; // row 5; empty when the program writes it
    std::vector<Column> columns;
    std::vector<Merge> merges;
};

// Built once on the first call. The order of the entries is the order in which main writes them,
// and main stops at the first failure, so a failure leaves the later templates unwritten.
const std::vector<Template> &templates()
{
    static const std::vector<Template> list = {
        {"ListeN",
         "Schlagübersicht N-Düngebedarfsermittlung nach DüV",
         {{"Schlag-Nr.", "", 9, false},
          {"Schlagname", "", 22, false},
          {"Größe", "ha", 8, true},
          {"Nitrat-gebiet", "j/n", 8, false},
          {"Kultur", "", 22, false},
          {"verwendetes Ertrags- Niveau", "dt/ha; dt TM/ha", 15, true},
          {"Nmin kg/ha", "0-30 cm", 8, true},
          {"", "30-60 cm", 8, true},
          {"", "60-90 cm", 8, true},
          {"Nmin gesamt angerechnet", "kg N/ha", 11, true},
          {"Dünge- bedarf nach DüV", "kg N/ha", 10, true},
          {"Düngebedarf Nitratgebiet abzüglich 20 %", "kg N/ha", 13, true},
          {"bereits gedüngt", "kg N/ha", 10, true},
          {"verbleibende Menge", "kg N/ha", 12, true}},
         {{6, 8, "Nmin kg/ha"}}},
        {"ListeP",
         "Schlagübersicht Phosphor-Düngebedarfsermittlung",
         {{"Schlag-Nr.", "", 9, false},
          {"Schlagname", "", 20, false},
          {"Größe", "ha", 8, true},
          {"Nutzungs-art", "", 11, false},
          {"Nitrat-gebiet", "j/n", 8, false},
          {"Betrachtungs-zeitraum", "", 14, false},
          {"Kultur Anbau-jahr", "", 20, false},
          {"verwen- detes Ertrags- Niveau", "dt/ha; dt TM/ha", 15, true},
          {"Analyse-Datum", "", 11, false},
          {"Ergebnis Phosphat Boden-untersuchung", "mg P2O5/100 g", 14, true},
          {"Einstufung Boden-Gehaltsklasse", "", 14, false},
          {"Düngebedarf nach DüV", "kg P/ha", 13, true},
          {"Düngebedarf nach DüV", "kg P2O5/ha", 13, true},
          {"Düngebedarf  Empfehlung Fachbehörde", "kg P/ha", 13, true},
          {"im Betrachtungs-zeitraum gedüngt", "kg P/ha", 13, true},
          {"verbleibende maximal zu düngende Menge", "kg P/ha", 14, true}},
         {}},
        {"ListeHD",
         "", // the page decides the title
         {{"Schlag-Nr.", "", 9, false},
          {"Schlagname", "", 22, false},
          {"Größe", "ha", 8, true},
          {"Vorfrucht", "", 24, false},
          {"Geplante/angebaute Fruchtart", "", 40, false},
          {"Langjährig organisch gedüngte Fläche", "j/n", 13, false},
          {"Düngebedarf gesamt N", "kg N/ha", 12, true},
          {"Düngebedarf Ammonium-N", "kg NH4-N/ha", 13, true}},
         {}},
        {"ListeDuengung",
         "Aufzeichnung Düngungsmaßnahmen nach DüV",
         {{"Schlag-Nr.", "", 9, false},
          {"Schlagname", "", 20, false},
          {"Größe", "ha", 8, true},
          {"Nitrat-gebiet", "j/n", 8, false},
          {"Kultur", "", 24, false},
          {"Datum Düngung", "", 11, false},
          {"Kategorie", "", 16, false},
          {"Bezeichnung", "", 24, false},
          {"Menge", "t/m³/ha", 9, true},
          {"Weide-tage", "zu je 24 h", 9, true},
          {"Anzahl Tiere", "", 9, true},
          {"Nges.", "kg/ha", 9, true},
          {"Nverf.", "kg/ha", 9, true},
          {"P", "kg/ha", 9, true},
          {"P2O5", "kg/ha", 9, true}},
         {}},
    };
    return list;
}

// Lays out one workbook at the given path. Row 1 holds the farm cell and "Datum" above the last
// column, row 5 the title, row 6 "Jahr" and rows 7 and 8 the headings and units. Answers false
// when the workbook cannot be created or when closing it fails, because closing is the step that
// writes the file.
bool write(const Template &t, const std::string &file)
{
    lxw_workbook *book = workbook_new(file.c_str());
    if (!book)
        return false;
    // The properties take writable strings in this library version.
    std::string docTitle = t.title[0] ? t.title : "Schlagübersicht Herbstdüngung auf Ackerland";
    std::string author = "Nivaro";
    // Zero-initialised, so every property that is not set below stays null and is left out.
    lxw_doc_properties properties = {};
    properties.title = docTitle.data();
    properties.author = author.data();
    workbook_set_properties(book, &properties);
    // The export looks cells up by this sheet name, so the two names must stay the same.
    lxw_worksheet *sheet = workbook_add_worksheet(book, "Tabelle1");

    // Each format belongs to the workbook and is freed when the workbook is closed.
    lxw_format *farm = workbook_add_format(book);
    format_set_bold(farm);
    lxw_format *title = workbook_add_format(book);
    format_set_bold(title);
    format_set_font_size(title, 14);
    lxw_format *year = workbook_add_format(book);
    format_set_bold(year);
    format_set_font_size(year, 12);
    lxw_format *heading = workbook_add_format(book);
    format_set_bold(heading);
    format_set_text_wrap(heading);
    format_set_align(heading, LXW_ALIGN_CENTER);
    format_set_align(heading, LXW_ALIGN_VERTICAL_TOP);
    format_set_border(heading, LXW_BORDER_THIN);
    format_set_bg_color(heading, 0xE8E8E8);
    lxw_format *unit = workbook_add_format(book);
    format_set_text_wrap(unit);
    format_set_align(unit, LXW_ALIGN_CENTER);
    format_set_border(unit, LXW_BORDER_THIN);
    format_set_bg_color(unit, 0xE8E8E8);
    format_set_italic(unit);
    lxw_format *date = workbook_add_format(book);
    format_set_align(date, LXW_ALIGN_RIGHT);

    // Index of the last column. For the 14 ListeN columns it is 13, and "Datum" goes into that
    // column.
    const int last = int(t.columns.size()) - 1;
    for (int c = 0; c <= last; ++c)
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), t.columns[c].width, nullptr);
    // Reserves A1 with the bold format for the farm block that the program fills in.
    worksheet_write_string(sheet, 0, 0, "", farm);
    worksheet_write_string(sheet, 0, lxw_col_t(last), "Datum", date);
    if (t.title[0])
        worksheet_write_string(sheet, 4, 0, t.title, title);
    worksheet_write_string(sheet, 5, 0, "Jahr", year);
    // Row 7 is made 68 points high, so that headings wrapped over several lines, such as
    // "Düngebedarf Nitratgebiet abzüglich 20 %", stay readable.
    worksheet_set_row(sheet, 6, 68, nullptr);
    for (int c = 0; c <= last; ++c) {
        worksheet_write_string(sheet, 6, lxw_col_t(c), t.columns[c].heading, heading);
        worksheet_write_string(sheet, 7, lxw_col_t(c), t.columns[c].unit, unit);
    }
    // Runs after the heading loop, so the merged text overwrites the single headings of the
    // spanned cells.
    for (const Merge &m : t.merges)
        worksheet_merge_range(sheet, 6, lxw_col_t(m.firstCol), 6, lxw_col_t(m.lastCol), m.text, heading);
    // Freezes the first 8 rows (title block, headings and units), so they stay in view while the
    // data rows scroll.
    worksheet_freeze_panes(sheet, 8, 0);
    worksheet_set_landscape(sheet);
    worksheet_set_paper(sheet, 9); // A4
    // Prints the heading and unit rows again at the top of every page.
    worksheet_repeat_rows(sheet, 6, 7);
    // Fits the sheet to one page wide. A height of 0 leaves the number of pages downwards open.
    worksheet_fit_to_pages(sheet, 1, 0);
    return workbook_close(book) == LXW_NO_ERROR;
}
} // namespace

// Exits with 2 on a wrong call, with 1 at the first workbook that cannot be written, and with 0
// once all four templates are written twice, which makes eight files.
int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "Aufruf: MakeTemplates ORDNER\n");
        return 2;
    }
    // The folder is joined to the file names with "/", so it must be given without a trailing
    // separator.
    const std::string folder = argv[1];
    for (const Template &t : templates())
        // ".srcx" for workbooks, ".src" for the ".xls" choice: both are Office Open XML workbooks, since
        // the cells are filled into the file itself and only that format is written.
        for (const char *ext : {".srcx", ".src"})
            if (!write(t, folder + "/" + t.name + ext)) {
                std::fprintf(stderr, "Vorlage %s%s kann nicht geschrieben werden.\n", t.name, ext);
                return 1;
            }
    return 0;
}
