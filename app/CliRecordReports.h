// Command-line record reports: bericht schlagkartei|bilanz|bilanz-nitratgebiet|einzelnachweise.
#pragma once

#include <QString>

struct AppOptions;

// Whether the kind after "bericht" is one of the record reports.
bool IsRecordReportKind(const QString &kind);
// bericht KIND --betrieb F --jahr Y [--parzelle P] DATEI.pdf
int CliRecordReport(const AppOptions &options);
