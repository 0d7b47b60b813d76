/*
 * Formats the outcome of a yield run, as readable tables sent line by line to a TextSink and as
 * CSV text returned whole. Range number r links everything: the same index picks the mask's range,
 * the nominal margin, the spread shares and the value sensitivities, so the mask must be the one
 * the run was made with. A margin below 0 is a failure, and its step is an index into the run's
 * frequencies. WorstPass chooses the pass whose frequency both the yield table and the spread
 * ranking quote, which keeps the two in agreement. The reports format numbers for reading, while
 * the CSV functions write full-precision numbers.
 */
#include "output/yield_report.h"

#include "output/number_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace nodlux {

namespace {

// The drawn values a range's ranking names; the rest are counted.
constexpr std::size_t kRankedShown = 10;

// For formats that take a single double; snprintf cuts a result longer than 63 characters instead
// of overrunning the buffer.
std::string Printf(const char* format, double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, v);
    return buffer;
}

// Text already at or over the width is returned whole, so a long range description pushes its row
// to the right and loses nothing. Width counts bytes.
std::string Padded(std::string text, std::size_t width, bool right = false) {
    if (text.size() >= width) return text;
    const std::string pad(width - text.size(), ' ');
    return right ? pad + text : text + pad;
}

// Infinity and NaN both read "undefined".
std::string MarginText(double margin) {
    if (!std::isfinite(margin)) return "undefined";
    return Printf("%.4g", margin);
}

// The separating space is part of the result, so callers append it directly and a quantity without
// a unit leaves no trailing blank.
std::string UnitText(const MaskRange& range) {
    const std::string_view unit = MaskQuantityUnit(range.quantity);
    return unit.empty() ? std::string() : " " + std::string(unit);
}

// "the gain at 10.0 MHz"
std::string QuantityAt(const MaskRange& range, double hertz) {
    std::string word(MaskQuantityWord(range.quantity));
    for (char& c : word)
        if (c == '_') c = ' ';
    return "the " + word + " at " + HertzText(hertz);
}

// "  R1          -2.5167e-02  -1.3515e-01": one value's sensitivities, in
// line (whose space is kept from row to row).
void WriteSensitivityRow(TextSink& sink, const ValueSensitivity& v, std::string& line) {
    // Each number takes a space and 12 right-aligned characters, which puts the columns under the
    // "dB / %" and "deg / %" headings the callers write. The space is added apart from the padding
    // so that even an overlong number stays separated.
    constexpr std::size_t kLabel = 10, kNumber = 12;
    line.assign("  ");
    line += v.label;
    if (v.label.size() < kLabel) line.append(kLabel - v.label.size(), ' ');
    for (const double number : {v.gainDb, v.phaseDeg}) {
        const std::string text = Scientific(number, 4);
        line += ' ';
        if (text.size() < kNumber) line.append(kNumber - text.size(), ' ');
        line += text;
    }
    sink.line(line);
}

// Quotes are added only where a comma, a quote or a line feed needs them, and inner quotes are
// doubled: a "b", c becomes "a ""b"", c".
std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// A margin without a finite value leaves its field empty, so a reader of the column meets no word
// among the numbers.
std::string CsvNumber(double v) {
    return std::isfinite(v) ? ShortestText(v) : std::string();
}

} // namespace

std::string HertzText(double hertz) {
    static constexpr struct {
        double scale;
        const char* unit;
    } kUnits[] = {{1e9, " GHz"}, {1e6, " MHz"}, {1e3, " kHz"}};
    // The units run from largest to smallest and the first that fits wins: 3981000 is below 1e9
    // but not below 1e6, giving "3.981 MHz". Anything under 1000, 0 included, stays in Hz.
    for (const auto& unit : kUnits)
        if (std::abs(hertz) >= unit.scale) return Printf("%.4g", hertz / unit.scale) + unit.unit;
    return Printf("%.4g", hertz) + " Hz";
}

int WorstPass(const YieldResult& result, int range) {
    int worst = -1;
    // The strict comparison keeps the earliest pass on a tie: margins 0.5, -0.2, -0.2 give index
    // 1. The index counts from 0, while the CSV files number passes from 1.
    for (int pass = 0; pass < result.passCount; ++pass)
        if (worst < 0 || result.margin(pass, range).margin < result.margin(worst, range).margin)
            worst = pass;
    return worst;
}

