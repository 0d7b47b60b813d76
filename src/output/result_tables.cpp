/*
 * Lays out the stored samples of a run as fixed-width text tables. Each table function hands
 * WriteSections two callbacks, one for the heading lines and one for the text of sample k.
 * WriteSections calls them for the upper series and, in a tolerance run, again for the lower one,
 * with a pause of the sink between. WriteResultsFileBody strings the tables together under titles,
 * and ShownSettings narrows the settings to what the store really holds.
 */
#include "output/result_tables.h"

#include "model/printable_text.h"
#include "output/number_format.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace nodlux {

namespace {

constexpr char kTransmissionHeading[] =
    "Frequency(Hz)     Magnitude(db)      Phase(Deg)    Time Delay(Sec)";
constexpr char kImpedanceHeading[] =
    "Frequency                Input Impedance              Output Impedance";
constexpr char kPolarUnits[] =
    "   (Hz)                (Mag)          (Pha)          (Mag)         (Pha)";
constexpr char kCartesianUnits[] =
    "   (Hz)                (Real)         (Imag)          (Real)         (Imag)";
constexpr char kReturnLossUpperHeading[] =
    "Frequency(Hz)    Input RL(dB)    Output RL(dB)    Input VSWR    Output VSWR";
constexpr char kReturnLossLowerHeading[] =
    "Frequency(Hz)      Input RL(dB)        Output RL(dB)     Input VSWR   Output VSWR";

// n must not be negative: the cast would turn it into an enormous length.
std::string Blanks(int n) {
    return std::string(static_cast<std::size_t>(n), ' ');
}

// A run of one pass has a single set of values, which is read from the upper series.
bool IsTolerance(const ResultStore& store) {
    return store.tolerancePasses > 1;
}

// Which series a section prints: the upper or the lower limits.
enum class Series { Upper, Lower };

// k counts samples from 1 to pointCount, as the store's arrays are indexed; element 0 is not read.
double Pick(const LimitPair& pair, Series series, int k) {
    const auto i = static_cast<std::size_t>(k);
    return series == Series::Upper ? pair.upper[i] : pair.lower[i];
}

double FrequencyAt(const ResultStore& store, int k) {
    return store.frequency[static_cast<std::size_t>(k)];
}

// One section: its heading lines, then the sample lines 1 to pointCount.
// Pages are the sink's to break: the screen breaks them where the window is
// full and shows the heading again on each.
void WriteSection(TextSink& sink, const ResultStore& store, std::vector<std::string> heading,
                  const std::function<std::string(int)>& sampleLine) {
    sink.beginSection(heading);
    for (int i = 1; i <= store.pointCount && !sink.stopped(); ++i) sink.line(sampleLine(i));
}

// The upper section, and in a tolerance run a pause and the lower section,
// each headed by its limit.
void WriteSections(TextSink& sink, const ResultStore& store,
                   const std::function<std::vector<std::string>(Series)>& heading,
                   const std::function<std::string(Series, int)>& sampleLine) {
    // The limit's name goes in front of the table's own heading lines and so belongs to the
    // section heading, which a sink that breaks pages can repeat. The callbacks are used up before
    // this returns, so capturing by reference holds.
    const auto section = [&](Series series, const char* limit) {
        std::vector<std::string> lines = heading(series);
        if (limit != nullptr) lines.insert(lines.begin(), limit);
        WriteSection(sink, store, std::move(lines), [&](int k) { return sampleLine(series, k); });
    };
    if (!IsTolerance(store)) {
        section(Series::Upper, nullptr);
        return;
    }
    section(Series::Upper, "Upper Limit");
    // The pause may be where the sink gets stopped, so that is tested before the lower section
    // writes its heading.
    sink.pausePage();
    if (sink.stopped()) return;
    section(Series::Lower, "Lower Limit");
}

std::string OverflowLine(const ResultStore& store, int k) {
    return Scientific10(FrequencyAt(store, k)) + kOverflowLineText;
}

} // namespace

