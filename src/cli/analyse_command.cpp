// nodlux analyse: one analysis of a circuit file from a fresh start, written
// as Results, File writes it, or exported as CSV or Touchstone.
#include "cli/cli_main.h"
#include "cli/command_output.h"
#include "cli/sweep_arguments.h"
#include "model/file_names.h"
#include "output/csv_writer.h"
#include "output/result_tables.h"
#include "output/results_banner.h"
#include "output/stream_sink.h"
#include "output/touchstone_writer.h"
#include "output/yield_report.h"
#include "text/letter_case.h"

#include <charconv>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <variant>

namespace nodlux {

namespace {

// ReadExport looks options up through the name in these declarations, so the declared spelling and
// the one searched for cannot drift apart.
constexpr OptionDeclaration kFormatOption{
    "--format", "text|csv|touchstone", "text (banner and tables, the default), csv or touchstone",
    false};
constexpr OptionDeclaration kZ0Option{
    "--z0", "R", "touchstone: one reference for both ports (50, 49.9, 1K)", false};
constexpr OptionDeclaration kTouchstoneFormatOption{
    "--touchstone-format", "ri|ma|db", "touchstone: re/im (the default), mag/angle or dB/angle",
    false};
constexpr OptionDeclaration kCrlfOption{"--crlf", "", "csv: CR LF line ends in place of LF", false};
constexpr OptionDeclaration kOutputOption{
    "--output", "FILE", "the file for the results; standard output when left out", false};
constexpr OptionDeclaration kSensitivityOption{
    "--sensitivity", "",
    "text: the gain and phase per 1 % of every value at every point, after the tables", false};

constexpr auto kOptions = SweepOptions(kFormatOption, kZ0Option, kTouchstoneFormatOption,
                                       kCrlfOption, kOutputOption, kSensitivityOption);

enum class Format { Text, Csv, Touchstone };

// What is written, as the options choose it.
struct Export {
    // These defaults stand for every option left out.
    Format format = Format::Text;
    LineEnd lineEnd = LineEnd::Lf;
    TouchstoneFormat touchstoneFormat = TouchstoneFormat::RealImaginary;
    // Empty without --z0, and passed to TouchstoneText that way.
    std::optional<double> z0;
};

// The export the options ask for, or why they are refused: a value that does
// not read, an option of another format, or a tolerance run for Touchstone,
// which holds one network.
std::variant<Export, std::string> ReadExport(const SweepArguments& arguments) {
    // The format is settled first, because whether the other options are allowed depends on it.
    // The first problem found is returned as text, and the caller prints it.
    const ParsedArguments& options = arguments.options;
    Export chosen;
    if (const auto format = options.value(kFormatOption.name)) {
        // Lowered for the comparison only, so CSV and Csv are accepted while a refusal quotes the
        // word as typed.
        const std::string lower = Lower(*format);
        if (lower == "csv")
            chosen.format = Format::Csv;
        else if (lower == "touchstone")
            chosen.format = Format::Touchstone;
        else if (lower != "text")
            return "--format " + *format + " is not text, csv or touchstone";
    }
    const char* const formatName = chosen.format == Format::Text  ? "text"
                                   : chosen.format == Format::Csv ? "csv"
                                                                  : "touchstone";
    // Builds the refusal for an option of another format: --crlf without --format gives "--crlf
    // applies to --format csv only, not to text".
    const auto onlyWith = [&](const OptionDeclaration& option, const char* format) {
        return std::string(option.name) + " applies to --format " + format + " only, not to " +
               formatName;
    };
    // An option that would have no effect is refused rather than ignored, so nobody takes the
    // output for something it is not.
    if (options.given(kCrlfOption.name) && chosen.format != Format::Csv)
        return onlyWith(kCrlfOption, "csv");
    for (const OptionDeclaration* option : {&kZ0Option, &kTouchstoneFormatOption})
        if (options.given(option->name) && chosen.format != Format::Touchstone)
            return onlyWith(*option, "touchstone");
    if (options.given(kSensitivityOption.name) && chosen.format != Format::Text)
        return onlyWith(kSensitivityOption, "text");
    if (options.given(kCrlfOption.name)) chosen.lineEnd = LineEnd::CrLf;
    // Everything below concerns Touchstone alone, so a text or csv export with several passes is
    // not refused here.
    if (chosen.format != Format::Touchstone) return chosen;

    // A count of 1 passes, as it still describes a single network.
    if (arguments.sweep.tolerancePasses > 1)
        return "--format touchstone holds one network: --passes " +
               std::to_string(arguments.sweep.tolerancePasses) +
               " asks for a tolerance run; leave --passes out to export the nominal run";
    if (const auto text = options.value(kTouchstoneFormatOption.name)) {
        const auto format = ParseTouchstoneFormat(*text);
        if (!format) return "--touchstone-format " + *text + " is not ri, ma or db";
        chosen.touchstoneFormat = *format;
    }
    if (const auto text = options.value(kZ0Option.name)) {
        const auto ohms = ReadReferenceOhms(*text);
        if (!ohms) return "--z0 " + *text + " is not a resistance in ohms (50, 49.9, 1K)";
        // Written as a negated comparison so that NaN is refused together with 0 and negative
        // values; infinity needs the second test.
        if (!(*ohms > 0) || !std::isfinite(*ohms))
            return "--z0 " + *text + " is not a resistance above 0 ohms";
        chosen.z0 = *ohms;
    }
    return chosen;
}

// The circuit as File, Load names it in the banner: from the root.
std::string BannerPathText(const std::string& circuit) {
    // The overload with an error code does not throw. On failure it returns an empty path, and the
    // banner falls back to the path as given.
    std::error_code ignored;
    const std::filesystem::path absolute = std::filesystem::absolute(circuit, ignored);
    return CircuitFileText(absolute.empty() ? std::filesystem::path(circuit) : absolute);
}

std::string TodayText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // Fills the caller's own structure, unlike localtime, which shares a static one. The date is
    // that of the local time zone.
    localtime_r(&now, &local);
    return DateText(local);
}

} // namespace

