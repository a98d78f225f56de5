// Command-line command of the pre-selection: vorauswahl chooses crops, fertilizers and animals, or lists them.
#pragma once

struct AppOptions;

int CliPreSelection(
    const AppOptions &options); // vorauswahl --betrieb F [--kulturen NR[:ERTRAG],...] ... | --liste SEITE
