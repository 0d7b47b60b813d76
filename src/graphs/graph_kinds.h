#pragma once
// The Graph command: which screens the results give, their units and
// scales, and the sequence of graph screens drawn one after another.
#include "analysis/result_store.h"
#include "graphs/graph_frame.h"
#include "graphs/graphics_device.h"
#include "model/circuit.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace nodlux {

// Why nothing can be plotted, in the order the checks are made, or empty.
std::string GraphRefusal(const ResultStore& store, bool graphicsAvailable);

// The titles of the graph screens the settings give, in order (3, 7 or 11).
std::vector<std::string> GraphScreenTitles(const Settings& settings);
// The screens a sequence over the store shows: impedance and return-loss
// screens need the setting on now and their quantities computed by the run,
// as the result tables do; the impedance screens are titled by the form the
// run stored the impedances in, not by the Format setting.
std::vector<std::string> GraphScreenTitles(const Settings& settings, const ResultStore& store);

// The x caption and divisor for a largest frequency F in Hz. The plotted
// values are scaled to it; the screens caption the axes with the units
// themselves (Hz, s, ohm) and the tick labels carry the multipliers.
struct FrequencyUnit {
    std::string caption;
    double divisor;
};
FrequencyUnit ChooseFrequencyUnit(double largestFrequency);

// A y caption and the factor that scales the values to it.
struct ValueUnit {
    std::string caption;
    double factor;
};
// From the smallest (signed) time delay in seconds.
ValueUnit ChooseDelayUnit(double smallestDelay);
// From the smallest (signed) impedance component in ohms.
ValueUnit ChooseImpedanceUnit(double smallestValue);

// Loads an impedance quantity into the y values of points 1 to 2n (upper
// series first), scaled to its unit; returns the unit.
ValueUnit LoadImpedanceCurves(GraphPointSet& points, int n, const LimitPair& series);

// Draws one graph screen from points 1 to 2n (the upper and the lower curve
// of n points each): world, axes, captions, both curves. A tolerance run
// draws them in their own colours. Nothing waits for a key here.
void PlotGraph(GraphScreen& screen, const GraphPointSet& points, int n, bool toleranceRun);

// The key that prints a screen before the sequence goes on.
inline bool IsHardCopyKey(int key) {
    return key == 'H' || key == 'h';
}
// Esc after a screen ends the sequence there, as at the pauses of the tables.
inline constexpr int kStopGraphsKey = 27;

// The whole graph sequence on the device: opens graphics, draws each screen
// that the settings and the store give (as GraphScreenTitles), then calls
// showScreenAndReadKey (show it, wait for one key, return it); H or h hands
// the ESC/P hard copy of the screen to printHardCopy and the sequence goes
// on; Esc (kStopGraphsKey) ends it. Leaves graphics mode at the end.
// The caller checks GraphRefusal first. False when graphics mode could not be
// entered (nothing was drawn).
bool RunGraphSequence(GraphicsDevice& device, const ResultStore& store, const Settings& settings,
                      const std::function<int()>& showScreenAndReadKey,
                      const std::function<void(const std::vector<std::uint8_t>&)>& printHardCopy);

} // namespace nodlux
