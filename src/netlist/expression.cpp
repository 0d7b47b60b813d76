/*
 * Turns the text of a netlist value into a double: numbers with scale factors and units, and
 * arithmetic over numbers, parameters and functions. Evaluate() strips the outer braces or quotes
 * and runs a recursive descent parser, which calls Evaluate() again for the text of a parameter or
 * a function body. Failure travels as text in an error string: the first reason is kept, the loops
 * stop and the number returned means nothing. One depth count runs through the nested evaluations
 * and bounds the recursion.
 */
#include "netlist/expression.h"

#include "netlist/netlist_text.h"

#include <cmath>
#include <cstdlib>

namespace nodlux {

namespace {

struct Scale {
    std::string_view prefix;
    double factor;
};
// Longest first, so that meg and mil win over m.
constexpr Scale kScales[] = {
    {"meg", 1e6}, {"mil", 25.4e-6}, {"\xc2\xb5", 1e-6}, {"t", 1e12},  {"g", 1e9},   {"k", 1e3},
    {"m", 1e-3},  {"u", 1e-6},      {"n", 1e-9},        {"p", 1e-12}, {"f", 1e-15},
};

} // namespace

using netlist::IsDigit;
using netlist::IsLetter;

// Reads sign, digits, exponent, scale factor and unit in that order, ignoring case: 10MEG is 1e7,
// 1M is 1e-3 and 2.2kOhm is 2200. A unit that begins with a scale letter is taken as the scale, so
// 1F is 1e-15.
std::optional<double> ParseSpiceNumber(std::string_view text) {
    const std::string lower = Lower(text);
    std::size_t i = 0;
    if (i < lower.size() && (lower[i] == '+' || lower[i] == '-')) ++i;
    bool point = false;
    std::size_t digits = 0;
    for (; i < lower.size() && (IsDigit(lower[i]) || (lower[i] == '.' && !point)); ++i) {
        if (lower[i] == '.')
            point = true;
        else
            ++digits;
    }
    if (digits == 0) return std::nullopt;
    bool exponent = false;
    if (i < lower.size() && lower[i] == 'e') {
        std::size_t next = i + 1;
        if (next < lower.size() && (lower[next] == '+' || lower[next] == '-')) ++next;
        // An e with no digit after it is left to the unit check, so 2e reads as 2.
        if (next < lower.size() && IsDigit(lower[next])) {
            exponent = true;
            for (i = next; i < lower.size() && IsDigit(lower[i]);) ++i;
        }
    }
    std::string number = lower.substr(0, i);
    double factor = 1;
    for (const Scale& scale : kScales) {
        if (std::string_view(lower).substr(i).starts_with(scale.prefix)) {
            factor = scale.factor;
            i += scale.prefix.size();
            // 4k7: the digits after the factor are the fraction.
            if (!point && !exponent && i < lower.size() && IsDigit(lower[i])) {
                // 4k7 builds "4.7", which times 1e3 gives 4700. In 1.5k2 the point is taken
                // already, so the 2 stays behind and the unit check refuses it.
                number += '.';
                for (; i < lower.size() && IsDigit(lower[i]); ++i) number += lower[i];
            }
            break;
        }
    }
    // The unit: letters only, so that 4r7 or 1k2k is no number.
    for (; i < lower.size(); ++i)
        if (!IsLetter(lower[i]) && static_cast<unsigned char>(lower[i]) < 0x80 && lower[i] != '_')
            return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(number.c_str(), &end);
    if (end != number.c_str() + number.size()) return std::nullopt;
    const double scaled = value * factor;
    // 1e400 leaves strtod as infinity and 1e308k overflows in the product; both are refused.
    if (!std::isfinite(scaled)) return std::nullopt;
    return scaled;
}

namespace netlist {

namespace {

// How deep parentheses, signs and parameters that name parameters may nest.
constexpr int kMaxExpressionDepth = 100;

// + - * / and parentheses over numbers and parameter names.
class ExpressionParser {
  public:
    // The depth continues the caller's count. The error string must be empty on entry, since the
    // loops stop at a reason already there.
    ExpressionParser(std::string_view text, const Scope& scope, std::string& error, int depth)
        : text_(text), scope_(scope), error_(error), depth_(depth) {}

