// Command-line commands of farms, years and the nitrogen requirement: betrieb-neu, stickstoff.
#pragma once

struct AppOptions;

int CliNewFarm(const AppOptions &options);  // betrieb-neu NAME
int CliNitrogen(const AppOptions &options); // stickstoff --betrieb F --jahr Y
