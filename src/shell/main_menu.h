#pragma once
// Start-up, the main loop and the pull-down main menu with its dispatch.
#include <string>

namespace nodlux {

class Program;

// The menu text of a complex reference impedance (at most 25 characters).
std::string ImpedanceText(double r, double x);

void BuildMainMenu(Program& p);
// Whether a command that discards the circuit may go on (sets Proceed).
void ConfirmDiscard(Program& p);
void MainMenuPass(Program& p);

// The whole interactive run: start-up, the main loop until Quit. Returns the
// exit code.
int RunProgram(Program& p);

} // namespace nodlux
