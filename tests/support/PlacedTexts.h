// Looking up what a report placed on its pages, for the tests of printed output.
#pragma once

#include "output/TPDFDruckausgabe.h"

#include <QString>

// The first text placed on the page exactly as given; nullptr when there is none.
inline const TPDFDruckausgabe::PlacedText *FindPlacedText(const TPDFDruckausgabe &r, int page, const QString &text)
{
    for (const auto &t : r.Texts(page))
        if (t.text == text)
            return &t;
    return nullptr;
}
