// Command-line command "schnellaufzeichnung": the rows of a quick-recording sheet file stored as records.
#pragma once

struct AppOptions;

int CliQuickRecording(const AppOptions &options);
