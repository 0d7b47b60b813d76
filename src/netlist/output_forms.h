#pragma once
// The node voltages a netlist asks for: the .print, .plot, .probe, .save,
// .meas and .graph lines (with or without the analysis word) and the plot,
// print and wrdata commands of a .control block, read for v(n), v(n,0),
// v(n,gnd), vdb vm vp vr vi vph, |v(n)|, and db(n) or log(n) of a vector
// named after its node. Takes a statement, gives what it asks for in order.
#include <string>
#include <string_view>
#include <vector>

namespace nodlux::netlist {

struct AskedOutput {
    std::string node;      // lower case, as the statement writes it
    std::string reference; // the other node of v(a,b) when it is not ground
    std::string form;      // "v(8)", as written
};

// Whether a statement's first word (lower case) is one that asks for
// outputs; control: a command of a .control block.
bool AsksForOutputs(std::string_view word, bool control);

// The voltages that the text after the statement's first word asks for.
std::vector<AskedOutput> AskedOutputs(std::string_view text);

} // namespace nodlux::netlist
