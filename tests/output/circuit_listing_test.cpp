/*
 * Checks the text listing of a circuit and where it pauses between pages. ListingText collects the
 * output of ListCircuit through a stream sink, for comparison with fixture files and with lines
 * spelled out here. PausingSink takes the place of a screen or printer and notes how many
 * components had been listed at each pause. Whether it reports that it waited decides if the
 * listing starts its line count afresh, which the paging tests check for both answers.
 */
#include "output/circuit_listing.h"

#include "model/circuit_file.h"
#include "output/stream_sink.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sstream>

namespace nodlux {
namespace {

using testing::Fixture;
using testing::ReadBytes;

// The text keeps its \r\n line ends, so expected strings and fixture files must carry them too.
std::string ListingText(const Circuit& circuit) {
    std::ostringstream text;
    StreamSink sink(text);
    ListCircuit(circuit, sink);
    return text.str();
}

TEST(CircuitListing, FixturesListAsPrinted) {
    const struct {
        const char* circuit;
        const char* listing;
    } cases[] = {
        {"DIVIDER.CIR", "divider.list.txt"},
        {"RC_LOWPASS.CIR", "rc_lowpass.list.txt"},
        {"ALL_KINDS.CIR", "all_kinds.list.txt"},
        {"LC_LADDER.CIR", "lc_ladder.list.txt"},
        {"OPEN_OUTPUT.CIR", "open_output.list.txt"},
        {"JUNK_BYTES.CIR", "all_kinds.list.txt"}, // junk bytes do not show
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.circuit);
        const auto result = ReadCircuitFile(Fixture(c.circuit));
        // Reading can also yield something other than a circuit. Stopping here keeps std::get from
        // throwing on it.
        ASSERT_TRUE(std::holds_alternative<Circuit>(result));
        EXPECT_EQ(ListingText(std::get<Circuit>(result)), ReadBytes(Fixture(c.listing)));
    }
}

// Live and deleted entries have different headings: the number is padded to three places for a
// live entry and unpadded for a deleted one. Deleted entries keep their place in the count, so
// component 6 is still listed as 6.
TEST(CircuitListing, EntriesLiveAndDeleted) {
    Circuit circuit;
    circuit.description = "Edges";
    circuit.nodeCount = 12;
    circuit.outputNode = 2;
    circuit.componentCount = 9;
    for (int i = 1; i <= 5; ++i) circuit.markDeleted(i);
    // Taken by reference, as are the entries below, so that the setters change the circuit that is
    // listed.
    auto& source = circuit.entry(6);
    source.setKind(ComponentKind::CurrentSource);
    source.setCurrent(-5e-3);
    source.setFromNode(12);
    // Three digits fill the field, so no space is left after "Node" in the expected line.
    source.setControlPlusNode(100);
    circuit.setName(6, "G1");
    auto& resistor = circuit.entry(7);
    resistor.setKind(ComponentKind::Resistor);
    resistor.setValue(4700);
    resistor.setFromNode(1);
    resistor.setToNode(2);
    circuit.setName(7, "R7");
    auto& capacitor = circuit.entry(8);
    capacitor.setKind(ComponentKind::Capacitor);
    // The value is 0.001 pF; with no smaller prefix and two decimals it prints as 0.00pF.
    capacitor.setValue(1e-15); // below the p range
    circuit.setName(8, "C8");
    circuit.markDeleted(9);

    const std::string expected = "Edges\r\n"
                                 "No. of Nodes  12\r\n"
                                 "No of Components   9\r\n"
                                 "Output Node   2\r\n"
                                 "\r\nComponent 1 has been deleted\r\n"
                                 "\r\nComponent 2 has been deleted\r\n"
                                 "\r\nComponent 3 has been deleted\r\n"
                                 "\r\nComponent 4 has been deleted\r\n"
                                 "\r\nComponent 5 has been deleted\r\n"
                                 "\r\nComponent   6 ...... G1\r\n"
                                 "SOURCE -5.00mA\r\n"
                                 "From node  12  To node  0  \r\n"
                                 "+ Control Node100\r\n"
                                 "- Control Node  0\r\n"
                                 "\r\nComponent   7 ...... R7\r\n"
                                 "RESISTOR 4.70k ohms\r\n"
                                 "From node   1  To node  2  \r\n"
                                 "\r\nComponent   8 ...... C8\r\n"
                                 "CAPACITOR 0.00pF\r\n"
                                 "From node   0  To node  0  \r\n"
                                 "\r\nComponent 9 has been deleted\r\n";
    EXPECT_EQ(ListingText(circuit), expected);

    // The tolerance text ends the (last) value line.
    circuit.settings.toleranceEntries = true;
    // Works on the circuit already listed, so the tolerance setting and this value are what
    // changed since the first listing.
    resistor.setTolerance(5);
    const std::string listed = ListingText(circuit);
    EXPECT_NE(listed.find("RESISTOR 4.70k ohms    5.00 %\r\nFrom node   1"), std::string::npos)
        << listed;
    // A tolerance of 0 is printed as well; once the setting is on, the text does not depend on the
    // value.
    EXPECT_NE(listed.find("SOURCE -5.00mA    0.00 %\r\n"), std::string::npos) << listed;
}

TEST(CircuitListing, AKindWithoutLinesOfItsOwnListsFromAndToNodes) {
    // A live empty slot and a kind from a newer program: no value line, the
    // node line of a resistor.
    Circuit circuit;
    circuit.description = "Others";
    circuit.nodeCount = 3;
    circuit.outputNode = 2;
    circuit.componentCount = 2;
    circuit.entry(1).setKind(ComponentKind::EmptySlot);
    circuit.entry(1).setFromNode(3);
    // The kind is written as a raw byte of the record, because setKind takes a ComponentKind.
    circuit.entry(2).bytes()[13] = 11;
    circuit.entry(2).setToNode(1);
    // Entry 1 stays without a name, so its heading ends in the space after the dots.
    circuit.setName(2, "Z2");
    EXPECT_EQ(ListingText(circuit), "Others\r\n"
                                    "No. of Nodes   3\r\n"
                                    "No of Components   2\r\n"
                                    "Output Node   2\r\n"
                                    "\r\nComponent   1 ...... \r\n"
                                    "\r\n"
                                    "From node   3  To node  0  \r\n"
                                    "\r\nComponent   2 ...... Z2\r\n"
                                    "\r\n"
                                    "From node   0  To node  1  \r\n");
}

// The component is there, but with no nodes set even the header lines are left out.
TEST(CircuitListing, NothingWithoutNodes) {
    Circuit circuit;
    circuit.componentCount = 1;
    circuit.entry(1).setKind(ComponentKind::Resistor);
    EXPECT_EQ(ListingText(circuit), "");
}

// Records the pauses: how many component headings had been written at each.
class PausingSink : public TextSink {
  public:
    explicit PausingSink(bool pauses) : pauses_(pauses) {}
    // A line may arrive in several pieces, so the text is gathered until endLine judges it as a
    // whole.
    void write(std::string_view text) override { current_ += text; }
    void endLine() override {
        // Headings of live and deleted components both start this way. The header's "No of
        // Components" does not, and so is not counted.
        if (current_.starts_with("Component ")) ++entries_;
        current_.clear();
    }
    bool pausePage() override {
        pausedAfter_.push_back(entries_);
        // True says that the pause took place, and the listing then restarts its count; false
        // leaves the count standing.
        return pauses_;
    }
    const std::vector<int>& pausedAfter() const { return pausedAfter_; }

