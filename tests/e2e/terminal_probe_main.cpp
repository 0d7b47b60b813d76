// A small program on the real terminal for the end-to-end tests: it draws a
// frame, text and colours, shows the code of every key it reads, and on
// request ends in the ways a program can end.
//   q  quit normally          x  std::exit(3) without unwinding
//   a  abort()                t  throw out of main
//   s  probe for sixel        p  ask the cell size in pixels
//   r  write raw bytes past the cells (the next key repaints)
//   h  hide or show the cursor
#include "ui/ncurses_terminal.h"

#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

using nodlux::NcursesTerminal;

void Text(nodlux::Terminal& terminal, int col, int row, std::u32string_view text, std::uint8_t fg,
          std::uint8_t bg) {
    for (const char32_t c : text) terminal.put(col++, row, c, fg, bg);
}

void Text(nodlux::Terminal& terminal, int col, int row, const std::string& text, std::uint8_t fg,
          std::uint8_t bg) {
    for (const char c : text) terminal.put(col++, row, static_cast<unsigned char>(c), fg, bg);
}

void DrawScreen(NcursesTerminal& terminal) {
    constexpr std::uint8_t kBlue = 1, kRed = 4, kGrey = 7, kWhite = 15, kYellow = 14;
    for (int col = 1; col <= 80; ++col) terminal.put(col, 1, U' ', 0, kGrey);
    Text(terminal, 33, 1, std::string("Terminal probe"), 0, kGrey);
    for (int row = 2; row <= 24; ++row) {
        for (int col = 1; col <= 80; ++col) {
            const bool top = row == 2, bottom = row == 24, left = col == 1, right = col == 80;
            char32_t c = U' ';
            if ((top || bottom) && !left && !right) c = U'═';
            if ((left || right) && !top && !bottom) c = U'║';
            if (top && left) c = U'╔';
            if (top && right) c = U'╗';
            if (bottom && left) c = U'╚';
            if (bottom && right) c = U'╝';
            terminal.put(col, row, c, kWhite, kBlue);
        }
    }
    Text(terminal, 3, 3, "PID " + std::to_string(::getpid()), kWhite, kBlue);
    Text(terminal, 3, 10,
         std::string("Colour: ") + (terminal.isColour() ? "yes" : "no") +
             "  UTF-8: " + (terminal.isUtf8() ? "yes" : "no"),
         kWhite, kBlue);
    Text(terminal, 3, 14, U"Box: ┌─┐ ┏━┓ Latin-1: é", kWhite, kBlue);
    Text(terminal, 3, 16, std::string("Bright yellow"), kYellow, 0);
    for (int col = 1; col <= 80; ++col) terminal.put(col, 25, U' ', kWhite, kRed);
    Text(terminal, 2, 25,
         std::string("q quits, a aborts, t throws, x exits, s sixel, p pixels, r raw"), kWhite,
         kRed);
    terminal.put(80, 25, U'#', kWhite, kRed);
}

void Clear(NcursesTerminal& terminal, int row) {
    for (int col = 3; col <= 79; ++col) terminal.put(col, row, U' ', 15, 1);
}

int Run(NcursesTerminal& terminal) {
    DrawScreen(terminal);
    terminal.setCursor(3, 20);
    terminal.flush();
    int count = 0;
    int ticks = 0;
    std::deque<int> recent;
    for (;;) {
        const auto key = terminal.readKey(200);
        if (!key) {
            // Shown by the next key wait, without an explicit flush.
            Clear(terminal, 8);
            Text(terminal, 3, 8, "Ticks: " + std::to_string(++ticks), 15, 1);
            continue;
        }
        ++count;
        recent.push_back(*key);
        if (recent.size() > 12) recent.pop_front();
        Clear(terminal, 5);
        Text(terminal, 3, 5, "Key " + std::to_string(count) + ": " + std::to_string(*key), 15, 1);
        std::string all = "Keys:";
        for (const int k : recent) all += " " + std::to_string(k);
        Clear(terminal, 6);
        Text(terminal, 3, 6, all, 15, 1);
        switch (*key) {
        case 'q':
            return 0;
        case 'x':
            std::exit(3);
        case 'a':
            std::abort();
        case 't':
            throw std::runtime_error("thrown by the probe");
        case 's':
            Clear(terminal, 12);
            Text(terminal, 3, 12,
                 std::string("Sixel: ") + (terminal.probeSixel(1000) ? "yes" : "no"), 15, 1);
            break;
        case 'p': {
            const auto size = terminal.cellPixelSize(1000);
            Clear(terminal, 12);
            Text(terminal, 3, 12,
                 "Cell: " + (size ? std::to_string(size->width) + "x" + std::to_string(size->height)
                                  : std::string("unknown")),
                 15, 1);
            break;
        }
        case 'h':
            terminal.showCursor(!terminal.cursorVisible());
            break;
        case 'r':
            terminal.writeRaw("\x1b[12;30HRAW-BYTES");
            continue; // no flush: the bytes stay until the next key
        default:
            break;
        }
        terminal.flush();
    }
}

} // namespace

int main(int argc, char** argv) {
    if (!NcursesTerminal::stdinIsTerminal()) {
        std::cerr << "nodlux_terminal_probe: needs a terminal: standard input is not one\n";
        return 2;
    }
    nodlux::NcursesTerminalOptions options;
    if (argc > 2 && std::string(argv[1]) == "--esc-delay") options.escDelayMs = std::atoi(argv[2]);
    // Only the start-up is guarded: what Run throws must reach std::terminate
    // with the terminal still open.
    std::optional<NcursesTerminal> terminal;
    try {
        terminal.emplace(options);
    } catch (const std::exception& e) {
        std::cerr << "nodlux_terminal_probe: " << e.what() << "\n";
        return 1;
    }
    return Run(*terminal);
}
