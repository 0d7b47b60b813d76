/*
 * Chooses the builder for a semiconductor element and hands out numbers for the extra nodes that
 * builder asks for. BuildDevice first matches the model's type word against the element kind, so a
 * mismatch comes back as an error with no device and no internal node added.
 */
#include "devices/device_build.h"

#include "devices/bjt.h"
#include "devices/diode.h"
#include "devices/jfet.h"
#include "devices/junction.h"
#include "devices/model_parameters.h"
#include "devices/mosfet.h"

#include <utility>

namespace nodlux {

// Names and numbers advance together: with firstNode 5 the first call stores names_[0] and returns
// 5, and count() becomes 6.
int InternalNodes::add(std::string name) {
    names_.push_back(std::move(name));
    return next_++;
}

double NominalKelvin(double tnomCelsius) {
    return tnomCelsius + kCelsiusToKelvin;
}

namespace {

// The model types each device letter takes.
bool TypeFits(DcElementKind kind, const std::string& type) {
    switch (kind) {
    case DcElementKind::Diode:
        return type == "D";
    case DcElementKind::Bjt:
        return type == "NPN" || type == "PNP";
    case DcElementKind::Mosfet:
        return type == "NMOS" || type == "PMOS";
    case DcElementKind::Jfet:
        return type == "NJF" || type == "PJF";
    default:
        return false;
    }
}

} // namespace

DeviceBuild BuildDevice(const DcElement& element, double kelvin, InternalNodes& nodes) {
    // Upper-casing lets a card say npn or NPN; the message keeps the card's own spelling.
    if (!TypeFits(element.kind, UpperCase(element.model.type))) {
        DeviceBuild build;
        build.error = "model " + element.model.name + " of type " + element.model.type +
                      " does not fit this device";
        return build;
    }
    switch (element.kind) {
    case DcElementKind::Diode:
        return BuildDiode(element, kelvin, nodes);
    case DcElementKind::Bjt:
        return BuildBjt(element, kelvin, nodes);
    case DcElementKind::Mosfet:
        return BuildMosfet(element, kelvin, nodes);
    case DcElementKind::Jfet:
        return BuildJfet(element, kelvin, nodes);
    default:
        break;
    }
    DeviceBuild build;
    build.error = "is no semiconductor device";
    return build;
}

} // namespace nodlux
