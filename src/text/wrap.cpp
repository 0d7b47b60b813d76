/*
 * Takes one line at a time off the front of the text until nothing is left.
 */
#include "text/wrap.h"

namespace nodlux {

std::vector<std::string> WrapWords(std::string_view text, std::size_t width) {
    std::vector<std::string> lines;
    // With no width the cut would stay at 0 and the loop would never end.
    if (width == 0) return lines;
    while (!text.empty()) {
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
        if (text.empty()) break;
        std::size_t cut = text.size();
        std::size_t next = cut;
        if (text.size() > width) {
            // The search starts at width itself, so a blank just after a full line counts: "abc
            // def" at width 3 gives "abc" and "def".
            const std::size_t blank = text.rfind(' ', width);
            if (blank != std::string_view::npos && blank > 0) {
                cut = blank;
                next = blank + 1;
            } else {
                const std::size_t separator = text.substr(0, width).find_last_of("/\\");
                // The separator stays at the end of its line.
                cut = separator != std::string_view::npos && separator > 0 ? separator + 1 : width;
                next = cut;
            }
        }
        std::string line(text.substr(0, cut));
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(std::move(line));
        text.remove_prefix(next);
    }
    return lines;
}

} // namespace nodlux
