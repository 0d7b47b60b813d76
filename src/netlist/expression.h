#pragma once
// The values of a netlist: SPICE numbers, and the .param expressions over
// them, evaluated in a scope of parameters. Takes text, returns a value or
// the reason there is none.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nodlux {

// A SPICE number: a decimal number, a scale factor (f p n u m k meg g t mil,
// in any case) and a unit that is ignored ("10kOhm", "1uF"); "4k7" is 4.7k.
// Empty when the text is not one.
std::optional<double> ParseSpiceNumber(std::string_view text);

} // namespace nodlux

namespace nodlux::netlist {

// A parameter scope: the .param values of the netlist or of one subcircuit
// instance. Values are evaluated when first used, each in the scope its text
// was written for.
struct Scope {
    struct Entry {
        std::string text;
        const Scope* evaluatedIn = nullptr; // null: the scope that holds it
        mutable std::optional<double> value;
        mutable bool busy = false;
    };
    // A .func: its parameters' names and its body, evaluated where it was
    // defined with the parameters set to the arguments.
    struct Function {
        std::vector<std::string> parameters;
        std::string body;
    };
    const Scope* parent = nullptr;
    std::map<std::string, Entry, std::less<>> entries;
    std::map<std::string, Function, std::less<>> functions;

    void set(std::string name, std::string text, const Scope* evaluatedIn = nullptr) {
        entries[std::move(name)] = Entry{std::move(text), evaluatedIn, std::nullopt, false};
    }
};

// A value as an element or a parameter writes it: a number, a parameter
// name, or an expression of + - * /, parentheses and calls of .func
// functions over them in braces or quotes, in scope and the scopes around it. error gets the reason
// when there is no value (a name not defined, one that depends on itself, a division by zero,
// nesting deeper than 100, a value not finite); depth is how deep the evaluation that asks already
// is.
double Evaluate(std::string_view text, const Scope& scope, std::string& error, int depth = 0);

} // namespace nodlux::netlist
