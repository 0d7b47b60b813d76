/*
 * Expands a SPICE netlist with nested subcircuits into flat lists of elements, models, sweeps and
 * asked outputs. Flatten drives one Flattener in steps that must keep their order: gather handles
 * the top-level dot-commands and stores the subcircuit definitions, elementStatement then reads
 * the top-level elements and recurses through instance into the stored bodies, and noteIgnored
 * comes last because it looks at the elements read. The recursion carries the parameter scope, the
 * function that names nodes, the instance path and the depth. Results go straight into the shared
 * FlatNetlist and problems into Messages, so reading goes on after an error.
 */
#include "netlist/flattener.h"

#include "netlist/device_elements.h"
#include "netlist/model_cards.h"
#include "netlist/netlist_text.h"
#include "netlist/spice_netlist.h"

#include <algorithm>
#include <functional>
#include <map>

namespace nodlux::netlist {

namespace {

// Depth alone does not bound the work: with a subcircuit that holds two instances of itself, one
// top-level instance would give 2^16 = 65536 statements at the sixteenth level. The limits on
// elements and bytes below cut that short.
constexpr int kMaxSubcircuitDepth = 16;
// Element lines read, subcircuit bodies counted once per instance: beyond
// this the flattening stops.
constexpr int kMaxExpandedElements = 20000;
// The text of the statements read in subcircuit instances, each instance's
// counted: beyond this the flattening stops too.
constexpr std::size_t kMaxExpandedBytes = 1024 * 1024;
// An instance's path ("X1.X3"), which starts the names of its inner nodes.
constexpr std::size_t kMaxPathLength = 256;

// A definition as gather collects it. The body stays unread text until an instance expands it,
// because its values and node names differ from one instance to the next.
struct Subcircuit {
    std::string name;
    // In the order of the .subckt line, which is what matches them to an instance's nodes; a
    // ground name is stored as "0".
    std::vector<std::string> ports;
    std::vector<std::pair<std::string, std::string>> parameters;
    std::vector<Statement> body;
    // Kept whole: it gives messages their place, tells a repeated include from a second
    // definition, and holds the name in its written case.
    Statement header;
};

// The flattened name of a node as a statement writes it.
using NodeName = std::function<std::string(const std::string&)>;

// The dot-commands that mean nothing in an AC analysis of a circuit: they
// are ignored with one note.
bool MeansNothingHere(std::string_view word) {
    // The comparison is of whole words, which is why .opt, .option and .options are listed
    // separately.
    static constexpr std::string_view kIgnored[] = {
        ".options", ".option", ".opt",      ".op",      ".tran",  ".dc",    ".noise",
        ".four",    ".ic",     ".nodeset",  ".global",  ".width", ".disto", ".pz",
        ".tf",      ".sens",   ".symbolic", ".csparam", ".save"};
    for (const std::string_view ignored : kIgnored)
        if (word == ignored) return true;
    return false;
}

// A .subckt line as a definition with no body yet.
Subcircuit Definition(const Statement& statement, const std::vector<std::string>& words,
                      Messages& messages) {
    Subcircuit definition;
    definition.header = statement;
    // A nameless definition is still returned and opened, so that its body and its .ends are
    // consumed as usual instead of spilling into the enclosing level; close() then drops it.
    if (words.size() < 2) {
        messages.error(statement.where() + ": .subckt has no name");
        return definition;
    }
    definition.name = words[1];
    for (std::size_t i = 2; i < words.size(); ++i) {
        if (words[i] == "params:") continue;
        // An empty key marks a word that is not name=value. ".subckt amp in out params: r=1k" thus
        // gives the ports in and out and the default r = 1k.
        const auto [key, value] = KeyValue(words[i]);
        if (key.empty())
            definition.ports.push_back(IsGround(words[i]) ? "0" : words[i]);
        else
            definition.parameters.emplace_back(key, value);
    }
    return definition;
}

// The positional words of an instance (its nodes, then the subcircuit's
// name) and the parameters it gives.
struct InstanceWords {
    std::vector<std::string> positional;
    std::vector<std::pair<std::string, std::string>> given;
};

// Starts at 1 to leave out the element's own name: "x1 a b amp r=1k" gives the positional words a,
// b, amp and the parameter r = 1k. definitionOf() later takes the last positional word off as the
// subcircuit's name.
InstanceWords SplitInstance(const std::vector<std::string>& words) {
    InstanceWords split;
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (words[i] == "params:") continue;
        const auto [key, text] = KeyValue(words[i]);
        if (key.empty())
            split.positional.push_back(words[i]);
        else
            split.given.emplace_back(key, text);
    }
    return split;
}

// Holds references to the messages and the result, which must outlive it. One object serves one
// netlist, since the definitions and the counters of the limits build up over its life.
class Flattener {
  public:
    Flattener(bool skipUnsupported, Messages& messages, FlatNetlist& flat)
        : skipUnsupported_(skipUnsupported), messages_(messages), flat_(flat) {}

