// Command-line commands of the phosphate requirement and the autumn fertilization: phosphor, herbst.
#pragma once

struct AppOptions;

int CliPhosphate(const AppOptions &options); // phosphor --betrieb F --jahr Y
int CliAutumn(const AppOptions &options);    // herbst --betrieb F --jahr Y
