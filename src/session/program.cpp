/*
 * Sets up the state of one run and empties it again for a new circuit, leaving the program's own
 * settings, such as choices and maskFile, as they are.
 */
#include "session/program.h"

#include "session/screen.h"

namespace nodlux {

Program::Program(Terminal& terminal) : toolkit(terminal) {
    std::error_code ec;
    startDirectory = std::filesystem::current_path(ec);
    // Without a readable current directory, typed paths are resolved from the root.
    if (ec) startDirectory = "/";
}

void ResetCircuit(Program& program) {
    program.circuit.clear();
    program.screen.circuitFileText.clear();
    program.screen.ownFiles.clear();
    // Keeps the directory, so the next prompt still proposes it.
    ForgetCircuitName(program);
    program.sweep.startOmega = program.sweep.endOmega = 0;
    program.sweep.startFrequency = program.sweep.endFrequency = 0;
    program.sweep.stepCount = 0;
    program.results.resultsAvailable = false;
    program.flags.circuitChanged = false;
    program.channel.close();
    const bool colourDisplay = program.toolkit.IsColourDisplay();
    program.toolkit.setPromptColours(
        {colour::kWhite, program.screen.statusColour, colour::kWhite, colour::kBlack});
    program.toolkit.setMenuColours({colour::kBlack, colour::kLightGrey, colour::kWhite,
                                    colour::kBlack, colourDisplay ? colour::kRed : colour::kWhite});
}

} // namespace nodlux
