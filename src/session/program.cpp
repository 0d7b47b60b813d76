#include "session/program.h"

#include "session/screen.h"

namespace nodlux {

Program::Program(Terminal& terminal) : tk(terminal) {
    std::error_code ec;
    startDirectory = std::filesystem::current_path(ec);
    if (ec) startDirectory = "/";
}

void ResetCircuit(Program& p) {
    p.circuit.clear();
    p.screen.circuitFileText.clear();
    p.sweep.startOmega = p.sweep.endOmega = 0;
    p.sweep.startFrequency = p.sweep.endFrequency = 0;
    p.sweep.stepCount = 0;
    p.results.resultsAvailable = false;
    p.flags.circuitChanged = false;
    p.channel.close();
    const bool colourDisplay = p.tk.IsColourDisplay();
    p.tk.setPromptColours({colour::kWhite, p.screen.statusColour, colour::kWhite, colour::kBlack});
    p.tk.setMenuColours({colour::kBlack, colour::kLightGrey, colour::kWhite, colour::kBlack,
                         colourDisplay ? colour::kRed : colour::kWhite});
}

} // namespace nodlux
