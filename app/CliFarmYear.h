// Command-line commands of a farm's years: jahr-neu appends one, jahr sets its areas as the year panel does.
#pragma once

struct AppOptions;

int CliNewYear(const AppOptions
                   &options); // jahr-neu --betrieb F --jahr Y [--ackerland HA] [--gruenland HA] [--flaeche170kg HA] ...
int CliYear(const AppOptions &options); // jahr --betrieb F --jahr Y [--ackerland HA] [--gruenland HA] [--flaeche170kg
                                        // HA] [--oeko ja|nein]
