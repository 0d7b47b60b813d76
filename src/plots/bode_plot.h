#pragma once
// The plot of a run's results: the panels asked for on one frequency axis,
// with the tolerance band and the nominal curve of a tolerance run, the
// marks, and the Smith chart of one side.
#include "analysis/result_store.h"
#include "analysis/yield_mask.h"
#include "model/circuit.h"
#include "plots/plot.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace nodlux {

enum class SmithSide { Input, Output };

struct PlotRequest {
    // Names of panels in order: gain, phase, delay, zin, zout, rl, vswr.
    std::vector<std::string> panels{"gain", "phase"};
    std::optional<SmithSide> smith;
    // Hz: the Smith chart's markers there; none for the sweep's ends and the
    // labelled frequency ticks.
    std::vector<double> smithMarks;
    bool marks = false;              // the -3 dB points and the peak on the gain panel
    std::optional<double> markPhase; // degrees: where the phase crosses it
    bool unwrapPhase = false;
};

// The panel names of a comma-separated list ("gain,phase,delay"), or the
// reason naming the word that is not one. An empty list asks for none.
std::variant<std::vector<std::string>, std::string> ReadPanelList(std::string_view text);

// Whether the panels (or the Smith chart) need the impedances, and the
// return losses, computed by the run.
bool RequestNeedsImpedances(const PlotRequest& request);
bool RequestNeedsReturnLoss(const PlotRequest& request);

// A mask drawn over the panels: each limit of each range that a panel
// shows as a shaded forbidden region, and its yield in the title.
struct PlotMask {
    const Mask& mask;
    std::string name;        // the file's name
    int met = 0, passes = 0; // the passes that meet it; one pass: met or not
};

struct PlotSources {
    const ResultStore& run;
    // The circuit without tolerances, run alongside a tolerance run; null for a
    // run of one pass.
    const ResultStore* nominal = nullptr;
    std::string description; // the title
    SweepKind sweep = SweepKind::Logarithmic;
    std::string date; // "2027-01-03", as TodaysDate gives it
    // The run's first point has a delay: the run is a stretch of a longer
    // one, whose delay there comes from the point before it. A whole run's
    // first point has no slope to take.
    bool firstDelayDefined = false;
    const PlotMask* mask = nullptr;
};

Plot BuildPlot(const PlotRequest& request, const PlotSources& sources);

// Today's local date as a plot carries it: "2027-01-03".
std::string TodaysDate();

// The x axis of a sweep from start to end Hz: decades (or round steps) inside
// the sweep, the range the sweep's own.
PlotAxis FrequencyAxis(double start, double end, AxisScale scale);

// Where the curve crosses level, in order, interpolated in the axis's scale.
std::vector<double> Crossings(const std::vector<PlotPoint>& points, double level, AxisScale scale);

// The curve's value at frequency, interpolated between its points as drawn;
// NaN outside it or in a break.
double ValueAt(const std::vector<PlotPoint>& points, double frequency, AxisScale scale);

} // namespace nodlux