    // Sorts the statements: definitions, their bodies, the netlist's own
    // dot-commands and its elements, which are returned.
    std::vector<Statement> gather(std::vector<Statement> statements) {
        std::vector<Statement> topLevel;
        // Definitions being read, innermost last; nested ones are known everywhere.
        std::vector<Subcircuit> open;
        for (Statement& statement : statements) {
            // Of an element only the first word is needed here.
            const std::string word = FirstWord(statement.text);
            // Elements are split into words later, once per expansion; dot-commands need their
            // words now. A statement must hold at least one word, because front() is taken without
            // a check.
            const std::vector<std::string> words =
                word.front() == '.' ? LowerWords(statement.text) : std::vector<std::string>{word};
            // The order of these tests matters. Control statements are taken even while a
            // definition is open; .subckt and .ends come before the body test so that nesting
            // works; and the body test comes before dotCommand so that a .param or .model inside a
            // subcircuit stays with it and does not become global.
            if (statement.control && Lower(word) == ".control")
                ignored(".control", statement);
            else if (statement.control)
                outputs(statement);
            else if (word == ".subckt")
                open.push_back(Definition(statement, words, messages_));
            else if (word == ".ends")
                close(statement, open);
            else if (!open.empty())
                open.back().body.push_back(std::move(statement));
            else if (word.front() == '.')
                dotCommand(statement, words);
            else
                topLevel.push_back(std::move(statement));
        }
        // Definitions left open here were never passed to close(), so they are not registered and
        // instances of them are reported as not defined.
        for (const Subcircuit& definition : open)
            messages_.error(definition.header.where() + ": .subckt " + Quoted(definition.name) +
                            " has no .ends");
        return topLevel;
    }

