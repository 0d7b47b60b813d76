/*
 * Turns a result store into CSV text: a header line, then a line for each frequency point. The
 * columns are chosen once from what the run computed, as descriptors that point at the stored
 * arrays, and the header and the rows loop over that same list, so names and cells stay aligned.
 * The string form runs the stream form into a string stream, so the two give the same text.
 */
#include "output/csv_writer.h"

#include "output/number_format.h"

#include <cmath>
#include <sstream>
#include <vector>

namespace nodlux {

namespace {

struct Column {
    const char* name;
    const LimitPair* values;
    // The values whose marker leaves this column's cell empty: its own, or
    // for the second part of an impedance those of the first part.
    const LimitPair* definedBy;
    bool firstPointUndefined = false; // the delay
};

// The list holds pointers into s and groupDelay, not copies, so both must outlive it. The order of
// the entries is the order of the columns in the output.
std::vector<Column> Columns(const ResultStore& s, const LimitPair& groupDelay) {
    std::vector<Column> columns{{"gain_db", &s.magnitude, &s.magnitude},
                                {"phase_deg", &s.phase, &s.phase},
                                {"delay_s", &s.delay, &s.delay, true},
                                {"group_delay_s", &groupDelay, &groupDelay, true}};
    if (s.impedancesComputed) {
        const bool polar = s.impedanceFormat == ImpedanceFormat::Polar;
        columns.push_back({polar ? "zin_mag_ohm" : "zin_re_ohm", &s.zinP, &s.zinP});
        // The second part has zinP as definedBy, so a marker there empties both cells of the
        // impedance even when zinQ holds a plain number.
        columns.push_back({polar ? "zin_phase_deg" : "zin_im_ohm", &s.zinQ, &s.zinP});
        columns.push_back({polar ? "zout_mag_ohm" : "zout_re_ohm", &s.zoutP, &s.zoutP});
        columns.push_back({polar ? "zout_phase_deg" : "zout_im_ohm", &s.zoutQ, &s.zoutP});
    }
    if (s.returnLossComputed) {
        columns.push_back({"input_rl_db", &s.inputRl, &s.inputRl});
        columns.push_back({"output_rl_db", &s.outputRl, &s.outputRl});
        columns.push_back({"input_vswr", &s.inputVswr, &s.inputVswr});
        columns.push_back({"output_vswr", &s.outputVswr, &s.outputVswr});
    }
    return columns;
}

std::string Cell(double value, double definedBy, bool undefined) {
    // One true test is enough to empty the cell. The caller has already written the comma, so the
    // row keeps its number of fields. Infinities and NaN come out empty too.
    if (undefined || definedBy == kOverflowMarker || value == kOverflowMarker ||
        !std::isfinite(value))
        return {};
    return ShortestText(value);
}

} // namespace

std::string CsvText(const ResultStore& store, LineEnd lineEnd) {
    std::ostringstream out;
    WriteCsv(out, store, lineEnd);
    return std::move(out).str();
}

void WriteCsv(std::ostream& out, const ResultStore& store, LineEnd lineEnd) {
    const char* const end = lineEnd == LineEnd::CrLf ? "\r\n" : "\n";
    const bool tolerance = store.tolerancePasses > 1;
    const LimitPair groupDelay = GroupDelay(store);
    const std::vector<Column> columns = Columns(store, groupDelay);

    std::string text = "frequency_hz";
    for (const Column& c : columns) {
        if (tolerance) {
            text += std::string(",") + c.name + "_upper," + c.name + "_lower";
        } else {
            text += std::string(",") + c.name;
        }
    }
    const bool choices = !store.choices.isDefault();
    // The same for the whole run, so it is built once, with its leading comma, and is empty
    // exactly when the header gets no such columns.
    const std::string choiceCells = choices ? "," + std::string(ModelsWord(store.choices.models)) +
                                                  "," + std::string(DrawsWord(store.choices.draws))
                                            : std::string();
    if (choices) text += ",models,draws";
    text += end;
    out << text;

    for (int point = 1; point <= store.pointCount; ++point) {
        // Points count from 1, so element 0 of the stored arrays is not read here.
        const auto k = static_cast<std::size_t>(point);
        text = Cell(store.frequency[k], 0, false);
        for (const Column& c : columns) {
            const bool undefined = c.firstPointUndefined && point == 1;
            text += ',';
            text += Cell(c.values->upper[k], c.definedBy->upper[k], undefined);
            if (!tolerance) continue;
            text += ',';
            text += Cell(c.values->lower[k], c.definedBy->lower[k], undefined);
        }
        text += choiceCells;
        text += end;
        out << text;
    }
}

} // namespace nodlux
