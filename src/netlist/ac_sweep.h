#pragma once
// The sweep of a netlist's .ac line, as the sweep form holds it. Takes the
// line's statement and words; gives the sweep, or puts the reason there is
// none among the import's errors.
#include "netlist/expression.h"
#include "netlist/spice_netlist.h"
#include "netlist/statements.h"

#include <optional>
#include <string>
#include <vector>

namespace nodlux::netlist {

// .ac lin|dec|oct N F1 F2, its numbers evaluated in scope; warnings and
// errors go to result's.
std::optional<NetlistSweep> ReadSweep(const Statement& statement,
                                      const std::vector<std::string>& words, const Scope& scope,
                                      NetlistImport& result);

} // namespace nodlux::netlist
