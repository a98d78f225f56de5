// Command-line commands of the webKALMO export: the five import files and the code lists.
#pragma once

struct AppOptions;

// webkalmo --betrieb F --jahr Y [ORDNER]
int CliWebKalmo(const AppOptions &options);
// codeliste export|import NAME DATEI
int CliCodeList(const AppOptions &options);
