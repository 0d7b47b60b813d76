/*
 * Turns a SPICE netlist into a circuit of numbered nodes and component records, or into a list of
 * reasons why it cannot. Reader joins lines into statements and splices in included files; Build
 * sorts these into definitions, parameters, sweeps and top-level elements; Importer expands them
 * into one flat list of Element values with text node names. Build then picks the input, output
 * and references, numbers the nodes and fills the records. The stages share one Messages object
 * and mostly go on after an error, and the circuit is filled only when none was recorded.
 */
#include "model/spice_netlist.h"

#include "model/file_io.h"
#include "model/kind_constants.h"
#include "model/printable_text.h"
#include "model/real6.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>

#include <sys/stat.h>

namespace nodlux {

namespace fs = std::filesystem;

namespace {

// The netlist itself is depth 0. An include beyond the limit is an error, but the file that holds
// it is read on.
constexpr int kMaxIncludeDepth = 16;
// This is also what ends a subcircuit that uses itself: instances are expanded by recursion, with
// no separate search for a cycle.
constexpr int kMaxSubcircuitDepth = 16;
// Element lines read, subcircuit bodies counted once per instance: beyond
// this the flattening stops.
constexpr int kMaxExpandedElements = 20000;
// The text of the statements read in subcircuit instances, each instance's
// counted: beyond this the flattening stops too.
constexpr std::size_t kMaxExpandedBytes = 1024 * 1024;
// An instance's path ("X1.X3"), which starts the names of its inner nodes.
constexpr std::size_t kMaxPathLength = 256;
// The netlist and the files it includes together, a file included twice
// counted twice: beyond either limit the reading stops.
constexpr std::size_t kMaxNetlistBytes = 16 * 1024 * 1024;
constexpr std::size_t kMaxStatements = 200000;
constexpr std::size_t kMaxWords = 10000;  // in one statement

// Only A to Z change, whatever the locale, so the bytes of a UTF-8 name pass through untouched.
std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

std::string Upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

// The CR is listed so that Trim takes it off lines that end in CR LF.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Expects a word already in lower case, as LowerWords gives it: "GND" does not match here.
bool IsGround(std::string_view node) {
    return node == "0" || node == "gnd";
}

// For input text that goes into a message: it comes back cut to 60 characters and without control
// characters, so that a long or binary word does not swamp the line.
std::string Quoted(std::string_view text) {
    return QuotedNetlistText(text);
}

// A reason that names the input text name, with name quoted.
std::string QuotedIn(std::string reason, const std::string& name) {
    // Only the first occurrence of name is exchanged for its shortened form; PrintableText then
    // replaces control characters in whatever else the reason holds, a directory name for
    // instance.
    const auto found = reason.find(name);
    if (found != std::string::npos && !name.empty())
        reason.replace(found, name.size(), Quoted(name));
    return PrintableText(reason);
}

// For messages only, since six significant digits lose precision. The longest result is of the
// form "-1.23457e+308", 13 characters, which the buffer holds easily.
std::string NumberText(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6g", value);
    return buffer;
}

// ---------------------------------------------------------------------------
// Numbers and expressions

struct Scale {
    // In lower case, because ParseSpiceNumber lowers its text before matching. "M" and "m" are
    // therefore both milli, and mega has to be written "meg".
    std::string_view prefix;
    double factor;
};
// Longest first, so that meg and mil win over m.
constexpr Scale kScales[] = {
    {"meg", 1e6}, {"mil", 25.4e-6}, {"\xc2\xb5", 1e-6}, {"t", 1e12},  {"g", 1e9},   {"k", 1e3},
    {"m", 1e-3},  {"u", 1e-6},      {"n", 1e-9},        {"p", 1e-12}, {"f", 1e-15},
};

// A parameter scope: the .param values of the netlist or of one subcircuit
// instance. Values are evaluated when first used, each in the scope its text
// was written for.
struct Scope {
    struct Entry {
        // The text after the "=", not evaluated when it is stored, so a parameter may name one
        // that is defined further down.
        std::string text;
        const Scope* evaluatedIn = nullptr; // null: the scope that holds it
        // Filled on the first use that succeeds, through a const Scope, hence mutable. A failure
        // is not stored: a parameter that cannot be evaluated is tried again, and gives its reason
        // again, at each use.
        mutable std::optional<double> value;
        // True while the text is being evaluated. Meeting the entry again in that time means that
        // it depends on itself, as with a=b and b=a; without the mark the two would call each
        // other until the depth limit.
        mutable bool busy = false;
    };
    // Where a name is looked for next when this scope does not hold it. The pointer is borrowed,
    // so the parent has to outlive this scope, as a caller's scope does while instance() runs.
    const Scope* parent = nullptr;
    std::map<std::string, Entry, std::less<>> entries;

    // A later definition of a name replaces the earlier one and any value worked out for it.
    // Values that other entries already derived from the old one are not worked out again, so
    // definitions have to be complete before the first evaluation. evaluatedIn is borrowed as
    // parent is.
    void set(std::string name, std::string text, const Scope* evaluatedIn = nullptr) {
        entries[std::move(name)] = Entry{std::move(text), evaluatedIn, std::nullopt, false};
    }
};

// How deep parentheses, signs and parameters that name parameters may nest.
constexpr int kMaxExpressionDepth = 100;

// Declared ahead of the parser because the two call each other: Evaluate builds a parser, and the
// parser's name() evaluates the text of a parameter.
double Evaluate(std::string_view text, const Scope& scope, std::string& error, int depth = 0);

// + - * / and parentheses over numbers and parameter names.
class ExpressionParser {
  public:
    // Copies nothing: the text, the scope and the error string have to outlive the parser. error
    // must come in empty, since a text in it counts as a failure and stops the loops. depth is the
    // nesting the callers have reached, so a chain of parameters and the parentheses in them count
    // against one limit.
    ExpressionParser(std::string_view text, const Scope& scope, std::string& error, int depth)
        : text_(text), scope_(scope), error_(error), depth_(depth) {}

    double parse() {
        // Precedence comes from the chain of calls: sum() adds products, product() multiplies
        // signed values, and primary() reads a number, a name or a parenthesis. In 2+3*4 the
        // product 12 is complete before sum() adds it, which gives 14.
        const double value = sum();
        skipBlanks();
        // Something left after a complete sum is an error instead of being dropped: "2 3" reads 2
        // and then fails on "3".
        if (error_.empty() && position_ < text_.size())
            fail("'" + Quoted(text_.substr(position_)) + "' is not read");
        return value;
    }

  private:
    void skipBlanks() {
        while (position_ < text_.size() && IsBlank(text_[position_])) ++position_;
    }
    // Blanks are skipped even when c does not follow, so a caller that tries several characters in
    // turn starts each time at the next one that is not blank.
    bool take(char c) {
        skipBlanks();
        if (position_ < text_.size() && text_[position_] == c) {
            ++position_;
            return true;
        }
        return false;
    }
    // Keeps the first reason, which lies nearest to the cause, and lets callers return through
    // their arithmetic with a 0. That 0 says nothing by itself: whether the parse failed is told
    // by error_ alone.
    double fail(std::string reason) {
        if (error_.empty()) error_ = std::move(reason);
        return 0;
    }

    double sum() {
        // The loop takes operands from left to right, so 8-3-2 is 3 and not 7. It ends once an
        // operand has failed, which keeps one mistake from being read on as something else.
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
                // An operand that failed comes back as 0 too. The call to fail() then changes
                // nothing, because the operand's own reason is already in error_.
                const double divisor = unary();
                if (divisor == 0) return fail("division by zero");
                value /= divisor;
            } else {
                break;
            }
        }
        return value;
    }

    double unary() {
        // Each deeper parenthesis, sign or parameter passes through here, so this one counter
        // bounds the recursion. The early return leaves depth_ raised, which has no effect because
        // the error ends the parse.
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
            // When the inner sum fails, the ")" is usually not reached either; fail() keeps the
            // inner reason in place of the missing parenthesis.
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
        // A sign was already taken by unary(), so the text starts with a digit or a point here. A
        // second point is taken along and makes ParseSpiceNumber refuse the whole, so "1.2.3" is
        // reported as one word.
        const std::size_t start = position_;
        while (position_ < text_.size() && (IsDigit(text_[position_]) || text_[position_] == '.'))
            ++position_;
        // An exponent, then a scale factor, digits after it (4k7) and a unit.
        if (position_ < text_.size() && (text_[position_] == 'e' || text_[position_] == 'E')) {
            // The exponent has to be recognised here because its sign would otherwise end the
            // number. "2e-3" is one number; in "2e-x" no digit follows the sign, so the position
            // stays, the "e" goes into the number as its unit, and "-x" is a subtraction from 2.
            std::size_t next = position_ + 1;
            if (next < text_.size() && (text_[next] == '+' || text_[next] == '-')) ++next;
            if (next < text_.size() && IsDigit(text_[next])) {
                position_ = next;
                while (position_ < text_.size() && IsDigit(text_[position_])) ++position_;
            }
        }
        // The rest of the word is taken without judging it, bytes from 0x80 on included for the
        // micro sign. ParseSpiceNumber then decides about the whole, so that a message quotes
        // "4r7" and not a piece of it.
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
        // Scope entries are stored under names in lower case, so the name is lowered before the
        // search.
        const std::string written = Lower(text_.substr(start, position_ - start));
        // A "(" after the name, blanks between them allowed, makes it a function call. This is
        // tested before the search, so the message speaks of a function and not of an undefined
        // parameter.
        skipBlanks();
        if (position_ < text_.size() && text_[position_] == '(')
            return fail("function " + Quoted(written) + "() is not read");
        // The search goes from the innermost scope outwards and stops at the first entry, so a
        // parameter of a subcircuit instance hides a global one of the same name.
        for (const Scope* scope = &scope_; scope; scope = scope->parent) {
            const auto found = scope->entries.find(written);
            if (found == scope->entries.end()) continue;
            const Scope::Entry& entry = found->second;
            if (entry.value) return *entry.value;
            if (entry.busy) return fail("parameter " + Quoted(written) + " depends on itself");
            entry.busy = true;
            std::string inner;
            // The text is evaluated where it was written, not where the search began. For an
            // instance given w=w, evaluatedIn is the caller's scope, so the inner w takes the
            // value of the outer w instead of finding itself busy. An empty inner string is needed
            // because the parser takes a filled one as a failure.
            const double value = Evaluate(
                entry.text, entry.evaluatedIn ? *entry.evaluatedIn : *scope, inner, depth_ + 1);
            entry.busy = false;
            if (!inner.empty()) return fail(inner);
            entry.value = value;
            return value;
        }
        return fail("parameter " + Quoted(written) + " is not defined");
    }

