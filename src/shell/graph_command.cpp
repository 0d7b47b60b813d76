// The Graph command: the graph screens on the terminal, as a sixel image
// where the terminal shows pixels, else as braille character cells.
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
    const CellPicture picture = RenderCells(raster, kScreenColumns, kScreenRows);
    for (int row = 1; row <= kScreenRows; ++row)
        for (int col = 1; col <= kScreenColumns; ++col) {
            const GraphCell& c = picture.at(col, row);
            terminal.put(col, row, c.ch, c.fg, c.bg);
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

bool ProbeGraphics(Program& p) {
    Terminal& terminal = p.toolkit.terminal();
    p.pixelGraphics = terminal.probePixelGraphics();
    RasterDevice probe;
    return (p.pixelGraphics || terminal.canShowCellGraphics()) && ProbeGraphics(probe);
}

void GraphCommand(Program& p) {
    if (const std::string refusal = GraphRefusal(p.results, p.flags.graphicsAvailable);
        !refusal.empty()) {
        StatusMessage(p, refusal);
        BeepThrice(p);
        p.toolkit.delay(2000);
        return;
    }
    Terminal& terminal = p.toolkit.terminal();
    // The whole text screen is put back as it was afterwards; no clock runs
    // over the graphs.
    p.toolkit.OpenWindow(1, 1, kScreenColumns, kScreenRows, colour::kWhite, colour::kBlack, 0);
    const auto hook = p.toolkit.idleHook();
    p.toolkit.SetIdleHook(nullptr);
    RasterDevice raster;
    auto showAndReadKey = [&] {
        if (p.pixelGraphics)
            ShowPixels(terminal, raster);
        else
            ShowCells(terminal, raster);
        for (;;)
            if (const auto key = terminal.readKey(terminal.idleTickMs())) return *key;
    };
    std::string printFailure;
    auto print = [&](const std::vector<std::uint8_t>& bytes) {
        if (!p.printJob) return;
        const std::string outcome = p.printJob(std::string(bytes.begin(), bytes.end()), true);
        if (!outcome.empty()) printFailure = outcome;
    };
    RunGraphSequence(raster, p.results, p.circuit.settings, showAndReadKey, print);
    p.toolkit.SetIdleHook(hook);
    p.toolkit.CloseWindow();
    terminal.invalidate();
    p.toolkit.flush();
    if (!printFailure.empty()) StatusMessage(p, printFailure);
}

} // namespace nodlux
