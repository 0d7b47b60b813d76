#include "cli/command_output.h"

#include "model/file_io.h"
#include "model/file_names.h"

#include <filesystem>
#include <system_error>

namespace nodlux {

std::string FindCircuitFile(const std::string& typed) {
    std::error_code ec;
    if (typed.empty() || std::filesystem::exists(typed, ec)) return typed;
    const std::filesystem::path current = std::filesystem::current_path(ec);
    if (ec) return typed;
    const std::filesystem::path matched = ResolveUserPath(typed, current);
    return std::filesystem::exists(matched, ec) ? matched.string() : typed;
}

std::optional<std::string> OutputOverInput(std::string_view named, const std::string& output,
                                           const std::string& input, std::string_view what) {
    std::error_code ec;
    if (!std::filesystem::equivalent(input, output, ec)) return std::nullopt;
    return std::string(named) + " is " + std::string(what) + " itself; name another file";
}

int WriteCommandOutput(std::string_view prefix, const std::optional<std::string>& file,
                       std::string_view text, std::string_view what, std::ostream& out,
                       std::ostream& err) {
    if (file) {
        const std::string fault = ReplaceFileContents(*file, text);
        if (fault.empty()) return 0;
        err << prefix << ": " << fault << '\n';
        return 1;
    }
    out << text << std::flush;
    if (out) return 0;
    err << prefix << ": cannot write " << what << " to standard output\n";
    return 1;
}

} // namespace nodlux
