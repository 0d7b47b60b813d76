#pragma once
// The result tables on the screen and the Results menu.
namespace nodlux {

class Program;

// Each sets its title, redraws the work area, clears the output window and
// writes its table to the results channel.
void ShowTransmissionTable(Program& program);
void ShowImpedanceTable(Program& program);
void ShowReturnLossTable(Program& program);

} // namespace nodlux