    double parse() {
        const double value = sum();
        skipBlanks();
        if (error_.empty() && position_ < text_.size())
            fail("'" + Quoted(text_.substr(position_)) + "' is not read");
        return value;
    }

  private:
    void skipBlanks() {
        while (position_ < text_.size() && IsBlank(text_[position_])) ++position_;
    }
    bool take(char c) {
        skipBlanks();
        if (position_ < text_.size() && text_[position_] == c) {
            ++position_;
            return true;
        }
        return false;
    }
    double fail(std::string reason) {
        // Keeps the first reason, because the 0 returned can set off another failure: in 1/x with
        // x undefined, the message would otherwise turn into a division by zero.
        if (error_.empty()) error_ = std::move(reason);
        return 0;
    }

    // Applies operators of equal rank from left to right: 8-3-2 gives 3, where recursion on the
    // right would give 7.
    double sum() {
        double value = product();
        while (error_.empty()) {
            if (take('+'))
                value += product();
            else if (take('-'))
                value -= product();
            else
                break;
        }
        return value;
    }

    double product() {
        double value = unary();
        while (error_.empty()) {
            if (take('*')) {
                value *= unary();
            } else if (take('/')) {
                const double divisor = unary();
                if (divisor == 0) return fail("division by zero");
                value /= divisor;
            } else {
                break;
            }
        }
        return value;
    }

    // A sign binds tighter than * and / and may follow an operator, as in 2*-3. Operands pass
    // through here, so one count covers signs and parentheses; it is lowered on the way out, so
    // that a long flat sum does not use it up.
    double unary() {
        if (++depth_ > kMaxExpressionDepth) return fail("the expression nests too deep");
        double value = 0;
        if (take('-'))
            value = -unary();
        else if (take('+'))
            value = unary();
        else
            value = primary();
        --depth_;
        return value;
    }

    double primary() {
        skipBlanks();
        if (take('(')) {
            const double value = sum();
            if (!take(')')) return fail("a ')' is missing");
            return value;
        }
        if (position_ >= text_.size()) return fail("a value is missing");
        const char c = text_[position_];
        if (IsDigit(c) || c == '.') return number();
        if (IsLetter(c) || c == '_') return name();
        return fail("'" + Quoted(std::string(1, c)) + "' is not read");
    }

    double number() {
        // A sign belongs to the number only within an exponent: 1e-3 is one number, 1k-3 is 1000
        // minus 3, and 2e-x is 2 minus x.
        const std::size_t start = position_;
        while (position_ < text_.size() && (IsDigit(text_[position_]) || text_[position_] == '.'))
            ++position_;
        // An exponent, then a scale factor, digits after it (4k7) and a unit.
        if (position_ < text_.size() && (text_[position_] == 'e' || text_[position_] == 'E')) {
            std::size_t next = position_ + 1;
            if (next < text_.size() && (text_[next] == '+' || text_[next] == '-')) ++next;
            if (next < text_.size() && IsDigit(text_[next])) {
                position_ = next;
                while (position_ < text_.size() && IsDigit(text_[position_])) ++position_;
            }
        }
        while (position_ < text_.size() &&
               (IsLetter(text_[position_]) || IsDigit(text_[position_]) ||
                static_cast<unsigned char>(text_[position_]) >= 0x80))
            ++position_;
        const std::string_view written = text_.substr(start, position_ - start);
        const auto value = ParseSpiceNumber(written);
        if (!value) return fail("'" + Quoted(written) + "' is not a number");
        return *value;
    }

