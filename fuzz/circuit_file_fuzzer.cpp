// The circuit-file reader on arbitrary bytes. A file it accepts is saved with
// the writer and read again: the same circuit must come back, every record
// byte for byte, and the counts and nodes inside the limits.
#include "fuzz_support.h"
#include "model/circuit_file.h"

#include <cstdint>
#include <string_view>
#include <variant>

using nodlux::Circuit;
using nodlux::CircuitFileError;

namespace {

// Compares field by field and exactly, with no tolerance for the reference values. The component
// counts are compared first, so the loop can use a's count to index both circuits. Names are kept
// apart from the records and need their own comparison. A field added to Circuit or its settings
// goes unnoticed until it is listed here.
bool SameCircuit(const Circuit& a, const Circuit& b) {
    if (a.componentCount != b.componentCount || a.nodeCount != b.nodeCount ||
        a.outputNode != b.outputNode || a.description != b.description)
        return false;
    const auto& settingsA = a.settings;
    const auto& settingsB = b.settings;
    if (settingsA.format != settingsB.format || settingsA.sweep != settingsB.sweep ||
        settingsA.returnLoss != settingsB.returnLoss ||
        settingsA.impedances != settingsB.impedances ||
        settingsA.toleranceEntries != settingsB.toleranceEntries ||
        settingsA.beep != settingsB.beep)
        return false;
    const auto& referencesA = a.references;
    const auto& referencesB = b.references;
    if (referencesA.generatorR != referencesB.generatorR ||
        referencesA.generatorX != referencesB.generatorX ||
        referencesA.loadR != referencesB.loadR || referencesA.loadX != referencesB.loadX)
        return false;
    for (int i = 1; i <= a.componentCount; ++i)
        if (a.entry(i) != b.entry(i) ||
            a.names.at(static_cast<std::size_t>(i)) != b.names.at(static_cast<std::size_t>(i)))
            return false;
    return true;
}

} // namespace

// No minimum size is asked for, so the reader also meets empty and cut-off files. A refusal ends
// the input early; an accepted circuit goes through the limits, the comparison with the raw bytes
// and then the round trip.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto input = nodlux::fuzz::WriteScratchFile("INPUT.CIR", bytes);
    const nodlux::CircuitFileResult first = nodlux::ReadCircuitFile(input);
    if (const auto* error = std::get_if<CircuitFileError>(&first)) {
        NODLUX_FUZZ_CHECK(!error->message.empty(), "a refusal without a reason");
        return 0;
    }
    const Circuit& circuit = std::get<Circuit>(first);
    // The count is checked before the loop below uses it to index the entries.
    NODLUX_FUZZ_CHECK(circuit.componentCount >= 0 &&
                          circuit.componentCount <= nodlux::kMaxComponents,
                      "component count %d", circuit.componentCount);
    NODLUX_FUZZ_CHECK(circuit.nodeCount >= 0 && circuit.nodeCount <= nodlux::kMaxNodes,
                      "node count %d", circuit.nodeCount);
    NODLUX_FUZZ_CHECK(circuit.outputNode >= 0 && circuit.outputNode <= nodlux::kMaxNodes,
                      "output node %d", circuit.outputNode);
    NODLUX_FUZZ_CHECK(circuit.description.size() <= nodlux::kDescriptionLength,
                      "description of %zu characters", circuit.description.size());
    // The records come from the file unchanged.
    for (int i = 1; i <= circuit.componentCount; ++i) {
        const auto& record = circuit.entry(i).bytes();
        // Record i starts at i * kRecordSize because the header fills the first slot. If the file
        // ended inside a record, substr would return a shorter view and the comparison would fail.
        NODLUX_FUZZ_CHECK(
            bytes.substr(static_cast<std::size_t>(i) * nodlux::kRecordSize, nodlux::kRecordSize) ==
                std::string_view(reinterpret_cast<const char*>(record.data()), record.size()),
            "record %d differs from the file", i);
    }

    // The copy has its own name, so the second read cannot pick up the input file by mistake.
    const auto copy = nodlux::fuzz::ScratchDirectory() / "COPY.CIR";
    const std::string failure = nodlux::WriteCircuitFile(copy, circuit);
    NODLUX_FUZZ_CHECK(failure.empty(), "an accepted circuit cannot be saved: %s", failure.c_str());
    const nodlux::CircuitFileResult second = nodlux::ReadCircuitFile(copy);
    const auto* error = std::get_if<CircuitFileError>(&second);
    // On the good path error is null, so the macro may evaluate the message arguments only when
    // the condition fails. This check also has to precede the next one, where std::get would throw
    // if the variant held an error.
    NODLUX_FUZZ_CHECK(error == nullptr, "the saved copy is refused: %s", error->message.c_str());
    NODLUX_FUZZ_CHECK(SameCircuit(circuit, std::get<Circuit>(second)),
                      "the saved copy reads back as another circuit");
    return 0;
}
