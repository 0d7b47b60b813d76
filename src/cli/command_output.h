#pragma once
// A batch command's files: the circuit file its operand names, and where its
// text goes (the file its --output option names, or standard output).
#include <functional>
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

// The refusal of an output file that is the input file itself (the same
// device and inode, so through hard links and symbolic links too), which
// writing would replace: "NAMED is WHAT itself; name another file", where
// named says how the output was given ("--output X.CIR"); none when they
// differ or the output is not there yet.
[[nodiscard]] std::optional<std::string> OutputOverInput(std::string_view named,
                                                         const std::string& output,
                                                         const std::string& input,
                                                         std::string_view what);

[[nodiscard]] int WriteCommandOutput(std::string_view prefix,
                                     const std::optional<std::string>& file, std::string_view text,
                                     std::string_view what, std::ostream& out, std::ostream& err);
// The same with the text that write writes to the stream it is given, which
// goes to the file (or out) in parts as it is written: a long sweep's output
// is never held whole.
[[nodiscard]] int WriteCommandOutput(std::string_view prefix,
                                     const std::optional<std::string>& file,
                                     const std::function<void(std::ostream&)>& write,
                                     std::string_view what, std::ostream& out, std::ostream& err);

} // namespace nodlux