    double name() {
        const std::size_t start = position_;
        while (position_ < text_.size() &&
               (IsLetter(text_[position_]) || IsDigit(text_[position_]) ||
                text_[position_] == '_' || text_[position_] == '.'))
            ++position_;
        const std::string written = Lower(text_.substr(start, position_ - start));
        skipBlanks();
        if (position_ < text_.size() && text_[position_] == '(') return call(written);
        // The innermost scope is searched first, so its parameter hides one of the same name
        // further out. Keys must be in lower case to be found.
        for (const Scope* scope = &scope_; scope; scope = scope->parent) {
            const auto found = scope->entries.find(written);
            if (found == scope->entries.end()) continue;
            const Scope::Entry& entry = found->second;
            if (entry.value) return *entry.value;
            if (entry.busy) return fail("parameter " + Quoted(written) + " depends on itself");
            // Marks the entry while its text is evaluated: with a = b+1 and b = a, the second
            // visit to a finds the mark and stops.
            entry.busy = true;
            std::string inner;
            // The text is evaluated where the parameter belongs, not where it is used, so the
            // value kept below does not depend on who asked first. Each link of such a chain costs
            // two depth levels, one here and one in unary().
            const double value = Evaluate(
                entry.text, entry.evaluatedIn ? *entry.evaluatedIn : *scope, inner, depth_ + 1);
            entry.busy = false;
            if (!inner.empty()) return fail(inner);
            entry.value = value;
            return value;
        }
        return fail("parameter " + Quoted(written) + " is not defined");
    }

    // A .func called with its arguments, the '(' next.
    double call(const std::string& written) {
        ++position_;
        std::vector<double> arguments;
        if (!take(')')) {
            // Arguments are evaluated in the caller's scope, before the function is looked up.
            do arguments.push_back(sum());
            while (error_.empty() && take(','));
            if (error_.empty() && !take(')')) return fail("a ')' is missing");
        }
        if (!error_.empty()) return 0;
        for (const Scope* scope = &scope_; scope; scope = scope->parent) {
            const auto found = scope->functions.find(written);
            if (found == scope->functions.end()) continue;
            const Scope::Function& function = found->second;
            // The nearest function of the name decides; a wrong count does not send the search to
            // outer scopes.
            if (function.parameters.size() != arguments.size())
                return fail("function " + Quoted(written) + "() takes " +
                            std::to_string(function.parameters.size()) + " arguments, not " +
                            std::to_string(arguments.size()));
            Scope inner;
            // The body sees its own parameters, then the scope that defines the function, not the
            // caller's. With k = 3 beside f(x) = x*k, f(2) gives 6 even where the caller has
            // another k.
            inner.parent = scope;
            for (std::size_t i = 0; i < arguments.size(); ++i)
                inner.entries[function.parameters[i]] =
                    Scope::Entry{"", nullptr, arguments[i], false};
            std::string reason;
            // No busy mark guards a function, so one that calls itself ends at the depth limit.
            const double value = Evaluate(function.body, inner, reason, depth_ + 1);
            if (!reason.empty()) return fail(reason);
            return value;
        }
        return fail("function " + Quoted(written) + "() is not defined");
    }

    std::string_view text_;
    std::size_t position_ = 0;
    const Scope& scope_;
    std::string& error_;
    int depth_;
};

} // namespace

double Evaluate(std::string_view text, const Scope& scope, std::string& error, int depth) {
    if (depth > kMaxExpressionDepth) {
        error = "the expression nests too deep";
        return 0;
    }
    text = Trim(text);
    if (text.size() >= 2 && ((text.front() == '{' && text.back() == '}') ||
                             (text.front() == '\'' && text.back() == '\'')))
        text = text.substr(1, text.size() - 2);
    ExpressionParser parser(text, scope, error, depth);
    const double value = parser.parse();
    // Numbers are finite when read, but arithmetic can still overflow, as in 1e200*1e200.
    if (error.empty() && !std::isfinite(value)) error = "the value is not finite";
    return value;
}

} // namespace netlist

} // namespace nodlux
