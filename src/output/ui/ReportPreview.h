// The report preview window: shows a finished report, from which the user prints it or saves it as PDF.
#pragma once

class TPDFDruckausgabe;

// Shows the report's pages in the print preview, modally above the report's owner.
void ShowReportPreview(TPDFDruckausgabe &report);
// Makes every finished report open the preview (the desktop program calls this once at start).
void InstallReportPreview();
