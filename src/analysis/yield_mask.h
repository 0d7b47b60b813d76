#pragma once
// A mask: the design's limits on the results over frequency ranges, read
// from a small TOML file, and how far a result is inside them.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace nodlux {

// What a range limits, by the name of its array in the file.
enum class MaskQuantity {
    Gain,       // dB
    Phase,      // degrees
    Delay,      // seconds
    Zin,        // magnitude, ohms
    Zout,       // magnitude, ohms
    InputRl,    // dB
    OutputRl,   // dB
    InputVswr,  // ratio
    OutputVswr, // ratio
};

// "gain", "phase", ..., "output_vswr": the array names of the file.
std::string_view MaskQuantityWord(MaskQuantity quantity);
// "dB", "deg", "s", "ohm", "": the unit of its limits.
std::string_view MaskQuantityUnit(MaskQuantity quantity);
// Whether a run must compute the impedances to know the quantity.
bool NeedsImpedances(MaskQuantity quantity);

// One table of an array: the limits hold at every sweep point from `from` to
// `to`, both ends included.
struct MaskRange {
    MaskQuantity quantity = MaskQuantity::Gain;
    double from = 0, to = 0; // Hz
    std::optional<double> min, max;
    int line = 0; // of its table in the file

    // How far value is inside the limits, in their unit: the smaller of
    // value - min and max - value; below 0 outside them.
    double margin(double value) const;
    // Whether the sweep point lies in the range; a point that rounding puts
    // a hair outside an end (1 part in 1e9) counts as on it.
    bool holdsFrequency(double hertz) const;
};

struct Mask {
    std::vector<MaskRange> ranges; // in the order of the file
    bool needsImpedances() const;
};

// A refusal, with the line it is about (0 when the file as a whole).
struct MaskError {
    int line = 0;
    std::string message;
};

// "gain 1M to 8M Hz", naming the range in reports.
std::string MaskRangeText(const MaskRange& range);

// Reads a mask's text; name is the file's name in the messages. Refused: a
// text that does not parse, a key other than the nine arrays (and in their
// tables, from, to, min and max), a value of the wrong kind, a range without
// from or to, with from above to, with min above max, or with neither.
std::variant<Mask, MaskError> ReadMaskText(std::string_view text, std::string_view name);

// The same from a file (at most 1 MiB).
std::variant<Mask, MaskError> ReadMaskFile(const std::filesystem::path& path);

// "MASK line 7: ...", or "MASK: ..." without a line.
std::string MaskErrorText(const MaskError& error, std::string_view name);

// The first range that holds none of the sweep points, as a refusal.
std::optional<MaskError> CheckMaskPoints(const Mask& mask, const std::vector<double>& frequencies);

} // namespace nodlux
