// Command-line commands of the webKALMO export: the five import files and the code lists.
#pragma once

struct AppOptions;

// webkalmo --betrieb F --jahr Y [ORDNER] [--trotzdem]
int CliWebKalmo(const AppOptions &options);
// codeliste export|import NAME DATEI, codeliste zeigen [NAME] [--betrieb F]
int CliCodeList(const AppOptions &options);
