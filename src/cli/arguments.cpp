/*
 * Turns an argument list into parsed values, a request for help or a refusal, and builds the usage
 * and help text, guided by one CommandDeclaration. ParseArguments first rewrites empty values,
 * lets CLI11 split the list, then checks each option's own faults, the operand and finally the
 * required options. The first fault found ends the work, so this order decides which message the
 * user sees. ParseArguments itself prints nothing; ParseCommandArguments adds the streams and exit
 * codes.
 */
#include "cli/arguments.h"

#include <CLI/CLI.hpp>

#include <algorithm>

namespace nodlux {

namespace {

// Compares whole names, so "--start=5" does not find "--start". The result points into the
// declaration's own array and is null when no option matches.
const OptionDeclaration* FindOption(const CommandDeclaration& command, std::string_view name) {
    const auto found =
        std::find_if(command.options.begin(), command.options.end(),
                     [&](const OptionDeclaration& option) { return option.name == name; });
    return found == command.options.end() ? nullptr : &*found;
}

// Accepts null, so that a FindOption result can be passed straight in.
bool TakesValue(const OptionDeclaration* option) {
    return option && !option->valueText.empty();
}

// CLI11 takes "--name=" as "--name" alone and would read the next argument as
// its value; it is an empty value, and is refused as one.
std::vector<std::string> WithEmptyValuesSplit(const CommandDeclaration& command,
                                              const std::vector<std::string>& args) {
    std::vector<std::string> split;
    for (const std::string& arg : args) {
        // With a value option --start, "--start=" becomes "--start" and an empty argument.
        // "--start=5" does not end in '=', and "--start=a=" leaves "--start=a", which names no
        // option; both pass unchanged, as does a flag with '=' after it.
        if (arg.size() > 1 && arg.back() == '=' &&
            TakesValue(FindOption(command, std::string_view(arg).substr(0, arg.size() - 1)))) {
            split.push_back(arg.substr(0, arg.size() - 1));
            split.emplace_back();
        } else {
            split.push_back(arg);
        }
    }
    return split;
}

// With missingValue "a path", --printer gives "--printer needs a path".
ArgumentRefusal ValueMissing(const OptionDeclaration& option) {
    const std::string_view noun = option.missingValue.empty() ? "a value" : option.missingValue;
    return ArgumentRefusal{std::string(option.name) + " needs " + std::string(noun)};
}

// A lone "-" does not count as an option, but "-5" does.
bool LooksLikeOption(std::string_view arg) {
    return arg.size() > 1 && arg[0] == '-';
}

} // namespace

// A flag that was given yields an empty string, and nullopt means not given at all. The map's
// std::less<> lets the view be looked up without building a string.
std::optional<std::string> ParsedArguments::value(std::string_view option) const {
    const auto found = values.find(option);
    if (found == values.end()) return std::nullopt;
    return found->second;
}

std::variant<ParsedArguments, HelpAsked, ArgumentRefusal>
ParseArguments(const CommandDeclaration& command, const std::vector<std::string>& given) {
    const std::vector<std::string> args = WithEmptyValuesSplit(command, given);
    CLI::App app;
    // Unknown options and the operands are sorted out below, with this
    // program's own words for what is wrong.
    app.allow_extras();
    // CLI11 reports this flag by throwing CallForHelp out of parse, so help is given even when the
    // operand or a required option is missing.
    app.set_help_flag("-h,--help");
    // Holds one pointer for each declared option, in the same order as command.options, because
    // the results are matched by index below. The app owns the options, so the pointers are good
    // only while it lives.
    std::vector<CLI::Option*> declared;
    for (const OptionDeclaration& option : command.options) {
        const std::string name(option.name);
        // By default CLI11 throws when a value option is repeated. TakeAll keeps every value
        // instead, so the count below can refuse it as "given twice".
        declared.push_back(option.valueText.empty() ? app.add_flag(name)
                                                    : app.add_option(name)->multi_option_policy(
                                                          CLI::MultiOptionPolicy::TakeAll));
    }
    std::vector<std::string> reversed(args.rbegin(), args.rend()); // CLI11 reads from the back
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        return HelpAsked{};
    } catch (const CLI::ArgumentMismatch& e) {
        // A value option takes the argument after it, whatever it is, so only
        // the last argument can be left without one.
        if (const OptionDeclaration* option = FindOption(command, args.back()); TakesValue(option))
            return ValueMissing(*option);
        return ArgumentRefusal{e.what()};
    } catch (const CLI::ParseError& e) {
        return ArgumentRefusal{e.what()};
    }

