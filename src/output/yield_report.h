#pragma once
// The yield of a run against a mask as text (the batch command's output and
// the program's Yield table), and its per-pass and per-draw CSV files.
#include "analysis/sensitivity.h"
#include "analysis/yield_mask.h"
#include "analysis/yield_run.h"
#include "output/text_sink.h"

#include <string>
#include <string_view>
#include <vector>

namespace nodlux {

// "3.981 MHz", "100 Hz": a sweep point's frequency, four digits.
std::string HertzText(double hertz);

// What the report says besides the run: the circuit's and the mask's names.
struct YieldReportNames {
    std::string circuit;
    std::string mask;
};

// The nominal circuit's failure first when it fails, then the yield with its
// 95 % interval and one row per range: the passes failing it, the worst
// margin and where, and the nominal circuit's margin.
void WriteYieldReport(TextSink& sink, const YieldResult& result, const Mask& mask,
                      const YieldReportNames& names);

// The sensitivities of the report: the drawn values ranked by the share of
// each range's spread they explain (when the run kept its draws; the first
// ten, the rest counted), then the value sensitivities at each range's worst
// frequency.
struct RangeSensitivities {
    double hertz = 0; // the range's worst frequency over the passes
    std::vector<ValueSensitivity> values;
};
void WriteSensitivityReport(TextSink& sink, const YieldResult& result, const Mask& mask,
                            const std::vector<std::vector<SpreadShare>>& shares,
                            const std::vector<RangeSensitivities>& values);

// The value sensitivities at every point of a sweep, as analyse prints them,
// each point's worked out as it is written.
void WriteSweepSensitivities(TextSink& sink, const std::vector<double>& frequencies,
                             SensitivitySweep& sensitivities);

// The range and the pass where the range's worst margin over the passes is
// found (the first pass of the worst), or -1 when it has no pass.
int WorstPass(const YieldResult& result, int range);

// One row per pass: pass (from 1), met (1 or 0), worst_margin (the smallest
// margin over the ranges), worst_range, failed_range (the first range the
// pass fails, empty when it meets the mask), then each range's margin.
std::string YieldPassesCsv(const YieldResult& result, const Mask& mask);

// One row per pass: pass, then the value each drawn component took.
std::string YieldDrawsCsv(const YieldResult& result);

} // namespace nodlux
