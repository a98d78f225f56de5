// Command-line import of a farm's fields from the attribute table of its area-application shape file.
#pragma once

struct AppOptions;

int CliShapeImport(const AppOptions &options); // shape-import --betrieb F --jahr Y DATEI.dbf
