// Command-line command "einhaltung": the compliance check of a farm's records (or of every farm) in a year.
#pragma once

struct AppOptions;

int CliCompliance(const AppOptions &options);
