// The repair statements of the in-generation upgrade (also run after creation and take-over).
#pragma once

class TADOModConnection;

namespace Repairs {

// Repairs 1 to 19 in order; withCatchCropReset = false leaves out repair 9 (creation, take-over).
// Answers the number of statements that failed (each one shown).
int Run(TADOModConnection &connection, bool withCatchCropReset);
// Crop choices and yields of the previous generation's crop table S_Kulturen into S_KulturenNP;
// false when the file has no such table.
bool TakeOldCropChoices(TADOModConnection &connection);
// The structure additions of the upgrade and the take-over (each statement quiet).
void StructureAdditions(TADOModConnection &connection);

} // namespace Repairs
