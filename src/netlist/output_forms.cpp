#include "netlist/output_forms.h"

#include "netlist/netlist_text.h"

#include <optional>
#include <span>

namespace nodlux::netlist {

bool AsksForOutputs(std::string_view word, bool control) {
    static constexpr std::string_view kDot[] = {".print", ".plot",    ".probe", ".save",
                                                ".meas",  ".measure", ".graph"};
    static constexpr std::string_view kControl[] = {"plot", "print", "wrdata"};
    for (const std::string_view name : control ? std::span<const std::string_view>(kControl)
                                               : std::span<const std::string_view>(kDot))
        if (word == name) return true;
    return false;
}

namespace {

bool IsNameCharacter(char c) {
    return IsLetter(c) || IsDigit(c) || c == '_';
}

// The node word at position, up to a blank, a comma or a parenthesis.
std::string_view NodeWord(std::string_view text, std::size_t& position) {
    while (position < text.size() && IsBlank(text[position])) ++position;
    const std::size_t start = position;
    while (position < text.size() && !IsBlank(text[position]) &&
           std::string_view(",()").find(text[position]) == std::string_view::npos)
        ++position;
    const std::string_view word = text.substr(start, position - start);
    while (position < text.size() && IsBlank(text[position])) ++position;
    return word;
}

// The call of a voltage function at position ("vdb(out)", "v(a, b)"), or
// empty; end is where it ends.
std::optional<AskedOutput> CallAt(std::string_view text, std::size_t position, std::size_t& end) {
    // Longer names first, so that vdb is not read as v.
    static constexpr std::string_view kFunctions[] = {
        "log10", "vdb", "vph", "mag", "abs", "vm", "vp", "vr", "vi", "db", "log", "ph", "v"};
    for (const std::string_view function : kFunctions) {
        if (text.substr(position, function.size()) != function) continue;
        std::size_t at = position + function.size();
        while (at < text.size() && IsBlank(text[at])) ++at;
        if (at >= text.size() || text[at] != '(') continue;
        ++at;
        const std::string_view node = NodeWord(text, at);
        std::string_view reference;
        if (at < text.size() && text[at] == ',') reference = NodeWord(text, ++at);
        // db(), log() and the others of two words is no node.
        const bool voltage = function.front() == 'v';
        if (node.empty() || at >= text.size() || text[at] != ')' ||
            (!voltage && !reference.empty()))
            return std::nullopt;
        end = at + 1;
        AskedOutput output;
        output.node = IsGround(node) ? "0" : std::string(node);
        if (!reference.empty() && !IsGround(reference)) output.reference = std::string(reference);
        output.form = std::string(text.substr(position, end - position));
        return output;
    }
    return std::nullopt;
}

} // namespace

std::vector<AskedOutput> AskedOutputs(std::string_view text) {
    // A voltage function of one node or two, or db() and its kind of a
    // vector, which ngspice names after its node.
    const std::string lower = Lower(text);
    std::vector<AskedOutput> asked;
    std::size_t position = 0;
    while (position < lower.size()) {
        std::size_t end = 0;
        const bool starts = position == 0 || !IsNameCharacter(lower[position - 1]);
        const auto call = starts ? CallAt(lower, position, end) : std::nullopt;
        if (!call) {
            ++position;
            continue;
        }
        asked.push_back(*call);
        position = end;
    }
    return asked;
}

} // namespace nodlux::netlist
