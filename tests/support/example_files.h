#pragma once
// The example files that examples/README.md lists: the upper-case file names
// it quotes (`RC_LOWPASS.CIR`, `BC547B.TRN`). The tests and the install take
// these, not whatever else a user has saved in the directory.
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace nodlux::testing {

inline const std::filesystem::path kExamples =
    std::filesystem::path(NODLUX_SOURCE_DIR) / "examples";

inline std::set<std::string> ListedExamples(const std::filesystem::path& directory = kExamples) {
    std::ifstream in(directory / "README.md");
    std::stringstream text;
    text << in.rdbuf();
    const std::string readme = text.str();
    static const std::regex kQuotedName("`([A-Z0-9_]+\\.[A-Z0-9]+)`");
    std::set<std::string> names;
    for (std::sregex_iterator i(readme.begin(), readme.end(), kQuotedName), end; i != end; ++i)
        names.insert((*i)[1].str());
    return names;
}

// The listed files of one extension (".CIR").
inline std::set<std::string> ListedExamplesWith(const std::string& extension) {
    std::set<std::string> names;
    for (const std::string& name : ListedExamples())
        if (std::filesystem::path(name).extension() == extension) names.insert(name);
    return names;
}

} // namespace nodlux::testing
