// Controls that the panel tests (IsComplete, ValidateAndFocus, MarkMissing) look at.
#pragma once

#include <QString>

class MissingTestable
{
public:
    virtual ~MissingTestable() = default;
    virtual bool isMissing() const = 0;
    // Shows (true) or removes (false) the mark of a missing input.
    virtual void markMissing(bool missing) = 0;
    // Hint shown with the mark; empty for the edits that only get the colour.
    virtual QString missingHint() const { return QString(); }
};
