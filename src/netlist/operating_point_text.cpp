/*
 * Formats a solved operating point as a text table, as CSV, and as one-line notes about devices.
 * The table and the notes share one number format with SI prefixes, meant for reading, while the
 * CSV keeps plain numbers with more digits. Table and CSV go through the point in the same order:
 * nodes, then source currents, then devices with their currents, voltages and parameters.
 */
#include "netlist/operating_point_text.h"

#include "text/trim.h"

#include <cmath>
#include <cstdio>

namespace nodlux::netlist {

// The prefixes run from largest to smallest and the first one not above the magnitude is used:
// 0.0013807 with unit A passes 1 and stops at 1e-3, giving "1.3807 mA". The sign plays no part in
// the choice, as the magnitude is compared.
std::string EngineeringText(double value, const std::string& unit) {
    static constexpr struct {
        double scale;
        const char* prefix;
    } kPrefixes[] = {{1e12, "T"}, {1e9, "G"},  {1e6, "M"},  {1e3, "k"},   {1, ""},
                     {1e-3, "m"}, {1e-6, "u"}, {1e-9, "n"}, {1e-12, "p"}, {1e-15, "f"}};
    char buffer[48] = "";
    if (value == 0 || !std::isfinite(value)) {
        // An exact zero reads 0, of whichever sign the solution left it.
        std::snprintf(buffer, sizeof buffer, "%g %s", value == 0 ? 0.0 : value, unit.c_str());
        return buffer;
    }
    const double magnitude = std::fabs(value);
    // Below the smallest prefix the number is written without one, with an exponent.
    if (magnitude < 0.99995e-15) {
        std::snprintf(buffer, sizeof buffer, "%.5g %s", value, unit.c_str());
        return buffer;
    }
    for (const auto& p : kPrefixes) {
        // The factor allows for rounding to five digits: 0.999996 V reads "1 V", where a plain
        // comparison would pick the milli prefix and print "1000 mV".
        if (magnitude < p.scale * 0.99995) continue;
        std::snprintf(buffer, sizeof buffer, "%.5g %s%s", value / p.scale, p.prefix, unit.c_str());
        return buffer;
    }
    return buffer;
}

namespace {

// "name value" cells, as many to a line as fit in 76 characters after an
// indent of two: a line of 78, which the program's output window shows whole.
void AddCells(const std::vector<NamedValue>& values, std::vector<std::string>& lines) {
    std::string line;
    for (const NamedValue& value : values) {
        char cell[64];
        // Padding makes a cell at least 19 characters wide, so four cells of that width fill the
        // 76 exactly and a fifth starts a new line. A longer name or value widens its cell and
        // shifts the columns after it.
        std::snprintf(cell, sizeof cell, "%-5s %-13s", value.name.c_str(),
                      EngineeringText(value.value, value.unit).c_str());
        // A cell holds at most 63 characters, so the first one always fits an empty line and no
        // blank line is pushed here.
        if (line.size() + std::string_view(cell).size() > 76) {
            lines.push_back("  " + std::string(Trimmed(line)));
            line.clear();
        }
        line += cell;
    }
    // Writes the last, partly filled line; an empty list of values adds no line at all.
    if (!line.empty()) lines.push_back("  " + std::string(Trimmed(line)));
}

std::string MethodText(const OperatingPoint& point) {
    // Any method other than the two stepping ones is reported as Newton-Raphson.
    const char* method = point.method == SolutionMethod::GminStepping     ? "gmin stepping"
                         : point.method == SolutionMethod::SourceStepping ? "source stepping"
                                                                          : "Newton-Raphson";
    return std::string(method) + ", " + std::to_string(point.iterations) + " iterations";
}

std::string CsvNumber(double value) {
    char buffer[32];
    // A negative zero compares equal to 0 and is replaced, since it would print as "-0".
    std::snprintf(buffer, sizeof buffer, "%.12g", value == 0 ? 0.0 : value);
    return buffer;
}

// A CSV field: quoted when it holds a comma or a quote.
std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"") == std::string::npos) return text;
    std::string quoted = "\"";
    // A quote inside a quoted field is doubled: the text a"b,c becomes "a""b,c".
    for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

} // namespace

