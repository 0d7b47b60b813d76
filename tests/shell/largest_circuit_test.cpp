// The largest circuit through the whole program: 500 components of every
// kind entered through their forms, on nodes up to 100, then saved, loaded
// again, listed on the screen and the printer, analysed with the largest
// sweep as a tolerance run, stored as a results file and graphed; the last
// of the 500 deleted and replaced through the pick list on the way.
#include "../editing/editing_keys.h"
#include "model/circuit_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <variant>
#include <vector>

namespace nodlux {
namespace {

namespace fs = std::filesystem;
using testing::ProgramHarness;
using testing::ReadBytes;
using testing::TempDir;
using testing::TypeFields;

// One component as it is typed: its hot key in the component menu, whether
// the model-file question comes first (answered N), and its fields.
struct Typed {
    int hotKey;
    bool active;
    std::vector<std::string> fields;
    std::size_t nameField = 0; // the circuit reference among them
};

std::string N(int node) {
    return std::to_string(node);
}

// 500 components: a ladder of resistors over nodes 1 to 100 with capacitors,
// inductors and resistors from every node to ground, and ten of each other
// kind spread over the ladder.
std::vector<Typed> LargestCircuit() {
    std::vector<Typed> parts;
    for (int k = 1; k <= 99; ++k)
        parts.push_back({'r', false, {"R" + N(k), "100", "5", N(k), N(k + 1)}});
    for (int k = 1; k <= 100; ++k)
        parts.push_back({'c', false, {"C" + N(k), "1n", "10", N(k), "0"}});
    for (int k = 1; k <= 100; ++k)
        parts.push_back({'i', false, {"L" + N(k), "10m", "2", N(k), "0"}});
    for (int k = 1; k <= 100; ++k)
        parts.push_back({'r', false, {"G" + N(k), "10k", "1", N(k), "0"}});
    for (int j = 0; j < 10; ++j) {
        const int nodeA = 5 + 9 * j, nodeB = nodeA + 2, nodeC = nodeA + 4;
        parts.push_back({'s', false, {"S" + N(j), "0.1", N(nodeB), N(nodeC), N(nodeA), "0"}});
        parts.push_back({'x', false, {"X" + N(j), "2", N(nodeA), "0", N(nodeB), "0"}});
        parts.push_back({'l', false, {"T" + N(j), "50", "10", "2.25", N(nodeA), N(nodeC)}});
        parts.push_back(
            {'f', true, {"J310", "10m", "20", "5p", "2p", "J" + N(j), N(nodeA), N(nodeB), "0"}, 5});
        parts.push_back(
            {'t',
             true,
             {"BC107", "250M", "2K2", "20u", "150", "30", "Q" + N(j), "1", N(nodeA), "0", N(nodeC)},
             6});
        parts.push_back(
            {'o',
             true,
             {"LM741", "2M", "75", "100", "1M", "10", "U" + N(j), N(nodeA), N(nodeB), N(nodeC)},
             6});
    }
    for (int k = 1; parts.size() < kMaxComponents; k = k % 97 + 2)
        parts.push_back({'r', false, {"P" + N(k), "1M", "5", N(k), N(101 - k)}});
    return parts;
}

bool HoldsNonNumber(const std::string& text) {
    static const std::regex kWord(R"((^|[^A-Za-z])(nan|inf|infinity)([^A-Za-z]|$))",
                                  std::regex::icase);
    return std::regex_search(text, kWord);
}

TEST(LargestCircuit, EnteredSavedLoadedListedAnalysedAndGraphed) {
    const TempDir dir;
    ProgramHarness h;
    Program& program = *h.program;
    program.startDirectory = dir.path();
    std::string printed;
    int printJobs = 0;
    program.printJob = [&](const std::string& bytes, bool) {
        ++printJobs;
        printed += bytes;
        return std::string();
    };
    // Every refusal a form or prompt shows, and the screens passed.
    std::vector<std::string> refusals;
    bool deletedLast = false;
    int graphScreens = 0;
    bool monteCarlo = false;
    std::string last;
    h.terminal.onRead = [&](const MemoryTerminal& terminal) {
        for (const int row : {24, 25}) {
            const std::string text = terminal.rowText(row);
            if ((text.find("Error") != std::string::npos ||
                 text.find("Invalid") != std::string::npos ||
                 text.find("Cannot") != std::string::npos) &&
                text != last)
                refusals.push_back(last = text);
        }
        if (terminal.rowContains(1, "vs Frequency") || terminal.rowContains(2, "vs Frequency"))
            ++graphScreens;
    };
    h.terminal.onSleep = [&](const MemoryTerminal& terminal) {
        deletedLast = deletedLast || terminal.textAt(25, 25, "Component 500 has been deleted");
    };
    h.terminal.onFlush = [&](const MemoryTerminal& terminal) {
        monteCarlo = monteCarlo || terminal.textAt(29, 25, "Monte Carlo Run 3 of 3");
    };

    testing::StartNewCircuit(h, "Five hundred components");
    const std::vector<Typed> parts = LargestCircuit();
    ASSERT_EQ(parts.size(), static_cast<std::size_t>(kMaxComponents));
    for (const Typed& part : parts) {
        h.terminal.pushKey(part.hotKey);
        if (part.active) h.terminal.pushKey('n');
        for (const std::string& field : part.fields) TypeFields(h.terminal, {field});
        h.terminal.pushKey(keys::kF10);
    }
    h.terminal.pushPause(1500); // "No Room " after the 500th, and no further menu
    // The output node proposed is the highest, 100.
    h.terminal.pushKeys({'m', 'o', keys::kEnter});
    // The pick list offers all 500: the last one deleted, then replaced by
    // the same component typed again.
    h.terminal.pushKeys({'m', 'd', keys::kEnd, keys::kEnter});
    h.terminal.pushPause(2000); // "Component 500 has been deleted"
    h.terminal.pushKeys({'m', 'r', keys::kEnd, keys::kEnter, parts.back().hotKey});
    for (const std::string& field : parts.back().fields) TypeFields(h.terminal, {field});
    h.terminal.pushKey(keys::kF10);
    // Saved under a new name, and loaded again through the picker.
    h.terminal.pushKeys({'f', 's'});
    h.terminal.pushText("BIG");
    h.terminal.pushKeys({keys::kEnter, 'f', 'l', keys::kEnd, keys::kEnter});
    h.terminal.pushPause(1500); // "Please Wait. Loading circuit definition..."
    // Listed on the screen, with its pauses, and on the printer.
    h.terminal.pushKeys({'d', 'd'});
    for (int i = 0; i < 200; ++i) h.terminal.pushKey(' ');
    h.terminal.pushKeys({'d', 'p'});
    // Return loss on (impedances with it), the largest sweep as a tolerance
    // run, then its tables.
    h.terminal.pushKeys({'c', 'r', 'a'});
    TypeFields(h.terminal, {"10", "1G", "100", "3"});
    h.terminal.pushKey(keys::kF10);
    // Keys for the pages of each table, typed once the run has ended; the
    // pause before the next table drops those left over and takes the first
    // key typed after it appeared.
    for (int table = 0; table < 3; ++table) {
        h.terminal.pushPause(100);
        for (int i = 0; i < 100; ++i) h.terminal.pushKey(' ');
    }
    // A results file named after the circuit, then every graph screen.
    h.terminal.pushKeys({'r', 'f', keys::kEnter, 'g', 's'});
    for (int i = 0; i < 30; ++i) h.terminal.pushKey(' ');
    // Return loss is saved with the circuit, so Quit asks before leaving.
    h.terminal.pushKeys({'f', 'q', 'y'});

    EXPECT_EQ(h.run(), 0) << "the program waits in\n" << h.row(1) << "\n" << h.row(25);
    EXPECT_EQ(refusals, std::vector<std::string>{});
    EXPECT_TRUE(deletedLast);

    // What was entered is what was saved and loaded back.
    const Circuit& circuit = program.circuit;
    EXPECT_EQ(circuit.componentCount, kMaxComponents);
    EXPECT_EQ(circuit.nodeCount, kMaxNodes);
    EXPECT_EQ(circuit.outputNode, kMaxNodes);
    const std::string saved = ReadBytes(dir / "BIG.CIR");
    ASSERT_EQ(saved.size(), (kMaxComponents + 1) * kRecordSize);
    for (int i = 1; i <= kMaxComponents; ++i) {
        const auto& bytes = circuit.entry(i).bytes();
        EXPECT_EQ(saved.substr(i * kRecordSize, kRecordSize),
                  std::string(bytes.begin(), bytes.end()))
            << i;
        const Typed& part = parts[static_cast<std::size_t>(i - 1)];
        EXPECT_EQ(circuit.names[static_cast<std::size_t>(i)], part.fields[part.nameField]) << i;
    }
    // The listing reached the printer whole, in one job.
    EXPECT_EQ(printJobs, 1);
    EXPECT_NE(printed.find("Component 500"), std::string::npos);
    // The tolerance run over 101 points, its tables and graphs.
    EXPECT_TRUE(monteCarlo);
    EXPECT_TRUE(program.results.resultsAvailable);
    EXPECT_EQ(program.sweep.stepCount, 100);
    const std::string tables = ReadBytes(dir / "BIG.LST");
    EXPECT_NE(tables.find("Transmission Results for Five hundred components"), std::string::npos);
    for (const char* table : {"Upper Limit", "Impedance Results for", "Return Loss Results for"})
        EXPECT_NE(tables.find(table), std::string::npos) << table;
    EXPECT_FALSE(HoldsNonNumber(tables));
    EXPECT_GE(graphScreens, 3);
}

} // namespace
} // namespace nodlux
