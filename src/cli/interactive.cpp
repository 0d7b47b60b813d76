// The interactive program on the real terminal.
#include "cli/cli_main.h"
#include "shell/main_menu.h"
#include "shell/printer.h"
#include "shell/program.h"
#include "ui/ncurses_terminal.h"

#include <iostream>
#include <memory>
#include <stdexcept>

namespace nodlux {

namespace {

// The terminal with the graphics the Graph command asks of it.
class InteractiveTerminal : public NcursesTerminal {
  public:
    // Both probes run inside the terminal class because they talk to the real screen; the callers
    // see only a yes or no here and a size in cellPixels.
    bool probePixelGraphics() override { return probeSixel(300); }
    void showPixelImage(std::string_view sixel) override {
        writeRaw("\x1b[H"); // the image starts at the top left cell
        writeRaw(sixel);
    }
    // Turns the size record of the ncurses terminal into a width and height pair. No value means
    // that the size is unknown, which a caller must handle apart from a size of zero.
    std::optional<std::pair<int, int>> cellPixels() override {
        if (const auto size = cellPixelSize(300)) return std::make_pair(size->width, size->height);
        return std::nullopt;
    }
    bool canShowCellGraphics() const override { return isUtf8(); }
};

} // namespace

// The input test comes before the terminal is constructed, so a run with redirected input ends
// with a plain message and exit code 1, and the screen is never set up.
int RunInteractive(const std::optional<std::string>& printerPath) {
    if (!NcursesTerminal::StdinIsTerminal()) {
        std::cerr << "nodlux: the interactive program needs a terminal on its standard input\n"
                     "(the batch commands do not: see nodlux --help)\n";
        return 1;
    }
    const Printer printer = printerPath ? Printer::ToPath(*printerPath) : Printer::System();
    try {
        InteractiveTerminal terminal;
        auto program = std::make_unique<Program>(terminal);
        // The job keeps a reference to printer, which is declared outside the try block and so
        // outlives the program that holds the job. Of the result of submit, only its message
        // reaches the program.
        program->printJob = [&printer](const std::string& bytes, bool raw) {
            return printer.submit(bytes, raw ? PrintMode::Raw : PrintMode::Text).message;
        };
        return RunProgram(*program);
    } catch (const std::exception& e) {
        // Unwinding has destroyed the program and then the terminal before this handler runs, so
        // the text is written after the terminal's own clean-up.
        std::cerr << "nodlux: " << e.what() << "\n";
        return 1;
    }
}

} // namespace nodlux
