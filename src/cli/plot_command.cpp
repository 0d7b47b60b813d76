// nodlux plot: one analysis of a circuit file from a fresh start (and, for a
// tolerance run, the circuit without tolerances alongside it) drawn as a plot
// for a report: SVG, PNG or PDF.
#include "analysis/yield_mask.h"
#include "analysis/yield_run.h"
#include "cli/cli_main.h"
#include "cli/command_output.h"
#include "cli/sweep_arguments.h"
#include "model/eng_value.h"
#include "model/file_io.h"
#include "plots/bode_plot.h"
#include "plots/plot_cairo.h"
#include "plots/plot_cells.h"
#include "plots/plot_drawing.h"

#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <variant>

namespace nodlux {

namespace {

constexpr OptionDeclaration kPanelsOption{
    "--panels", "LIST",
    "panels from top to bottom: gain,phase,delay,zin,zout,rl,vswr (gain,phase by default)", false};
constexpr OptionDeclaration kSmithOption{"--smith", "input|output",
                                         "a Smith chart of the input or output reflection", false};
constexpr OptionDeclaration kSmithMarksOption{
    "--smith-marks", "F,F,...",
    "the Smith chart's markers at these frequencies (the sweep's ends and decades by default)",
    false};
constexpr OptionDeclaration kPlotMaskOption{
    "--mask", "MASK",
    "a mask's limits as shaded forbidden regions, the yield against it in the title", false,
    "a file"};
constexpr OptionDeclaration kMarksOption{"--marks", "",
                                         "mark the peak and the -3 dB points of the gain", false};
constexpr OptionDeclaration kMarkPhaseOption{
    "--mark-phase", "DEG", "mark the frequencies where the phase crosses DEG degrees", false};
constexpr OptionDeclaration kUnwrapOption{"--unwrap", "", "phase unwrapped across +-180 degrees",
                                          false};
constexpr OptionDeclaration kPlotOutputOption{
    "--output", "FILE", "the plot: FILE.svg, FILE.png or FILE.pdf", false, "a file name"};
constexpr OptionDeclaration kTerminalOption{
    "--terminal", "", "the plot on standard output at the terminal's size, in character cells",
    false};
constexpr OptionDeclaration kCellsOption{
    "--cells", "braille|ascii|sixel",
    "--terminal: braille dots, ASCII or a sixel image (braille in a UTF-8 locale, else ASCII)",
    false};
constexpr OptionDeclaration kSizeOption{
    "--size", "WxH", "the plot's size in pixels, from 200x150 (1600x1000 by default)", false};
constexpr OptionDeclaration kDpiOption{
    "--dpi", "N", "pixels per inch of SVG and PDF, from 20 to 2400 (160 by default)", false};

constexpr auto kOptions = SweepOptions(
    kPanelsOption, kSmithOption, kSmithMarksOption, kPlotMaskOption, kMarksOption, kMarkPhaseOption,
    kUnwrapOption, kPlotOutputOption, kSizeOption, kDpiOption, kTerminalOption, kCellsOption);

// The most pixels --size takes for either side. The refusal in ReadPlotOptions spells out
// 10000x10000 in its text, so the two change together.
constexpr int kMaxSide = 10000;

// The whole text must be one decimal number: from_chars skips no spaces and takes no plus sign,
// and end has to reach the last character. "80" gives 80; "80x", " 80", "+80", an empty text and a
// number too large for int give nullopt. "-5" is read as -5, so callers check the range
// themselves.
std::optional<int> ReadWhole(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Braille and Ascii are drawn by DrawPlotCells at a size in character cells, Sixel as an image at
// a size in pixels.
enum class Cells { Braille, Ascii, Sixel };

// Braille where the locale's characters are UTF-8, else ASCII.
Cells TerminalCells() {
    // A program starts in the C locale; the empty name takes the user's from the environment, so
    // that nl_langinfo reports its codeset. Only LC_CTYPE changes, which leaves the decimal point
    // of printed numbers alone.
    std::setlocale(LC_CTYPE, "");
    const std::string codeset = nl_langinfo(CODESET);
    return codeset == "UTF-8" ? Cells::Braille : Cells::Ascii;
}

// The terminal's size in cells and pixels where standard output is one; else
// COLUMNS and LINES, else 80 x 25, at 10 x 20 pixels a cell.
struct TerminalSize {
    int columns = 80, rows = 25;
    int width = 0, height = 0; // pixels
};

TerminalSize StandardOutputSize() {
    TerminalSize size;
    winsize window{};
    // The call fails when standard output is a file or a pipe, and a terminal may report 0 columns
    // or rows; both cases fall through to the environment.
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &window) == 0 && window.ws_col > 0 &&
        window.ws_row > 0) {
        size.columns = window.ws_col;
        size.rows = window.ws_row;
        size.width = window.ws_xpixel;
        size.height = window.ws_ypixel;
    } else {
        // Each variable counts by itself. One that is unset, not a whole number or outside 20 to
        // 1000 leaves its default: COLUMNS=120 without LINES gives 120 x 25.
        for (const auto& [name, value] :
             {std::pair{"COLUMNS", &size.columns}, std::pair{"LINES", &size.rows}})
            if (const char* text = std::getenv(name))
                if (const auto number = ReadWhole(text); number && *number >= 20 && *number <= 1000)
                    *value = *number;
    }
    // Reached without a terminal, and also with one that reports its cells but 0 pixels. 80 x 25
    // cells become 800 x 500 pixels.
    if (size.width <= 0 || size.height <= 0) {
        size.width = size.columns * 10;
        size.height = size.rows * 20;
    }
    return size;
}

// The frequencies of a comma-separated list ("1M,2.5M,10M"), or the reason
// naming the word that is not one.
std::variant<std::vector<double>, std::string> ReadFrequencyList(std::string_view text) {
    std::vector<double> frequencies;
    for (;;) {
        // Without a comma find gives npos and substr takes all that is left, so the last word goes
        // through the same check. For "1M,10M" the first round reads 1M and drops three
        // characters, the second reads 10M and returns. Order and duplicates are kept.
        const auto comma = text.find(',');
        const std::string word(text.substr(0, comma));
        const auto value = ReadEngValue(word);
        if (!value || !std::isfinite(*value) || *value <= 0)
            return "\"" + word + "\" is not a frequency above 0";
        frequencies.push_back(*value);
        if (comma == std::string_view::npos) return frequencies;
        text.remove_prefix(comma + 1);
    }
}

// Why a chosen Smith marker cannot be placed: one outside the sweep.
std::optional<std::string> SmithMarksOutside(const std::vector<double>& marks,
                                             const ResultStore& store) {
    // The points count from 1: the first frequency is at index 1, the last at pointCount. Taking
    // the smaller and the larger of the two serves a sweep in either direction.
    const double low =
        std::min(store.frequency[1], store.frequency[static_cast<std::size_t>(store.pointCount)]);
    const double high =
        std::max(store.frequency[1], store.frequency[static_cast<std::size_t>(store.pointCount)]);
    // The slack of one part in 1e9 lets a marker typed at the sweep's very end pass in spite of
    // rounding; at 10 MHz it is 0.01 Hz. An empty list has nothing outside and gives nullopt.
    for (const double f : marks)
        if (f < low * (1 - 1e-9) || f > high * (1 + 1e-9))
            return "--smith-marks: " + EngineeringLabel(f, "Hz") + " is outside the sweep, " +
                   EngineeringLabel(low, "Hz") + " to " + EngineeringLabel(high, "Hz");
    return std::nullopt;
}

// The initial values are what holds when an option is left out. output and terminal may both be
// set, and WritePlot then serves both; format has a use only when output names a file.
struct PlotOptions {
    PlotRequest request;
    std::string output; // empty with --terminal alone
    std::optional<Cells> terminal;
    PlotFormat format = PlotFormat::Svg;
    int width = 1600, height = 1000;
    int dpi = 160;
};

// The plot's own options, or the reason they are refused.
std::variant<PlotOptions, std::string> ReadPlotOptions(const ParsedArguments& parsed) {
    // Fills the options one by one and returns the first fault as text without the command's
    // prefix; the caller turns it into a refusal. Nothing is read or written here apart from the
    // locale that TerminalCells looks up.
    PlotOptions options;
    if (const auto side = parsed.value(kSmithOption.name)) {
        if (*side == "input")
            options.request.smith = SmithSide::Input;
        else if (*side == "output")
            options.request.smith = SmithSide::Output;
        else
            return "--smith " + *side + " is not input or output";
        // A Smith chart alone, unless panels are asked for too.
        options.request.panels.clear();
    }
    if (const auto list = parsed.value(kSmithMarksOption.name)) {
        // Relies on --smith having been read above; moved before it, this test would refuse every
        // use of --smith-marks.
        if (!options.request.smith) return "--smith-marks is for --smith";
        auto marks = ReadFrequencyList(*list);
        if (const auto* reason = std::get_if<std::string>(&marks))
            return "--smith-marks: " + *reason;
        options.request.smithMarks = std::get<std::vector<double>>(marks);
    }
    // Has to follow --smith, which clears the default panels. In the other order "--smith input
    // --panels gain" would lose the gain panel it asks for.
    if (const auto list = parsed.value(kPanelsOption.name)) {
        auto panels = ReadPanelList(*list);
        if (const auto* reason = std::get_if<std::string>(&panels)) return "--panels: " + *reason;
        options.request.panels = std::get<std::vector<std::string>>(panels);
    }
    options.request.marks = parsed.given(kMarksOption.name);
    options.request.unwrapPhase = parsed.given(kUnwrapOption.name);
    if (const auto degrees = parsed.value(kMarkPhaseOption.name)) {
        double value = 0;
        const auto [end, error] =
            std::from_chars(degrees->data(), degrees->data() + degrees->size(), value);
        // from_chars accepts "inf" and "nan", so finiteness is tested as well. Text after the
        // number, as in "90deg", leaves end short and is refused; "-90" passes.
        if (error != std::errc() || end != degrees->data() + degrees->size() ||
            !std::isfinite(value))
            return "--mark-phase " + *degrees + " is not a number of degrees";
        options.request.markPhase = value;
    }
    // An empty name stands for no file from here on: PlotBatchCommand then skips the check against
    // the circuit file, and WritePlot writes none.
    options.output = parsed.value(kPlotOutputOption.name).value_or("");
    if (parsed.given(kTerminalOption.name)) {
        // The locale's choice stands unless --cells names another.
        options.terminal = TerminalCells();
        if (const auto cells = parsed.value(kCellsOption.name)) {
            if (*cells == "braille")
                options.terminal = Cells::Braille;
            else if (*cells == "ascii")
                options.terminal = Cells::Ascii;
            else if (*cells == "sixel")
                options.terminal = Cells::Sixel;
            else
                return "--cells " + *cells + " is not braille, ascii or sixel";
        }
    } else if (parsed.given(kCellsOption.name)) {
        return "--cells is for --terminal";
    }
    // One destination is enough, and both together are allowed.
    if (!parsed.given(kPlotOutputOption.name) && !options.terminal)
        return "--output or --terminal is missing";
    if (parsed.given(kPlotOutputOption.name)) {
        const auto format = PlotFormatOf(options.output);
        if (!format) return "--output " + options.output + " does not end in .svg, .png or .pdf";
        options.format = *format;
    }
    if (const auto size = parsed.value(kSizeOption.name)) {
        // Splits at the first x: "1200x800" gives 1200 and 800, while "1200x800x2" leaves "800x2"
        // for the height, which ReadWhole refuses. Without an x neither substr is called and both
        // sides are nullopt.
        const auto by = size->find_first_of("xX");
        const auto width = by == std::string::npos ? std::nullopt : ReadWhole(size->substr(0, by));
        const auto height = by == std::string::npos
                                ? std::nullopt
                                : ReadWhole(std::string_view(*size).substr(by + 1));
        if (!width || !height) return "--size " + *size + " is not WIDTHxHEIGHT in pixels";
        if (*width < 200 || *height < 150 || *width > kMaxSide || *height > kMaxSide)
            return "--size " + *size + " is out of range: from 200x150 to 10000x10000";
        options.width = *width;
        options.height = *height;
    }
    if (const auto dpi = parsed.value(kDpiOption.name)) {
        const auto value = ReadWhole(*dpi);
        if (!value || *value < 20 || *value > 2400)
            return "--dpi " + *dpi + " is not a whole number from 20 to 2400";
        options.dpi = *value;
    }
    return options;
}

// The mask of --mask with the yield of the sweep's passes against it, as
// nodlux yield runs it; the exit code of a refusal instead.
std::variant<Mask, int> ReadPlotMask(const std::string& name, const SweepArguments& arguments,
                                     const Circuit& circuit, const std::string& prefix) {
    auto read = ReadMaskFile(name);
    if (const auto* error = std::get_if<MaskError>(&read)) {
        std::cerr << prefix << ": " << MaskErrorText(*error, name) << '\n';
        return 1;
    }
    const Mask& mask = std::get<Mask>(read);
    // The mask is held against the frequencies this sweep will have, before RunYield spends time
    // on the passes.
    if (const auto error =
            CheckMaskPoints(mask, SweepFrequencies(arguments.sweep, circuit.settings.sweep))) {
        std::cerr << prefix << ": " << MaskErrorText(*error, name) << '\n';
        return 1;
    }
    // Copies the mask out of read, which ends with this function.
    return mask;
}

// The plot to its file and to the terminal, as the options ask; the exit code.
int WritePlot(const Plot& plot, const PlotOptions& options, const std::string& prefix) {
    // Every way out below comes after the last plot.
    struct FontsReleased {
        // Runs on the early returns too. Being declared first, the object is destroyed after the
        // drawings made below it.
        ~FontsReleased() { ReleasePlotFonts(); }
    } fontsReleased;
    // The file comes first: if rendering or writing it fails, the command ends with 1 and the
    // terminal shows no plot.
    if (!options.output.empty()) {
        const Drawing drawing = DrawPlot(plot, options.width, options.height);
        const RenderedPlot rendered = RenderPlot(drawing, options.format, options.dpi);
        // One text for both kinds of fault, empty when all went well. The file is replaced only
        // after rendering has left no error, so a failed rendering does not touch a plot already
        // there.
        const std::string fault = rendered.error.empty()
                                      ? ReplaceFileContents(options.output, rendered.bytes)
                                      : options.output + ": " + rendered.error;
        if (!fault.empty()) {
            std::cerr << prefix << ": " << fault << '\n';
            return 1;
        }
    }
    if (options.terminal) {
        const TerminalSize size = StandardOutputSize();
        // A line below the plot for the shell's prompt.
        const int rows = std::max(size.rows - 1, 10);
        // The image gets only the pixels of the rows it may use: 500 pixels over 25 rows, with 24
        // to draw in, give 500 * 24 / 25 = 480. Multiplying before the integer division keeps the
        // fraction from being lost.
        if (*options.terminal == Cells::Sixel)
            std::cout << EncodePlotSixel(RenderPixels(
                             DrawPlot(plot, size.width, size.height * rows / size.rows)))
                      << '\n';
        else
            std::cout << DrawPlotCells(plot, size.columns, rows,
                                       *options.terminal == Cells::Braille ? PlotCellDots::Braille
                                                                           : PlotCellDots::Ascii)
                             .text();
        // A failed write may show only once the buffer is flushed, so the state is tested after
        // it.
        std::cout.flush();
        if (!std::cout) {
            std::cerr << prefix << ": the plot could not be written to standard output\n";
            return 1;
        }
    }
    return 0;
}

} // namespace

