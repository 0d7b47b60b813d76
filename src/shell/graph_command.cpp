// The Graph command: the graph screens on the terminal, as a sixel image
// where the terminal shows pixels, else as character cells: braille dots
// where it shows them, plain ASCII elsewhere.
#include "graphs/cell_rendering.h"
#include "graphs/graph_frame.h"
#include "graphs/graph_kinds.h"
#include "graphs/raster_device.h"
#include "graphs/sixel.h"
#include "session/program.h"
#include "session/screen.h"
#include "shell/commands.h"

namespace nodlux {

namespace {

void ShowCells(Terminal& terminal, const RasterDevice& raster) {
    const CellPicture picture =
        RenderCells(raster, kScreenColumns, kScreenRows,
                    terminal.canShowBraille() ? CellDots::Braille : CellDots::Ascii);
    for (int row = 1; row <= kScreenRows; ++row)
        for (int col = 1; col <= kScreenColumns; ++col) {
            const GraphCell& cell = picture.at(col, row);
            terminal.put(col, row, cell.ch, cell.fg, cell.bg);
        }
    terminal.flush();
}

void ShowPixels(Terminal& terminal, const RasterDevice& raster) {
    // Fill the 80 x 25 cells where the terminal tells their size.
    int width = 0, height = 0;
    if (const auto cell = terminal.cellPixels()) {
        width = cell->first * kScreenColumns;
        height = cell->second * kScreenRows;
    }
    terminal.showPixelImage(EncodeSixel(raster, width, height));
}

} // namespace

bool ProbeGraphics(Program& program) {
    Terminal& terminal = program.toolkit.terminal();
    program.pixelGraphics = terminal.probePixelGraphics();
    RasterDevice probe;
    return ProbeGraphics(probe);
}

void GraphCommand(Program& program) {
    if (const std::string refusal = GraphRefusal(program.results, program.flags.graphicsAvailable);
        !refusal.empty()) {
        StatusMessage(program, refusal);
        BeepThrice(program);
        program.toolkit.delay(2000);
        return;
    }
    Terminal& terminal = program.toolkit.terminal();
    // The whole text screen is put back as it was afterwards; no clock runs
    // over the graphs.
    program.toolkit.OpenWindow(1, 1, kScreenColumns, kScreenRows, colour::kWhite, colour::kBlack,
                               FrameStyle::None);
    const auto hook = program.toolkit.idleHook();
    program.toolkit.SetIdleHook(nullptr);
    RasterDevice raster;
    auto showAndReadKey = [&] {
        if (program.pixelGraphics)
            ShowPixels(terminal, raster);
        else
            ShowCells(terminal, raster);
        for (;;)
            if (const auto key = terminal.readKey(terminal.idleTickMs())) return *key;
    };
    // Where the latest hard copy went, or why it did not: left on the status
    // line once the text screen is back.
    std::string printOutcome;
    auto print = [&](const std::vector<std::uint8_t>& bytes) {
        if (!program.printJob) return;
        const std::string outcome = program.printJob(std::string(bytes.begin(), bytes.end()), true);
        if (!outcome.empty()) printOutcome = outcome;
    };
    RunGraphSequence(raster, program.results, program.circuit.settings, showAndReadKey, print);
    program.toolkit.SetIdleHook(hook);
    program.toolkit.CloseWindow();
    terminal.invalidate();
    program.toolkit.flush();
    if (!printOutcome.empty()) StatusNotice(program, printOutcome);
}

} // namespace nodlux
