#pragma once
// The title screen shown at start-up: the program's name and version and the
// circuit limits, until a key or ten seconds have passed.
namespace nodlux {

class Program;

// Also sets the path text the file prompts start from: the start directory.
void ShowTitleScreen(Program& program);

} // namespace nodlux
