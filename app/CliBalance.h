// Command-line command "bilanz": the farm nutrient statement of a year as "Name;Wert" lines.
#pragma once

struct AppOptions;

int CliBalance(const AppOptions &options);