    void elementStatement(const Statement& statement, const Scope& scope, const NodeName& node,
                          const std::string& path, int depth) {
        // Counted before anything is read, so a body's dot-commands use up the limit as well as
        // its elements. Once a limit is passed, no further instance expands and the loops that are
        // still open run out quickly.
        if (!withinLimits(statement, path)) return;
        const std::string first = FirstWord(statement.text);
        if (first.front() == '.') {
            // A model inside a subcircuit is read again for each instance, with that instance's
            // scope and path, since its parameters can differ between them.
            if (first == ".model") return model(statement, scope, path);
            // instanceParameters() has already read .param and .func for this instance, so they
            // are passed over without a warning.
            if (first != ".param" && first != ".func" && !path.empty())
                messages_.warning(statement.where() + ": " + Quoted(first) +
                                  " ignored: it is inside a subcircuit");
            return;
        }
        const std::vector<std::string> words = LowerWords(statement.text);
        Element element;
        element.name = Upper(words.front());
        element.topLevel = path.empty();
        element.scope = path;
        element.subject = {statement.where(), Quoted(element.name), Quoted(Upper(path))};
        element.tolerance = CommentedTolerance(statement.comments).value_or(0);
        ElementReading reading(scope, messages_, skipUnsupported_, flat_.elements);
        element.kind = FindElementKind(first.front());
        if (!element.kind) return unknown(statement, element, reading);
        // Word 0 is the name, so two pins need at least three words. On a shorter line nodes stays
        // empty, and whatever reads the element must not count on its nodes being there.
        if (words.size() > element.kind->pins)
            for (std::size_t i = 1; i <= element.kind->pins; ++i)
                element.nodes.push_back(node(words[i]));
        switch (element.kind->role) {
        case ElementRole::Record:
        case ElementRole::InputSource:
        case ElementRole::Mapped:
            element.kind->read(words, std::move(element), reading);
            return;
        case ElementRole::Instance:
            // An instance adds no element of its own; the statements of its body come back through
            // elementStatement one level deeper.
            instance(words, element, scope, node, path, depth);
            return;
        case ElementRole::Device:
            // Built before the element is moved into its reader, and with node names already
            // resolved, because the naming function belongs to the instance being expanded.
            element.device = std::make_shared<const DeviceInstance>(
                DeviceWords(words, element.kind->pins, node, Lower(path)));
            element.kind->read(words, std::move(element), reading);
            return;
        case ElementRole::Refused:
            reading.unsupported(element.subject,
                                std::string(element.kind->refusal) + ": no kind here takes it");
            return;
        }
    }

    // The instance of the subcircuit imported as a two-port, when the
    // netlist defines any; its pins are its nodes, ground's "0".
    std::optional<Statement> twoPort(const NetlistImportOptions& options) {
        // A netlist without elements or subcircuits passes here without a message, unless a
        // subcircuit was asked for by name.
        if (subcircuits_.empty()) {
            if (options.subcircuit)
                messages_.error("--subckt " + Quoted(*options.subcircuit) +
                                ": the netlist defines no subcircuit");
            return std::nullopt;
        }
        const Subcircuit* chosen = chosenSubcircuit(options);
        if (!chosen) return std::nullopt;
        const std::vector<std::string>& ports = chosen->ports;
        std::vector<std::string> pins = options.pins;
        // Ports are stored in lower case, so the pins given must be lowered before the two are
        // compared.
        for (std::string& pin : pins) pin = Lower(pin);
        // Without pins given, the first two ports are input and output, and a third is taken as
        // ground only when there are exactly three. With four or more, the rest become ordinary
        // nodes under their own names.
        if (pins.empty() && ports.size() >= 2) pins = {ports[0], ports[1]};
        if (options.pins.empty() && ports.size() == 3) pins.push_back(ports[2]);
        if (pins.size() < 2 || pins.size() > 3) {
            messages_.error(chosen->header.where() + ": subcircuit " + Quoted(chosen->name) +
                            " has " + std::to_string(ports.size()) +
                            " pins: a two-port needs an input and an output (--pins IN,OUT[,GND])");
            return std::nullopt;
        }
        // Writes the line that a netlist would use for this instance. For ports in, out, gnd and
        // no pins given, it ends up as "Xamp in out 0 amp": the third pin is tied to ground and
        // the other ports keep their names as top-level nodes.
        std::string text = "X" + chosen->name;
        for (const std::string& port : ports) {
            if (pins.size() == 3 && port == pins[2])
                text += " 0";
            else
                text += " " + port;
        }
        for (const std::string& pin : pins)
            if (std::find(ports.begin(), ports.end(), pin) == ports.end()) {
                messages_.error("--pins: " + Quoted(pin) + " is no pin of subcircuit " +
                                Quoted(chosen->name));
                return std::nullopt;
            }
        // The description is the name as the .subckt line writes it.
        flat_.twoPort = FlatNetlist::TwoPort{Words(chosen->header.text)[1], pins[0], pins[1]};
        // Copying the header gives the made-up instance the place of the .subckt line, which
        // messages about it will then show.
        Statement instance = chosen->header;
        instance.text = text + " " + chosen->name;
        instance.control = false;
        return instance;
    }

