/*
 * Narrows a view to its non-space span without copying, so the text must outlive the result; tabs
 * stay.
 */
#include "text/trim.h"

namespace nodlux {

std::string_view Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

} // namespace nodlux
