// nodlux yield: how many circuits built from the toleranced parts meet a
// mask, and which part drives the spread.
#include "analysis/analysis_run.h"
#include "analysis/sensitivity.h"
#include "analysis/yield_mask.h"
#include "analysis/yield_run.h"
#include "cli/cli_main.h"
#include "cli/command_output.h"
#include "cli/sweep_arguments.h"
#include "output/yield_report.h"

#include <iostream>
#include <sstream>
#include <variant>

namespace nodlux {

namespace {

constexpr OptionDeclaration kMaskOption{
    "--mask", "MASK", "the mask: limits over frequency ranges, a TOML file", true, "a file"};
// Takes the place of kPassesOption, making the count required. The name must stay "--passes",
// because ReadSweepArguments looks the value up by name and stores it in sweep.tolerancePasses.
constexpr OptionDeclaration kYieldPassesOption{
    "--passes", "P", "the passes, each one circuit drawn from the tolerances, from 1 to 32767",
    true};
constexpr OptionDeclaration kYieldFormatOption{
    "--format", "text|csv",
    "text (the yield and one row per range, the default) or csv (one row per pass)", false};
constexpr OptionDeclaration kSensitivityOption{
    "--sensitivity", "", "text: which drawn value drives each range, and the value sensitivities",
    false};
constexpr OptionDeclaration kDrawsOutputOption{
    "--draws-output", "FILE", "the values each pass drew, one column per component, as CSV", false};
constexpr OptionDeclaration kOutputOption{
    "--output", "FILE", "the file for the yield; standard output when left out", false};

// The list leaves out kDrawsOption, since a yield run draws once per pass whatever the settings
// say. SweepArguments::draws therefore stays empty and RunChoices consults the settings file even
// when --models is given.
constexpr OptionDeclaration kOptions[] = {
    kMaskOption,   kStartOption,       kEndOption,         kStepsOption,       kYieldPassesOption,
    kModelsOption, kYieldFormatOption, kSensitivityOption, kDrawsOutputOption, kOutputOption,
};

// Lines with LF ends, for a terminal and the tools that read the output.
class LineSink : public TextSink {
  public:
    // Only a reference is kept, so the stream must outlive the sink.
    explicit LineSink(std::ostream& out) : out_(out) {}
    void write(std::string_view text) override { out_ << text; }
    // A plain '\n' ends the line without flushing, which std::endl would do for each row.
    void endLine() override { out_ << '\n'; }