    std::string_view text_;
    std::size_t position_ = 0;
    const Scope& scope_;
    std::string& error_;
    int depth_;
};

// A value as an element or a parameter writes it: a number, a parameter name,
// or an expression in braces or quotes.
double Evaluate(std::string_view text, const Scope& scope, std::string& error, int depth) {
    // One pair of braces or quotes is taken off. The parser itself reads neither, so a second pair
    // inside the first is reported as not read.
    text = Trim(text);
    if (text.size() >= 2 && ((text.front() == '{' && text.back() == '}') ||
                             (text.front() == '\'' && text.back() == '\'')))
        text = text.substr(1, text.size() - 2);
    ExpressionParser parser(text, scope, error, depth);
    const double value = parser.parse();
    // Finite operands can still overflow, as in 1e200*1e200; the result is refused here, before it
    // reaches a record or another expression.
    if (error.empty() && !std::isfinite(value)) error = "the value is not finite";
    return value;
}

// ---------------------------------------------------------------------------
// Messages

// Who a message is about: an element at a source line, in a subcircuit
// instance when path is not empty.
struct Subject {
    std::string where; // "line 7 of parts.lib"
    std::string name;  // "R2"
    std::string path;  // "X1.X3", empty at the top level
};

// Of errors, and of warnings, the import gives at most this many.
constexpr std::size_t kMaxMessages = 50;

// The instance path two paths share: "X1.X2" of "X1.X2.X5" and "X1.X2.X7".
std::string CommonPath(std::string_view a, std::string_view b) {
    // The two texts are compared character by character, and the length is kept only where both
    // are at the end of a name. For "X1.X2" and "X1.X20" that is so at 2; at 5 only the first has
    // ended, so the loop breaks and the result is "X1".
    std::size_t shared = 0; // the length of the whole names both start with
    for (std::size_t i = 0;; ++i) {
        const bool endA = i == a.size() || a[i] == '.';
        const bool endB = i == b.size() || b[i] == '.';
        if (endA != endB || (!endA && a[i] != b[i])) break;
        if (endA) shared = i;
        if (i == a.size() || i == b.size()) break;
    }
    return std::string(a.substr(0, shared));
}

// The errors and warnings of an import, each once: a message about an element
// in a subcircuit once per source line, with the number of instances that gave
// it (the first one's text is kept); any other message once.
class Messages {
  public:
    // unsupported marks an element or a form that has no counterpart here; finish() counts such
    // errors separately.
    void error(std::string text, bool unsupported = false) {
        add(true, std::nullopt, std::move(text), unsupported);
    }
    void warning(std::string text) { add(false, std::nullopt, std::move(text), false); }
    void error(const Subject& subject, std::string text, bool unsupported = false) {
        add(true, subject, std::move(text), unsupported);
    }
    void warning(const Subject& subject, std::string text) {
        add(false, subject, std::move(text), false);
    }
    // Counts distinct errors, not their repeats, and includes those that finish() leaves off its
    // list. Build asks only whether it is 0.
    std::size_t errorCount() const { return errorCount_; }

    // Writes them into the import, at most kMaxMessages of each kind.
    void finish(NetlistImport& result) const {
        // The counts cover the messages beyond the limit too; only the texts are left off. The
        // call adds to what the import holds, so a second one would give each message twice.
        for (const Message& message : messages_) {
            std::vector<std::string>& list = message.error ? result.errors : result.warnings;
            std::size_t& leftOff = message.error ? result.errorsLeftOff : result.warningsLeftOff;
            if (message.error && message.unsupported) ++result.unsupportedCount;
            if (list.size() == kMaxMessages)
                ++leftOff;
            else
                list.push_back(text(message));
        }
    }

  private:
    struct Message {
        // False makes it a warning, which does not keep the circuit from being filled.
        bool error = false;
        bool unsupported = false;
        std::optional<Subject> subject;
        std::string text;
        std::size_t instances = 1;
        std::string common; // the instance path all the instances share
    };

    void add(bool error, std::optional<Subject> subject, std::string text, bool unsupported) {
        // The key decides what counts as the same message. In an instance it is the kind and the
        // source line, so R2 of X1 and R2 of X7 share one entry even when their texts differ. At
        // the top level the name and the text belong to it as well, and without a subject the text
        // alone does. The characters after "E" or "W" keep these three forms apart.
        const bool inInstance = subject && !subject->path.empty();
        std::string key = error ? "E" : "W";
        if (inInstance)
            key += "I" + subject->where;
        else if (subject)
            key += "T" + subject->where + "\n" + subject->name + "\n" + text;
        else
            key += "\n" + text;
        // The index stored is the one that the push_back below gives the new message, so nothing
        // may be put into messages_ between the two.
        const auto [found, added] = byKey_.try_emplace(std::move(key), messages_.size());
        if (!added) {
            Message& message = messages_[found->second];
            // The first text stays and only the count and the shared path change: after "X1.X2", a
            // repeat from "X1.X3" leaves "X1" as the common path, and one from "X4" then leaves it
            // empty.
            ++message.instances;
            if (inInstance) message.common = CommonPath(message.common, subject->path);
            return;
        }
        if (error) ++errorCount_;
        // Copied before the next statement moves subject away.
        std::string common = inInstance ? subject->path : std::string();
        messages_.push_back(
            {error, unsupported, std::move(subject), std::move(text), 1, std::move(common)});
    }

    static std::string text(const Message& message) {
        if (!message.subject) return message.text;
        const Subject& subject = *message.subject;
        std::string text = subject.where + ": " + subject.name;
        if (message.instances > 1 && !subject.path.empty())
            text += " in " + std::to_string(message.instances) + " instances" +
                    (message.common.empty() ? "" : " of " + message.common);
        else if (!subject.path.empty())
            text += " in " + subject.path;
        return text + ": " + message.text;
    }

    std::vector<Message> messages_;
    std::map<std::string, std::size_t, std::less<>> byKey_;
    std::size_t errorCount_ = 0;
};

// ---------------------------------------------------------------------------
// Reading: lines, continuations, comments, .include, .control, .end

struct Statement {
    std::string text; // with its continuations, comments removed, case kept
    int line = 0;     // of its first line
    // Empty for the netlist itself, else the included file as named; one
    // text for all the statements of a file.
    std::shared_ptr<const std::string> file;
    std::string comments; // the text after ";" or "$" on its lines
    int source = 0;       // which file: 0 the netlist, n the nth file included

    std::string where() const {
        return "line " + std::to_string(line) + (!file || file->empty() ? "" : " of " + *file);
    }
};

// The line without its comment; the comment after ";" or "$" goes to comment.
std::string StripComment(std::string_view line, std::string& comment) {
    line = Trim(line);
    comment.clear();
    // The text of a "*" line is dropped altogether, whereas text after ";" or "$" is handed back,
    // since it may carry a tolerance.
    if (!line.empty() && line.front() == '*') return {};
    for (std::size_t i = 0; i < line.size(); ++i) {
        // A ";" starts a comment anywhere, in braces or quotes too. A "$" does so only at the
        // start of the line or after a blank, so a name such as "a$b" stays whole.
        if (line[i] == ';' || (line[i] == '$' && (i == 0 || IsBlank(line[i - 1])))) {
            comment = line.substr(i + 1);
            return std::string(Trim(line.substr(0, i)));
        }
    }
    return std::string(line);
}

// Whether a file's first statement is one that a netlist starts with: a
// dot-command, or an element's name and at least two nodes.
bool StartsNetlist(const std::vector<std::string>& words) {
    // Needs at least one word, which the caller has checked, and looks at no more than three.
    const std::string& first = words.front();
    // Letters alone may follow the dot: ".ac" passes, while ".5" does not and marks the file as
    // something other than a netlist.
    if (first.size() >= 2 && first.front() == '.')
        return std::all_of(first.begin() + 1, first.end(), IsLetter);
    const auto nameCharacter = [](char c) {
        return IsLetter(c) || IsDigit(c) ||
               std::string_view("_-+#!@[]<>|~%&").find(c) != std::string_view::npos;
    };
    return words.size() >= 3 && IsLetter(first.front()) &&
           std::all_of(first.begin(), first.end(), nameCharacter);
}

// The percentage of a "tolerance 5 %" comment, as the decks this program
// writes carry it.
std::optional<double> CommentedTolerance(std::string_view comments) {
    // The case of the word does not matter. The 9 is the length of "tolerance", and strtod skips
    // the blanks after it. "tolerance 5 %" gives 5, while "tolerance 5" without the "%" gives
    // nothing. The range is not tested here; passive() does that.
    const std::string lower = Lower(comments);
    const auto found = lower.find("tolerance");
    if (found == std::string::npos) return std::nullopt;
    const char* start = lower.c_str() + found + 9;
    char* end = nullptr;
    const double percent = std::strtod(start, &end);
    if (end == start) return std::nullopt;
    const std::string_view rest = Trim(std::string_view(end));
    if (rest.empty() || rest.front() != '%') return std::nullopt;
    return percent;
}

