#include "netlist/output_forms.h"

#include "netlist/netlist_text.h"

#include <regex>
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

std::vector<AskedOutput> AskedOutputs(std::string_view text) {
    // A voltage function of one node or two, or db() and its kind of a
    // vector, which ngspice names after its node.
    static const std::regex kVoltage(
        R"((^|[^a-z0-9_])(vdb|vm|vp|vr|vi|vph|v|db|log|log10|mag|ph|abs)\s*\(\s*([^,()\s]+)\s*(?:,\s*([^,()\s]+)\s*)?\))");
    const std::string lower = Lower(text);
    std::vector<AskedOutput> asked;
    for (auto it = std::sregex_iterator(lower.begin(), lower.end(), kVoltage);
         it != std::sregex_iterator(); ++it) {
        const std::smatch& match = *it;
        const std::string function = match[2].str();
        const bool voltage = function.front() == 'v';
        // db(), log() and the others over two words is no node.
        if (!voltage && match[4].matched) continue;
        AskedOutput output;
        output.node = IsGround(match[3].str()) ? "0" : match[3].str();
        if (match[4].matched && !IsGround(match[4].str())) output.reference = match[4].str();
        output.form = std::string(Trim(match.str().substr(match[1].length())));
        asked.push_back(std::move(output));
    }
    return asked;
}

} // namespace nodlux::netlist
