/*
 * Turns a key script into key codes and plays them to the whole program on a terminal in memory.
 * ReadKeyScript gives either the keys or a message naming the line at fault. TypeKeys queues such
 * keys, runs the program and reports its exit code, or the screen if the script ran out first.
 */
#include "key_script.h"

#include "session/program.h"
#include "shell/main_menu.h"
#include "ui/keys.h"

#include <charconv>
#include <memory>

namespace nodlux {

namespace {

struct NamedKey {
    std::string_view name;
    int code;
};

constexpr NamedKey kNamedKeys[] = {
    {"Enter", keys::kEnter},   {"Tab", keys::kTab},   {"ShiftTab", keys::kShiftTab},
    {"Esc", keys::kEsc},       {"F10", keys::kF10},   {"Backspace", keys::kBackspace},
    {"Up", keys::kUp},         {"Down", keys::kDown}, {"Left", keys::kLeft},
    {"Right", keys::kRight},   {"Home", keys::kHome}, {"End", keys::kEnd},
    {"Delete", keys::kDelete},
};

// "Name" or "Name*N" into the keys; false when it does not read.
bool AppendNamedKey(std::string_view word, std::vector<int>& keys) {
    int count = 1;
    if (const auto star = word.find('*'); star != std::string_view::npos) {
        const std::string_view digits = word.substr(star + 1);
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), count);
        // The number must fill the rest of the word: "Down*3" reads, while "Down*", "Down*3x",
        // "Down*0" and a number too large for int do not.
        if (error != std::errc() || end != digits.data() + digits.size() || count < 1) return false;
        word = word.substr(0, star);
    }
    for (const NamedKey& key : kNamedKeys)
        if (key.name == word) {
            keys.insert(keys.end(), count, key.code);
            return true;
        }
    return false;
}

} // namespace

std::variant<std::vector<int>, std::string> ReadKeyScript(std::string_view text) {
    std::vector<int> keys;
    int lineNumber = 0;
    while (!text.empty()) {
        const auto lineEnd = text.find('\n');
        std::string_view line = text.substr(0, lineEnd);
        // The last line may lack a newline. Adding 1 to npos would give 0 and read the same text
        // for ever.
        text = lineEnd == std::string_view::npos ? std::string_view() : text.substr(lineEnd + 1);
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Only a '#' in the first column starts a comment. The line is already counted, so later
        // messages keep the right number.
        if (!line.empty() && line.front() == '#') continue;
        const std::string where = "line " + std::to_string(lineNumber) + ": ";
        for (std::size_t i = 0; i < line.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(line[i]);
            if (c != '{') {
                if (c < 0x20 || c > 0x7E)
                    return where + "character " + std::to_string(c) + " is not a key";
                keys.push_back(c);
                continue;
            }
            // A doubled brace types one '{'; a '}' on its own needs no doubling.
            if (i + 1 < line.size() && line[i + 1] == '{') {
                keys.push_back('{');
                ++i;
                continue;
            }
            const auto close = line.find('}', i);
            if (close == std::string_view::npos) return where + "{ without }";
            const std::string_view word = line.substr(i + 1, close - i - 1);
            if (!AppendNamedKey(word, keys))
                return where + "unknown key {" + std::string(word) + "}";
            // Stops on the closing brace, which the loop's own step then passes.
            i = close;
        }
    }
    return keys;
}

TypedRun TypeKeys(const std::vector<int>& keys, const std::filesystem::path& directory) {
    // Declared before the program, which uses it, so that it is destroyed after it.
    MemoryTerminal terminal;
    auto program = std::make_unique<Program>(terminal);
    program->startDirectory = directory;
    for (const int key : keys) terminal.pushKey(key);
    TypedRun run;
    try {
        run.exitCode = RunProgram(*program);
        run.ended = true;
    } catch (const ScriptExhausted&) {
        run.screen = terminal.snapshot();
    }
    return run;
}

} // namespace nodlux
