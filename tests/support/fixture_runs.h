/*
 * Turns the list of runs into FixtureRun records by matching each line with regular expressions
 * rather than a JSON parser, and derives a circuit's upper-case file name from its base name.
 */
#pragma once
// The fixture runs: circuit, sweep and the file of expected results.
#include "support/temp_dir.h"

#include <cctype>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace nodlux::testing {

struct FixtureRun {
    std::string circuit; // base name, as in divider.json
    std::string start, end;
    int steps = 0;
    int passes = 1;
    std::string out;
};

// runs.json holds one flat object per line.
inline std::vector<FixtureRun> ReadFixtureRuns(const std::string& path) {
    std::vector<FixtureRun> runs;
    std::istringstream in(ReadBytes(path));
    const auto field = [](const std::string& line, const std::string& name) {
        // The value ends at a quote, comma or closing brace, so quoted text and bare numbers both
        // match: "steps": 10, gives 10. A missing field gives an empty string.
        const std::regex pattern("\"" + name + "\": *\"?([^\",}]*)\"?");
        std::smatch match;
        return std::regex_search(line, match, pattern) ? match[1].str() : std::string();
    };
    for (std::string line; std::getline(in, line);) {
        if (line.find("\"circuit\"") == std::string::npos) continue;
        FixtureRun run;
        run.circuit = field(line, "circuit");
        run.start = field(line, "start");
        run.end = field(line, "end");
        // std::stoi throws on an empty string, so steps and passes must be present, while a
        // missing text field just stays empty.
        run.steps = std::stoi(field(line, "steps"));
        run.passes = std::stoi(field(line, "passes"));
        run.out = field(line, "out");
        runs.push_back(run);
    }
    return runs;
}

inline std::string CircuitFileName(const std::string& base) {
    std::string name = base;
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name + ".CIR";
}

} // namespace nodlux::testing
