#pragma once
// The S-parameters of the latest single-pass run as a Touchstone 2-port file
// (.s2p): port 1 is node 1 against ground, port 2 the output against ground,
// as the analysis sees them, at the sweep's points.
#include "analysis/result_store.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace nodlux {

// The data formats of the option line: RI, MA and DB (dB and angle).
enum class TouchstoneFormat { RealImaginary, MagnitudeAngle, DecibelAngle };

// "ri", "ma" or "db" in any case; empty for anything else.
[[nodiscard]] std::optional<TouchstoneFormat> ParseTouchstoneFormat(std::string_view text);
// A reference resistance as typed, at full precision (the file names it as
// given): a plain number (50, 49.9, 1e3) or a multiplier letter K, M or G after
// the number or in place of its point (1K, 2.2K, 4K7). Negative values read;
// the caller refuses them.
[[nodiscard]] std::optional<double> ReadReferenceOhms(std::string_view text);

struct TouchstoneOptions {
    TouchstoneFormat format = TouchstoneFormat::RealImaginary;
    // One real reference for both ports, in ohms, in place of the run's
    // generator and load references.
    std::optional<double> z0;
    std::string_view description; // of the circuit, named in the first comment
    std::string_view dateText;    // as DateText writes it
};

// Why the run cannot be written, in a message the caller shows as it is.
struct TouchstoneRefusal {
    enum class Reason {
        NoResults,         // no run, or one that kept no two-ports
        ToleranceRun,      // more than one network
        ReactiveReference, // a reference with a reactive part and no z0
        BadReference,      // a reference or z0 that is not a resistance above 0
        UndefinedPoint,    // a point whose S has no value at the references
    };
    Reason reason;
    std::string message;
};

// The file's text, LF line ends. References: z0 at both ports when given,
// else the run's generator reference at port 1 and load reference at port 2,
// which must be real. Equal references give Touchstone 1.1 ("# Hz S RI R 50",
// data in the order S11 S21 S12 S22); different ones Touchstone 2.0 with
// [Reference], the order S11 S12 S21 S22 ([Two-Port Data Order] 12_21) and
// [End]. Numbers are the shortest texts that read back as the computed
// doubles; in DB an S of exactly 0 is written as -999.99 dB.
std::variant<std::string, TouchstoneRefusal> TouchstoneText(const ResultStore& store,
                                                            const TouchstoneOptions& options);

} // namespace nodlux
