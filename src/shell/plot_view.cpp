// The Plot choice of the Graph command: the report plot of the latest run
// on the terminal, with a frequency cursor that reads out every curve, zoom,
// panel sets, the Smith chart, and the plot written to a file.
#include "analysis/analysis_run.h"
#include "analysis/yield_mask.h"
#include "analysis/yield_run.h"
#include "graphs/graph_kinds.h"
#include "model/file_io.h"
#include "plots/bode_plot.h"
#include "plots/plot_cairo.h"
#include "plots/plot_cells.h"
#include "session/program.h"
#include "session/screen.h"
#include "shell/commands.h"
#include "text/utf8.h"
#include "ui/keys.h"
#include "ui/popup_menu.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace nodlux {

namespace {

using namespace colour;
using namespace keys;

// The points first to last of a store, renumbered from 1: the zoomed view.
ResultStore Slice(const ResultStore& store, int first, int last) {
    ResultStore slice = store;
    const auto copy = [&](PointArray& to, const PointArray& from) {
        for (int k = first; k <= last; ++k)
            to[static_cast<std::size_t>(k - first + 1)] = from[static_cast<std::size_t>(k)];
    };
    copy(slice.frequency, store.frequency);
    for (const auto member :
         {&ResultStore::magnitude, &ResultStore::phase, &ResultStore::delay, &ResultStore::zinP,
          &ResultStore::zinQ, &ResultStore::zoutP, &ResultStore::zoutQ, &ResultStore::inputRl,
          &ResultStore::outputRl, &ResultStore::inputVswr, &ResultStore::outputVswr}) {
        copy((slice.*member).upper, (store.*member).upper);
        copy((slice.*member).lower, (store.*member).lower);
    }
    slice.pointCount = last - first + 1;
    return slice;
}

// What the view shows: the panel set, the Smith chart, the window of points
// and the cursor's point.
struct PlotView {
    std::vector<std::vector<std::string>> panelSets;
    std::size_t panelSet = 0;
    bool smith = false;
    int first = 1, last = 1; // the points in view
    int cursor = 1;
};

std::vector<std::vector<std::string>> PanelSets(const ResultStore& store) {
    std::vector<std::vector<std::string>> sets{{"gain", "phase"}, {"gain", "phase", "delay"}};
    if (store.impedancesComputed) sets.push_back({"zin", "zout"});
    if (store.returnLossComputed) sets.push_back({"rl", "vswr"});
    return sets;
}

// The rows under the plot that read out the cursor.
constexpr int kReadoutRows = 2;

class PlotScreen {
  public:
    // source: the circuit the results were made from.
    PlotScreen(Program& program, const Circuit& source, const ResultStore* nominal,
               const PlotMask* mask)
        : program_(program), source_(source), nominal_(nominal), mask_(mask), date_(TodaysDate()) {
        view_.panelSets = PanelSets(program.results);
        view_.last = program.results.pointCount;
        view_.cursor = (program.results.pointCount + 1) / 2;
    }

    // The plot of the view: the points in the window, the run's and the nominal.
    Plot plot() const {
        PlotRequest request;
        request.panels = view_.smith ? std::vector<std::string>{} : view_.panelSets[view_.panelSet];
        if (view_.smith) request.smith = SmithSide::Input;
        const ResultStore run = Slice(program_.results, view_.first, view_.last);
        std::optional<ResultStore> nominal;
        if (nominal_) nominal = Slice(*nominal_, view_.first, view_.last);
        // The delays of a zoomed view's first point come from the point before it.
        return BuildPlot(request, {run, nominal ? &*nominal : nullptr, source_.description,
                                   source_.settings.sweep, date_, view_.first > 1, mask_});
    }

    double cursorFrequency() const {
        return program_.results.frequency[static_cast<std::size_t>(view_.cursor)];
    }

