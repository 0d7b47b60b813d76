#pragma once
// Text broken into lines of a given width for a box on the screen.
#include <string>
#include <string_view>
#include <vector>

namespace nodlux {

// Breaks the text at blanks into lines of at most width characters. A word
// longer than a line (a long path) is broken after its last "/" or "\" that
// fits, else at the width. Blanks at the breaks are dropped.
std::vector<std::string> WrapWords(std::string_view text, std::size_t width);

} // namespace nodlux