// The words of a statement, the first limit of them: blanks and commas
// separate them; an expression in braces or quotes is one word; "name = value"
// is one word "name=value".
std::vector<std::string> Words(std::string_view text,
                               std::size_t limit = std::numeric_limits<std::size_t>::max()) {
    // The text is read once, character by character. Inside braces or quotes everything goes into
    // the current word; outside them a blank or a comma ends it.
    std::vector<std::string> words;
    std::string current;
    int depth = 0;
    bool quoted = false;
    bool glue = false; // the next word joins the last one, after its "="
    bool full = false; // the limit is reached and another word begins
    const auto add = [&](std::string word) {
        // A word that follows an "=" extends the last word instead of adding one, so it does not
        // count against the limit: with a limit of 1, "a = 1" still gives "a=1".
        if (glue) {
            words.back() += word;
            glue = false;
        } else if (words.size() == limit) {
            // Splitting ends when a word too many turns up and not as soon as the limit is
            // reached, because an "=" might still extend the last word that fits.
            full = true;
        } else {
            words.push_back(std::move(word));
        }
    };
    const auto flush = [&] {
        if (!current.empty()) add(std::move(current));
        current.clear();
    };
    for (const char c : text) {
        if (full) break;
        if (quoted) {
            current += c;
            if (c == '\'') quoted = false;
        } else if (c == '{') {
            ++depth;
            current += c;
        } else if (c == '}') {
            // A "}" without a "{" before it is kept as an ordinary character. Without the test
            // depth would become negative, and the next "{" would no longer protect the blanks
            // after it.
            if (depth > 0) --depth;
            current += c;
        } else if (depth > 0) {
            current += c;
        } else if (c == '\'') {
            quoted = true;
            current += c;
        } else if (IsBlank(c) || c == ',') {
            flush();
        } else if (c == '=') {
            // For "w = 2" this puts "w" into the list; the "=" is then attached to it and glue is
            // set, so that the "2" that follows completes "w=2". Blanks on either side of the "="
            // make no difference.
            flush();
            if (full) break;
            // "a = b" is "a=b"; a second "=" is the value ("a = = b" is "a==" and "b").
            if (glue) {
                words.back() += '=';
                glue = false;
            } else if (!words.empty()) {
                words.back() += '=';
                glue = true;
            } else {
                add("=");
            }
        } else {
            current += c;
        }
    }
    // An open brace or quote runs to the end of the text and gives one long word, which the parser
    // refuses later.
    if (!full) flush();
    return words;
}

std::vector<std::string> LowerWords(std::string_view text,
                                    std::size_t limit = std::numeric_limits<std::size_t>::max()) {
    std::vector<std::string> words = Words(text, limit);
    for (std::string& word : words) word = Lower(word);
    return words;
}

// The first word, in lower case; a statement has one.
std::string FirstWord(std::string_view text) {
    // front() needs a word to be there. It is, because readText drops a statement that has none,
    // such as a lone ",".
    return LowerWords(text, 1).front();
}

// "name=value" split; empty name for a word without "=".
std::pair<std::string, std::string> KeyValue(const std::string& word) {
    // The split is at the first "=", so the value may hold others. A word that starts with "{" is
    // an expression even with an "=" in it, and "=5" has no name; both come back whole as the
    // value.
    const auto equals = word.find('=');
    if (equals == std::string::npos || equals == 0 || word.front() == '{') return {"", word};
    return {word.substr(0, equals), word.substr(equals + 1)};
}

// Which file a path names, links and other spellings of its path resolved.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    // Equality finds a file in the include chain, and the order lets an identity serve as a key of
    // the map of files already read.
    auto operator<=>(const FileIdentity&) const = default;
};

// stat follows symbolic links, so a link and its target have the same identity. The result is
// empty when stat fails; readFile then tries to read the file all the same and reports the reason
// it gets there.
std::optional<FileIdentity> IdentityOf(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return FileIdentity{info.st_dev, info.st_ino};
}

// The statements of a netlist and of the files it includes, in order. A file
// that is being read (on the current include path) is refused when included
// again, naming the chain; a file read before is not read again, its
// statements are used once more. The bytes and statements of all files
// together are limited as they are read.
struct Reader {
    Reader(Messages& messages, std::vector<fs::path>& files) : messages(messages), files(files) {}

    // An included file's statements stand where its .include stood, so the list reads as if the
    // files were one text.
    std::vector<Statement> statements;
    std::string title;
    Messages& messages;
    std::vector<fs::path>& files; // every file read, once each
    // Set by an include loop or a limit: reading stops there.
    bool stopped = false;
    std::size_t bytes = 0; // read so far, those of a file used again too

    struct Open {
        std::optional<FileIdentity> identity;
        std::string name; // as messages name it
    };
    std::vector<Open> chain; // the netlist first, the file being read last
    struct Read {
        // Positions in statements, from first up to but not including last. They stay right
        // because the list only grows while files are read.
        std::size_t first = 0, last = 0; // its statements, those of its includes too
        std::size_t bytes = 0;           // its own and those of its includes
    };
    std::map<FileIdentity, Read> done;

    // For problems that end the reading of all files. A lesser one goes to messages.error alone,
    // and the reading goes on to find more.
    void stop(std::string text) {
        messages.error(std::move(text));
        stopped = true;
    }

    static std::string tooLarge() {
        return "the netlist and the files it includes are larger than " +
               std::to_string(kMaxNetlistBytes / (1024 * 1024)) + " MB together";
    }
    static std::string tooMany() {
        return "the netlist and the files it includes hold more than " +
               std::to_string(kMaxStatements) + " statements";
    }

    // "a.sp includes itself through b.sp and c.sp", from the open file at index
    // on to the file being read.
    std::string loopText(std::size_t index) const {
        // For an open chain a, b, c, d and index 0 this gives "a includes itself through b, c and
        // d". When a file includes itself directly, index is the last one, the loop does not run,
        // and the sentence ends after "itself".
        std::string text = chain[index].name + " includes itself";
        for (std::size_t i = index + 1; i < chain.size(); ++i)
            text += std::string(i == index + 1          ? " through "
                                : i + 1 == chain.size() ? " and "
                                                        : ", ") +
                    chain[i].name;
        return text;
    }

    void readFile(const fs::path& path, const std::string& label, const Statement& includedBy,
                  int depth) {
        const std::string where = includedBy.where() + ": .include " + Quoted(label) + ": ";
        const std::optional<FileIdentity> identity = IdentityOf(path);
        if (identity) {
            // The chain holds only the files still being read, the netlist included, so a match
            // here means that the file would contain itself. A file enters done when it has been
            // read to its end; including that one again is no loop.
            for (std::size_t i = 0; i < chain.size(); ++i)
                if (chain[i].identity == identity) return stop(where + loopText(i));
            const auto found = done.find(*identity);
            if (found != done.end()) {
                const Read before = found->second;
                // Using a file again counts in full, both its bytes and its statements. Otherwise
                // a short chain of files, each including the next one twice, would double the list
                // at every level without reaching a limit.
                if (bytes + before.bytes > kMaxNetlistBytes) return stop(where + tooLarge());
                if (statements.size() + (before.last - before.first) > kMaxStatements)
                    return stop(where + tooMany());
                bytes += before.bytes;
                // The end of the range was copied beforehand, so the statements appended here are
                // not copied in their turn. The copies keep their source and line, by which Build
                // recognises a repeated subcircuit.
                for (std::size_t i = before.first; i < before.last; ++i) {
                    Statement again = statements[i];
                    statements.push_back(std::move(again));
                }
                return;
            }
        }
        if (depth > kMaxIncludeDepth) {
            messages.error(where + "includes nest deeper than " + std::to_string(kMaxIncludeDepth));
            return;
        }
        // This cannot go below zero, since the checks here, above and in readNetlist keep bytes
        // within the limit. One byte more than fits is asked for, which tells a file that is too
        // large from one that just fits.
        const std::size_t room = kMaxNetlistBytes - bytes;
        const FilePrefix read = ReadFilePrefix(path, room + 1);
        if (!read.error.empty()) {
            messages.error(where + QuotedIn(read.error, path.filename().string()));
            return;
        }
        if (read.bytes.size() > room) return stop(where + tooLarge());
        // Pushed before the text is read, because the size of the list afterwards is the number
        // that the file's statements carry as their source; 0 is left for the netlist.
        files.push_back(path);
        const std::size_t first = statements.size();
        const std::size_t before = bytes;
        // Added before the text is read, so that files included from within find only the room
        // that is left.
        bytes += read.bytes.size();
        chain.push_back({identity, Quoted(label)});
        readText(read.bytes, path, label, static_cast<int>(files.size()), depth, false, where);
        chain.pop_back();
        // A file whose reading was stopped has an incomplete range and is not recorded. One
        // without an identity cannot be recognised later, so it is not recorded either.
        if (identity && !stopped) done[*identity] = Read{first, statements.size(), bytes - before};
    }

    // The netlist itself, read from text; path names it and is where its
    // included files are looked for.
    void readNetlist(std::string_view text, const fs::path& path) {
        if (text.size() > kMaxNetlistBytes)
            return stop(path.string() + " is larger than " +
                        std::to_string(kMaxNetlistBytes / (1024 * 1024)) + " MB");
        bytes = text.size();
        // With the netlist at the start of the chain, an included file that names the netlist is
        // refused as a loop. The text may come with a path where no file lies; the entry then has
        // no identity and matches no include.
        chain.push_back({IdentityOf(path), Quoted(path.filename().string())});
        readText(text, path, "", 0, 0, true, Quoted(path.filename().string()) + ": ");
        chain.pop_back();
    }

