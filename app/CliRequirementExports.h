// Command-line exports of the requirement lists: export stickstoff|phosphor|herbst|herbst-nitratgebiet.
#pragma once

struct AppOptions;

// export KIND --betrieb F --jahr Y --format csv|xlsx DATEI
int CliRequirementExport(const AppOptions &options);