    // The one note that names the dot-commands ignored.
    // The note of the ignored dot-commands; a deck this program wrote runs
    // its points from a .control block, which it need not be told of.
    void noteIgnored() const {
        // Builds "word (place), word (place)" in the map's alphabetical order, so the order of the
        // note does not follow the netlist.
        std::string text;
        for (const auto& [word, where] : ignored_)
            if (word != ".control" || !IsOwnDeck(flat_.elements))
                text += (text.empty() ? "" : ", ") + word + " (" + where + ")";
        if (text.empty()) return;
        messages_.warning("ignored, with no meaning in an AC analysis: " + text);
    }

  private:
    // The subcircuit --subckt names, else the only one; null after an error.
    const Subcircuit* chosenSubcircuit(const NetlistImportOptions& options) {
        if (options.subcircuit) {
            // The definitions are keyed by lower-case names.
            const auto found = subcircuits_.find(Lower(*options.subcircuit));
            if (found != subcircuits_.end()) return &found->second;
            messages_.error("--subckt " + Quoted(*options.subcircuit) + " is not defined; the " +
                            "netlist defines " + subcircuitNames());
            return nullptr;
        }
        if (subcircuits_.size() == 1) return &subcircuits_.begin()->second;
        messages_.error("the netlist defines subcircuits and uses none: --subckt NAME picks one "
                        "of " +
                        subcircuitNames());
        return nullptr;
    }

    std::string subcircuitNames() const {
        std::string names;
        for (const auto& entry : subcircuits_)
            names += (names.empty() ? "" : ", ") + Quoted(entry.first);
        return names;
    }

    void ignored(const std::string& word, const Statement& statement) {
        // try_emplace leaves an existing entry alone, so the place kept is that of the first
        // occurrence.
        ignored_.try_emplace(word, statement.where());
    }

    // The outputs a statement asks for, taken; how many.
    std::size_t outputs(const Statement& statement) {
        const std::string_view text = statement.text;
        // Cuts off the command word but keeps the separator, so "(" stays part of the text handed
        // on. A command with nothing after it asks for no outputs.
        const std::size_t first = text.find_first_of(" \t(");
        if (first == std::string_view::npos) return 0;
        std::vector<AskedOutput> asked = AskedOutputs(text.substr(first));
        for (AskedOutput& output : asked)
            flat_.printed.push_back({std::move(output), statement.where()});
        return asked.size();
    }

    void close(const Statement& statement, std::vector<Subcircuit>& open) {
        if (open.empty()) {
            messages_.error(statement.where() + ": .ends without .subckt");
            return;
        }
        // .ends closes the innermost open definition; a name written after it is not compared.
        Subcircuit definition = std::move(open.back());
        open.pop_back();
        if (definition.name.empty()) return;
        const std::string name = definition.name;
        // Copied out first, because the definition is moved from in the next step when the name is
        // new.
        const std::pair header{definition.header.source, definition.header.line};
        // The first definition of a name stays. try_emplace leaves its argument untouched when the
        // key exists, and a repeat with the same source and line is accepted silently.
        const auto [where, added] = subcircuits_.try_emplace(name, std::move(definition));
        // A file included twice defines its subcircuits once.
        const Statement& first = where->second.header;
        if (!added && std::pair{first.source, first.line} != header)
            messages_.error(statement.where() + ": subcircuit " + Quoted(where->first) +
                            " is defined twice (first at " + where->second.header.where() + ")");
    }

