// Command-line commands of the reporting files: the check list and the reporting-obligation export.
#pragma once

struct AppOptions;

// pruefen --betrieb F --jahr Y
int CliSubmissionCheck(const AppOptions &options);
// meldepflichten --betrieb F --jahr Y [ORDNER] | meldepflichten --alle --jahr Y [ORDNER]
int CliReportingObligations(const AppOptions &options);
