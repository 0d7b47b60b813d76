#pragma once
// The characters and words of netlist text, and netlist text as the import's
// messages quote it.
#include "text/letter_case.h"
#include "text/number_text.h"

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nodlux::netlist {

// Netlists are case-insensitive in ASCII letters: Lower and Upper of text/.
bool IsBlank(char c);
bool IsDigit(char c);
bool IsLetter(char c);
// The text without its leading and trailing blanks.
std::string_view Trim(std::string_view text);
// "0" or "gnd", as a node name in lower case.
bool IsGround(std::string_view node);

// Input as a message quotes it: at most 60 characters, "..." after a longer
// text, control characters as PrintableText writes them.
std::string Quoted(std::string_view text);
// A reason that names the input text name (a file name in a system's
// message), with name quoted and no control character.
std::string QuotedIn(std::string reason, const std::string& name);
// The words of a statement, the first limit of them: blanks and commas
// separate them; an expression in braces or quotes is one word; "name = value"
// is one word "name=value".
std::vector<std::string> Words(std::string_view text,
                               std::size_t limit = std::numeric_limits<std::size_t>::max());
// The same in lower case.
std::vector<std::string> LowerWords(std::string_view text,
                                    std::size_t limit = std::numeric_limits<std::size_t>::max());
// The first word in lower case; the text must hold one.
std::string FirstWord(std::string_view text);
// "name=value" split; an empty name for a word without "=".
std::pair<std::string, std::string> KeyValue(const std::string& word);

} // namespace nodlux::netlist
