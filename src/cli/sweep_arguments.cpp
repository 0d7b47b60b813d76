/*
 * Turns the command line of a sweep command into a sweep, then checks and runs it on a circuit.
 * ParseSweepArguments settles what the options alone can decide; RefuseUnrunnable follows once a
 * circuit is loaded, because whether a sweep is valid also depends on the sweep kind kept in that
 * circuit. AnalyseCircuit goes through that check itself before it merges the model choices and
 * fills the store. Functions hand back either a value or an exit code, so a caller stops as soon
 * as it gets a code and returns it, the reason having gone to err by then.
 */
#include "cli/sweep_arguments.h"

#include "analysis/analysis_run.h"
#include "analysis/random_stream.h"
#include "cli/command_output.h"
#include "cli/progress_bar.h"
#include "model/circuit_file.h"
#include "model/eng_value.h"
#include "shell/analysis_texts.h"
#include "shell/settings_file.h"

#include <charconv>
#include <limits>

namespace nodlux {

namespace {

// A frequency as the sweep form reads it, refusing texts that do not read as
// a number rather than taking them as 0.
std::optional<double> ReadFrequency(const std::string& text) {
    // The two flags tell a genuine zero from a failed reading: "0" has a digit but none from 1 to
    // 9, so its value of 0 is accepted.
    bool digit = false, nonZeroDigit = false;
    for (const char c : text) {
        if (kEngValueCharacters.find(c) == std::string_view::npos) return std::nullopt;
        digit = digit || (c >= '0' && c <= '9');
        nonZeroDigit = nonZeroDigit || (c >= '1' && c <= '9');
    }
    const double value = ParseEngValue(text);
    // A result of 0 from a text with a digit from 1 to 9 counts as unreadable, and so does a text
    // of permitted letters without a digit.
    if (!digit || (value == 0 && nonZeroDigit)) return std::nullopt;
    return value;
}

// A whole number that Integer holds.
template <typename Integer> std::optional<Integer> ReadCount(const std::string& text) {
    Integer value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Comparing end with the end of the text refuses trailing characters: "12x" parses as 12 but
    // stops at the x. An empty text and a number too large for Integer come back as errors, so
    // nothing is cut down to fit.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The sweep read from the parsed options, or the reason it is refused.
std::variant<SweepArguments, std::string> ReadSweepArguments(const ParsedArguments& parsed) {
    SweepArguments arguments;
    arguments.circuit = parsed.operand;
    arguments.options = parsed;
    // Stays in force when --passes is left out.
    arguments.sweep.tolerancePasses = 1;
    // Required options: the parser has refused arguments without them.
    const std::string start = parsed.value(kStartOption.name).value_or("");
    const std::string end = parsed.value(kEndOption.name).value_or("");
    const std::string steps = parsed.value(kStepsOption.name).value_or("");
    const std::optional<std::string> passes = parsed.value(kPassesOption.name);

    // Both texts are read before either sign is tested, so an unreadable --end is reported ahead
    // of a negative --start.
    const auto startFrequency = ReadFrequency(start);
    if (!startFrequency) return "--start " + start + " is not a frequency";
    const auto endFrequency = ReadFrequency(end);
    if (!endFrequency) return "--end " + end + " is not a frequency";
    if (*startFrequency < 0) return "--start " + start + " is negative: frequencies start at 0";
    // Zero passes here. Whether the two frequencies suit a linear or logarithmic sweep is left to
    // SweepCheck, which needs the circuit.
    if (*endFrequency < 0) return "--end " + end + " is negative: frequencies start at 0";
    // The counts do not depend on the circuit's sweep kind, so they are
    // refused before the circuit is read.
    const std::string stepRange = "from 2 to " + std::to_string(kMaxSweepSteps);
    const auto stepCount = ReadCount<std::int32_t>(steps);
    if (!stepCount) return "--steps " + steps + " is not a whole number " + stepRange;
    // A negative count such as -5 parses as a whole number and is refused here. One beyond 32
    // bits, such as 3000000000, already failed in ReadCount and gets the other message.
    if (*stepCount < 2 || *stepCount > kMaxSweepSteps)
        return "--steps " + steps + " is out of range: " + stepRange;
    arguments.sweep.startFrequency = *startFrequency;
    arguments.sweep.endFrequency = *endFrequency;
    arguments.sweep.stepCount = *stepCount;
    if (passes) {
        // Reading into 16 bits sets the upper limit: 32767 parses and 32768 does not, which leaves
        // only the lower limit to test.
        const auto passCount = ReadCount<std::int16_t>(*passes);
        if (!passCount) return "--passes " + *passes + " is not a whole number from 1 to 32767";
        if (*passCount < 1) return "--passes " + *passes + " is out of range: from 1 to 32767";
        arguments.sweep.tolerancePasses = *passCount;
    }
    if (const auto word = parsed.value(kModelsOption.name)) {
        // An option left out keeps this empty, which RunChoices takes as the sign to use the
        // settings file. An unknown word also gives empty, so it has to be refused here or it
        // would pass for an option left out.
        arguments.models = ReadModelsWord(*word);
        if (!arguments.models) return "--models " + *word + " is not stored or single-pole";
    }
    if (const auto word = parsed.value(kDrawsOption.name)) {
        arguments.draws = ReadDrawsWord(*word);
        if (!arguments.draws) return "--draws " + *word + " is not per-point or per-circuit";
    }
    return arguments;
}

} // namespace

std::variant<SweepArguments, int> ParseSweepArguments(const CommandDeclaration& command,
                                                      const std::vector<std::string>& args,
                                                      std::ostream& out, std::ostream& err) {
    auto parsed = ParseCommandArguments(command, args, out, err);
    if (const int* exitCode = std::get_if<int>(&parsed)) return *exitCode;
    auto read = ReadSweepArguments(std::get<ParsedArguments>(parsed));
    if (const auto* reason = std::get_if<std::string>(&read))
        return RefuseArguments(command, *reason, err);
    // std::get yields an lvalue, so without the move the arguments would be copied into the
    // result.
    return std::move(std::get<SweepArguments>(read));
}

ModelChoices RunChoices(const SweepArguments& arguments, std::string_view prefix,
                        std::ostream& err) {
    ModelChoices choices;
    // With both choices given the file is not opened, so a broken settings file brings no message
    // for a run that does not use it.
    if (!arguments.models || !arguments.draws) {
        if (const std::filesystem::path path = SettingsFilePath(); !path.empty()) {
            const SettingsRead read = ReadSettingsFile(path);
            if (!read.reason.empty())
                err << prefix << ": " << SettingsUnusedMessage(path, read.reason) << '\n';
            choices = read.choices;
        }
    }
    // The command line is applied last and per choice: with --models given and --draws left out,
    // the models come from the option and the draws from the file.
    if (arguments.models) choices.models = *arguments.models;
    if (arguments.draws) choices.draws = *arguments.draws;
    return choices;
}

CircuitFileResult ReadArgumentCircuit(const SweepArguments& arguments) {
    return ReadCircuitFile(FindCircuitFile(arguments.circuit));
}

std::optional<int> RefuseUnrunnable(const SweepArguments& arguments,
                                    const CommandDeclaration& command,
                                    const CircuitFileResult& loaded, std::ostream& err) {
    const std::string prefix = MessagePrefix(command);
    // The checks run from file to circuit to sweep, each relying on the one before:
    // std::get<Circuit> below would throw if loaded still held an error.
    if (const auto* error = std::get_if<CircuitFileError>(&loaded)) {
        err << prefix << ": " << error->message << '\n';
        return 1;
    }
    const Circuit& circuit = std::get<Circuit>(loaded);
    if (const auto refusal = AnalysisRefusalText(circuit)) {
        err << prefix << ": " << arguments.circuit << ": " << *refusal << '\n';
        return 1;
    }
    if (const auto refusal = SweepCheck(arguments.sweep, circuit.settings.sweep)) {
        err << prefix << ": " << *refusal << " ("
            << (circuit.settings.sweep == SweepKind::Linear ? "linear" : "logarithmic")
            << " sweep)\n"
            << UsageLine(command);
        // A refused sweep is a fault in the arguments, hence the usage line and code 2 in place of
        // 1.
        return 2;
    }
    return std::nullopt;
}

std::optional<int> AnalyseCircuit(const SweepArguments& arguments,
                                  const CommandDeclaration& command,
                                  const CircuitFileResult& loaded, ResultStore& store,
                                  std::ostream& err) {
    if (const auto refused = RefuseUnrunnable(arguments, command, loaded, err)) return refused;
    const std::string prefix = MessagePrefix(command);
    const Circuit& circuit = std::get<Circuit>(loaded);
    RandomStream stream; // a fresh program start
    // Read after the refusals, so a message about the settings file does not appear for a run that
    // never starts.
    const ModelChoices choices = RunChoices(arguments, prefix, err);
    ProgressBar progress = StandardErrorProgress();
    AnalysisObserver observer;
    // The observer holds a reference to the bar, so progress must be declared first and outlive
    // it.
    observer.progress = [&progress](double percent) { progress.update(percent); };
    const bool ran = RunAnalysis(circuit, arguments.sweep, choices, stream, store, observer);
    // The bar is finished before the refusal is written, as err may lead to the same standard
    // error.
    progress.finish();
    if (!ran) {
        err << prefix << ": the analysis was refused\n";
        return 1;
    }
    return std::nullopt;
}

} // namespace nodlux