    void dotCommand(const Statement& statement, const std::vector<std::string>& words) {
        const std::string& word = words.front();
        if (word == ".param") {
            parameters(statement, words, flat_.parameters);
        } else if (word == ".func") {
            function(statement, flat_.parameters);
        } else if (word == ".model") {
            // The empty path marks a model of the top level.
            model(statement, flat_.parameters, "");
        } else if (word == ".temp") {
            // A line that yields no temperature leaves an earlier one in place; of several that
            // do, the last counts.
            if (const auto celsius = ReadTemperature(statement, flat_.parameters, messages_))
                flat_.temperature = celsius;
        } else if (word == ".ac") {
            flat_.sweeps.emplace_back(statement, words);
        } else if (AsksForOutputs(word, false)) {
            // .save names outputs, or has no meaning here.
            if (outputs(statement) == 0 && word == ".save") ignored(word, statement);
        } else if (MeansNothingHere(word)) {
            ignored(word, statement);
        } else {
            messages_.warning(statement.where() + ": " + Quoted(word) +
                              " ignored: it carries no element");
        }
    }

    void model(const Statement& statement, const Scope& scope, const std::string& path) {
        if (auto card = ReadModelCard(statement, scope, Lower(path), messages_))
            flat_.models.push_back(std::move(*card));
    }

    void parameters(const Statement& statement, const std::vector<std::string>& words,
                    Scope& scope) {
        for (std::size_t i = 1; i < words.size(); ++i) {
            // One bad word does not spoil the line: the others are still set, and a name set twice
            // keeps its last text. The text is stored unevaluated, so it may use parameters
            // defined further down.
            const auto [key, text] = KeyValue(words[i]);
            if (key.empty() || text.empty())
                messages_.error(statement.where() + ": .param " + Quoted(words[i]) +
                                " is not name=value");
            else
                scope.set(key, text);
        }
    }

    // .func NAME(A, B) {BODY}, or = BODY, or BODY.
    void function(const Statement& statement, Scope& scope) {
        // Lowered as a whole, so that the function's name, its arguments and its body agree with
        // words that are lowered elsewhere.
        const std::string text = Lower(statement.text);
        const std::size_t open = text.find('('), close = text.find(')');
        // Skips the five characters of ".func". With no "(" found, the huge count is clamped to
        // the end of the text, so the name can be cut out before the check below. ".func twice(x)
        // = {2*x}" gives the name twice, the parameter x and the body {2*x}.
        const std::string name(Trim(std::string_view(text).substr(5, open - 5)));
        if (open == std::string::npos || close == std::string::npos || close < open ||
            name.empty()) {
            messages_.error(statement.where() + ": .func is .func NAME(ARGS) {EXPRESSION}");
            return;
        }
        Scope::Function function;
        for (std::string argument : Words(text.substr(open + 1, close - open - 1)))
            function.parameters.push_back(std::move(argument));
        std::string_view body = Trim(std::string_view(text).substr(close + 1));
        if (!body.empty() && body.front() == '=') body = Trim(body.substr(1));
        if (body.empty()) {
            messages_.error(statement.where() + ": .func " + Quoted(name) + " has no body");
            return;
        }
        function.body = std::string(body);
        scope.functions[name] = std::move(function);
    }

    // Counts the statement against the limits of the flattening; false
    // beyond one (the first time with an error).
    bool withinLimits(const Statement& statement, const std::string& path) {
        if (++expanded_ > kMaxExpandedElements) {
            // The counter goes on rising past the limit, so the equality holds for one statement
            // and the error appears once.
            if (expanded_ == kMaxExpandedElements + 1)
                messages_.error(statement.where() + ": the subcircuits expand to more than " +
                                std::to_string(kMaxExpandedElements) + " elements");
            return false;
        }
        // Top-level text is not multiplied by instances, so it is left out of the byte count.
        if (path.empty()) return true;
        expandedBytes_ += statement.text.size();
        if (expandedBytes_ <= kMaxExpandedBytes) return true;
        if (expandedBytes_ - statement.text.size() <= kMaxExpandedBytes)
            messages_.error(statement.where() + ": the subcircuits expand to more than " +
                            std::to_string(kMaxExpandedBytes / (1024 * 1024)) +
                            " MB of statements");
        return false;
    }

