#pragma once
// The result tables on the screen and the Results menu.
namespace nodlux {

class Program;

// Each sets its title, redraws the work area, clears the output window and
// writes its table to the results channel. False when the user stopped the
// table with Esc at one of its pauses.
bool ShowTransmissionTable(Program& program);
bool ShowImpedanceTable(Program& program);
bool ShowReturnLossTable(Program& program);

} // namespace nodlux