const CommandDeclaration kPlotCommand{
    "plot",
    "Runs one analysis of CIRCUIT from a fresh start and draws it as a plot for a\n"
    "report: the magnitude above the phase on one frequency axis (further panels\n"
    "with --panels), a tolerance run's band with the nominal circuit over it, a\n"
    "Smith chart with --smith. --output names the file: SVG or PDF (vector, with\n"
    "real text) or PNG.",
    "CIRCUIT",
    "circuit file",
    "the circuit file (.CIR)",
    kOptions,
};

// What the arguments alone can decide is refused before the circuit is read, so a mistyped option
// costs no analysis. Then come the main run, the nominal run for a tolerance band, the yield
// against a mask, and last the drawing. Each step that fails returns its own exit code at once.
int PlotBatchCommand(const std::vector<std::string>& args) {
    const auto parsed = ParseSweepArguments(kPlotCommand, args, std::cout, std::cerr);
    if (const int* exitCode = std::get_if<int>(&parsed)) return *exitCode;
    const auto& arguments = std::get<SweepArguments>(parsed);
    auto read = ReadPlotOptions(arguments.options);
    if (const auto* reason = std::get_if<std::string>(&read))
        return RefuseArguments(kPlotCommand, *reason, std::cerr);
    const PlotOptions& options = std::get<PlotOptions>(read);
    const std::string prefix = MessagePrefix(kPlotCommand);
    if (!options.output.empty())
        if (const auto refusal =
                OutputOverInput(std::string(kPlotOutputOption.name) + " " + options.output,
                                options.output, FindCircuitFile(arguments.circuit), "the circuit"))
            return RefuseArguments(kPlotCommand, *refusal, std::cerr);

    // Not const, because the settings are changed below before the run. A failed load stays in the
    // variant and goes to AnalyseCircuit as it is; the std::get of the Circuit under --mask relies
    // on that call having ended the command.
    CircuitFileResult loaded = ReadArgumentCircuit(arguments);
    std::string description;
    SweepKind sweep = SweepKind::Logarithmic;
    if (auto* circuit = std::get_if<Circuit>(&loaded)) {
        // The quantities the panels need, whatever the file's settings say.
        circuit->settings.impedances |= RequestNeedsImpedances(options.request);
        circuit->settings.returnLoss |= RequestNeedsReturnLoss(options.request);
        description = circuit->description;
        sweep = circuit->settings.sweep;
    }
    ResultStore store;
    // An exit code means the run was refused or failed; an empty optional means store can be used.
    if (const auto failed = AnalyseCircuit(arguments, kPlotCommand, loaded, store, std::cerr))
        return *failed;
    // Checked only now because the test needs the frequencies in store.
    if (const auto outside = SmithMarksOutside(options.request.smithMarks, store))
        return RefuseArguments(kPlotCommand, *outside, std::cerr);
    ResultStore nominal;
    // A run with several passes gets a second one with a single pass, for the curve drawn over the
    // band. The count is changed in a copy, so the yield below still sees the passes asked for.
    if (store.tolerancePasses > 1) {
        SweepArguments single = arguments;
        single.sweep.tolerancePasses = 1;
        if (const auto failed = AnalyseCircuit(single, kPlotCommand, loaded, nominal, std::cerr))
            return *failed;
    }

    // Declared outside the if, because BuildPlot is handed a pointer to plotMask further down.
    std::optional<Mask> mask;
    std::optional<PlotMask> plotMask;
    if (const auto maskName = arguments.options.value(kPlotMaskOption.name)) {
        const Circuit& circuit = std::get<Circuit>(loaded);
        auto maskRead = ReadPlotMask(*maskName, arguments, circuit, prefix);
        if (const int* failed = std::get_if<int>(&maskRead)) return *failed;
        mask = std::move(std::get<Mask>(maskRead));
        // Each pass one circuit, as nodlux yield runs them.
        const YieldResult yield = RunYield(
            circuit, arguments.sweep, RunChoices(arguments, prefix, std::cerr).models, *mask, 0);
        // The title gets the file name without its directories. With several passes the count is
        // of those that met the mask, for instance 87 of 100; with one pass the nominal result
        // stands for it.
        plotMask.emplace(PlotMask{*mask, std::filesystem::path(*maskName).filename().string(),
                                  yield.passCount > 1 ? yield.metCount() : yield.nominalMet(),
                                  yield.passCount});
    }
    // nominal and plotMask go in as pointers, null when there was no second run or no mask.
    const Plot plot = BuildPlot(options.request,
                                {store, store.tolerancePasses > 1 ? &nominal : nullptr, description,
                                 sweep, TodaysDate(), false, plotMask ? &*plotMask : nullptr});
    return WritePlot(plot, options, prefix);
}

} // namespace nodlux