    // Reads a file's text; a file that is not a netlist is refused with refusal
    // before the reason, quoting none of its lines.
    void readText(std::string_view text, const fs::path& path, const std::string& label, int source,
                  int depth, bool titleFirst, const std::string& refusal) {
        const auto file = std::make_shared<const std::string>(Quoted(label));
        // The statement being collected. It is handled only when a line that is not a continuation
        // follows, since until then a "+" line may still add to it.
        std::optional<Statement> pending;
        // These flags belong to one file: an .end in an included file ends that file and not the
        // one that includes it, and a .control block left open does not reach beyond its file.
        bool inControl = false;
        bool ended = false;
        bool started = false;
        // Returns false when the statement ends the file (.end).
        const auto handle = [&](const Statement& statement) {
            // Three words are enough for StartsNetlist and for recognising the command; the full
            // split is left until it is needed. A statement of nothing but commas has no word and
            // is dropped.
            const std::vector<std::string> words = LowerWords(statement.text, 3);
            if (words.empty()) return true;
            if (!started && !StartsNetlist(words)) {
                stop(refusal + "not a netlist: its line " + std::to_string(statement.line) +
                     " is neither an element nor a dot-command");
                return false;
            }
            started = true;
            const std::string& word = words.front();
            // Up to .endc everything is passed over, an .end or .include too, since such a block
            // holds commands and no elements.
            if (inControl) {
                if (word == ".endc") inControl = false;
                return true;
            }
            if (word == ".control") {
                inControl = true;
                return true;
            }
            if (word == ".end") return false;
            if (word == ".title") {
                // Cut from the statement itself, because the words are in lower case. It replaces
                // a title found earlier, such as the netlist's first line, and one in an included
                // file does so too.
                title = std::string(Trim(std::string_view(statement.text).substr(6)));
                return true;
            }
            if (word == ".include" || word == ".inc") {
                // Taken from the statement's own text and not from its words, which would lower
                // the case of the file name and split it at blanks and commas.
                std::string name(Trim(std::string_view(statement.text).substr(word.size())));
                if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') &&
                    name.back() == name.front())
                    name = name.substr(1, name.size() - 2);
                if (name.empty()) {
                    messages.error(statement.where() + ": .include names no file");
                    return true;
                }
                // A relative name starts in the directory of the file that holds the .include, so
                // a library can include its neighbours wherever the netlist lies.
                const fs::path included = fs::path(name).is_absolute()
                                              ? fs::path(name)
                                              : path.parent_path() / fs::path(name);
                // The included statements are appended before this returns, which keeps them in
                // order. Should the reading have stopped in there, the loop below sees that from
                // stopped, although true is returned here.
                readFile(included, name, statement, depth + 1);
                return true;
            }
            if (statements.size() == kMaxStatements) {
                stop(statement.where() + ": " + tooMany());
                return false;
            }
            // Splitting with one word more than allowed is enough to tell, without collecting the
            // rest of a very long statement.
            if (Words(statement.text, kMaxWords + 1).size() > kMaxWords) {
                stop(statement.where() + ": more than " + std::to_string(kMaxWords) +
                     " words in one statement");
                return false;
            }
            statements.push_back(statement);
            return true;
        };

        int number = 0;
        std::size_t start = 0;
        while (!ended && !stopped && start <= text.size()) {
            // Without a further newline find returns npos, and min makes that the end of the text;
            // start then passes the end and the loop stops. A text that ends in a newline gives
            // one more, empty line, which is skipped.
            const std::size_t end = std::min(text.find('\n', start), text.size());
            const std::string_view line = text.substr(start, end - start);
            start = end + 1;
            ++number;
            if (line.find('\0') != std::string_view::npos)
                return stop(refusal + "not a netlist: its line " + std::to_string(number) +
                            " holds a NUL byte");
            if (titleFirst && number == 1) {
                // The netlist's first line is its title whatever it looks like, even an element; a
                // ".title" in front of it is cut off. Included files have no such line, so their
                // first one is read as a statement.
                const std::string_view trimmed = Trim(line);
                title = Lower(trimmed.substr(0, 6)) == ".title"
                            ? std::string(Trim(trimmed.substr(6)))
                            : std::string(trimmed);
                continue;
            }
            std::string comment;
            const std::string stripped = StripComment(line, comment);
            // Blank and comment lines leave pending alone, so a statement may still be continued
            // with "+" after them.
            if (stripped.empty()) continue;
            if (stripped.front() == '+') {
                if (pending) {
                    // The blank keeps words of two lines apart: "R1 a" followed by "+b 5k" has the
                    // nodes a and b. The comments are joined as well, so a tolerance may stand on
                    // any of the lines.
                    pending->text += " " + stripped.substr(1);
                    pending->comments += " " + comment;
                } else if (!inControl)
                    messages.error(Statement{"", number, file, "", source}.where() +
                                   ": a continuation line with no line before it");
                continue;
            }
            // The new line shows that the statement before it is complete. If that one was .end,
            // the new line is still stored but not handled, as the loop ends.
            if (pending && !handle(*pending)) ended = true;
            pending = Statement{stripped, number, file, comment, source};
        }
        // No line follows the last statement to have it handled, so that is done here. After an
        // .end or a stop, what is pending lies beyond the end and is dropped.
        if (pending && !ended && !stopped) handle(*pending);
    }
};

// ---------------------------------------------------------------------------
// Elements

enum class ElementKind { Resistor, Capacitor, Inductor, Vccs, Line, VoltageSource };

// One element of the flat list. Its nodes are still names, with the instance path in front of
// inner ones, and its value is already a number, so no scope is needed after the expansion. Build
// turns the names into numbers.
struct Element {
    ElementKind kind = ElementKind::Resistor;
    std::string name; // as written, upper case
    Subject subject;  // where and which, for messages: "line 7: R2 in X1"
    bool topLevel = true;
    std::vector<std::string> nodes; // R C L T: from, to; G: out+, out-, control+, control-
    double value = 0;               // ohms, farads, henries, A/V; Z0 of a line
    double delay = 0;               // a line's TD, seconds
    double tolerance = 0;           // percent, of R, C and L
    bool hasAc = false;             // a V source with an AC value
};

// A definition as read, in lower case apart from its statements. The body is not evaluated here:
// instance() reads it afresh for each use, with the parameters of that use.
struct Subcircuit {
    std::string name;
    std::vector<std::string> ports;
    std::vector<std::pair<std::string, std::string>> parameters;
    std::vector<Statement> body;
    // Kept for messages, and to tell a second definition from the same one read again through a
    // file included twice.
    Statement header;
};

// Expands statements into elements: elementStatement sends each to the method for its letter, and
// instance() sends a subcircuit's body back to elementStatement. The map of subcircuits has to be
// complete before the first call. An element with an error is reported and not added, and the
// others are still read.
struct Importer {
    const NetlistImportOptions& options;
    Messages& messages;
    std::map<std::string, Subcircuit, std::less<>> subcircuits;
    std::vector<Element> elements;
    int expanded = 0;              // element lines read, with those of every instance
    std::size_t expandedBytes = 0; // their text, in instances

    void error(std::string text) { messages.error(std::move(text)); }
    void warning(std::string text) { messages.warning(std::move(text)); }
    void error(const Subject& subject, std::string text) {
        messages.error(subject, std::move(text));
    }
    void warning(const Subject& subject, std::string text) {
        messages.warning(subject, std::move(text));
    }

    // An element that has no kind here: refused, or left out when asked.
    void unsupported(const Subject& subject, const std::string& reason) {
        // Meant for what a netlist may well contain but a circuit here cannot hold. Mistakes in
        // the writing go to error() instead and stay errors, whatever skipUnsupported says.
        if (options.skipUnsupported)
            warning(subject, "left out: " + reason);
        else
            messages.error(subject, reason, true);
    }

    // The value of a word, or empty after an error about subject.
    std::optional<double> valueOf(const std::string& word, const Scope& scope,
                                  const Subject& subject, std::string_view what) {
        std::string reason;
        const double value = Evaluate(word, scope, reason);
        if (!reason.empty()) {
            error(subject, std::string(what) + " " + Quoted(word) + ": " + reason);
            return std::nullopt;
        }
        return value;
    }

    // A positive value that a record holds, or empty after an error.
    std::optional<double> recordValue(double value, const Subject& subject, std::string_view what) {
        // Returns the value with the precision of a record, so the elements hold just what will be
        // stored. A very small positive value rounds to zero and is refused as well: 1e-40 lies
        // below 2^-128, about 2.94e-39.
        const auto rounded = RoundToReal6(value);
        if (!(value > 0)) {
            error(subject, std::string(what) + " " + NumberText(value) +
                               " is not above 0, as a circuit's values are");
            return std::nullopt;
        }
        if (!rounded || *rounded == 0) {
            error(subject, std::string(what) + " " + NumberText(value) +
                               " is outside the range a record holds (2.94E-39 to 1.70E+38)");
            return std::nullopt;
        }
        return *rounded;
    }

    // Reads R, C and L alike. The nodes are already in element, since they needed the caller's
    // naming; here the value, the multiplier and the tolerance are worked out.
    void passive(const std::vector<std::string>& words, Element element, const Scope& scope) {
        if (words.size() < 4) {
            error(element.subject, "two nodes and a value are needed");
            return;
        }
        const char letter = words[0][0];
        const std::string valueKey = letter == 'r'   ? "resistance"
                                     : letter == 'c' ? "capacitance"
                                                     : "inductance";
        // The value may stand alone or carry a name: "1k", "r=1k" and "resistance=1k" mean the
        // same for a resistor. Another name here shows that the value is missing.
        auto [key, text] = KeyValue(words[3]);
        if (!key.empty() && key != std::string(1, letter) && key != valueKey) {
            error(element.subject, Quoted(words[3]) + " is not a value");
            return;
        }
        const auto value = valueOf(text, scope, element.subject, "value");
        if (!value) return;
        double multiplier = 1;
        for (std::size_t i = 4; i < words.size(); ++i) {
            const auto [name, setting] = KeyValue(words[i]);
            static const std::set<std::string, std::less<>> kNoAcEffect = {
                "ic", "tc", "tc1", "tc2", "temp", "dtemp", "tnom", "noisy"};
            // These are passed over without a message. Apart from "m", anything else after the
            // value makes the element unsupported, so that it is not imported with a part of its
            // meaning lost.
            if (kNoAcEffect.contains(name)) continue;
            if (name == "m") {
                const auto m = valueOf(setting, scope, element.subject, "m");
                if (!m) return;
                if (!(*m > 0)) {
                    error(element.subject, "m=" + Quoted(setting) + " is not above 0");
                    return;
                }
                multiplier = *m;
                continue;
            }
            if (name.empty()) {
                unsupported(element.subject, "'" + Quoted(words[i]) +
                                                 "' after the value is not read "
                                                 "(a model is not imported)");
            } else {
                unsupported(element.subject, "parameter " + Quoted(name) + " is not read");
            }
            return;
        }
        // m parallel elements: conductances and capacitances add up.
        const double total = letter == 'c' ? *value * multiplier : *value / multiplier;
        const auto stored = recordValue(total, element.subject, "value");
        if (!stored) return;
        element.kind = letter == 'r'   ? ElementKind::Resistor
                       : letter == 'c' ? ElementKind::Capacitor
                                       : ElementKind::Inductor;
        element.value = *stored;
        // The tolerance comes from a comment, so one out of range costs only the tolerance and not
        // the element.
        if (element.tolerance < 0 || element.tolerance > 100) {
            warning(element.subject, "tolerance " + NumberText(element.tolerance) +
                                         " % is not read: it is not from 0 to 100");
            element.tolerance = 0;
        }
        elements.push_back(std::move(element));
    }