  private:
    bool pauses_;
    std::string current_;
    int entries_ = 0;
    std::vector<int> pausedAfter_;
};

// Identical entries of five lines each, which makes the places of the pauses easy to work out.
Circuit ThirtyResistors() {
    Circuit circuit;
    circuit.description = "Thirty";
    circuit.nodeCount = 2;
    circuit.outputNode = 2;
    circuit.componentCount = 30;
    for (int i = 1; i <= 30; ++i) {
        circuit.entry(i).setKind(ComponentKind::Resistor);
        circuit.entry(i).setValue(1000);
        circuit.entry(i).setFromNode(1);
        circuit.entry(i).setToNode(2);
        circuit.setName(i, "R" + std::to_string(i));
    }
    return circuit;
}

// A pause is due once the count reaches 20: 4 + 4 * 5 = 24 after the fourth resistor, then 1 + 4 *
// 5 = 21 after each further four. The two resistors after the 28th bring it to 11, so the listing
// ends without another pause.
TEST(CircuitListing, PagesBreakEveryFourResistorsOnTheScreen) {
    PausingSink screen(true);
    ListCircuit(ThirtyResistors(), screen);
    // 4 after the header, 5 for each resistor, back to 1 after each pause.
    EXPECT_EQ(screen.pausedAfter(), (std::vector<int>{4, 8, 12, 16, 20, 24, 28}));
}

TEST(CircuitListing, APauseThatDoesNotWaitKeepsTheCount) {
    PausingSink printer(false);
    ListCircuit(ThirtyResistors(), printer);
    // Once 20 is reached the count stays there: a call before and after every entry.
    std::vector<int> expected{4};
    // Entry 5 adds 4 and 5, entry 6 adds 5 and 6, and so on to 29 and 30.
    for (int i = 5; i <= 30; ++i) {
        expected.push_back(i - 1);
        expected.push_back(i);
    }
    EXPECT_EQ(printer.pausedAfter(), expected);
}

TEST(CircuitListing, LineCountsOfEveryKindSteerThePauses) {
    // ALL_KINDS adds 4 for the header, then per entry: R 5, C 5, L 5, FET 8 (= 27:
    // pause), R 5, transistor 9, R 5 (= 20: pause), deleted 2, opamp 8, R 5, R 5
    // (= 21: pause), source 7, R 5, transformer 7 (= 20: pause), line 4.
    const auto result = ReadCircuitFile(Fixture("ALL_KINDS.CIR"));
    ASSERT_TRUE(std::holds_alternative<Circuit>(result));
    PausingSink screen(true);
    ListCircuit(std::get<Circuit>(result), screen);
    // Deleted entries count as headings too, so these are component numbers. The pauses after 7
    // and 14 come at exactly 20, which shows that the limit itself is enough.
    EXPECT_EQ(screen.pausedAfter(), (std::vector<int>{4, 7, 11, 14}));
}

} // namespace
} // namespace nodlux
