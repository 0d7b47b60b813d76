#pragma once
// The Modify menu's actions on an existing circuit. Components keep their
// numbers: Delete leaves a "*del*" entry in place and Replace fills it again.
// ModifyCommand, which picks one of them, is declared with the commands.
namespace nodlux {

class Program;

void AddComponents(Program& p);
void ChangeComponent(Program& p);
void DeleteComponent(Program& p);
void ReplaceComponent(Program& p);
// The node count from the live entries; the output node is lowered to it.
void RecountNodes(Program& p);

} // namespace nodlux
