// Command-line commands of the record exports: "export aufzeichnung" and "meldedatei".
#pragma once

struct AppOptions;

// export aufzeichnung --betrieb F --jahr Y --format csv|xlsx DATEI
int CliExportRecords(const AppOptions &options);
// meldedatei duengungen|anl5|anl5ng --betrieb F --jahr Y ORDNER
int CliReportingFile(const AppOptions &options);