void WriteTransmissionTable(TextSink& sink, const ResultStore& store) {
    WriteSections(
        sink, store, [](Series) { return std::vector<std::string>{kTransmissionHeading}; },
        [&](Series series, int k) {
            // The magnitude decides for the whole line: with the marker there, phase and delay are
            // not shown either. A normal line is 10 + 9 + 8 + 11 + 8 = 46 characters, and the
            // delay brings it to 64.
            const double magnitude = Pick(store.magnitude, series, k);
            if (magnitude == kOverflowMarker) return OverflowLine(store, k);
            std::string text = Scientific10(FrequencyAt(store, k)) + Blanks(9) +
                               Fixed(magnitude, 8, 3) + Blanks(11) +
                               Fixed(Pick(store.phase, series, k), 8, 3);
            // The first sample has no time delay.
            if (k > 1) text += Blanks(8) + Scientific10(Pick(store.delay, series, k));
            return text;
        });
}

void WriteImpedanceTable(TextSink& sink, const ResultStore& store) {
    const bool polar = store.impedanceFormat == ImpedanceFormat::Polar;
    // The second component is an angle in degrees when polar, for which three decimals do. As an
    // imaginary part in ohms it can span many decades and takes the scientific form.
    const auto second = [polar](double v) { return polar ? Fixed(v, 8, 3) : Scientific10(v); };
    WriteSections(
        sink, store,
        [polar](Series) {
            return std::vector<std::string>{kImpedanceHeading,
                                            polar ? kPolarUnits : kCartesianUnits};
        },
        [&](Series series, int k) {
            // The first part of Zin decides for the line, so its marker hides Zout as well.
            const double zinP = Pick(store.zinP, series, k);
            if (zinP == kOverflowMarker) return OverflowLine(store, k);
            return Scientific10(FrequencyAt(store, k)) + Blanks(10) + Scientific10(zinP) +
                   Blanks(6) + second(Pick(store.zinQ, series, k)) + Blanks(6) +
                   Scientific10(Pick(store.zoutP, series, k)) + Blanks(5) +
                   second(Pick(store.zoutQ, series, k));
        });
}

void WriteReturnLossTable(TextSink& sink, const ResultStore& store) {
    WriteSections(
        sink, store,
        [](Series series) {
            return std::vector<std::string>{series == Series::Upper ? kReturnLossUpperHeading
                                                                    : kReturnLossLowerHeading};
        },
        [&](Series series, int k) {
            // The test is on zinP, not on the return losses, so that series must hold the samples
            // whenever this table is written.
            if (Pick(store.zinP, series, k) == kOverflowMarker) return OverflowLine(store, k);
            return Scientific10(FrequencyAt(store, k)) + Blanks(7) +
                   Fixed(Pick(store.inputRl, series, k), 8, 2) + Blanks(9) +
                   Fixed(Pick(store.outputRl, series, k), 8, 2) + Blanks(8) +
                   Fixed(Pick(store.inputVswr, series, k), 8, 4) + Blanks(7) +
                   Fixed(Pick(store.outputVswr, series, k), 8, 4);
        });
}

// A quantity switched on after the run stays out, since the store has no values for it, and one
// switched off after the run stays out although it is stored. The other settings pass through
// unchanged.
Settings ShownSettings(const Settings& settings, const ResultStore& store) {
    Settings shown = settings;
    shown.impedances = settings.impedances && store.impedancesComputed;
    shown.returnLoss = settings.returnLoss && store.returnLossComputed;
    return shown;
}

void WriteResultsFileBody(TextSink& sink, const ResultStore& store, const Settings& settings,
                          std::string_view description) {
    const std::string name = PrintableText(description);
    const auto twoEmptyLines = [&sink] {
        sink.line("");
        sink.line("");
    };
    sink.line("Transmission Results for " + name);
    WriteTransmissionTable(sink, store);
    twoEmptyLines();
    // Only the settings are tested here, not the store. Settings that may have changed since the
    // run go through ShownSettings first, or a table would read series that were not computed.
    if (settings.impedances) {
        sink.line("Impedance Results for " + name);
        WriteImpedanceTable(sink, store);
        twoEmptyLines();
    }
    if (settings.returnLoss) {
        sink.line("Return Loss Results for " + name);
        WriteReturnLossTable(sink, store);
        twoEmptyLines();
    }
}

} // namespace nodlux