    void vccs(const std::vector<std::string>& words, Element element, const Scope& scope,
              const std::function<std::string(const std::string&)>& node) {
        // Where the control nodes would be, a behavioural form instead.
        static const std::string kBehavioural[] = {"poly", "value", "table", "laplace",
                                                   "cur",  "vol",   "freq"};
        // Tested before the words are counted: "g1 a b value={...}" has only four words, and would
        // otherwise be reported as lacking nodes instead of as a behavioural source. A control
        // node that has one of these names is taken for such a form too.
        if (words.size() > 3)
            for (const std::string& word : kBehavioural)
                if (words[3] == word || words[3].starts_with(word + "=") ||
                    words[3].starts_with(word + "(") || words[3].starts_with(word + "{")) {
                    unsupported(element.subject,
                                "a behavioural source (" + word +
                                    ") has no kind here; a VCCS with two control nodes and a "
                                    "transconductance has");
                    return;
                }
        if (words.size() < 6) {
            error(element.subject, "four nodes and a transconductance are needed");
            return;
        }
        auto [key, text] = KeyValue(words[5]);
        if (!key.empty() && key != "value" && key != "gain") {
            error(element.subject, Quoted(words[5]) + " is not a transconductance");
            return;
        }
        const auto gm = valueOf(text, scope, element.subject, "transconductance");
        if (!gm) return;
        for (std::size_t i = 6; i < words.size(); ++i) {
            unsupported(element.subject,
                        "'" + Quoted(words[i]) + "' after the transconductance is not read");
            return;
        }
        // A source of no current changes nothing.
        if (*gm == 0) {
            warning(element.subject, "left out: a transconductance of 0 gives no current");
            return;
        }
        // A negative transconductance is the same source turned round.
        element.nodes = {node(words[1]), node(words[2]), node(words[3]), node(words[4])};
        // "g1 out 0 in 0 -2m" becomes 2m with the nodes 0 and out. The control nodes stay as they
        // are, since turning both pairs would bring the sign back. The sign has to go because
        // recordValue takes nothing below 0.
        if (*gm < 0) std::swap(element.nodes[0], element.nodes[1]);
        const auto stored = recordValue(std::fabs(*gm), element.subject, "transconductance");
        if (!stored) return;
        element.kind = ElementKind::Vccs;
        element.value = *stored;
        elements.push_back(std::move(element));
    }

    void line(const std::vector<std::string>& words, Element element, const Scope& scope,
              const std::function<std::string(const std::string&)>& node) {
        if (words.size() < 5) {
            error(element.subject, "four nodes and Z0= are needed");
            return;
        }
        std::optional<double> z0, delay, frequency, length;
        for (std::size_t i = 5; i < words.size(); ++i) {
            const auto [name, text] = KeyValue(words[i]);
            // Stays null for a name that is not known, which is reported below. A name given twice
            // takes the later value.
            std::optional<double>* target = nullptr;
            if (name == "z0" || name == "zo") target = &z0;
            if (name == "td") target = &delay;
            if (name == "f") target = &frequency;
            if (name == "nl") target = &length;
            if (name == "ic") continue;
            if (!target) {
                unsupported(element.subject, "'" + Quoted(words[i]) +
                                                 "' is not read (a lossless line "
                                                 "takes Z0= with TD=, or F= and NL=)");
                return;
            }
            *target = valueOf(text, scope, element.subject, name);
            if (!*target) return;
        }
        // The nodes are mapped before ground is tested, so a return node that is a subcircuit's
        // port counts as ground when the caller connects it to ground.
        const std::string from = node(words[1]), fromReturn = node(words[2]);
        const std::string to = node(words[3]), toReturn = node(words[4]);
        if (!IsGround(fromReturn) || !IsGround(toReturn)) {
            unsupported(element.subject,
                        "a line whose return nodes are not ground: this program's line is "
                        "referred to ground");
            return;
        }
        if (!z0) {
            error(element.subject, "Z0= is missing");
            return;
        }
        if (!delay) {
            if (!frequency) {
                error(element.subject, "TD=, or F= with NL=, is missing");
                return;
            }
            if (!(*frequency > 0)) {
                error(element.subject, "F=" + NumberText(*frequency) + " is not above 0");
                return;
            }
            // NL is the length in wavelengths at F, a quarter when it is not given: F=100meg gives
            // 0.25/1e8, or 2.5 ns. A TD, where there is one, wins and this is not reached.
            delay = length.value_or(0.25) / *frequency;
        }
        const auto impedance = recordValue(*z0, element.subject, "Z0");
        if (!impedance) return;
        // The line's length in centimetres at Er 1 gives the same delay.
        if (!recordValue(*delay * kSpeedOfLight * 100, element.subject, "length (cm)")) return;
        element.kind = ElementKind::Line;
        element.nodes = {from, to};
        element.value = *impedance;
        // The delay is kept, not the length tested above; Build works the length out again when it
        // fills the record.
        element.delay = *delay;
        elements.push_back(std::move(element));
    }

    // Any voltage source is taken into the list here, with nothing read of its value except
    // whether it has an AC part. Which one is the input, and whether the others are refused, is
    // decided in Build once all are known.
    void source(const std::vector<std::string>& words, Element element,
                const std::function<std::string(const std::string&)>& node) {
        if (words.size() < 3) {
            error(element.subject, "two nodes are needed");
            return;
        }
        element.kind = ElementKind::VoltageSource;
        element.nodes = {node(words[1]), node(words[2])};
        for (std::size_t i = 3; i < words.size(); ++i)
            if (words[i] == "ac" || words[i].starts_with("ac=")) element.hasAc = true;
        elements.push_back(std::move(element));
    }

    // Expands one use of a subcircuit: it finds the definition, builds a scope with this use's
    // parameters, ties the ports to the caller's nodes and sends each statement of the body
    // through elementStatement, one level deeper. The element passed in serves only as the subject
    // of messages.
    void instance(const std::vector<std::string>& words, const Element& element, const Scope& scope,
                  const std::function<std::string(const std::string&)>& node,
                  const std::string& path, int depth) {
        std::vector<std::string> positional;
        std::vector<std::pair<std::string, std::string>> given;
        for (std::size_t i = 1; i < words.size(); ++i) {
            if (words[i] == "params:") continue;
            const auto [key, text] = KeyValue(words[i]);
            if (key.empty())
                positional.push_back(words[i]);
            else
                given.emplace_back(key, text);
        }
        if (positional.empty()) {
            error(element.subject, "the subcircuit's name is missing");
            return;
        }
        // The name is the last word without "=": in "x1 a b amp w=2" the nodes are a and b, and
        // the subcircuit is amp.
        const std::string name = positional.back();
        positional.pop_back();
        const auto found = subcircuits.find(name);
        if (found == subcircuits.end()) {
            error(element.subject, "subcircuit " + Quoted(name) + " is not defined");
            return;
        }
        const Subcircuit& definition = found->second;
        if (positional.size() != definition.ports.size()) {
            error(element.subject, std::to_string(positional.size()) + " nodes, but " +
                                       Quoted(name) + " (" + definition.header.where() + ") has " +
                                       std::to_string(definition.ports.size()));
            return;
        }
        if (depth >= kMaxSubcircuitDepth) {
            error(element.subject, "subcircuits nest deeper than " +
                                       std::to_string(kMaxSubcircuitDepth) + " (does " +
                                       Quoted(name) + " use itself?)");
            return;
        }
        // Lives only for this call, which is enough because elements keep numbers and not
        // expressions. The order of the set() calls matters, since the later one wins: defaults of
        // the header first, then .param lines of the body, then the values given by the caller.
        Scope inner;
        // Names the instance does not define are looked up in the scope of the caller and from
        // there on out to the global parameters.
        inner.parent = &scope;
        for (const auto& [key, text] : definition.parameters) inner.set(key, text);
        expandedBytes += definition.header.text.size();
        for (const Statement& statement : definition.body)
            if (FirstWord(statement.text) == ".param")
                parameters(statement, LowerWords(statement.text), inner);
        for (const auto& [key, text] : given) {
            // Asked after the .param lines of the body have been set, so a name defined there
            // counts as a parameter and may be given without a warning.
            if (!inner.entries.contains(key))
                warning(element.subject, Quoted(name) + " has no parameter " + Quoted(key) +
                                             "; it is set all the same");
            inner.set(key, text, &scope);
        }
        // Each port leads straight to the caller's name for the node, which is itself already
        // mapped. However deep instances nest, one lookup gives the final name.
        std::map<std::string, std::string, std::less<>> ports;
        for (std::size_t i = 0; i < positional.size(); ++i)
            ports[definition.ports[i]] = node(positional[i]);
        // In lower case like all the words, so node names match; messages show the path in upper
        // case. For x3 within x1 it is "x1.x3".
        const std::string innerPath = path.empty() ? words[0] : path + "." + words[0];
        if (innerPath.size() > kMaxPathLength) {
            error(element.subject, "the path of its instances is longer than " +
                                       std::to_string(kMaxPathLength) + " characters");
            return;
        }
        const auto innerNode = [&](const std::string& word) -> std::string {
            // Ground is the same node at every level and is asked first. A port gives the caller's
            // node, and any other name gets the path in front: n in x1.x3 is "x1.x3.n", which
            // keeps it apart from the n of another instance.
            if (IsGround(word)) return "0";
            const auto port = ports.find(word);
            if (port != ports.end()) return port->second;
            return innerPath + "." + word;
        };
        for (const Statement& statement : definition.body)
            elementStatement(statement, inner, innerNode, innerPath, depth + 1);
    }