// Needs a run with at least one pass: passCount is a divisor, and WorstPass's answer is used as an
// index.
void WriteYieldReport(TextSink& sink, const YieldResult& result, const Mask& mask,
                      const YieldReportNames& names) {
    if (!result.nominalMet()) {
        for (int r = 0; r < result.rangeCount; ++r) {
            const RangeMargin& m = result.nominal[static_cast<std::size_t>(r)];
            // A margin of exactly 0 still meets the mask. Every failing range is listed, not just
            // the first.
            if (m.margin >= 0) continue;
            const MaskRange& range = mask.ranges[static_cast<std::size_t>(r)];
            sink.line("The nominal circuit fails the mask: " + MaskRangeText(range) + " (line " +
                      std::to_string(range.line) + "),");
            sink.line("  its margin " + MarginText(m.margin) + UnitText(range) + " at " +
                      HertzText(result.frequencies[static_cast<std::size_t>(m.step)]));
        }
    }
    sink.line("Yield of " + names.circuit + " against " + names.mask + ", " +
              std::to_string(result.passCount) + " passes");
    sink.line("Per-circuit draws: every pass one built circuit, whatever the settings say");
    const int met = result.metCount();
    const Interval interval = WilsonInterval(met, result.passCount);
    // Multiplying by 100.0 first makes the division one of doubles: 187 of 200 gives "93.50 %",
    // where whole numbers would give 0.
    sink.line("Yield: " + std::to_string(met) + " of " + std::to_string(result.passCount) +
              " passes meet the mask, " + Printf("%.2f", 100.0 * met / result.passCount) + " %");
    // The interval's ends are fractions from 0 to 1, hence the factor 100.
    sink.line("  (95 % interval " + Printf("%.2f", 100 * interval.low) + " % to " +
              Printf("%.2f", 100 * interval.high) + " %, Wilson)");
    sink.line("");
    sink.line("Line  Range                         Failing  Worst margin  at         Nominal");
    for (int r = 0; r < result.rangeCount; ++r) {
        const MaskRange& range = mask.ranges[static_cast<std::size_t>(r)];
        int failing = 0;
        // Counted for each range on its own, so a pass that fails two ranges appears in both rows
        // and the column can add up to more than the number of failing passes.
        for (int pass = 0; pass < result.passCount; ++pass)
            failing += result.margin(pass, r).margin < 0 ? 1 : 0;
        const int worst = WorstPass(result, r);
        const RangeMargin& w = result.margin(worst, r);
        const RangeMargin& nominal = result.nominal[static_cast<std::size_t>(r)];
        // The widths match the heading line above; a change to one needs the same change in the
        // other.
        sink.line(Padded(std::to_string(range.line), 4, true) + "  " +
                  Padded(MaskRangeText(range), 28) + " " +
                  Padded(std::to_string(failing), 8, true) + "  " +
                  Padded(MarginText(w.margin) + UnitText(range), 12, true) + "  " +
                  Padded(HertzText(result.frequencies[static_cast<std::size_t>(w.step)]), 10) +
                  " " + Padded(MarginText(nominal.margin), 8, true));
    }
}

void WriteSensitivityReport(TextSink& sink, const YieldResult& result, const Mask& mask,
                            const std::vector<std::vector<SpreadShare>>& shares,
                            const std::vector<RangeSensitivities>& values) {
    // Without shares this part is left out and only the value sensitivities follow. When there are
    // shares, each range needs an entry, which may be an empty list.
    if (!shares.empty()) {
        sink.line("");
        sink.line("Which drawn value drives each range (share of the spread across the passes):");
        for (int r = 0; r < result.rangeCount; ++r) {
            const MaskRange& range = mask.ranges[static_cast<std::size_t>(r)];
            const int worst = WorstPass(result, r);
            // The frequency at which the range's worst pass has its smallest margin, the same one
            // the yield table shows under "at".
            const double hertz =
                result.frequencies[static_cast<std::size_t>(result.margin(worst, r).step)];
            sink.line(MaskRangeText(range) + " (line " + std::to_string(range.line) + "):");
            const auto& ranked = shares[static_cast<std::size_t>(r)];
            if (ranked.empty()) sink.line("  no component has a tolerance");
            const std::size_t shown = std::min(ranked.size(), kRankedShown);
            for (std::size_t i = 0; i < shown; ++i)
                sink.line("  " + result.drawn[static_cast<std::size_t>(ranked[i].component)].name +
                          " explains " + Printf("%.1f", 100 * ranked[i].share) +
                          " % of the spread of " + QuantityAt(range, hertz));
            // Relies on the list running from the largest share down: the first one not shown then
            // bounds the rest. With 14 values, 10 are named and the line says "4 more", with the
            // eleventh's share as the limit.
            if (ranked.size() > shown)
                sink.line("  " + std::to_string(ranked.size() - shown) + " more, each explaining " +
                          Printf("%.1f", 100 * ranked[shown].share) + " % or less");
        }
    }
    sink.line("");
    sink.line("Sensitivity of the nominal circuit, per 1 % of each value:");
    for (std::size_t r = 0; r < values.size(); ++r) {
        const MaskRange& range = mask.ranges[r];
        sink.line(MaskRangeText(range) + ", at its worst frequency, " + HertzText(values[r].hertz) +
                  ":");
        sink.line("  Value            dB / %      deg / %");
        // One buffer serves all rows of the range, as WriteSensitivityRow overwrites it each time.
        std::string line;
        for (const ValueSensitivity& v : values[r].values) WriteSensitivityRow(sink, v, line);
    }
}

