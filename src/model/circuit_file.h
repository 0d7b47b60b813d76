#pragma once
// Circuit files: a header record and one 81-byte record per component.
#include "model/circuit.h"

#include <filesystem>
#include <string>
#include <variant>

namespace nodlux {

// A circuit read from a file and checked whole, or why it was refused.
struct CircuitFileError {
    std::string message; // for the status line, names the fault
};
using CircuitFileResult = std::variant<Circuit, CircuitFileError>;

// Reads and checks the whole file; the settings of the result come from the
// header, except beep, which the caller keeps as it was.
CircuitFileResult ReadCircuitFile(const std::filesystem::path& path);

// Writes the circuit so that the file it replaces is never left half-written
// (a temporary file renamed over it). Empty on success, else the reason.
std::string WriteCircuitFile(const std::filesystem::path& path, const Circuit& circuit);

} // namespace nodlux
