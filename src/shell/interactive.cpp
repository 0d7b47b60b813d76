// The interactive program on the real terminal.
#include "shell/interactive.h"

#include "session/printer.h"
#include "session/program.h"
#include "shell/main_menu.h"
#include "shell/settings_file.h"
#include "ui/ncurses_terminal.h"

#include <iostream>
#include <memory>
#include <stdexcept>

namespace nodlux {

int RunInteractive(const std::optional<std::string>& printerPath) {
    if (!NcursesTerminal::stdinIsTerminal()) {
        std::cerr << "nodlux: the interactive program needs a terminal on its standard input\n"
                     "(the batch commands do not: see nodlux --help)\n";
        return 1;
    }
    const Printer printer = printerPath ? Printer::toPath(*printerPath) : Printer::system();
    try {
        NcursesTerminal terminal;
        auto program = std::make_unique<Program>(terminal);
        program->settingsFile = SettingsFilePath();
        program->printJob = PrintJobsFor(printer);
        // Quitting where the screen is too small to show the menu asks first
        // when File, Quit would.
        terminal.setQuitQuestion(
            [&program] { return program->flags.circuitChanged && program->circuit.nodeCount > 0; });
        try {
            return RunProgram(*program);
        } catch (const QuitFromNotice&) {
            return 0;
        }
    } catch (const std::exception& e) {
        std::cerr << "nodlux: " << e.what() << "\n";
        return 1;
    }
}

} // namespace nodlux
