// The example circuits of examples/ that its README lists: each is entered
// again through the program's forms by its key script, and each analyses to
// finite results. Other files there (a user's saved circuit, results) are not
// the examples' and are left alone.
#include "key_script.h"
#include "support/example_files.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace nodlux::testing {
namespace {

// Empty parts in the middle are kept, but a separator at the very end adds none: "a,b," gives two
// parts, and an empty text gives none.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) parts.push_back(part);
    return parts;
}

// Looks in the directory itself, not below it, and compares the extension with its dot and its
// case. A directory that can't be opened throws.
std::set<std::string> FilesWithExtension(const std::filesystem::path& directory,
                                         const std::string& extension) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        if (entry.path().extension() == extension) names.insert(entry.path().filename().string());
    return names;
}

struct ExampleRun {
    const char* circuit;
    std::vector<std::string> sweep; // the options of the run, as examples/README.md gives them
};

// Every example circuit, with the sweep that shows its interesting part.
const ExampleRun kExampleRuns[] = {
    {"RC_LOWPASS.CIR", {"--start", "10", "--end", "100K", "--steps", "40"}},
    {"LC_BANDPASS.CIR", {"--start", "600K", "--end", "1.6M", "--steps", "50"}},
    {"CE_STAGE.CIR", {"--start", "1", "--end", "100M", "--steps", "80"}},
    {"OPAMP_NONINV.CIR", {"--start", "100", "--end", "10M", "--steps", "50"}},
    {"FET_STAGE.CIR", {"--start", "10", "--end", "100M", "--steps", "70"}},
    {"QUARTER_WAVE.CIR", {"--start", "50M", "--end", "150M", "--steps", "50"}},
    {"XFMR_STAGE.CIR", {"--start", "350K", "--end", "550K", "--steps", "40"}},
    {"TOLERANCE.CIR", {"--start", "1M", "--end", "30M", "--steps", "60", "--passes", "200"}},
    {"TWIN_T.CIR", {"--start", "10", "--end", "100K", "--steps", "60"}},
};

TEST(Examples, EveryExampleAnalysesToFiniteResults) {
    std::set<std::string> listed;
    for (const ExampleRun& run : kExampleRuns) {
        SCOPED_TRACE(run.circuit);
        listed.insert(run.circuit);
        std::vector<std::string> args{"analyse", (kExamples / run.circuit).string()};
        args.insert(args.end(), run.sweep.begin(), run.sweep.end());
        args.insert(args.end(), {"--format", "csv"});
        const RunResult result = RunNodlux(args);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const std::vector<std::string> rows = Split(result.out, '\n');
        ASSERT_GT(rows.size(), 2u);
        const std::vector<std::string> columns = Split(rows.front(), ',');
        for (std::size_t row = 1; row < rows.size(); ++row) {
            const std::vector<std::string> cells = Split(rows[row] + ",", ',');
            ASSERT_EQ(cells.size(), columns.size()) << rows[row];
            for (std::size_t column = 0; column < cells.size(); ++column) {
                const std::string& cell = cells[column];
                // The delays of the first point have no earlier point to take a slope from.
                if (row == 1 &&
                    (columns[column].starts_with("delay_s") ||
                     columns[column].starts_with("group_delay_s")) &&
                    cell.empty())
                    continue;
                double value = NAN;
                const auto [end, error] =
                    std::from_chars(cell.data(), cell.data() + cell.size(), value);
                EXPECT_TRUE(error == std::errc() && end == cell.data() + cell.size() &&
                            std::isfinite(value))
                    << columns[column] << " at row " << row << ": \"" << cell << "\"";
            }
        }
    }
    // No example of the README is left out of the table.
    EXPECT_EQ(listed, ListedExamplesWith(".CIR"));
}

TEST(Examples, EveryFileTheReadmeListsIsThere) {
    const std::set<std::string> listed = ListedExamples();
    // The circuits, the netlist and the model files the circuits use.
    for (const char* name : {"RC_LOWPASS.CIR", "TWIN_T.SP", "BC547B.TRN", "UA741.AMP", "BF256.FET"})
        EXPECT_TRUE(listed.contains(name)) << name;
    for (const std::string& name : listed)
        EXPECT_TRUE(std::filesystem::is_regular_file(kExamples / name)) << name;
}

TEST(Examples, EachKeyScriptEntersItsCommittedCircuit) {
    const std::set<std::string> scripts = FilesWithExtension(kExamples / "keys", ".keys");
    ASSERT_FALSE(scripts.empty());
    for (const std::string& script : scripts) {
        SCOPED_TRACE(script);
        const auto keys = ReadKeyScript(ReadBytes(kExamples / "keys" / script));
        ASSERT_TRUE(std::holds_alternative<std::vector<int>>(keys)) << std::get<std::string>(keys);
        TempDir dir;
        for (const char* extension : {".TRN", ".AMP", ".FET"})
            for (const std::string& name : ListedExamplesWith(extension))
                std::filesystem::copy_file(kExamples / name, dir / name);
        const TypedRun run = TypeKeys(std::get<std::vector<int>>(keys), dir.path());
        std::string screen;
        for (const std::string& line : run.screen) screen += line + "\n";
        ASSERT_TRUE(run.ended) << "the keys ran out at:\n" << screen;
        EXPECT_EQ(run.exitCode, 0);
        const std::string circuit = script.substr(0, script.size() - 5) + ".CIR";
        EXPECT_TRUE(ListedExamples().contains(circuit)) << circuit << " is not in the README";
        ASSERT_TRUE(std::filesystem::exists(dir / circuit)) << circuit << " was not saved";
        EXPECT_TRUE(ReadBytes(dir / circuit) == ReadBytes(kExamples / circuit))
            << circuit << " differs from what its script enters: run examples/keys/make_examples";
    }
}

// The one example that comes from a netlist is what nodlux import makes of it.
TEST(Examples, TheImportedExampleIsWhatItsNetlistImportsAs) {
    // The import writes here, so the committed circuit isn't overwritten before the comparison.
    TempDir dir;
    const auto run = RunNodlux(
        {"import", (kExamples / "TWIN_T.SP").string(), "--output", (dir / "TWIN_T.CIR").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(ReadBytes(dir / "TWIN_T.CIR") == ReadBytes(kExamples / "TWIN_T.CIR"))
        << "TWIN_T.CIR differs from what TWIN_T.SP imports as: import it again";
}

} // namespace
} // namespace nodlux::testing
