#pragma once
// An operating point as people and scripts read it: node voltages, source
// currents and each device's terminal currents, region and small-signal
// parameters in ngspice's names and units, as a table of lines or as CSV;
// and the import's line for each device (its point and what it became).
#include "devices/operating_point.h"
#include "netlist/messages.h"

#include <string>
#include <vector>

namespace nodlux::netlist {

// 1.3807 mA, 645.42 mV, 52.938 mS: four or five significant digits and an
// SI prefix before the unit.
std::string EngineeringText(double value, const std::string& unit);

// The table, in lines of at most 80 characters.
std::vector<std::string> OperatingPointLines(const OperatingPoint& point);

// CSV with a header: section,name,quantity,value,unit; a device's region is
// a row of its own with the region as its value.
std::string OperatingPointCsv(const OperatingPoint& point);

// "Q1: model parameters XTB, EG are not modelled; ..."
std::string ParameterWarningText(const ParameterWarning& warning);

// "line 9: Q1: forward active, ic 1.3807 mA, vbe 645.42 mV; as Q1rb Q1pi ..."
std::string DeviceSummary(const Subject& subject, const DeviceReport& report,
                          const std::vector<std::string>& became);

} // namespace nodlux::netlist