    // An option's own faults first: an empty value leaves the argument after
    // it among the extras.
    ParsedArguments parsed;
    for (std::size_t i = 0; i < command.options.size(); ++i) {
        const OptionDeclaration& option = command.options[i];
        const CLI::Option& results = *declared[i];
        // An option not given gets no entry in values, which is how given() and the required check
        // at the end recognise it.
        if (results.count() == 0) continue;
        const std::string name(option.name);
        // Once repeats are refused, front() is the option's only value.
        if (results.count() > 1) return ArgumentRefusal{name + " given twice"};
        const std::string& value = results.results().front();
        if (option.valueText.empty()) {
            // CLI11 keeps the value of "--flag=value", and "true" for a plain flag.
            if (value != "true") return ArgumentRefusal{name + " takes no value"};
            parsed.values.emplace(name, "");
            continue;
        }
        if (value.empty()) return ValueMissing(option);
        parsed.values.emplace(name, value);
    }
    bool haveOperand = false;
    const std::string noun(command.operandNoun);
    // The order of the tests picks the message: after "a.cir", "--bogus" is an unknown option and
    // not a second operand, while "b.cir" gives "more than one circuit file: b.cir".
    for (const std::string& extra : app.remaining()) {
        if (command.operand.empty()) return ArgumentRefusal{"unknown argument " + extra};
        if (LooksLikeOption(extra)) return ArgumentRefusal{"unknown option " + extra};
        if (haveOperand) return ArgumentRefusal{"more than one " + noun + ": " + extra};
        if (extra.empty()) return ArgumentRefusal{"the " + noun + " name is empty"};
        parsed.operand = extra;
        haveOperand = true;
    }
    // A command without an operand has already refused every extra in the loop, so its operand
    // stays empty here.
    if (!command.operand.empty() && !haveOperand) return ArgumentRefusal{"no " + noun + " given"};
    for (const OptionDeclaration& option : command.options)
        if (option.required && !parsed.given(option.name))
            return ArgumentRefusal{std::string(option.name) + " is missing"};
    return parsed;
}

// Without a command word the separating space is dropped too.
std::string MessagePrefix(const CommandDeclaration& command) {
    return command.word.empty() ? "nodlux" : "nodlux " + std::string(command.word);
}

// For the program itself without switches this gives "nodlux [--printer PATH]"; a required option
// would stand without the brackets.
std::string CommandLineText(const CommandDeclaration& command, bool withSwitches) {
    std::string text = MessagePrefix(command);
    if (!command.operand.empty()) text += " " + std::string(command.operand);
    for (const OptionDeclaration& option : command.options) {
        if (option.valueText.empty()) {
            if (withSwitches) text += " [" + std::string(option.name) + "]";
            continue;
        }
        const std::string words = std::string(option.name) + " " + std::string(option.valueText);
        text += option.required ? " " + words : " [" + words + "]";
    }
    return text;
}

std::string UsageLine(const CommandDeclaration& command) {
    return "usage: " + CommandLineText(command) + "\n";
}

std::string HelpText(const CommandDeclaration& command) {
    // Rows are collected before anything is written, since the column width depends on the longest
    // left part.
    std::vector<std::pair<std::string, std::string_view>> rows;
    if (!command.operand.empty()) rows.emplace_back(command.operand, command.operandHelp);
    for (const OptionDeclaration& option : command.options)
        rows.emplace_back(option.valueText.empty()
                              ? std::string(option.name)
                              : std::string(option.name) + " " + std::string(option.valueText),
                          option.help);
    // The help flag is set up in ParseArguments and is in no declaration, so its row is added by
    // hand.
    rows.emplace_back("-h, --help", "show this help");
    std::size_t width = 0;
    for (const auto& row : rows) width = std::max(width, row.first.size());

    std::string text = UsageLine(command) + "\n" + std::string(command.summary) + "\n\n";
    // width is the longest left part, so the padding is at least two spaces and the subtraction
    // cannot wrap. With a width of 12, "-h, --help" has 10 characters and gets 4 spaces.
    for (const auto& [left, help] : rows)
        text += "  " + left + std::string(width + 2 - left.size(), ' ') + std::string(help) + "\n";
    return text;
}

// An int in the result means the messages are already written and the caller has only to return it
// as its exit code.
std::variant<ParsedArguments, int> ParseCommandArguments(const CommandDeclaration& command,
                                                         const std::vector<std::string>& args,
                                                         std::ostream& out, std::ostream& err) {
    auto parsed = ParseArguments(command, args);
    if (std::holds_alternative<HelpAsked>(parsed)) {
        out << HelpText(command) << std::flush;
        return 0;
    }
    if (const auto* refusal = std::get_if<ArgumentRefusal>(&parsed))
        return RefuseArguments(command, refusal->reason, err);
    return std::move(std::get<ParsedArguments>(parsed));
}

int RefuseArguments(const CommandDeclaration& command, std::string_view reason, std::ostream& err) {
    err << MessagePrefix(command) << ": " << reason << '\n' << UsageLine(command);
    return 2;
}

} // namespace nodlux
