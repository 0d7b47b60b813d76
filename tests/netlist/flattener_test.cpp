/*
 * Checks that Flatten turns statements with nested subcircuits into one flat list of elements with
 * full node names, evaluated values and instance paths. Text goes through ReadStatements and then
 * Flatten, with one Messages object collecting the complaints of both. Listed prints the elements
 * so that a whole netlist compares as one string.
 */
#include "netlist/flattener.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace nodlux {
namespace {

using netlist::Flatten;
using netlist::Messages;

// Each element as "NAME (path) nodes: value", one a line.
std::string Listed(const netlist::FlatNetlist& flat) {
    std::string text;
    for (const netlist::Element& element : flat.elements) {
        char value[32];
        std::snprintf(value, sizeof value, "%g", element.value);
        text += element.name + " (" + element.subject.path + ")";
        for (const std::string& node : element.nodes) text += " " + node;
        text += std::string(": ") + value + "\n";
    }
    return text;
}

// The name deck.cir is a label; the text comes from memory. The options are left at their
// defaults.
netlist::FlatNetlist FlattenText(const std::string& text, Messages& messages) {
    netlist::NetlistStatements read = netlist::ReadStatements(text, "deck.cir", messages);
    return Flatten(std::move(read.statements), {}, messages);
}

// With g=2, X1 passes r={2k*g}, giving 4000, while X2 passes nothing and gets the default 1k. C1
// is 1n*2 in both. Pins take the caller's node, so p inside X9 becomes x1.mid; a local node gets
// its instance path in front, and node 0 keeps its name at any depth.
TEST(NetlistFlattener, InstancesBecomeElementsWithTheirOwnNodesAndValues) {
    Messages messages;
    const netlist::FlatNetlist flat = FlattenText(
        "t\n.param g=2\n.subckt amp in out params: r=1k\nR1 in mid {r}\n.subckt inner p\n"
        "C1 p 0 {1n*g}\n.ends\nX9 mid inner\n.ends amp\nX1 a b amp r={2k*g}\nX2 b 0 amp\n"
        "V1 a 0 AC 1\n.print ac vdb(b)\n.ac dec 10 1 1k\n.ac lin 3 1 2\n",
        messages);
    // Nodes are named in lower case, messages' paths in upper case.
    EXPECT_EQ(Listed(flat), "R1 (X1) a x1.mid: 4000\n"
                            "C1 (X1.X9) x1.mid 0: 2e-09\n"
                            "R1 (X2) b x2.mid: 1000\n"
                            "C1 (X2.X9) x2.mid 0: 2e-09\n"
                            "V1 () a 0: 0\n");
    EXPECT_TRUE(flat.elements[4].hasAc);
    EXPECT_EQ(flat.elements[1].kind->record, ComponentKind::Capacitor);
    ASSERT_EQ(flat.printed.size(), 1u);
    EXPECT_EQ(flat.printed[0].asked.node, "b");
    EXPECT_EQ(flat.printed[0].where, "line 13");
    ASSERT_EQ(flat.sweeps.size(), 2u);
    // Both .ac lines are kept in order, as unread words; choosing and checking a sweep is not done
    // here.
    EXPECT_EQ(flat.sweeps[1].second, (std::vector<std::string>{".ac", "lin", "3", "1", "2"}));
    EXPECT_TRUE(flat.parameters.entries.contains("g"));
    EXPECT_EQ(messages.errorCount(), 0u);
}

// Z1 and W1 sit in a subcircuit used twice, so each is met twice but reported once, with the count
// of its instances. R1 has to survive in both modes.
TEST(NetlistFlattener, ElementsLeftOutOrRefusedAreNamed) {
    for (const bool skip : {false, true}) {
        SCOPED_TRACE(skip ? "left out" : "refused");
        Messages messages;
        netlist::NetlistStatements read = netlist::ReadStatements(
            "t\n.subckt s a\nZ1 a 0 0 zmod\nW1 a 0 x\n.ends\nX1 1 s\nX2 2 s\nR1 1 2 1k\n",
            "deck.cir", messages);
        NetlistImportOptions options;
        options.skipUnsupported = skip;
        const netlist::FlatNetlist flat = Flatten(std::move(read.statements), options, messages);
        EXPECT_EQ(Listed(flat), "R1 () 1 2: 1000\n");
        NetlistImport result;
        messages.finish(result);
        const std::vector<std::string> said = {
            std::string("line 3: Z1 in 2 instances: ") + (skip ? "left out: " : "") +
                "a MESFET with a model, a nonlinear device: no kind here takes it",
            std::string("line 4: W1 in 2 instances: ") + (skip ? "left out: " : "") +
                "element kind W has no kind here"};
        // The option moves the same two messages from the errors to the warnings, with "left out"
        // added, and takes them out of the unsupported count.
        EXPECT_EQ(skip ? result.warnings : result.errors, said);
        EXPECT_EQ(result.unsupportedCount, skip ? 0u : 2u);
    }
}

} // namespace
} // namespace nodlux
