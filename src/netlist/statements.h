#pragma once
// The statement reader: a netlist's text and the files it includes, read as
// statements. Lines are joined with their "+" continuations and lose their
// comments ("*" lines, ";" and " $" to the end of a line); .include reads a
// file in place, .lib FILE SECTION one section of a library file (.lib
// SECTION ... .endl) and a section not asked for is passed over, .control
// blocks are skipped but for the commands that name
// outputs, .end ends a file, the first
// line of the netlist is its title. Takes the text, gives the statements in
// order, the title and the files read; every fault goes to the messages.
#include "netlist/messages.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nodlux::netlist {

// The netlist and the files it includes may hold this many bytes together.
inline constexpr std::size_t kMaxNetlistBytes = 16 * 1024 * 1024;

struct Statement {
    std::string text; // with its continuations, comments removed, case kept
    int line = 0;     // of its first line
    // Empty for the netlist itself, else the included file as named; one
    // text for all the statements of a file.
    std::shared_ptr<const std::string> file;
    std::string comments; // the text after ";" or "$" on its lines
    int source = 0;       // which file: 0 the netlist, n the nth file included
    // A plot, print or wrdata command of a .control block, kept for the
    // output it names; the block's other commands are not kept.
    bool control = false;

    // "line 7", "line 7 of parts.lib"
    std::string where() const {
        return "line " + std::to_string(line) + (!file || file->empty() ? "" : " of " + *file);
    }
};

struct NetlistStatements {
    std::vector<Statement> statements; // each with at least one word
    std::string title;
    // The files included, each once, as they were opened.
    std::vector<std::filesystem::path> files;
    // An include loop or a limit stopped the reading: nothing whole is left
    // to import.
    bool stopped = false;
};

// Reads the netlist's text; path names it in messages and is where its
// .include files are looked for (relative to the file that includes them).
// A file is read once: one that is being read is refused when included again,
// naming the chain ("a.sp includes itself through b.sp"), and one read before
// gives its statements again. A file that is not a netlist (its first
// statement neither a dot-command nor an element with two nodes, or a NUL
// byte) is refused without a word of it. The netlist and its files together
// are limited to 16 MB (a file used twice counted twice), 200000 statements
// and 10000 words in a statement; the first limit reached stops the reading.
NetlistStatements ReadStatements(std::string_view text, const std::filesystem::path& path,
                                 Messages& messages);

// The percentage of a "tolerance 5 %" comment, as the decks this program
// writes carry it.
std::optional<double> CommentedTolerance(std::string_view comments);

} // namespace nodlux::netlist
