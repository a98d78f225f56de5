// Command-line commands of farms, years and the nitrogen requirement: betrieb-neu, jahr-neu, stickstoff.
#pragma once

struct AppOptions;

int CliNewFarm(const AppOptions &options);  // betrieb-neu NAME
int CliNewYear(const AppOptions &options);  // jahr-neu --betrieb F --jahr Y [--ackerland HA] [--gruenland HA]
int CliNitrogen(const AppOptions &options); // stickstoff --betrieb F --jahr Y
