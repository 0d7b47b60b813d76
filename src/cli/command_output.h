#pragma once
// A batch command's files: the circuit file its operand names, and where its
// text goes (the file its --output option names, or standard output).
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace nodlux {

// Writes text to file (as ReplaceFileContents writes: a regular file is
// replaced whole, a device or standard output named as a file is written
// through) or, with no file, to out. Gives the exit code: 0, or 1 after
// "PREFIX: reason" on err; what names the text for a failing out ("the
// listing").
// The circuit file a typed name stands for: the name itself when it exists,
// else the file that matches it without regard to case, as the program's
// prompts match names (ce_amp.cir finds CE_AMP.CIR); the name as typed when
// neither exists, so that a refusal names what was typed.
std::string FindCircuitFile(const std::string& typed);

[[nodiscard]] int WriteCommandOutput(std::string_view prefix,
                                     const std::optional<std::string>& file, std::string_view text,
                                     std::string_view what, std::ostream& out, std::ostream& err);

} // namespace nodlux
