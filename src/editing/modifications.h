#pragma once
// The Modify menu's actions on an existing circuit. Components keep their
// numbers: Delete leaves a "*del*" entry in place and Replace fills it again.
#include "session/screen.h"

namespace nodlux {

class Program;

// The Modify menu's items, numbered as the menu shows them.
enum class ModifyItem { Add = 1, Change, Delete, Name, Output, Replace };

// Returns the latest answer given (see LatestAnswer): that of a model-file
// offer.
LatestAnswer ModifyCommand(Program& p, ModifyItem item);

LatestAnswer AddComponents(Program& p);
LatestAnswer ChangeComponent(Program& p);
void DeleteComponent(Program& p);
LatestAnswer ReplaceComponent(Program& p);
// The node count from the live entries; the output node is lowered to it.
void RecountNodes(Program& p);

} // namespace nodlux
