#pragma once
// Where a batch command's text goes: the file its --output option names, or
// standard output.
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
int WriteCommandOutput(std::string_view prefix, const std::optional<std::string>& file,
                       std::string_view text, std::string_view what, std::ostream& out,
                       std::ostream& err);

} // namespace nodlux
