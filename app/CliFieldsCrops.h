// Command-line commands of the fields and crops of a year: schlag adds or changes a field, kultur a
// main crop (or deletes one), nmin-import takes the laboratory's Nmin results.
#pragma once

struct AppOptions;

int CliField(const AppOptions &options); // schlag --betrieb F --jahr J --parzelle P [...]
int CliCrop(
    const AppOptions &options); // kultur --betrieb F --jahr J --parzelle P --hauptfrucht NR --vorfrucht NR [...]
int CliNminImport(const AppOptions &options); // nmin-import --betrieb F --jahr J DATEI.csv
