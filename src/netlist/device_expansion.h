#pragma once
// The builder's phase for semiconductor devices: the DC circuit of a flat
// netlist (capacitors open, inductors and lines shorted, K of no effect, E,
// F, G and H as they are, DC sources as given, the AC input source at its DC
// value), its operating point, and each device made the linear elements of
// its small-signal equivalent there (resistors, capacitors and VCCSs named
// after it, with internal nodes for its series resistances); the bias
// sources then leave the circuit, each with a note, a DC voltage source a
// short and a current source open. The sources that F and H read stay, as
// do E, F, H and K, for the equivalents. Takes the flat netlist; gives the
// elements the later phases build and what the import reports.
#include "devices/operating_point.h"
#include "netlist/flattener.h"
#include "netlist/messages.h"
#include "netlist/spice_netlist.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nodlux::netlist {

// The DC circuit of the elements, with the netlist's node names; empty
// after an error (a model not defined or of another type, a DC value that
// is not one, an F, H or K that names no source or inductor).
std::optional<DcCircuit> BuildDcCircuit(const FlatNetlist& flat, Messages& messages);

// The elements with every device as its equivalent and the bias sources
// gone; result gets the operating point and what each device became. With
// no device the elements are returned as they are (a bias source refused).
// After an error (no operating point, an element that has no equivalent
// here) there are none, and nothing is to be built.
std::optional<std::vector<Element>> ExpandDevices(FlatNetlist& flat,
                                                  const NetlistImportOptions& options,
                                                  Messages& messages, NetlistImport& result);

} // namespace nodlux::netlist