void WriteSweepSensitivities(TextSink& sink, const std::vector<double>& frequencies,
                             SensitivitySweep& sensitivities) {
    sink.line("Sensitivity of the gain and the phase, per 1 % of each value:");
    std::string line;
    for (const double hertz : frequencies) {
        sink.line("");
        sink.line("At " + HertzText(hertz) + ":");
        sink.line("  Value            dB / %      deg / %");
        // The sweep is asked for one frequency at a time, between the lines, so earlier points are
        // already written while later ones are worked out.
        for (const ValueSensitivity& v : sensitivities.at(hertz))
            WriteSensitivityRow(sink, v, line);
    }
}

std::string YieldPassesCsv(const YieldResult& result, const Mask& mask) {
    std::string text = "pass,met,worst_margin,worst_range,failed_range";
    for (int r = 0; r < result.rangeCount; ++r)
        text += ",margin_line_" + std::to_string(mask.ranges[static_cast<std::size_t>(r)].line);
    text += '\n';
    for (int pass = 0; pass < result.passCount; ++pass) {
        // This looks across the ranges of one pass, where WorstPass looks across the passes of one
        // range. The first range wins a tie.
        int worst = 0;
        for (int r = 1; r < result.rangeCount; ++r)
            if (result.margin(pass, r).margin < result.margin(pass, worst).margin) worst = r;
        // The first failed range need not be the worst: with margins -0.1 and -3, failed_range
        // names the first and worst_range the second. A negative index means that the pass meets
        // the mask.
        const int failed = result.firstFailed(pass);
        text += std::to_string(pass + 1) + (failed < 0 ? ",1," : ",0,");
        if (result.rangeCount > 0) {
            text += CsvNumber(result.margin(pass, worst).margin) + "," +
                    CsvField(MaskRangeText(mask.ranges[static_cast<std::size_t>(worst)]));
        } else {
            // With no ranges both worst fields are empty, but their comma stays so that the row
            // still has the heading's five fields.
            text += ",";
        }
        text += ",";
        if (failed >= 0)
            text += CsvField(MaskRangeText(mask.ranges[static_cast<std::size_t>(failed)]));
        for (int r = 0; r < result.rangeCount; ++r)
            text += "," + CsvNumber(result.margin(pass, r).margin);
        text += '\n';
    }
    return text;
}

std::string YieldDrawsCsv(const YieldResult& result) {
    std::string text = "pass";
    for (const DrawnComponent& c : result.drawn) text += "," + CsvField(c.name);
    text += '\n';
    const std::size_t n = result.drawn.size();
    // The draws must fill a full table of passes by components. If they do not, as when the run
    // kept none, the result is the heading row alone.
    if (result.draws.size() != static_cast<std::size_t>(result.passCount) * n) return text;
    for (int pass = 0; pass < result.passCount; ++pass) {
        text += std::to_string(pass + 1);
        // The draws lie in one flat array, pass after pass: with 3 components, component 1 of pass
        // 2 (both from 0) is element 2 * 3 + 1 = 7.
        for (std::size_t c = 0; c < n; ++c)
            text += "," + ShortestText(result.draws[static_cast<std::size_t>(pass) * n + c]);
        text += '\n';
    }
    return text;
}

} // namespace nodlux
