/*
 * Takes the netlist builder apart and calls its phases by hand, each on the result of the one
 * before: choose the input and output, take out the load reference, fold shunts, number the nodes,
 * check the limits and build the records. Elements are made directly, without parsing a netlist.
 * Errors gather in a Messages object that the phases share, so one run can report several of them.
 */
#include "netlist/builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nodlux {
namespace {

using netlist::Element;
using netlist::Messages;

Element Made(char letter, const std::string& name, std::vector<std::string> nodes,
             double value = 0) {
    Element element;
    element.kind = netlist::FindElementKind(letter);
    element.name = name;
    element.subject = {"line 1", name, ""};
    element.nodes = std::move(nodes);
    element.value = value;
    // Only a voltage source gets an AC value here, which makes it the element that can be chosen
    // as the input.
    element.hasAc = letter == 'v';
    return element;
}

std::vector<std::string> Names(const std::vector<Element>& elements) {
    std::vector<std::string> names;
    for (const Element& element : elements) names.push_back(element.name);
    return names;
}

// A deck in this program's form: its load reference and the model's shunt
// across the inductor, beside a 1E8 ohm resistor across nothing of the kind.
std::vector<Element> OwnDeck() {
    // RP1 lists its nodes as 2, 3 where L1 has 3, 2, so recognising the shunt must not depend on
    // the order of the nodes. RX has the same value but goes to ground and must stay.
    return {Made('v', "V1", {"1", "0"}),       Made('r', "R1", {"1", "3"}, 1e3),
            Made('r', "RX", {"3", "0"}, 1e8),  Made('l', "L1", {"3", "2"}, 1e-3),
            Made('r', "RP1", {"2", "3"}, 1e8), Made('r', "RLOADREF", {"2", "0"}, 600),
            Made('c', "C1", {"2", "0"}, 1e-9)};
}

TEST(NetlistBuilder, EachPhaseGivesItsPiece) {
    Messages messages;
    const std::vector<Element> elements = OwnDeck();
    const netlist::Input input = netlist::ChooseInput(elements, {}, messages);
    EXPECT_EQ(input.node, "1");
    // The input points into the vector it was chosen from, so elements must outlive it and must
    // not be resized meanwhile.
    EXPECT_EQ(input.source, &elements[0]);
    EXPECT_EQ(netlist::ChooseOutput(elements, {}, {}, input, messages).node, "2");
    const std::vector<netlist::FlatNetlist::Printed> lines = {{{"1", "", "v(1)"}, "line 4"},
                                                              {{"3", "", "vdb(3)"}, "line 5"}};
    const netlist::OutputChoice printed =
        netlist::ChooseOutput(elements, {}, lines, input, messages);
    // Of the two printed voltages v(1) is at the input node, and the choice falls on vdb(3).
    EXPECT_EQ(printed.node, "3");
    EXPECT_EQ(printed.from, "vdb(3) at line 5");
    EXPECT_TRUE(netlist::IsOwnDeck(elements));

    netlist::LoadReference load = netlist::TakeLoadReference(elements, {}, "2");
    // V1 is gone along with RLOADREF: the source is no component of the circuit.
    EXPECT_EQ(Names(load.components), (std::vector<std::string>{"R1", "RX", "L1", "RP1", "C1"}));
    EXPECT_EQ(load.reference.ohms, 600);
    EXPECT_EQ(load.reference.origin, TerminationOrigin::Netlist);
    NetlistImportOptions options;
    // With a load given in the options, RLOADREF is not taken as the reference and stays an
    // ordinary resistor.
    options.loadR = 50;
    EXPECT_EQ(Names(netlist::TakeLoadReference(elements, options, "2").components),
              (std::vector<std::string>{"R1", "RX", "L1", "RP1", "RLOADREF", "C1"}));

    const std::vector<Element> components = netlist::FoldBackShunts(std::move(load.components));
    EXPECT_EQ(Names(components), (std::vector<std::string>{"R1", "RX", "L1", "C1"}));

    // A deck of this program's keeps its numbers; any other is numbered in order.
    const netlist::NodeNumbers kept = netlist::NumberNodes(components, "1", "2", true);
    EXPECT_EQ(kept.numbers,
              (std::map<std::string, int, std::less<>>{{"1", 1}, {"2", 2}, {"3", 3}}));
    const netlist::NodeNumbers ordered = netlist::NumberNodes(components, "1", "2", false);
    // Numbers follow first use: R1 brings 1 and 3, which become 1 and 2, then L1 brings 2, which
    // becomes 3. Ground is not in the map.
    EXPECT_EQ(ordered.numbers,
              (std::map<std::string, int, std::less<>>{{"1", 1}, {"2", 3}, {"3", 2}}));
    EXPECT_EQ(ordered.count, 3);
    EXPECT_TRUE(ordered.inputUsed);

    netlist::CheckLimits(components, kept, "1", "2", 600, 50, messages);
    EXPECT_EQ(messages.errorCount(), 0u);
    const netlist::Records records = netlist::BuildRecords(components, kept, "Own deck");
    EXPECT_EQ(records.circuit.description, "Own deck");
    EXPECT_EQ(records.circuit.componentCount, 4);
    // Entries count from 1, so after R1 and RX the inductor is the third.
    EXPECT_EQ(records.circuit.entry(3).kind(), ComponentKind::Inductor);
    EXPECT_EQ(records.circuit.entry(3).fromNode(), 3);
    EXPECT_EQ(records.circuit.entry(3).toNode(), 2);
    EXPECT_TRUE(records.renamed.empty());
}

TEST(NetlistBuilder, TheReferencesAndTheLimitsSayWhatIsWrong) {
    Messages messages;
    netlist::Scope parameters;
    parameters.set("nodlux_source", "-5");
    const netlist::Reference source = netlist::ChooseSourceReference({}, parameters, messages);
    // A value that is refused still yields a usable reference, the default, so the later phases
    // can run and add their own messages.
    EXPECT_EQ(source.ohms, kDefaultSourceOhms);
    EXPECT_EQ(source.origin, TerminationOrigin::Default);

    std::vector<Element> many;
    // 101 resistors in a chain join n1 to n102, which is 102 nodes. Neither in nor none is among
    // them, and the count reported below is 103.
    for (int i = 1; i <= 101; ++i)
        many.push_back(Made('r', "R" + std::to_string(i),
                            {"n" + std::to_string(i), "n" + std::to_string(i + 1)}, 1));
    const netlist::NodeNumbers nodes = netlist::NumberNodes(many, "in", "none", false);
    netlist::CheckLimits(many, nodes, "in", "none", 0, 50, messages);
    NetlistImport result;
    // Hands the gathered messages to the result in the order they were raised, so the source
    // parameter comes first.
    messages.finish(result);
    EXPECT_EQ(result.errors,
              (std::vector<std::string>{".param nodlux_source=-5 is not a resistance above 0",
                                        "the output node none joins no component",
                                        "103 nodes, more than the 100 a circuit holds",
                                        "load reference 0 is not a resistance above 0"}));
}

} // namespace
} // namespace nodlux
