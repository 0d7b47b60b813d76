#include "analysis/yield_mask.h"

#include "model/eng_value.h"
#include "model/file_io.h"
#include "text/number_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include <toml++/toml.h>

namespace nodlux {

namespace {

struct QuantityName {
    MaskQuantity quantity;
    std::string_view word, unit;
};
// In the order of the MaskQuantity enumerators, since NameOf uses the enumerator's value as the
// index. An entry out of place would give a quantity another one's word and unit. ReadMaskText
// searches the same table by word.
constexpr std::array<QuantityName, 9> kQuantities{{
    {MaskQuantity::Gain, "gain", "dB"},
    {MaskQuantity::Phase, "phase", "deg"},
    {MaskQuantity::Delay, "delay", "s"},
    {MaskQuantity::Zin, "zin", "ohm"},
    {MaskQuantity::Zout, "zout", "ohm"},
    {MaskQuantity::InputRl, "input_rl", "dB"},
    {MaskQuantity::OutputRl, "output_rl", "dB"},
    {MaskQuantity::InputVswr, "input_vswr", ""},
    {MaskQuantity::OutputVswr, "output_vswr", ""},
}};

constexpr std::size_t kLargestMask = 1024 * 1024;
constexpr double kEndSlack = 1e-9; // relative, at both ends of a range

const QuantityName& NameOf(MaskQuantity quantity) {
    return kQuantities[static_cast<std::size_t>(quantity)];
}

// TOML lines count from 1, which leaves 0 free for errors without a line.
int LineOf(const toml::node& node) {
    return static_cast<int>(node.source().begin.line);
}

// A frequency: a number of hertz, or a text in engineering notation.
std::variant<double, std::string> ReadFrequency(const toml::node& node, std::string_view key) {
    // A TOML integer is accepted here too, so 1000 and 1000.0 read alike.
    if (const auto number = node.value<double>()) {
        // TOML has literals for inf and nan, and nan would pass the comparison with 0. Zero itself
        // is a valid frequency.
        if (!std::isfinite(*number) || *number < 0)
            return std::string(key) + " = " + MessageNumber(*number) + " is not a frequency";
        return *number;
    }
    if (const auto text = node.value<std::string_view>()) {
        const std::optional<double> value = ReadEngValue(*text);
        if (!value || *value < 0)
            return std::string(key) + " = \"" + std::string(*text) +
                   "\" is not a frequency (1M, 4K7, 2.5G or a number of Hz)";
        return *value;
    }
    return std::string(key) + " is not a frequency (1M, 4K7, 2.5G or a number of Hz)";
}

// Returns nothing on success. On an error the range may be half filled, and the caller drops it.
std::optional<MaskError> ReadRange(const toml::table& table, MaskQuantity quantity,
                                   MaskRange& range) {
    range.quantity = quantity;
    range.line = LineOf(table);
    // Zero is a valid frequency, so the numbers cannot show whether their keys were given; min and
    // max are optionals and need no such flags.
    bool from = false, to = false;
    for (const auto& [key, node] : table) {
        const int line = LineOf(node);
        const std::string_view name = key.str();
        if (name == "from" || name == "to") {
            auto read = ReadFrequency(node, name);
            if (const auto* reason = std::get_if<std::string>(&read))
                return MaskError{line, *reason};
            (name == "from" ? range.from : range.to) = std::get<double>(read);
            (name == "from" ? from : to) = true;
        } else if (name == "min" || name == "max") {
            // Limits are plain numbers in the quantity's unit; engineering notation is for from
            // and to only.
            const std::optional<double> value = node.value<double>();
            if (!value || !std::isfinite(*value))
                return MaskError{line, std::string(name) + " is not a number"};
            (name == "min" ? range.min : range.max) = *value;
        } else {
            // Refused rather than skipped: a misspelt max beside a good min would otherwise drop a
            // limit unnoticed.
            return MaskError{line, "unknown key " + std::string(name) + " in a [[" +
                                       std::string(NameOf(quantity).word) +
                                       "]] range (from, to, min, max)"};
        }
    }
    const std::string what = "the [[" + std::string(NameOf(quantity).word) + "]] range";
    // A missing key has no line of its own, so from here on the errors carry the line of the
    // range's table.
    if (!from) return MaskError{range.line, what + " has no from"};
    if (!to) return MaskError{range.line, what + " has no to"};
    // Equal ends pass: such a range limits a single frequency.
    if (range.from > range.to)
        return MaskError{range.line, what + " has from " + MessageNumber(range.from) +
                                         " Hz above to " + MessageNumber(range.to) + " Hz"};
    if (!range.min && !range.max) return MaskError{range.line, what + " has neither min nor max"};
    if (range.min && range.max && *range.min > *range.max)
        return MaskError{range.line, what + " has min " + MessageNumber(*range.min) + " above max " +
                                         MessageNumber(*range.max)};
    return std::nullopt;
}

} // namespace

std::string_view MaskQuantityWord(MaskQuantity quantity) {
    return NameOf(quantity).word;
}

std::string_view MaskQuantityUnit(MaskQuantity quantity) {
    return NameOf(quantity).unit;
}

// Written as a list of exceptions, so a quantity added later counts as needing impedances unless
// it is named here.
bool NeedsImpedances(MaskQuantity quantity) {
    return quantity != MaskQuantity::Gain && quantity != MaskQuantity::Phase &&
           quantity != MaskQuantity::Delay;
}

// The distance to the nearer limit, negative beyond it. With min -3 and max 1, the value 0 gives
// the smaller of 3 and 1, so 1; the value 2 gives the smaller of 5 and -1, so -1. A limit that is
// not set leaves m alone.
double MaskRange::margin(double value) const {
    double m = std::numeric_limits<double>::infinity();
    if (min) m = std::min(m, value - *min);
    if (max) m = std::min(m, *max - value);
    return m;
}

// The slack takes in a sweep point that rounding has put just past an end: with to at 1 MHz,
// points up to 1000000.001 Hz still count. Being relative, it is nothing at 0 Hz.
bool MaskRange::holdsFrequency(double hertz) const {
    return hertz >= from * (1 - kEndSlack) && hertz <= to * (1 + kEndSlack);
}

bool Mask::needsImpedances() const {
    return std::any_of(ranges.begin(), ranges.end(),
                       [](const MaskRange& r) { return NeedsImpedances(r.quantity); });
}

std::string MaskRangeText(const MaskRange& range) {
    return std::string(MaskQuantityWord(range.quantity)) + " " + ShortEngValue(range.from, 12) +
           " to " + ShortEngValue(range.to, 12) + " Hz";
}

std::variant<Mask, MaskError> ReadMaskText(std::string_view text, std::string_view name) {
    toml::table table;
    try {
        // The name serves the parser as the source's name only; no file is opened here.
        table = toml::parse(text, name);
    } catch (const toml::parse_error& failure) {
        return MaskError{static_cast<int>(failure.source().begin.line),
                         std::string(failure.description())};
    }
    Mask mask;
    for (const auto& [key, node] : table) {
        const std::string_view word = key.str();
        const auto known = std::find_if(kQuantities.begin(), kQuantities.end(),
                                        [&](const QuantityName& q) { return q.word == word; });
        if (known == kQuantities.end())
            return MaskError{LineOf(node), "unknown key " + std::string(key.str()) +
                                               " (gain, phase, delay, zin, zout, input_rl, "
                                               "output_rl, input_vswr, output_vswr)"};
        const toml::array* array = node.as_array();
        // A single [gain] table is no array, and an empty array is not one of tables, so both are
        // refused. This check is also what lets as_table below be dereferenced without a test.
        if (array == nullptr || !array->is_array_of_tables())
            return MaskError{LineOf(node), std::string(key.str()) +
                                               " is not an array of ranges ([[" +
                                               std::string(key.str()) + "]])"};
        for (const toml::node& element : *array) {
            MaskRange range;
            if (auto error = ReadRange(*element.as_table(), known->quantity, range)) return *error;
            mask.ranges.push_back(range);
        }
    }
    // The table iterates by key; the file's order is its lines' order.
    std::stable_sort(mask.ranges.begin(), mask.ranges.end(),
                     [](const MaskRange& a, const MaskRange& b) { return a.line < b.line; });
    // Each key above either adds a range or returns an error, so only a text without keys, such as
    // one of comments alone, gets here with none.
    if (mask.ranges.empty()) return MaskError{0, "no range: the mask limits nothing"};
    return mask;
}

std::variant<Mask, MaskError> ReadMaskFile(const std::filesystem::path& path) {
    // One byte more than the limit is asked for, so that a file of exactly 1 MiB passes and a
    // larger one shows itself without being read whole.
    const FilePrefix read = ReadFilePrefix(path, kLargestMask + 1);
    if (!read.error.empty()) return MaskError{0, read.error};
    if (read.bytes.size() > kLargestMask) return MaskError{0, "larger than 1 MiB"};
    return ReadMaskText(read.bytes, path.string());
}

std::string MaskErrorText(const MaskError& error, std::string_view name) {
    if (error.line == 0) return std::string(name) + ": " + error.message;
    return std::string(name) + " line " + std::to_string(error.line) + ": " + error.message;
}

// Every range must hold at least one point, or its limits would never be tested; the first that
// holds none is reported, in the order of the mask.
std::optional<MaskError> CheckMaskPoints(const Mask& mask, const std::vector<double>& frequencies) {
    for (const MaskRange& range : mask.ranges) {
        // The delay of a pass's first point has no value.
        const std::size_t first = range.quantity == MaskQuantity::Delay ? 1 : 0;
        bool holds = false;
        // Stops at the first point held. A delay range holding only the first frequency is
        // refused, and so is any range when there are no frequencies.
        for (std::size_t k = first; k < frequencies.size() && !holds; ++k)
            holds = range.holdsFrequency(frequencies[k]);
        if (!holds)
            return MaskError{range.line, "the [[" + std::string(MaskQuantityWord(range.quantity)) +
                                             "]] range " + MaskRangeText(range) +
                                             " holds no point of the sweep"};
    }
    return std::nullopt;
}

} // namespace nodlux
