#pragma once
// Building a device from its element of the DC circuit: the model card and
// the instance parameters read against its table, the internal nodes of its
// nonzero series resistances, or the reason it cannot be modelled.
#include "devices/dc_circuit.h"
#include "devices/device.h"

#include <memory>
#include <string>
#include <vector>

namespace nodlux {

// The nodes a device adds behind its series resistances, numbered after the
// circuit's own and named after the device ("Q1#base").
class InternalNodes {
  public:
    explicit InternalNodes(int firstNode) : next_(firstNode) {}
    int add(std::string name);
    int count() const { return next_; } // all nodes so far, the circuit's included
    const std::vector<std::string>& names() const { return names_; }

  private:
    int next_;
    std::vector<std::string> names_;
};

struct DeviceBuild {
    std::unique_ptr<Device> device;
    std::string error; // why the device cannot be modelled, when device is empty
    std::vector<std::string> unknownParameters; // upper-cased, model's then instance's
};

// Builds the device of a Diode, Bjt, Mosfet or Jfet element at the given temperature.
DeviceBuild BuildDevice(const DcElement& element, double kelvin, InternalNodes& nodes);

// The temperature a model card names by TNOM, in kelvin.
double NominalKelvin(double tnomCelsius);

} // namespace nodlux
