#pragma once
// Circuit files: a header record and one 81-byte record per component.
#include "model/circuit.h"
#include "model/file_io.h"

#include <filesystem>
#include <string>
#include <variant>

namespace nodlux {

// A circuit read from a file and checked whole, or why it was refused.
struct CircuitFileError {
    std::string message; // for the status line, names the fault
};
using CircuitFileResult = std::variant<Circuit, CircuitFileError>;

// Reads and checks the whole file before anything is returned, so a refused
// file never gives a half-loaded circuit. Refused: a file that cannot be
// opened or read, a directory, an empty or cut-short file, a first record that
// is not a header, counts or nodes out of range (components 0 to 500, nodes
// 0 to 100), header setting bytes other than 0 and 1, reference resistances
// that are not positive, live components of an unknown kind or of the empty
// slot's kind, live components with a node above the header's node count. Records after
// the announced components are ignored; component records are copied byte for
// byte. The settings come from the header; settings.beep holds the file's
// BeepAtSave byte, which the caller does not apply: Beep keeps its own value.
CircuitFileResult ReadCircuitFile(const std::filesystem::path& path);

// Writes the header (bytes 0 to 12 zero, BeepAtSave from settings.beep) and
// entries 1 to componentCount unchanged, so that the file it replaces is never
// left half-written (a temporary file renamed over it). Empty on success, else
// the reason. A fault, from a test, makes a step of the replacement fail.
[[nodiscard]] std::string WriteCircuitFile(const std::filesystem::path& path,
                                           const Circuit& circuit, const ReplaceFault& fault = {});

} // namespace nodlux