    // A statement whose letter no kind has.
    void unknown(const Statement& statement, const Element& element, ElementReading& reading) {
        const char letter = element.name.front();
        // A letter may be a real SPICE element that is not handled here, which goes the way of
        // unsupported elements; another character is an error in any case.
        if (IsLetter(letter)) {
            reading.unsupported(element.subject,
                                "element kind " + std::string(1, letter) + " has no kind here");
        } else {
            messages_.error(statement.where() + ": '" + Quoted(Words(statement.text).front()) +
                            "' is neither an element nor a dot-command");
        }
    }

    // The subcircuit an instance names, with as many ports as it gives
    // nodes; null after an error.
    const Subcircuit* definitionOf(const Element& element, InstanceWords& split, int depth) {
        if (split.positional.empty()) {
            messages_.error(element.subject, "the subcircuit's name is missing");
            return nullptr;
        }
        // Copied before pop_back, which destroys the word. From here on split.positional holds
        // just the nodes, which the count below and instance() rely on.
        const std::string name = split.positional.back();
        split.positional.pop_back();
        const auto found = subcircuits_.find(name);
        if (found == subcircuits_.end()) {
            messages_.error(element.subject, "subcircuit " + Quoted(name) + " is not defined");
            return nullptr;
        }
        const Subcircuit& definition = found->second;
        // instance() indexes the ports by the position of the node, so the two counts must be
        // equal before it goes on.
        if (split.positional.size() != definition.ports.size()) {
            messages_.error(element.subject, std::to_string(split.positional.size()) +
                                                 " nodes, but " + Quoted(name) + " (" +
                                                 definition.header.where() + ") has " +
                                                 std::to_string(definition.ports.size()));
            return nullptr;
        }
        // Top-level statements have depth 0, so instances at depths 0 to 15 expand and one at
        // depth 16 is refused. This is what ends a subcircuit that uses itself.
        if (depth >= kMaxSubcircuitDepth) {
            messages_.error(element.subject, "subcircuits nest deeper than " +
                                                 std::to_string(kMaxSubcircuitDepth) + " (does " +
                                                 Quoted(name) + " use itself?)");
            return nullptr;
        }
        return &definition;
    }

    // The parameters of an instance: the subcircuit's defaults and .param
    // lines, then those the instance gives, evaluated where it is.
    void instanceParameters(const Subcircuit& definition, const InstanceWords& split,
                            const Element& element, const Scope& scope, Scope& inner) {
        // A name the subcircuit does not set is looked up where the instance stands, not where the
        // subcircuit was defined.
        inner.parent = &scope;
        for (const auto& [key, text] : definition.parameters) inner.set(key, text);
        // Charges the header to each instance as well, because its defaults are copied every time.
        expandedBytes_ += definition.header.text.size();
        // Read ahead of the elements, so an element may use a .param that stands below it in the
        // body. These lines replace header defaults of the same name, and the instance's own
        // values, set last, replace both: r=1k in the header, r=2k in the body and r=3k on the
        // instance give 3k.
        for (const Statement& statement : definition.body)
            if (FirstWord(statement.text) == ".param")
                parameters(statement, LowerWords(statement.text), inner);
            else if (FirstWord(statement.text) == ".func")
                function(statement, inner);
        for (const auto& [key, text] : split.given) {
            if (!inner.entries.contains(key))
                messages_.warning(element.subject, Quoted(definition.name) + " has no parameter " +
                                                       Quoted(key) + "; it is set all the same");
            // Evaluated in the outer scope, so a parameter can be passed on under its own name.
            // With r = 1k outside, "x1 a b amp r={r*2}" gives 2k; evaluated in the inner scope, r
            // would depend on itself.
            inner.set(key, text, &scope);
        }
    }

