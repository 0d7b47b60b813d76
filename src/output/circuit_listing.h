#pragma once
// The circuit as text: the header, then every table entry with its values in
// engineering notation and its nodes, for the screen or the printer.
#include "model/circuit.h"
#include "output/text_sink.h"

namespace nodlux {

// Writes the listing to the sink; nothing when the circuit has no nodes.
// Pages are broken with sink.pausePage() as lines are counted; a pause that
// really waited starts the count again. The description is the heading of
// the listing's section, shown again on every page of a sink that breaks
// pages; a stopped sink ends the listing. The description and the component
// and device names are written as PrintableText shows them.
void ListCircuit(const Circuit& circuit, TextSink& sink);

} // namespace nodlux
