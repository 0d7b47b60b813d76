/*
 * Paints the start-up screen from back to front, each area over the one before: the cleared
 * screen, the title row, the framed work area, the status row, then the box with the circuit
 * limits. After the wait it wipes all 25 rows in the work area's colour, so the caller has to draw
 * its own layout again, and stores the start directory as the current path text.
 */
#include "session/title_screen.h"

#include "analysis/result_store.h"
#include "model/circuit.h"
#include "model/file_names.h"
#include "session/program.h"
#include "session/screen.h"

#include <string>
#include <string_view>

namespace nodlux {

using namespace colour;

namespace {

// "   No of Nodes........100": the label filled with dots to its column.
std::string LimitLine(std::string_view label, int limit) {
    constexpr std::size_t kLabelWidth = 22;
    std::string line = "   " + std::string(label);
    // The width counts the three leading blanks: "No of Nodes" makes 14 characters and gets 8 dots
    // to reach 22. A label of more than 19 characters would lose its end here.
    line.resize(kLabelWidth, '.');
    return line + std::to_string(limit);
}

} // namespace

void ShowTitleScreen(Program& program) {
    Toolkit& toolkit = program.toolkit;
    const std::uint8_t status = program.screen.statusColour, work = program.screen.workAreaColour;
    toolkit.ClearArea(1, 1, 80, 25, kWhite, kBlack);
    toolkit.ClearRow(1, kBlack, kLightGrey);
    SetTitle(program, "      N O D L U X  Version 3.0");
    toolkit.DrawFramedArea(1, 2, 80, 24, kWhite, work, FrameStyle::DoubleLines);
    toolkit.ClearRow(25, kWhite, status);
    toolkit.GrowFramedArea(20, 5, 60, 20, kWhite, status, FrameStyle::Single);
    toolkit.PutText(37, 7, kWhite, status, "Nodlux");
    toolkit.PutText(34, 9, kWhite, status, "Version 3.0");
    toolkit.PutText(26, 14, kWhite, status, "     Circuit Constraints");
    toolkit.PutText(27, 16, kWhite, status, LimitLine("No of Nodes", kMaxNodes));
    toolkit.PutText(27, 17, kWhite, status, LimitLine("No of Components", kMaxComponents));
    // The frequencies are the sweep's steps: a run has one point more.
    toolkit.PutText(27, 18, kWhite, status, LimitLine("No of Frequencies", kMaxScreenSweepSteps));
    toolkit.PutText(32, 25, kYellow, kBlack, " Press Any Key ");
    toolkit.WaitOrKey(10000);
    toolkit.ClearArea(1, 1, 80, 25, kWhite, work);
    // Only the first 80 characters are kept, so a longer directory loses its end.
    program.screen.currentPathText = DirectoryText(program.startDirectory).substr(0, 80);
}

} // namespace nodlux
