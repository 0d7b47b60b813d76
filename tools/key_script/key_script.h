#pragma once
// Key scripts: what a user types at the program, written down as text, so
// that a circuit can be entered through the program's own forms again and
// again. Characters stand for their own keys; line breaks are not keys, so a
// script may be laid out one form to a line. "{Name}" is a named key (Enter,
// Tab, ShiftTab, Esc, F10, Backspace, Up, Down, Left, Right, Home, End,
// Delete) and "{Name*N}" that key N times; "{{" is a "{". A line whose first
// character is "#" is a comment.
#include "ui/memory_terminal.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace nodlux {

// The key codes of the script, or the reason it does not read ("line 3:
// unknown key {Foo}").
std::variant<std::vector<int>, std::string> ReadKeyScript(std::string_view text);

struct TypedRun {
    bool ended = false; // the program ended (the script picked File, Quit)
    int exitCode = -1;
    // The screen when the script ran out before the program ended.
    std::vector<std::string> screen;
};

// Starts the program on an in-memory terminal in directory, types the keys
// and runs it until it ends or waits for a key the script does not hold.
TypedRun TypeKeys(const std::vector<int>& keys, const std::filesystem::path& directory);

} // namespace nodlux