    // Draws the view across the whole terminal: the plot above the readout.
    void show() {
        Terminal& terminal = program_.toolkit.terminal();
        shownSize_ = terminal.size();
        const Plot shown = plot();
        const std::optional<double> cursor =
            view_.smith ? std::nullopt : std::optional<double>(cursorFrequency());
        const int columns = shownSize_.columns;
        const int plotRows = shownSize_.rows - kReadoutRows;
        if (program_.pixelGraphics) {
            int width = 8 * columns, height = 16 * plotRows;
            if (const auto cell = terminal.cellPixels()) {
                width = cell->first * columns;
                height = cell->second * plotRows;
            }
            for (int row = 1; row <= plotRows; ++row)
                for (int col = 1; col <= columns; ++col)
                    terminal.putOnTerminal(col, row, U' ', kBlack, kWhite);
            putReadout(shown);
            terminal.flush();
            terminal.showPixelImage(
                EncodePlotSixel(RenderPixels(DrawPlot(shown, width, height, cursor))));
            return;
        }
        const PlotCellDots dots =
            terminal.canShowBraille() ? PlotCellDots::Braille : PlotCellDots::Ascii;
        const PlotCells cells = DrawPlotCells(shown, columns, plotRows, dots, cursor);
        for (int row = 1; row <= plotRows; ++row)
            for (int col = 1; col <= columns; ++col)
                terminal.putOnTerminal(col, row,
                                       cells.lines[static_cast<std::size_t>(row - 1)]
                                                  [static_cast<std::size_t>(col - 1)],
                                       kBlack, kWhite);
        putReadout(shown);
        terminal.flush();
    }

    // Whether the terminal has changed its size since the view was drawn.
    bool resized() const { return program_.toolkit.terminal().size() != shownSize_; }

    // Acts on a key; false for the one that ends the view.
    bool key(int code) {
        const int count = program_.results.pointCount;
        switch (code) {
        case kEsc:
            return false;
        case kLeft:
            view_.cursor = std::max(view_.first, view_.cursor - 1);
            break;
        case kRight:
            view_.cursor = std::min(view_.last, view_.cursor + 1);
            break;
        case '+':
        case '-': {
            // Half (or twice) the points in view, around the cursor.
            const int span = view_.last - view_.first;
            const int next = code == '+' ? std::max(span / 2, 2) : std::min(span * 2, count - 1);
            view_.first = std::clamp(view_.cursor - next / 2, 1, std::max(1, count - next));
            view_.last = std::min(count, view_.first + next);
            break;
        }
        case kTab:
            view_.smith = false;
            view_.panelSet = (view_.panelSet + 1) % view_.panelSets.size();
            break;
        case 's':
        case 'S':
            if (program_.results.impedancesComputed)
                view_.smith = !view_.smith;
            else
                program_.toolkit.terminal().bell();
            break;
        case 'w':
        case 'W':
            write();
            break;
        default:
            break;
        }
        return true;
    }

  private:
    // The readout broken between panels over the rows under the plot.
    void putReadout(const Plot& shown) {
        std::string text = view_.smith ? std::string("Smith chart of the input reflection")
                                       : CursorReadout(shown, cursorFrequency());
        if (!program_.toolkit.terminal().canShowBraille()) text = AsciiText(text);
        const std::u32string all = DecodeUtf8(text);
        Terminal& terminal = program_.toolkit.terminal();
        const int columns = shownSize_.columns;
        std::size_t from = 0;
        for (int row = shownSize_.rows - kReadoutRows + 1; row <= shownSize_.rows; ++row) {
            std::size_t end = std::min(all.size(), from + static_cast<std::size_t>(columns) - 2);
            if (end < all.size()) {
                // At the last panel boundary that fits.
                const auto boundary = all.rfind(U"  ", end);
                if (boundary != std::u32string::npos && boundary > from) end = boundary;
            }
            std::u32string cells = U" " + all.substr(from, end - from);
            cells.resize(static_cast<std::size_t>(columns), U' ');
            for (int col = 1; col <= columns; ++col)
                terminal.putOnTerminal(col, row, cells[static_cast<std::size_t>(col - 1)], kWhite,
                                       kBlue);
            from = end;
            while (from < all.size() && all[from] == U' ') ++from;
        }
    }

    // Asks for a format and a file and writes the plot there at 1600 x 1000.
    void write() {
        Terminal& terminal = program_.toolkit.terminal();
        terminal.invalidate();
        const auto pick =
            Choose(program_, ChoiceMenu(program_, {"Write", "Plot As"},
                                        {"SVG  vector, with text (.SVG)", "PNG  pixels (.PNG)",
                                         "PDF  vector, for print (.PDF)"}));
        if (!pick) return;
        constexpr PlotFormat kFormats[] = {PlotFormat::Svg, PlotFormat::Png, PlotFormat::Pdf};
        constexpr const char* kExtensions[] = {"SVG", "PNG", "PDF"};
        const auto name = AskFileName(program_, kExtensions[*pick - 1]);
        if (!name) return;
        const RenderedPlot rendered =
            RenderPlot(DrawPlot(plot(), 1600, 1000), kFormats[*pick - 1], 160);
        const std::string fault = rendered.error.empty()
                                      ? ReplaceFileContents(*name, rendered.bytes)
                                      : *name + ": " + rendered.error;
        outcome_ = fault.empty() ? "Plot written to " + *name : fault;
    }

