#pragma once
// The Modify menu's actions on an existing circuit. Components keep their
// numbers: Delete leaves a "*del*" entry in place and Replace fills it again.
namespace nodlux {

class Program;

// item 1 Add, 2 Change, 3 Delete, 4 Name, 5 Output, 6 Replace.
void ModifyCommand(Program& p, int item);

void AddComponents(Program& p);
void ChangeComponent(Program& p);
void DeleteComponent(Program& p);
void ReplaceComponent(Program& p);
// The node count from the live entries; the output node is lowered to it.
void RecountNodes(Program& p);

} // namespace nodlux
