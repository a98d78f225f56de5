// A small farm with fields, crops and applications for the webKALMO export tests.
#pragma once

class TADOModConnection;

// Farm 2 ("123"), year 2024: three fields (winter wheat with a catch crop, a meadow, a fallow), an
// organic application of a shipped slurry and of an own compost, two mineral applications.
void CreateKalmoFarm(TADOModConnection &connection);
