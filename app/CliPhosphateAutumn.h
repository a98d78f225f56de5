// Command-line commands of the phosphate requirement and the autumn fertilization: phosphor, herbst.
#pragma once

namespace PhosphateRequirement {
struct Result;
}
struct AppOptions;

int CliPhosphate(const AppOptions &options); // phosphor --betrieb F --jahr Y
int CliAutumn(const AppOptions &options);    // herbst --betrieb F --jahr Y

// The warnings of a field's calculation and, when it stopped, its message with the missing inputs, on stderr.
void PrintPhosphateMessages(int parzelle, const PhosphateRequirement::Result &result);