    void instance(const std::vector<std::string>& words, const Element& element, const Scope& scope,
                  const NodeName& node, const std::string& path, int depth) {
        InstanceWords split = SplitInstance(words);
        const Subcircuit* definition = definitionOf(element, split, depth);
        if (!definition) return;
        // Lives until this call returns, and nested scopes point to it as their parent. A pointer
        // to it must not be kept in the flat netlist.
        Scope inner;
        instanceParameters(*definition, split, element, scope, inner);
        std::map<std::string, std::string, std::less<>> ports;
        // The nodes are resolved with the outer naming function, so a port that is handed down
        // several levels already carries its final name.
        for (std::size_t i = 0; i < split.positional.size(); ++i)
            ports[definition->ports[i]] = node(split.positional[i]);
        // words[0] is in lower case, and so is the whole path: x3 inside x1 is "x1.x3".
        const std::string innerPath = path.empty() ? words[0] : path + "." + words[0];
        if (innerPath.size() > kMaxPathLength) {
            messages_.error(element.subject, "the path of its instances is longer than " +
                                                 std::to_string(kMaxPathLength) + " characters");
            return;
        }
        // Ground is tested first because it is shared by all levels; a port then takes the outer
        // node, and anything else becomes private to the instance. For "x1 a 0 amp" with ports in
        // and out, in is "a", out is "0" and mid is "x1.mid". The captures are references, so this
        // function must not be kept beyond the call.
        const auto innerNode = [&](const std::string& word) -> std::string {
            if (IsGround(word)) return "0";
            const auto port = ports.find(word);
            if (port != ports.end()) return port->second;
            return innerPath + "." + word;
        };
        for (const Statement& statement : definition->body)
            elementStatement(statement, inner, innerNode, innerPath, depth + 1);
    }

    bool skipUnsupported_;
    Messages& messages_;
    FlatNetlist& flat_;
    // Filled by gather() and unchanged during the expansion, during which pointers to its
    // definitions are held.
    std::map<std::string, Subcircuit, std::less<>> subcircuits_;
    // The dot-commands ignored, each with where it is first.
    std::map<std::string, std::string, std::less<>> ignored_;
    int expanded_ = 0;              // element lines read, with those of every instance
    std::size_t expandedBytes_ = 0; // their text, in instances
};

} // namespace

bool IsLoadReferenceName(const Element& element) {
    // kind is used without a null check. elementStatement() passes on to the readers just those
    // elements whose kind was found. The topLevel test keeps an element of the same name inside a
    // subcircuit from counting.
    return element.kind->record == ComponentKind::Resistor && element.topLevel &&
           Lower(element.name) == kLoadReferenceElement;
}

bool IsOwnDeck(const std::vector<Element>& elements) {
    return std::any_of(elements.begin(), elements.end(), IsLoadReferenceName);
}

FlatNetlist Flatten(std::vector<Statement> statements, const NetlistImportOptions& options,
                    Messages& messages) {
    FlatNetlist flat;
    Flattener flattener(options.skipUnsupported, messages, flat);
    std::vector<Statement> topLevel = flattener.gather(std::move(statements));
    // A subcircuit asked for by name replaces the netlist's own elements; without one, a two-port
    // is tried just when there are no top-level elements. If twoPort() returns nothing, the list
    // stays as it was.
    if (topLevel.empty() || options.subcircuit) {
        if (const auto instance = flattener.twoPort(options)) topLevel = {*instance};
    }
    const auto topNode = [](const std::string& word) -> std::string {
        // Top-level nodes keep their names without a prefix, which cannot be said of inner nodes,
        // and the different spellings of ground become "0".
        return IsGround(word) ? "0" : word;
    };
    // All definitions and global parameters are in place by now, so an instance may stand above
    // its .subckt in the netlist.
    for (const Statement& statement : topLevel)
        flattener.elementStatement(statement, flat.parameters, topNode, "", 0);
    flattener.noteIgnored();
    return flat;
}

} // namespace nodlux::netlist
