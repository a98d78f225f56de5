// The report preview window: shows a finished report, from which the user prints it or saves it as PDF.
// Also hands finished workbooks to the desktop's spreadsheet program.
#pragma once

class QWidget;
class TPDFDruckausgabe;

// Shows the report's pages in the print preview, modally above `parent`.
void ShowReportPreview(TPDFDruckausgabe &report, QWidget *parent);
// Ends a report a window drew (TPDFDruckausgabe::Finish) and, once the preview is installed, shows it
// above the window.
void PreviewReport(TPDFDruckausgabe &report, QWidget *parent);
// Makes every report a window ends open the preview (the desktop program calls this once at start).
void InstallReportPreview();
// Makes every workbook a window fills open in the desktop's spreadsheet program (once at start).
void InstallWorkbookViewer();
