// Command-line requirement reports: bericht stickstoff|phosphor|herbst|herbst-nitratgebiet.
#pragma once

struct AppOptions;

// bericht KIND --betrieb F --jahr Y [--parzelle P] DATEI.pdf: the pages "Alle berechneten drucken" prints
// (or those of one field), written as PDF without a preview; the page count goes to stdout.
int CliRequirementReport(const AppOptions &options);
