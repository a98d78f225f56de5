// Command-line commands of the application records: "aufzeichnen" and "aufzeichnungen".
#pragma once

struct AppOptions;

int CliAddRecord(const AppOptions &options);
int CliListRecords(const AppOptions &options);
