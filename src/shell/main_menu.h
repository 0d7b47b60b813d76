#pragma once
// Start-up, the main loop and the pull-down main menu with its dispatch.
#include <optional>
#include <string>
#include <string_view>

namespace nodlux {

class Program;

// The menu text of a complex reference impedance (at most 25 characters).
std::string ImpedanceText(double r, double x);

void BuildMainMenu(Program& program);
// What the command that discards the circuit does next, which titles the
// question.
enum class DiscardFor { NewCircuit, LoadCircuit, ImportNetlist, Quit };
// The question's title for each ("Discard changes?").
std::string_view DiscardTitle(DiscardFor what);
// Whether a command that discards the circuit may go on: the answer to "All
// changes Lost", which proposes N and keeps it after Esc; none, without a
// question, when the circuit has no nodes to lose.
[[nodiscard]] std::optional<bool> ConfirmDiscard(Program& program, DiscardFor what);

// What the main loop keeps from one pass to the next: the heading that the
// menu highlights first.
struct MainLoopState {
    int heading = 1;
};
// One pass of the main loop; returns whether the program ends: Quit was
// picked and the circuit may be discarded.
bool MainMenuPass(Program& program, MainLoopState& loop);

// The whole interactive run: start-up, the main loop until Quit. Returns the
// exit code.
int RunProgram(Program& program);

} // namespace nodlux
