// Circuit files the reader accepts, analysed: the analysis either refuses
// the circuit with a reason or fills every point of every quantity with a
// finite number (an undefined result is the overflow marker), and the tables
// written from them hold no NaN or infinity. Bytes 0 to 12 of the header,
// which readers ignore, choose the sweep.
#include "analysis/analysis_run.h"
#include "fuzz_support.h"
#include "model/circuit_file.h"
#include "output/result_tables.h"
#include "output/stream_sink.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>

namespace {

// Points count from 1, so slot 0 is not looked at. Both limits of a point have to be finite; the
// overflow marker is an ordinary finite number and passes.
void CheckFinite(const nodlux::LimitPair& pair, int points, const char* quantity) {
    for (int k = 1; k <= points; ++k) {
        NODLUX_FUZZ_CHECK(std::isfinite(pair.upper[static_cast<std::size_t>(k)]) &&
                              std::isfinite(pair.lower[static_cast<std::size_t>(k)]),
                          "%s at point %d is %g / %g", quantity, k,
                          pair.upper[static_cast<std::size_t>(k)],
                          pair.lower[static_cast<std::size_t>(k)]);
    }
}

// Searches for bare substrings in any case, so a word such as "info" in the tables would count as
// a hit too. The cast to unsigned char is needed because tolower is undefined for negative char
// values other than EOF.
bool HoldsNonNumber(const std::string& text) {
    std::string lower;
    for (const char c : text)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("nan") != std::string::npos || lower.find("inf") != std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Shorter inputs cannot hold the header record, and the sweep below reads data[0] to data[3]
    // without further tests.
    if (size < nodlux::kRecordSize) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto path = nodlux::fuzz::WriteScratchFile("ANALYSE.CIR", bytes);
    const nodlux::CircuitFileResult read = nodlux::ReadCircuitFile(path);
    if (!std::holds_alternative<nodlux::Circuit>(read)) return 0;
    const nodlux::Circuit& circuit = std::get<nodlux::Circuit>(read);
    // A refusal is a valid outcome as long as it gives a reason. A circuit that gets past this
    // point must be analysed, which the check on RunAnalysis relies on.
    if (const auto refusal = nodlux::CheckCircuitForAnalysis(circuit)) {
        NODLUX_FUZZ_CHECK(!refusal->empty(), "a refusal without a reason");
        return 0;
    }

    nodlux::SweepSettings sweep;
    // The remainders keep the sweep small and valid for any bytes: 2 to 5 steps, 1 to 3 passes, a
    // start of 1 Hz to 1 GHz and an end 1.5 to 6.5 decades above it. Bytes 7, 4, 12, 8 give 5
    // steps, 2 passes and 100 Hz to about 316 kHz.
    sweep.stepCount = static_cast<std::int16_t>(2 + data[0] % 4);
    sweep.tolerancePasses = static_cast<std::int16_t>(1 + data[1] % 3);
    sweep.startFrequency = std::pow(10.0, data[2] % 10);
    sweep.endFrequency = sweep.startFrequency * std::pow(10.0, 1.5 + data[3] % 6);
    nodlux::RandomStream stream;
    nodlux::ResultStore store;
    NODLUX_FUZZ_CHECK(nodlux::RunAnalysis(circuit, sweep, stream, store),
                      "a circuit that passed the checks was not analysed");
    const int points = store.pointCount;
    // A sweep of n steps has both ends as points, so 5 steps give 6 points.
    NODLUX_FUZZ_CHECK(points == sweep.stepCount + 1, "%d points", points);
    for (int k = 1; k <= points; ++k)
        NODLUX_FUZZ_CHECK(std::isfinite(store.frequency[static_cast<std::size_t>(k)]),
                          "frequency %d", k);
    CheckFinite(store.magnitude, points, "magnitude");
    CheckFinite(store.phase, points, "phase");
    CheckFinite(store.delay, points, "delay");
    // These arrays are checked only when the run reports that it computed them; the same goes for
    // return loss and VSWR below.
    if (store.impedancesComputed) {
        CheckFinite(store.zinP, points, "input impedance");
        CheckFinite(store.zinQ, points, "input impedance");
        CheckFinite(store.zoutP, points, "output impedance");
        CheckFinite(store.zoutQ, points, "output impedance");
    }
    if (store.returnLossComputed) {
        CheckFinite(store.inputRl, points, "input return loss");
        CheckFinite(store.outputRl, points, "output return loss");
        CheckFinite(store.inputVswr, points, "input VSWR");
        CheckFinite(store.outputVswr, points, "output VSWR");
    }

    // Finite numbers in the store do not prove that the printed ones are, since formatting does
    // its own conversions, so the text is searched as well.
    std::ostringstream text;
    nodlux::StreamSink sink(text);
    nodlux::WriteResultsFileBody(sink, store, circuit.settings, "");
    NODLUX_FUZZ_CHECK(!HoldsNonNumber(text.str()), "the tables hold a NaN or infinity:\n%s",
                      text.str().c_str());
    return 0;
}
