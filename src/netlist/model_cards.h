#pragma once
// .model cards and .temp as the import reads them: a card's name, its type
// word and its parameters ("+" continuations joined by the statement reader,
// with or without parentheses, names in any case, values as a netlist writes
// them), kept with the subcircuit instance that defines it; the devices find
// their models here (netlist/device_expansion.h).
#include "devices/dc_circuit.h"
#include "netlist/element_kinds.h"
#include "netlist/expression.h"
#include "netlist/messages.h"
#include "netlist/statements.h"

#include <optional>
#include <string>
#include <vector>

namespace nodlux::netlist {

struct NetlistModel {
    ModelCard card;   // name and type in lower case, parameter names in lower case
    std::string path; // the instance that defines it, lower case; "" at the top level
    std::string where;
};

// A .model statement read in scope, or empty after an error.
std::optional<NetlistModel> ReadModelCard(const Statement& statement, const Scope& scope,
                                          const std::string& path, Messages& messages);

// The model a device at path names: the innermost instance's first, then
// those around it; null when none is defined.
const NetlistModel* FindModel(const std::vector<NetlistModel>& models, const std::string& name,
                              const std::string& path);

// R, C and L elements that name a model (R, RES; C, CAP; L, IND) take its
// scale factor (R, C or L, 1 when not given); a model not defined, of another
// type, or that the value times its factor does not fit a record is an
// error, and its other parameters are named in a warning.
void ApplyPassiveModels(std::vector<Element>& elements, const std::vector<NetlistModel>& models,
                        Messages& messages);

// A .temp line's temperature in degrees Celsius, or empty after an error.
std::optional<double> ReadTemperature(const Statement& statement, const Scope& scope,
                                      Messages& messages);

} // namespace nodlux::netlist
