#pragma once
// The command line of the program and of its batch commands. A command
// declares its operand and options once; the parsing, the refusals, the usage
// line and the --help text all come from that declaration. Options are
// "--name value" or "--name=value".
#include <map>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace nodlux {

struct OptionDeclaration {
    std::string_view name;      // "--start"
    std::string_view valueText; // "F" in "--start F"; empty for a flag, which takes no value
    std::string_view help;      // one line for --help
    bool required = false;
    // What a refusal calls a missing value ("a path"); "a value" when empty.
    std::string_view missingValue = {};
};

struct CommandDeclaration {
    std::string_view word;    // "analyse"; empty for the program itself
    std::string_view summary; // what the command does, for --help
    // The one operand, "CIRCUIT"; empty for a command that takes none.
    std::string_view operand;
    std::string_view operandNoun; // "circuit file", in the refusals
    std::string_view operandHelp;
    std::span<const OptionDeclaration> options;
};

struct ParsedArguments {
    std::string operand;
    std::map<std::string, std::string, std::less<>> values; // by option name; "" for a flag

    [[nodiscard]] std::optional<std::string> value(std::string_view option) const;
    bool given(std::string_view option) const { return values.contains(option); }
};

struct HelpAsked {};

// The reason the arguments are refused: "--start is missing".
struct ArgumentRefusal {
    std::string reason;
};

// args exclude the program's name and the command word. Refused: an unknown
// option, an operand too many or none, an option given twice, a value option
// without a value (or with an empty one), a required option left out.
std::variant<ParsedArguments, HelpAsked, ArgumentRefusal>
ParseArguments(const CommandDeclaration& command, const std::vector<std::string>& args);

// "nodlux analyse CIRCUIT --start F ... [--crlf] [--output FILE]": the operand
// and the options in their order, those not required in brackets; switches
// (options without a value) only withSwitches.
std::string CommandLineText(const CommandDeclaration& command, bool withSwitches = true);

// "usage: " and the command line, with a line end.
std::string UsageLine(const CommandDeclaration& command);

// The usage line, the summary and one line for the operand and each option.
std::string HelpText(const CommandDeclaration& command);

// "nodlux analyse" or "nodlux": what the program's messages start with.
std::string MessagePrefix(const CommandDeclaration& command);

// A batch command's arguments. Asked for help, writes it to out and gives 0;
// refused, writes "nodlux COMMAND: reason" and the usage line to err and
// gives 2.
std::variant<ParsedArguments, int> ParseCommandArguments(const CommandDeclaration& command,
                                                         const std::vector<std::string>& args,
                                                         std::ostream& out, std::ostream& err);

// Writes the refusal as ParseCommandArguments does, for a reason found after
// parsing (a value that does not read); gives 2.
int RefuseArguments(const CommandDeclaration& command, std::string_view reason, std::ostream& err);

} // namespace nodlux