    void parameters(const Statement& statement, const std::vector<std::string>& words,
                    Scope& scope) {
        // The first word is .param itself. The texts are stored and not evaluated, so a mistake
        // within one shows only when the parameter is used.
        for (std::size_t i = 1; i < words.size(); ++i) {
            const auto [key, text] = KeyValue(words[i]);
            if (key.empty() || text.empty())
                error(statement.where() + ": .param " + Quoted(words[i]) + " is not name=value");
            else
                scope.set(key, text);
        }
    }

    void elementStatement(const Statement& statement, const Scope& scope,
                          const std::function<std::string(const std::string&)>& node,
                          const std::string& path, int depth) {
        // Counts dot-commands in the bodies as well. The message comes exactly once, when the
        // count first passes the limit; later calls return at once, so an expansion that is still
        // running unwinds quickly.
        if (++expanded > kMaxExpandedElements) {
            if (expanded == kMaxExpandedElements + 1)
                error(statement.where() + ": the subcircuits expand to more than " +
                      std::to_string(kMaxExpandedElements) + " elements");
            return;
        }
        if (!path.empty()) {
            expandedBytes += statement.text.size();
            if (expandedBytes > kMaxExpandedBytes) {
                if (expandedBytes - statement.text.size() <= kMaxExpandedBytes)
                    error(statement.where() + ": the subcircuits expand to more than " +
                          std::to_string(kMaxExpandedBytes / (1024 * 1024)) + " MB of statements");
                return;
            }
        }
        const std::string first = FirstWord(statement.text);
        if (first.front() == '.') {
            // A .param in a body was already read by instance() before the elements, so it passes
            // without a warning. Other commands there have no effect, and the warning says so.
            if (first != ".param" && !path.empty())
                warning(statement.where() + ": " + Quoted(first) +
                        " ignored: it is inside a subcircuit");
            return;
        }
        const std::vector<std::string> words = LowerWords(statement.text);
        Element element;
        element.name = Upper(words.front());
        element.topLevel = path.empty();
        element.subject = {statement.where(), Quoted(element.name), Quoted(Upper(path))};
        // Read for any kind of element, but only passive() uses it; without such a comment it is
        // 0.
        element.tolerance = CommentedTolerance(statement.comments).value_or(0);
        const char letter = first.front();
        switch (letter) {
        case 'r':
        case 'c':
        case 'l':
            // Mapped here because passive() does not get the node function. With too few words the
            // list stays empty, and passive() refuses the element before anything looks at it.
            element.nodes = words.size() >= 3
                                ? std::vector<std::string>{node(words[1]), node(words[2])}
                                : std::vector<std::string>{};
            passive(words, std::move(element), scope);
            return;
        case 'g':
            vccs(words, std::move(element), scope, node);
            return;
        case 't':
            line(words, std::move(element), scope, node);
            return;
        case 'v':
            source(words, std::move(element), node);
            return;
        case 'x':
            instance(words, element, scope, node, path, depth);
            return;
        default:
            break;
        }
        // Letters that deserve a reason of their own. Another letter gets a general text, and a
        // word that does not start with a letter is an error even when unsupported elements are to
        // be left out.
        static const std::map<char, std::string_view> kRefused = {
            {'i', "a current source: the only source imported is the input's AC voltage source"},
            {'d', "a diode, a nonlinear device"},
            {'q', "a bipolar transistor with a model, a nonlinear device"},
            {'j', "a JFET with a model, a nonlinear device"},
            {'m', "a MOSFET with a model, a nonlinear device"},
            {'z', "a MESFET with a model, a nonlinear device"},
            {'e', "a voltage-controlled voltage source (E)"},
            {'f', "a current-controlled current source (F)"},
            {'h', "a current-controlled voltage source (H)"},
            {'b', "a behavioural source (B)"},
            {'k', "coupled inductors (K): this program's transformer is ideal"},
        };
        const auto refused = kRefused.find(letter);
        if (refused != kRefused.end())
            unsupported(element.subject, std::string(refused->second) + ": no kind here takes it");
        else if (IsLetter(letter))
            unsupported(element.subject,
                        "element kind " + std::string(1, Upper(first)[0]) + " has no kind here");
        else
            error(statement.where() + ": '" + Quoted(Words(statement.text).front()) +
                  "' is neither an element nor a dot-command");
    }
};

// The node that .print ac, .plot ac or .probe asks for: v(x), vdb(x), vm(x).
std::optional<std::string> PrintedNode(const std::vector<std::string>& words) {
    // The first word that fits wins: "vdb(out)" gives "out". A difference such as "v(a,b)" was
    // split at its comma into "v(a" and "b)", neither of which fits, so it names no output.
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string& word = words[i];
        for (const std::string_view function : {"vdb(", "vm(", "v("}) {
            if (!word.starts_with(function) || !word.ends_with(")")) continue;
            const std::string node =
                word.substr(function.size(), word.size() - function.size() - 1);
            if (!node.empty()) return node;
        }
    }
    return std::nullopt;
}

std::string UniqueName(const std::string& name, std::set<std::string>& taken) {
    std::string cut = name.substr(0, kNameLength);
    // The number takes the place of the end of the name when the name is full, and more digits
    // take more of it. A short R1 that comes again becomes R12, not R2, where the length allows.
    // The loop ends because taken holds a limited number of names.
    for (int n = 2; taken.contains(cut); ++n) {
        const std::string number = std::to_string(n);
        cut = name.substr(0, kNameLength - number.size()) + number;
    }
    taken.insert(cut);
    return cut;
}

std::string DescriptionOf(std::string_view title) {
    std::string description;
    for (const char c : title) {
        if (description.size() == kDescriptionLength) break;
        const auto byte = static_cast<unsigned char>(c);
        description += byte >= 0x20 && byte < 0x7F ? c : '?';
    }
    return description;
}

std::optional<NetlistSweep> ReadSweep(const Statement& statement,
                                      const std::vector<std::string>& words, const Scope& scope,
                                      NetlistImport& result) {
    // Reasons go into the result passed in, which is a temporary one of Build's; from there they
    // are moved on to Messages.
    const std::string where = statement.where() + ": .ac";
    if (words.size() != 5 || (words[1] != "lin" && words[1] != "dec" && words[1] != "oct")) {
        result.errors.push_back(where + ": lin, dec or oct, a number of points and two "
                                        "frequencies are needed");
        return std::nullopt;
    }
    double numbers[3] = {};
    for (int i = 0; i < 3; ++i) {
        // A fresh string for each number, since Evaluate takes a filled one as a failure.
        std::string reason;
        numbers[i] = Evaluate(words[static_cast<std::size_t>(i) + 2], scope, reason);
        if (!reason.empty()) {
            result.errors.push_back(where + ": " + Quoted(words[static_cast<std::size_t>(i) + 2]) +
                                    ": " + reason);
            return std::nullopt;
        }
    }
    const double points = numbers[0], start = numbers[1], end = numbers[2];
    NetlistSweep sweep;
    sweep.kind = words[1] == "lin" ? SweepKind::Linear : SweepKind::Logarithmic;
    // A logarithmic sweep cannot start at 0, because the ratio of end to start is needed below; a
    // linear one can.
    if (!(points >= 1) || !(start >= 0) || !(end > start) ||
        (sweep.kind == SweepKind::Logarithmic && !(start > 0))) {
        result.errors.push_back(where + ": " + NumberText(points) + " points from " +
                                NumberText(start) + " Hz to " + NumberText(end) +
                                " Hz is not a sweep");
        return std::nullopt;
    }
    // Steps are one fewer than points. "lin 50" gives 49 steps; "dec 10 1k 100k" covers two
    // decades, so 10 * 2 is 20 steps or 21 points; "oct" counts doublings in the same way.
    const double steps = words[1] == "lin"   ? std::round(points) - 1
                         : words[1] == "dec" ? std::round(points * std::log10(end / start))
                                             : std::round(points * std::log2(end / start));
    sweep.startFrequency = RoundToReal6(start).value_or(0);
    sweep.endFrequency = RoundToReal6(end).value_or(0);
    // Limited before the conversion, since a huge step count would not fit an int. "dec 100 1
    // 1meg" asks for 600 steps and gets 100, with a warning that names 601 and 101 points.
    sweep.stepCount = static_cast<int>(std::clamp(steps, 2.0, 100.0));
    if (steps > 100 || steps < 2)
        result.warnings.push_back(where + ": " + NumberText(steps + 1) + " points; a run takes " +
                                  std::to_string(sweep.stepCount + 1));
    // No more than a warning: the sweep is returned as it was read.
    if (sweep.kind == SweepKind::Logarithmic && !(end > 10 * start))
        result.warnings.push_back(where + ": a logarithmic sweep here needs an end above 10 "
                                          "times its start");
    return sweep;
}

} // namespace

std::string QuotedNetlistText(std::string_view text) {
    constexpr std::size_t kQuotedLength = 60; // characters
    // Moved on by whole characters, so the cut does not fall inside a UTF-8 character: 60
    // characters of two bytes each keep 120 bytes.
    std::size_t end = 0;
    for (std::size_t count = 0; end < text.size() && count < kQuotedLength; ++count) {
        ++end; // a character's first byte, then a UTF-8 character's others
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    }
    std::string quoted = PrintableText(text.substr(0, end));
    if (end < text.size()) quoted += "...";
    return quoted;
}