std::vector<std::string> OperatingPointLines(const OperatingPoint& point) {
    std::vector<std::string> lines;
    lines.push_back("DC operating point (" + MethodText(point) + ")");
    lines.emplace_back();
    lines.emplace_back("Node voltages");
    char line[96];
    // Index 0 gets no row. Voltages and nodeNames share their indices, so nodeNames must be at
    // least as long. With no voltages the loop does not run.
    for (std::size_t node = 1; node < point.voltages.size(); ++node) {
        // A long name pushes its value to the right, and snprintf cuts the row at 95 characters
        // rather than writing past the buffer.
        std::snprintf(line, sizeof line, "  %-24s %s", point.nodeNames[node].c_str(),
                      EngineeringText(point.voltages[node], "V").c_str());
        lines.emplace_back(line);
    }
    // The blank line and heading appear only when there is a source to list.
    if (!point.sourceCurrents.empty()) {
        lines.emplace_back();
        lines.emplace_back("Source currents (from + through the source to -)");
    }
    for (const SourceCurrent& source : point.sourceCurrents) {
        std::snprintf(line, sizeof line, "  %-24s %s", source.name.c_str(),
                      EngineeringText(source.current, "A").c_str());
        lines.emplace_back(line);
    }
    for (const DeviceReport& device : point.devices) {
        lines.emplace_back();
        lines.push_back(device.name + ": " + device.region);
        AddCells(device.currents, lines);
        AddCells(device.voltages, lines);
        AddCells(device.parameters, lines);
    }
    return lines;
}

std::string OperatingPointCsv(const OperatingPoint& point) {
    std::string csv = "section,name,quantity,value,unit\n";
    // Section and unit are written as they are, without quoting, so they must hold no comma or
    // quote.
    auto row = [&csv](const std::string& section, const std::string& name,
                      const std::string& quantity, const std::string& value,
                      const std::string& unit) {
        csv += section + "," + CsvField(name) + "," + CsvField(quantity) + "," + CsvField(value) +
               "," + unit + "\n";
    };
    for (std::size_t node = 1; node < point.voltages.size(); ++node)
        row("node", point.nodeNames[node], "v", CsvNumber(point.voltages[node]), "V");
    for (const SourceCurrent& source : point.sourceCurrents)
        row("source", source.name, "i", CsvNumber(source.current), "A");
    for (const DeviceReport& device : point.devices) {
        // The region is text, not a number, so it has a row of its own with an empty unit.
        row("device", device.name, "region", device.region, "");
        // The list holds pointers so that the three vectors are not copied.
        for (const auto* values : {&device.currents, &device.voltages, &device.parameters})
            for (const NamedValue& value : *values)
                row("device", device.name, value.name, CsvNumber(value.value), value.unit);
    }
    return csv;
}

std::string ParameterWarningText(const ParameterWarning& warning) {
    // The count of names sets the grammar throughout: one name gives "parameter XTB is" and
    // "models it", two give "parameters XTB, EG are" and "models them".
    std::string names;
    for (const std::string& name : warning.names) names += (names.empty() ? "" : ", ") + name;
    return warning.device + ": " + (warning.names.size() == 1 ? "parameter " : "parameters ") +
           names + (warning.names.size() == 1 ? " is" : " are") +
           " not modelled here; the results may differ from a simulator that models " +
           (warning.names.size() == 1 ? "it" : "them");
}

std::string DeviceSummary(const Subject& subject, const DeviceReport& report,
                          const std::vector<std::string>& became) {
    std::string text = subject.where + ": " + subject.name +
                       (subject.path.empty() ? "" : " in " + subject.path) + ": " + report.region;
    // Only currents and voltages go into this line; the small-signal parameters are left to the
    // table and the CSV.
    for (const auto* values : {&report.currents, &report.voltages})
        for (const NamedValue& value : *values)
            text += ", " + value.name + " " + EngineeringText(value.value, value.unit);
    // The names in became follow in the order given, each after a blank, as in "; as Q1rb Q1pi".
    text += "; as";
    for (const std::string& name : became) text += " " + name;
    return text;
}

} // namespace nodlux::netlist