  public:
    const std::string& outcome() const { return outcome_; }
    void setOutcome(std::string outcome) { outcome_ = std::move(outcome); }

  private:
    Program& program_;
    const Circuit& source_;
    const ResultStore* nominal_;
    const PlotMask* mask_;
    std::string date_;
    PlotView view_;
    TerminalSize shownSize_;
    std::string outcome_;
};

// Config's Mask File after a tolerance run, checked against the run's
// sweep; empty without one, the refusal when it cannot be used.
std::variant<std::monostate, Mask, std::string> ViewMask(const Program& program) {
    if (program.maskFile.empty() || program.results.tolerancePasses < 2 || !program.latestRun)
        return std::monostate{};
    const std::string name = std::filesystem::path(program.maskFile).filename().string();
    auto read = ReadMaskFile(program.maskFile);
    if (const auto* error = std::get_if<MaskError>(&read)) return MaskErrorText(*error, name);
    const LatestRun& run = *program.latestRun;
    if (const auto error = CheckMaskPoints(std::get<Mask>(read),
                                           SweepFrequencies(run.sweep, run.circuit.settings.sweep)))
        return MaskErrorText(*error, name);
    return std::get<Mask>(std::move(read));
}

} // namespace

void PlotViewCommand(Program& program) {
    const ResultStore& results = program.results;
    // The circuit as it was analysed: it may have been edited since.
    const Circuit& source = program.latestRun ? program.latestRun->circuit : program.circuit;
    // The circuit without tolerances beside a tolerance run, over the run's sweep.
    std::optional<ResultStore> nominal;
    if (results.tolerancePasses > 1) {
        SweepSettings sweep;
        sweep.startFrequency = results.frequency[1];
        sweep.endFrequency = results.frequency[static_cast<std::size_t>(results.pointCount)];
        sweep.stepCount = static_cast<std::int16_t>(results.pointCount - 1);
        sweep.tolerancePasses = 1;
        RandomStream stream;
        nominal.emplace();
        if (!RunAnalysis(source, sweep, results.choices, stream, *nominal) ||
            nominal->pointCount != results.pointCount)
            nominal.reset();
    }
    Terminal& terminal = program.toolkit.terminal();
    program.toolkit.OpenWindow(1, 1, kScreenColumns, kScreenRows, kWhite, kBlack, FrameStyle::None);
    const auto hook = program.toolkit.idleHook();
    program.toolkit.SetIdleHook(nullptr);
    // The mask drawn over the plot, with the yield of the run's own passes.
    const auto mask = ViewMask(program);
    std::optional<PlotMask> plotMask;
    if (const auto* read = std::get_if<Mask>(&mask)) {
        const LatestRun& run = *program.latestRun;
        const YieldResult yield = RunYield(run.circuit, run.sweep, run.models, *read, run.seed);
        plotMask.emplace(PlotMask{*read,
                                  std::filesystem::path(program.maskFile).filename().string(),
                                  yield.metCount(), yield.passCount});
    }
    PlotScreen screen(program, source, nominal ? &*nominal : nullptr,
                      plotMask ? &*plotMask : nullptr);
    if (const auto* refusal = std::get_if<std::string>(&mask)) screen.setOutcome(*refusal);
    for (;;) {
        screen.show();
        std::optional<int> key;
        while (!(key = terminal.readKey(terminal.idleTickMs())))
            if (screen.resized()) screen.show();
        if (!screen.key(*key)) break;
    }
    ReleasePlotFonts();
    terminal.clearOutsideScreen();
    program.toolkit.SetIdleHook(hook);
    program.toolkit.CloseWindow();
    terminal.invalidate();
    program.toolkit.flush();
    if (!screen.outcome().empty()) StatusNotice(program, screen.outcome());
}

void GraphChoiceCommand(Program& program) {
    // Without results to show, the screens say why.
    if (!GraphRefusal(program.results, program.flags.graphicsAvailable).empty()) {
        GraphCommand(program);
        return;
    }
    PopUpMenuRecord menu = ChoiceMenu(
        program, {"Graph"}, {"Screens  the graph screens", "Plot     the plot for reports"});
    const auto pick = Choose(program, menu);
    if (!pick) return;
    if (*pick == 1)
        GraphCommand(program);
    else
        PlotViewCommand(program);
}

} // namespace nodlux