const CommandDeclaration kAnalyseCommand{
    "analyse",
    "Runs one analysis of CIRCUIT from a fresh start and writes what Results, File\n"
    "stores: the banner and the tables the circuit's settings ask for. --format csv\n"
    "writes the stored results at full precision, one row per frequency; --format\n"
    "touchstone the S-parameters of a single-pass run as a 2-port Touchstone file.",
    "CIRCUIT",
    "circuit file",
    "the circuit file (.CIR)",
    kOptions,
};

// Checks all arguments before reading the circuit, then analyses into a store and writes the store
// in the chosen format. Refused arguments, a failed analysis and a refused export each return
// early, before the output is written.
int AnalyseBatchCommand(const std::vector<std::string>& args) {
    const auto parsed = ParseSweepArguments(kAnalyseCommand, args, std::cout, std::cerr);
    // An int means the command is already finished, with this as its exit code.
    if (const int* exitCode = std::get_if<int>(&parsed)) return *exitCode;
    const auto& arguments = std::get<SweepArguments>(parsed);
    const auto read = ReadExport(arguments);
    if (const auto* refusal = std::get_if<std::string>(&read))
        return RefuseArguments(kAnalyseCommand, *refusal, std::cerr);
    const Export& chosen = std::get<Export>(read);
    const std::string prefix = MessagePrefix(kAnalyseCommand);
    const std::optional<std::string> file = arguments.options.value(kOutputOption.name);
    // Compares the output with the circuit file as it would be found, before anything is opened,
    // so that --output cannot replace the circuit being analysed. Without --output there is
    // nothing to check.
    if (const auto refusal =
            file ? OutputOverInput(std::string(kOutputOption.name) + " " + *file, *file,
                                   FindCircuitFile(arguments.circuit), "the circuit")
                 : std::nullopt)
        return RefuseArguments(kAnalyseCommand, *refusal, std::cerr);

    const CircuitFileResult loaded = ReadArgumentCircuit(arguments);
    ResultStore store;
    // Also covers a circuit that did not load: the reference taken below needs loaded to hold a
    // Circuit, and std::get would throw otherwise.
    if (const auto failed = AnalyseCircuit(arguments, kAnalyseCommand, loaded, store, std::cerr))
        return *failed;
    // Refers into loaded, which therefore has to live until the output is written.
    const Circuit& circuit = std::get<Circuit>(loaded);

    switch (chosen.format) {
    case Format::Csv:
        // The writer is passed as a function, so the rows go straight to the destination instead
        // of being collected in a string first.
        return WriteCommandOutput(
            prefix, file, [&](std::ostream& out) { WriteCsv(out, store, chosen.lineEnd); },
            "the CSV", std::cout, std::cerr);
    case Format::Touchstone: {
        TouchstoneOptions options;
        options.format = chosen.touchstoneFormat;
        options.z0 = chosen.z0;
        options.description = circuit.description;
        const std::string today = TodayText();
        options.dateText = today;
        // The whole text is made before WriteCommandOutput is called, so a refusal ends with exit
        // code 1 and leaves an existing output file as it was.
        const auto written = TouchstoneText(store, options);
        if (const auto* refusal = std::get_if<TouchstoneRefusal>(&written)) {
            std::cerr << prefix << ": " << refusal->message << '\n';
            return 1;
        }
        return WriteCommandOutput(prefix, file, std::get<std::string>(written), "the S-parameters",
                                  std::cout, std::cerr);
    }
    // Carries on after the switch, where the banner and tables are written.
    case Format::Text:
        break;
    }
    const std::string today = TodayText();
    // Captures by reference and runs inside WriteCommandOutput, while the locals it uses are still
    // alive. Banner, tables and sensitivities go through one sink, in that order.
    const auto write = [&](std::ostream& out) {
        StreamSink sink(out);
        // The choices come from the store, so the banner names those the analysis ran with.
        WriteResultsBanner(sink, today, BannerPathText(arguments.circuit), store.choices);
        WriteResultsFileBody(sink, store, circuit.settings, circuit.description);
        if (arguments.options.given(kSensitivityOption.name)) {
            // Of the nominal circuit, under the run's device models.
            const std::vector<double> frequencies =
                SweepFrequencies(arguments.sweep, circuit.settings.sweep);
            sink.endLine();
            SensitivitySweep sensitivities(circuit, store.choices.models);
            WriteSweepSensitivities(sink, frequencies, sensitivities);
        }
    };
    return WriteCommandOutput(prefix, file, write, "the results", std::cout, std::cerr);
}

} // namespace nodlux