std::optional<double> ParseSpiceNumber(std::string_view text) {
    // Reads in order a sign, digits with at most one point, an exponent, a scale factor, digits
    // behind the factor and a unit. Each part may be missing except the digits. For "10uF" that is
    // 10, the factor 1e-6 and the unit "f".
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
    // A lone sign, a lone point or a word of letters ends here.
    if (digits == 0) return std::nullopt;
    bool exponent = false;
    if (i < lower.size() && lower[i] == 'e') {
        // The "e" belongs to the number only when a digit follows, with or without a sign between.
        // In "5e" it is left for the unit, and the value is 5.
        std::size_t next = i + 1;
        if (next < lower.size() && (lower[next] == '+' || lower[next] == '-')) ++next;
        if (next < lower.size() && IsDigit(lower[next])) {
            exponent = true;
            for (i = next; i < lower.size() && IsDigit(lower[i]);) ++i;
        }
    }
    std::string number = lower.substr(0, i);
    double factor = 1;
    // The first prefix that matches ends the search, so the order of the table counts. A scale
    // factor also comes before a unit: "1F" is 1e-15 and not one farad.
    for (const Scale& scale : kScales) {
        if (std::string_view(lower).substr(i).starts_with(scale.prefix)) {
            factor = scale.factor;
            i += scale.prefix.size();
            // 4k7: the digits after the factor are the fraction.
            if (!point && !exponent && i < lower.size() && IsDigit(lower[i])) {
                // "4k7" has "4" in number so far and becomes "4.7", times 1e3 is 4700. When a
                // point or an exponent was already there, as in "4.7k7", the digit is left over
                // and the unit check refuses it.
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
    // strtod has to use the whole text. It follows the locale, so under one with a decimal comma
    // "4.7" would stop at the point; the number is then refused and not cut to 4.
    if (end != number.c_str() + number.size()) return std::nullopt;
    const double scaled = value * factor;
    // Catches both an overflow in strtod and one caused by the factor, as in "1e308k".
    if (!std::isfinite(scaled)) return std::nullopt;
    return scaled;
}

NetlistImport ImportNetlist(const fs::path& path, const NetlistImportOptions& options) {
    // One byte beyond the limit is enough for readNetlist to see that the file is too large,
    // without reading the rest.
    const FilePrefix read = ReadFilePrefix(path, kMaxNetlistBytes + 1);
    if (!read.error.empty()) {
        NetlistImport result;
        result.errors.push_back(read.error);
        return result;
    }
    NetlistImport result = ImportNetlistText(read.bytes, path, options);
    // Reader lists the included files only. With the netlist put in front, the source number of a
    // statement is also its file's index in this list.
    result.files.insert(result.files.begin(), path);
    return result;
}

namespace {

// The import of a netlist's text into result, every message into messages.
void Build(std::string_view text, const fs::path& path, const NetlistImportOptions& options,
           Messages& messages, NetlistImport& result) {
    Reader reader(messages, result.files);
    reader.readNetlist(text, path);
    // An include loop leaves nothing whole to import.
    if (reader.stopped) return;

    // The two counters at the end are left to their initial 0.
    Importer importer{options, messages, {}, {}};
    Scope global;
    std::vector<Statement> topLevel;
    // Kept until the whole text is sorted, because a frequency may use a parameter that is defined
    // further down.
    std::vector<std::pair<Statement, std::vector<std::string>>> sweeps;
    std::optional<std::string> printed;
    // Definitions being read, innermost last; nested ones are known everywhere.
    std::vector<Subcircuit> open;
    // One pass gives each statement its place. Some are moved out of the list, which is not used
    // again afterwards.
    for (Statement& statement : reader.statements) {
        // Of an element only the first word is needed here.
        const std::string word = FirstWord(statement.text);
        const std::vector<std::string> words =
            word.front() == '.' ? LowerWords(statement.text) : std::vector<std::string>{word};
        if (word == ".subckt") {
            Subcircuit definition;
            definition.header = statement;
            if (words.size() < 2) {
                importer.error(statement.where() + ": .subckt has no name");
            } else {
                definition.name = words[1];
                for (std::size_t i = 2; i < words.size(); ++i) {
                    if (words[i] == "params:") continue;
                    const auto [key, value] = KeyValue(words[i]);
                    if (key.empty())
                        definition.ports.push_back(IsGround(words[i]) ? "0" : words[i]);
                    else
                        definition.parameters.emplace_back(key, value);
                }
            }
            // Pushed even when it has no name: its body is then not taken for top-level elements,
            // and its .ends finds a partner. The .ends branch drops it.
            open.push_back(std::move(definition));
            continue;
        }
        if (word == ".ends") {
            if (open.empty()) {
                importer.error(statement.where() + ": .ends without .subckt");
                continue;
            }
            Subcircuit definition = std::move(open.back());
            open.pop_back();
            if (definition.name.empty()) continue;
            // Name and position are copied first, since definition is moved from in the statement
            // after.
            const std::string name = definition.name;
            const std::pair header{definition.header.source, definition.header.line};
            const auto [where, added] =
                importer.subcircuits.try_emplace(name, std::move(definition));
            // A file included twice defines its subcircuits once.
            const Statement& first = where->second.header;
            if (!added && std::pair{first.source, first.line} != header)
                importer.error(statement.where() + ": subcircuit " + Quoted(where->first) +
                               " is defined twice (first at " + where->second.header.where() + ")");
            continue;
        }
        if (!open.empty()) {
            // Belongs to the innermost open definition, dot-commands included. A definition nested
            // in it is stored on its own and does not appear in this body.
            open.back().body.push_back(std::move(statement));
            continue;
        }
        if (word == ".param") {
            importer.parameters(statement, words, global);
        } else if (word == ".ac") {
            sweeps.emplace_back(statement, words);
        } else if (word == ".print" || word == ".plot" || word == ".probe") {
            // A .probe line counts as one for .ac even without the word. The first line that names
            // a node gives the output; one that names none leaves printed empty, so the next line
            // is tried.
            const bool ac = word == ".probe" || (words.size() > 1 && words[1] == "ac");
            if (!ac)
                importer.warning(statement.where() + ": " + word + " ignored: not of .ac");
            else if (!printed)
                printed = PrintedNode(words);
        } else if (word.front() == '.') {
            importer.warning(statement.where() + ": " + Quoted(word) +
                             " ignored: it carries no element");
        } else {
            topLevel.push_back(std::move(statement));
        }
    }
    // What is still open here has swallowed the statements after it into its body, so elements
    // missing at the top level are explained by this error.
    for (const Subcircuit& definition : open)
        importer.error(definition.header.where() + ": .subckt " + Quoted(definition.name) +
                       " has no .ends");

    const auto topNode = [](const std::string& word) -> std::string {
        // Both spellings of ground become "0", so that later comparisons of node names see one
        // name.
        return IsGround(word) ? "0" : word;
    };
    for (const Statement& statement : topLevel)
        importer.elementStatement(statement, global, topNode, "", 0);
    for (const auto& [statement, words] : sweeps) {
        NetlistImport sweepMessages;
        // With several .ac lines the last one counts, and if that one cannot be read the import
        // has no sweep, even when an earlier one was fine.
        result.sweep = ReadSweep(statement, words, global, sweepMessages);
        for (std::string& error : sweepMessages.errors) importer.error(std::move(error));
        for (std::string& warning : sweepMessages.warnings) importer.warning(std::move(warning));
    }

    std::vector<Element>& elements = importer.elements;

    // The input: the node --input names, else the first AC voltage source's.
    std::string input;
    // Points into the list of elements, so nothing may be added to the list while this is in use;
    // the expansion is finished by now.
    const Element* inputSource = nullptr;
    if (options.inputNode) {
        // Lowered because the node names of the elements are. A source is not required in this
        // case: one from this node to ground is looked for only so that it is not refused below as
        // a second source.
        input = Lower(*options.inputNode);
        if (IsGround(input)) importer.error("--input " + Quoted(*options.inputNode) + " is ground");
        for (const Element& element : elements)
            if (!inputSource && element.kind == ElementKind::VoltageSource &&
                element.nodes[0] == input && IsGround(element.nodes[1]))
                inputSource = &element;
    } else {
        // The first source with an AC part is the input, in the order of the expanded list. Its
        // ends are judged afterwards, so a first one that is connected wrongly is reported and no
        // later one takes its place.
        for (const Element& element : elements)
            if (!inputSource && element.kind == ElementKind::VoltageSource && element.hasAc)
                inputSource = &element;
        if (!inputSource) {
            importer.error("no AC voltage source (V... AC 1) drives an input; --input names the "
                           "input node");
        } else if (!IsGround(inputSource->nodes[1])) {
            importer.error(inputSource->subject,
                           "the input source's negative node must be ground, not " +
                               Quoted(inputSource->nodes[1]));
        } else if (IsGround(inputSource->nodes[0])) {
            importer.error(inputSource->subject, "the input source drives ground");
        } else {
            input = inputSource->nodes[0];
        }
    }
    for (const Element& element : elements)
        if (element.kind == ElementKind::VoltageSource && &element != inputSource)
            importer.unsupported(element.subject, "a source other than the input source");

    // The output: --output-node, else .print/.plot/.probe, else the load
    // reference resistor's node.
    const auto isLoadReference = [](const Element& element) {
        // The comparison of the two ends asks that exactly one of them is ground; a resistor with
        // both ends or neither there has no single node to load.
        return element.kind == ElementKind::Resistor && element.topLevel &&
               Lower(element.name) == kLoadReferenceElement &&
               (IsGround(element.nodes[0]) != IsGround(element.nodes[1]));
    };
    std::string output;
    if (options.outputNode) {
        output = Lower(*options.outputNode);
    } else if (printed) {
        output = *printed;
    } else {
        for (const Element& element : elements)
            if (output.empty() && isLoadReference(element))
                output = IsGround(element.nodes[0]) ? element.nodes[1] : element.nodes[0];
    }
    if (output.empty())
        importer.error("no output node: --output-node names it, or a .print ac v(NODE) line");
    else if (IsGround(output))
        importer.error("the output node " + Quoted(output) + " is ground");
    // Stored before the checks are complete, so it is there even when the import fails later.
    result.outputNodeName = output;

    // Unless an option or the netlist says otherwise, the load is the largest resistance a record
    // holds, which is in effect an open circuit.
    double loadR = kReal6Max;
    if (options.loadR) {
        loadR = *options.loadR;
        result.loadOrigin = TerminationOrigin::Option;
    }
    // A deck this program wrote holds the load reference resistor. It keeps
    // its node numbers, and the shunt it writes beside each inductor and line
    // is the one the model adds to them, not a component.
    const bool ownDeck = std::any_of(elements.begin(), elements.end(), [](const Element& element) {
        return element.kind == ElementKind::Resistor && element.topLevel &&
               Lower(element.name) == kLoadReferenceElement;
    });
    std::vector<Element> components;
    for (Element& element : elements) {
        if (element.kind == ElementKind::VoltageSource) continue;
        // One resistor at most becomes the load, since the origin changes with the first. It
        // leaves the list because the circuit holds the load as a reference. When the option gives
        // a load, the resistor stays a component like any other.
        if (!options.loadR && result.loadOrigin == TerminationOrigin::Default &&
            isLoadReference(element) &&
            (element.nodes[0] == output || element.nodes[1] == output)) {
            loadR = element.value;
            result.loadOrigin = TerminationOrigin::Netlist;
            continue;
        }
        components.push_back(std::move(element));
    }

    if (ownDeck) {
        // Marks one resistor for each inductor or line. The break keeps a second resistor across
        // the same nodes, and the mark keeps one resistor from counting twice: two inductors in
        // parallel take away two shunts.
        std::vector<bool> shunt(components.size(), false);
        for (const Element& element : components) {
            if (element.kind != ElementKind::Inductor && element.kind != ElementKind::Line)
                continue;
            for (std::size_t j = 0; j < components.size(); ++j) {
                const Element& other = components[j];
                const bool across =
                    (other.nodes[0] == element.nodes[0] && other.nodes[1] == element.nodes[1]) ||
                    (other.nodes[0] == element.nodes[1] && other.nodes[1] == element.nodes[0]);
                // An exact comparison works here because 1e8 is a whole number well below 2^39,
                // which rounding to a record's precision leaves unchanged.
                if (!shunt[j] && other.kind == ElementKind::Resistor && other.topLevel &&
                    other.value == kShuntResistance && across) {
                    shunt[j] = true;
                    break;
                }
            }
        }
        std::vector<Element> kept;
        for (std::size_t j = 0; j < components.size(); ++j)
            if (!shunt[j]) kept.push_back(std::move(components[j]));
        components = std::move(kept);
    }

    double sourceR = kDefaultSourceOhms;
    if (options.sourceR) {
        sourceR = *options.sourceR;
        result.sourceOrigin = TerminationOrigin::Option;
    } else if (global.entries.contains(kSourceReferenceParam)) {
        std::string reason;
        // Evaluated by its name, so it goes through the same lookup, cycle check and messages as
        // any other parameter.
        const double value = Evaluate(std::string(kSourceReferenceParam), global, reason);
        if (!reason.empty())
            importer.error(".param " + std::string(kSourceReferenceParam) + ": " + reason);
        else if (!(value > 0) || !RoundToReal6(value))
            importer.error(".param " + std::string(kSourceReferenceParam) + "=" +
                           NumberText(value) + " is not a resistance above 0");
        else {
            sourceR = value;
            result.sourceOrigin = TerminationOrigin::Netlist;
        }
    }

    // Nodes: ground 0, the input 1, the others from 2 in order of appearance;
    // in a deck of this program's, the numbers it names.
    const auto numbered = [](const std::string& node) -> std::optional<int> {
        // A leading 0 is refused because "07" and "7" are different names that would get one
        // number. The limit of three digits keeps std::stoi within an int.
        if (node.empty() || node.size() > 3 || node.front() == '0' ||
            !std::all_of(node.begin(), node.end(), IsDigit))
            return std::nullopt;
        const int number = std::stoi(node);
        if (number > kMaxNodes) return std::nullopt;
        return number;
    };
    // The numbers are kept for all nodes or for none. If a single name is not a number, all are
    // counted anew, since mixing the two ways could give two nodes the same number.
    bool keepNumbers = ownDeck && input == "1" && (output.empty() || numbered(output));
    for (const Element& element : components)
        for (const std::string& node : element.nodes)
            keepNumbers = keepNumbers && (IsGround(node) || numbered(node));
    std::map<std::string, int, std::less<>> numbers;
    // The input is entered first and so has its number whatever the components say. When numbers
    // are kept its name is "1" anyway, so the two agree.
    if (!input.empty()) numbers[input] = 1;
    int next = 2;
    bool inputUsed = false;
    for (const Element& element : components)
        for (const std::string& node : element.nodes) {
            // Recorded separately, because numbers holds the input whether a component touches it
            // or not.
            if (node == input) inputUsed = true;
            if (IsGround(node) || numbers.contains(node)) continue;
            numbers[node] = keepNumbers ? *numbered(node) : next++;
        }
    // The highest number and not the count of names: with kept numbers 1, 2 and 5 the circuit has
    // 5 nodes.
    int nodeCount = 0;
    for (const auto& entry : numbers) nodeCount = std::max(nodeCount, entry.second);
    result.nodes.assign(numbers.begin(), numbers.end());
    std::sort(result.nodes.begin(), result.nodes.end(),
              [](const auto& a, const auto& b) { return a.second < b.second; });
    // Held back once there are errors, since a component that was refused may be the one that
    // joins the input.
    if (!input.empty() && !inputUsed && messages.errorCount() == 0)
        importer.warning("the input node " + Quoted(input) + " joins no component");
    if (!output.empty() && !IsGround(output) && !numbers.contains(output))
        importer.error("the output node " + Quoted(output) + " joins no component");
    if (nodeCount > kMaxNodes)
        importer.error(std::to_string(nodeCount) + " nodes, more than the " +
                       std::to_string(kMaxNodes) + " a circuit holds");
    if (components.size() > static_cast<std::size_t>(kMaxComponents))
        importer.error(std::to_string(components.size()) + " components, more than the " +
                       std::to_string(kMaxComponents) + " a circuit holds");
    if (!(loadR > 0) || !RoundToReal6(loadR))
        importer.error("load reference " + NumberText(loadR) + " is not a resistance above 0");
    if (!(sourceR > 0) || !RoundToReal6(sourceR))
        importer.error("generator reference " + NumberText(sourceR) +
                       " is not a resistance above 0");
    // The checks above gather all their errors first. From here on the number of nodes and
    // components is within the circuit's limits and both references fit a record; the code below
    // relies on that and tests nothing again.
    if (messages.errorCount() != 0) return;

    Circuit& circuit = result.circuit;
    circuit.description = DescriptionOf(reader.title);
    std::set<std::string> taken;
    int index = 0;
    for (const Element& element : components) {
        ComponentRecord record = ComponentRecord::blank();
        const auto number = [&](std::size_t i) {
            // The lookup finds an entry each time, because the numbering above went through the
            // nodes of these same components; ground has none and is written as 0.
            return static_cast<std::int16_t>(
                IsGround(element.nodes[i]) ? 0 : numbers[element.nodes[i]]);
        };
        switch (element.kind) {
        case ElementKind::Resistor:
        case ElementKind::Capacitor:
        case ElementKind::Inductor:
            record.setKind(element.kind == ElementKind::Resistor    ? ComponentKind::Resistor
                           : element.kind == ElementKind::Capacitor ? ComponentKind::Capacitor
                                                                    : ComponentKind::Inductor);
            record.setValue(element.value);
            record.setTolerance(element.tolerance);
            break;
        case ElementKind::Vccs:
            record.setKind(ComponentKind::CurrentSource);
            record.setCurrent(element.value);
            record.setControlPlusNode(number(2));
            record.setControlMinusNode(number(3));
            break;
        case ElementKind::Line:
            record.setKind(ComponentKind::TransmissionLine);
            // The delay times 3e8 m/s gives metres, times 100 centimetres: a TD of 1 ns is a line
            // of 30 cm. This holds for the Er of 1 set below.
            record.setLength(element.delay * kSpeedOfLight * 100);
            record.setZ0(element.value);
            record.setEr(1.0);
            break;
        case ElementKind::VoltageSource:
            // Not reached, as sources were left out when components was filled; the case completes
            // the switch.
            continue;
        }
        record.setFromNode(number(0));
        record.setToNode(number(1));
        // Raised before its use, since entries are counted from 1.
        ++index;
        circuit.entry(index) = record;
        const std::string name = UniqueName(element.name, taken);
        circuit.setName(index, name);
        // Tells the user under which name to look for an element whose own was too long or already
        // taken, as often happens when a subcircuit is used more than once.
        if (name != element.name) {
            const Subject& subject = element.subject;
            result.renamed.push_back(subject.name + " (" + subject.where +
                                     (subject.path.empty() ? "" : " in " + subject.path) + ") as " +
                                     Quoted(name));
        }
    }
    circuit.componentCount = static_cast<std::int16_t>(index);
    circuit.nodeCount = static_cast<std::int16_t>(nodeCount);
    circuit.outputNode = static_cast<std::int16_t>(numbers[output]);
    // Only the kind of sweep goes into the circuit here; its frequencies and steps stay in
    // result.sweep for the caller.
    if (result.sweep) circuit.settings.sweep = result.sweep->kind;
    // RoundToReal6 has a value in both lines, since the checks before the return above refuse a
    // reference for which it has none.
    circuit.references.generatorR = *RoundToReal6(sourceR);
    circuit.references.loadR = *RoundToReal6(loadR);
}

} // namespace

NetlistImport ImportNetlistText(std::string_view text, const fs::path& path,
                                const NetlistImportOptions& options) {
    NetlistImport result;
    Messages messages;
    Build(text, path, options, messages, result);
    // Runs however Build returned, so the reasons for an early return reach the caller as well.
    messages.finish(result);
    return result;
}

} // namespace nodlux
