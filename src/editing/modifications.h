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
LatestAnswer ModifyCommand(Program& program, ModifyItem item);

LatestAnswer AddComponents(Program& program);
LatestAnswer ChangeComponent(Program& program);
void DeleteComponent(Program& program);
LatestAnswer ReplaceComponent(Program& program);
// The node count from the live entries; the output node is lowered to it.
void RecountNodes(Program& program);

} // namespace nodlux
