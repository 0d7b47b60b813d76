#pragma once
// The semiconductor elements (D, Q, M, J) and the DC bias sources as the
// import reads them: the words after a device's pins (its model's name, a
// BJT's substrate node, an area) and its instance parameters, and the DC
// value of a V or I source. The model is found, and the device solved at its
// operating point, by netlist/device_expansion.h.
#include "netlist/element_kinds.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nodlux::netlist {

// The words of a device's statement after its pins.
struct DeviceInstance {
    std::vector<std::string> words;             // those with no "=", in lower case
    std::vector<std::string> nodes;             // the same words as node names (a BJT's substrate)
    std::vector<std::optional<double>> numbers; // their values where they are values (an area)
    std::map<std::string, double> parameters;   // name=value, names in lower case
    std::string path;                           // the instance it is in, "" at the top level
};

// The positional words after pins, as words and as the nodes node makes of them.
DeviceInstance DeviceWords(const std::vector<std::string>& words, std::size_t pins,
                           const std::function<std::string(const std::string&)>& node,
                           const std::string& path);

// D, Q, M, J: evaluates the instance's values and adds the element.
void ReadDevice(const std::vector<std::string>& words, Element element, ElementReading& reading);

// A V or I source's DC value: "DC x", or a value before "AC", or the first
// value of a transient function (pulse(v1 ...), sin(vo ...)); 0 without one;
// reason gets why there is none.
double SourceDcValue(const std::vector<std::string>& words, const Scope& scope,
                     std::string& reason);

} // namespace nodlux::netlist