  private:
    std::ostream& out_;
};

// The yield report, with the sensitivity ranking at each range's worst
// frequency when asked for.
std::string YieldReportText(const YieldResult& result, const Mask& mask, const Circuit& circuit,
                            DeviceModels models, const YieldReportNames& names, bool sensitivity) {
    std::ostringstream text;
    LineSink sink(text);
    WriteYieldReport(sink, result, mask, names);
    if (sensitivity) {
        std::vector<RangeSensitivities> values;
        // Entries are pushed in range order, so values[r] belongs to range r of the result. The
        // frequency is found through the worst pass: if its margin in range r lies at step 12, the
        // sensitivities are computed at result.frequencies[12].
        for (int r = 0; r < result.rangeCount; ++r) {
            const int worst = WorstPass(result, r);
            const double hertz =
                result.frequencies[static_cast<std::size_t>(result.margin(worst, r).step)];
            values.push_back({hertz, ValueSensitivities(circuit, models, hertz)});
        }
        // SpreadShares works from the result alone, which is why YieldBatchCommand sets keepDraws
        // whenever the sensitivity report is asked for.
        WriteSensitivityReport(sink, result, mask, SpreadShares(result), values);
    }
    return text.str();
}

// The refusal of an output file that is the circuit read.
std::optional<std::string> OutputOverCircuit(const SweepArguments& arguments) {
    const std::string circuitFile = FindCircuitFile(arguments.circuit);
    // Both options that name a file to write are compared with the resolved circuit file, not with
    // the text typed, since FindCircuitFile may match a name in another case. An option left out
    // is skipped, and the first clash is returned with the option and file in its text.
    for (const std::string_view option : {kOutputOption.name, kDrawsOutputOption.name})
        if (const auto file = arguments.options.value(option))
            if (auto refusal = OutputOverInput(std::string(option) + " " + *file, *file,
                                               circuitFile, "the circuit"))
                return refusal;
    return std::nullopt;
}

} // namespace

const CommandDeclaration kYieldCommand{
    "yield",
    "Runs P passes of CIRCUIT, each one circuit with its values drawn once from their\n"
    "tolerances (per-circuit draws, whatever the settings say), holds each against\n"
    "the mask and writes the yield with its 95 % Wilson interval, then one row per\n"
    "range of the mask: the passes failing it, the worst margin and where, and the\n"
    "margin of the nominal circuit (no tolerances), which is said first when it fails.",
    "CIRCUIT",
    "circuit file",
    "the circuit file (.CIR)",
    kOptions,
};

// Works through the checks in order of what they need: options first, then the mask file, then the
// circuit, then the mask against the sweep's frequencies. The run starts only when they have
// passed, and nothing is written to an output file before it ends. Refused arguments and unusable
// input files end the command with a message on standard error.
int YieldBatchCommand(const std::vector<std::string>& args) {
    const auto parsed = ParseSweepArguments(kYieldCommand, args, std::cout, std::cerr);
    if (const int* exitCode = std::get_if<int>(&parsed)) return *exitCode;
    const auto& arguments = std::get<SweepArguments>(parsed);
    const ParsedArguments& options = arguments.options;
    const std::string prefix = MessagePrefix(kYieldCommand);

    // Text is the default; naming it explicitly leaves the flag as it is, and any other word is
    // refused.
    bool csv = false;
    if (const auto format = options.value(kYieldFormatOption.name)) {
        if (*format == "csv")
            csv = true;
        else if (*format != "text")
            return RefuseArguments(kYieldCommand, "--format " + *format + " is not text or csv",
                                   std::cerr);
    }
    const bool sensitivity = options.given(kSensitivityOption.name);
    // The csv branch at the end writes passes only and has no place for the ranking, so the pair
    // is refused rather than one option being ignored.
    if (sensitivity && csv)
        return RefuseArguments(
            kYieldCommand, "--sensitivity applies to --format text only, not to csv", std::cerr);
    const std::optional<std::string> drawsFile = options.value(kDrawsOutputOption.name);

    // Has to come before any writing, because an output that replaced the circuit file would
    // destroy the input.
    if (const auto refusal = OutputOverCircuit(arguments))
        return RefuseArguments(kYieldCommand, *refusal, std::cerr);

    const std::string maskName = options.value(kMaskOption.name).value_or("");
    // The mask is read ahead of the circuit, so when both files are unusable the mask's error is
    // the one reported.
    const auto mask = ReadMaskFile(maskName);
    if (const auto* error = std::get_if<MaskError>(&mask)) {
        std::cerr << prefix << ": " << MaskErrorText(*error, maskName) << '\n';
        return 1;
    }
    const CircuitFileResult loaded = ReadArgumentCircuit(arguments);
    // Also guards the std::get<Circuit> that follows, which would throw on a failed load.
    if (const auto refused = RefuseUnrunnable(arguments, kYieldCommand, loaded, std::cerr))
        return *refused;
    const Circuit& circuit = std::get<Circuit>(loaded);
    const Mask& maskRead = std::get<Mask>(mask);
    // The spacing of the points depends on the circuit's sweep kind, so the mask can be held
    // against them only after the circuit is read.
    const std::vector<double> frequencies =
        SweepFrequencies(arguments.sweep, circuit.settings.sweep);
    if (const auto error = CheckMaskPoints(maskRead, frequencies)) {
        std::cerr << prefix << ": " << MaskErrorText(*error, maskName) << '\n';
        return 1;
    }

    const ModelChoices choices = RunChoices(arguments, prefix, std::cerr);
    YieldOptions yieldOptions;
    // The drawn values are kept for two uses: the --draws-output file and the shares of the spread
    // in the sensitivity report. A plain yield run asks for neither.
    yieldOptions.keepDraws = drawsFile.has_value() || sensitivity;
    // Only the models are taken from the choices. The draw setting from the file is not passed on,
    // in keeping with the help text.
    const YieldResult result =
        RunYield(circuit, arguments.sweep, choices.models, maskRead, 0, yieldOptions);

    if (drawsFile) {
        // The draws are written before the yield. A non-zero code ends the command here, so a
        // failure with this file leaves the yield unwritten.
        if (const int failed = WriteCommandOutput(prefix, drawsFile, YieldDrawsCsv(result),
                                                  "the draws", std::cout, std::cerr))
            return failed;
    }
    // Stays empty without --output, in which case the yield goes to standard output.
    const std::optional<std::string> file = options.value(kOutputOption.name);
    if (csv)
        return WriteCommandOutput(prefix, file, YieldPassesCsv(result, maskRead), "the passes",
                                  std::cout, std::cerr);
    // The same models go to the report as to the run, so the sensitivities describe the circuit
    // that was analysed.
    return WriteCommandOutput(prefix, file,
                              YieldReportText(result, maskRead, circuit, choices.models,
                                              {arguments.circuit, maskName}, sensitivity),
                              "the yield", std::cout, std::cerr);
}

} // namespace nodlux
