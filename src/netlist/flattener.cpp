#include "netlist/flattener.h"

#include "netlist/device_elements.h"
#include "netlist/model_cards.h"
#include "netlist/netlist_text.h"

#include <functional>
#include <map>

namespace nodlux::netlist {

namespace {

constexpr int kMaxSubcircuitDepth = 16;
// Element lines read, subcircuit bodies counted once per instance: beyond
// this the flattening stops.
constexpr int kMaxExpandedElements = 20000;
// The text of the statements read in subcircuit instances, each instance's
// counted: beyond this the flattening stops too.
constexpr std::size_t kMaxExpandedBytes = 1024 * 1024;
// An instance's path ("X1.X3"), which starts the names of its inner nodes.
constexpr std::size_t kMaxPathLength = 256;

struct Subcircuit {
    std::string name;
    std::vector<std::string> ports;
    std::vector<std::pair<std::string, std::string>> parameters;
    std::vector<Statement> body;
    Statement header;
};

// The flattened name of a node as a statement writes it.
using NodeName = std::function<std::string(const std::string&)>;

// The node that .print ac, .plot ac or .probe asks for: v(x), vdb(x), vm(x).
std::optional<std::string> PrintedNode(const std::vector<std::string>& words) {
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

// A .subckt line as a definition with no body yet.
Subcircuit Definition(const Statement& statement, const std::vector<std::string>& words,
                      Messages& messages) {
    Subcircuit definition;
    definition.header = statement;
    if (words.size() < 2) {
        messages.error(statement.where() + ": .subckt has no name");
        return definition;
    }
    definition.name = words[1];
    for (std::size_t i = 2; i < words.size(); ++i) {
        if (words[i] == "params:") continue;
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
            const std::vector<std::string> words =
                word.front() == '.' ? LowerWords(statement.text) : std::vector<std::string>{word};
            if (word == ".subckt")
                open.push_back(Definition(statement, words, messages_));
            else if (word == ".ends")
                close(statement, open);
            else if (!open.empty())
                open.back().body.push_back(std::move(statement));
            else if (word.front() == '.')
                dotCommand(statement, words);
            else
                topLevel.push_back(std::move(statement));
            if (IsDeviceLetter(word.front())) flat_.hasDevices = true;
        }
        for (const Subcircuit& definition : open)
            messages_.error(definition.header.where() + ": .subckt " + Quoted(definition.name) +
                            " has no .ends");
        return topLevel;
    }

    void elementStatement(const Statement& statement, const Scope& scope, const NodeName& node,
                          const std::string& path, int depth) {
        if (!withinLimits(statement, path)) return;
        const std::string first = FirstWord(statement.text);
        if (first.front() == '.') {
            if (first == ".model") return model(statement, scope, path);
            if (first != ".param" && !path.empty())
                messages_.warning(statement.where() + ": " + Quoted(first) +
                                  " ignored: it is inside a subcircuit");
            return;
        }
        const std::vector<std::string> words = LowerWords(statement.text);
        Element element;
        element.name = Upper(words.front());
        element.topLevel = path.empty();
        element.subject = {statement.where(), Quoted(element.name), Quoted(Upper(path))};
        element.tolerance = CommentedTolerance(statement.comments).value_or(0);
        ElementReading reading(scope, messages_, skipUnsupported_, flat_.elements);
        element.kind = FindElementKind(first.front());
        if (!element.kind) return unknown(statement, element, reading);
        if (words.size() > element.kind->pins)
            for (std::size_t i = 1; i <= element.kind->pins; ++i)
                element.nodes.push_back(node(words[i]));
        switch (element.kind->role) {
        case ElementRole::Record:
        case ElementRole::InputSource:
            element.kind->read(words, std::move(element), reading);
            return;
        case ElementRole::Instance:
            instance(words, element, scope, node, path, depth);
            return;
        case ElementRole::Device:
            element.device = std::make_shared<const DeviceInstance>(
                DeviceWords(words, element.kind->pins, node, Lower(path)));
            element.kind->read(words, std::move(element), reading);
            return;
        case ElementRole::BiasSource:
            if (flat_.hasDevices) {
                element.kind->read(words, std::move(element), reading);
                return;
            }
            [[fallthrough]];
        case ElementRole::Refused:
            reading.unsupported(element.subject,
                                std::string(element.kind->refusal) + ": no kind here takes it");
            return;
        }
    }

  private:
    void close(const Statement& statement, std::vector<Subcircuit>& open) {
        if (open.empty()) {
            messages_.error(statement.where() + ": .ends without .subckt");
            return;
        }
        Subcircuit definition = std::move(open.back());
        open.pop_back();
        if (definition.name.empty()) return;
        const std::string name = definition.name;
        const std::pair header{definition.header.source, definition.header.line};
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
        } else if (word == ".model") {
            model(statement, flat_.parameters, "");
        } else if (word == ".temp") {
            if (const auto celsius = ReadTemperature(statement, flat_.parameters, messages_))
                flat_.temperature = celsius;
        } else if (word == ".ac") {
            flat_.sweeps.emplace_back(statement, words);
        } else if (word == ".print" || word == ".plot" || word == ".probe") {
            const bool ac = word == ".probe" || (words.size() > 1 && words[1] == "ac");
            if (!ac)
                messages_.warning(statement.where() + ": " + word + " ignored: not of .ac");
            else if (!flat_.printed)
                flat_.printed = PrintedNode(words);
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
            const auto [key, text] = KeyValue(words[i]);
            if (key.empty() || text.empty())
                messages_.error(statement.where() + ": .param " + Quoted(words[i]) +
                                " is not name=value");
            else
                scope.set(key, text);
        }
    }

    // Counts the statement against the limits of the flattening; false
    // beyond one (the first time with an error).
    bool withinLimits(const Statement& statement, const std::string& path) {
        if (++expanded_ > kMaxExpandedElements) {
            if (expanded_ == kMaxExpandedElements + 1)
                messages_.error(statement.where() + ": the subcircuits expand to more than " +
                                std::to_string(kMaxExpandedElements) + " elements");
            return false;
        }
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
        const std::string name = split.positional.back();
        split.positional.pop_back();
        const auto found = subcircuits_.find(name);
        if (found == subcircuits_.end()) {
            messages_.error(element.subject, "subcircuit " + Quoted(name) + " is not defined");
            return nullptr;
        }
        const Subcircuit& definition = found->second;
        if (split.positional.size() != definition.ports.size()) {
            messages_.error(element.subject, std::to_string(split.positional.size()) +
                                                 " nodes, but " + Quoted(name) + " (" +
                                                 definition.header.where() + ") has " +
                                                 std::to_string(definition.ports.size()));
            return nullptr;
        }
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
        inner.parent = &scope;
        for (const auto& [key, text] : definition.parameters) inner.set(key, text);
        expandedBytes_ += definition.header.text.size();
        for (const Statement& statement : definition.body)
            if (FirstWord(statement.text) == ".param")
                parameters(statement, LowerWords(statement.text), inner);
        for (const auto& [key, text] : split.given) {
            if (!inner.entries.contains(key))
                messages_.warning(element.subject, Quoted(definition.name) + " has no parameter " +
                                                       Quoted(key) + "; it is set all the same");
            inner.set(key, text, &scope);
        }
    }

    void instance(const std::vector<std::string>& words, const Element& element, const Scope& scope,
                  const NodeName& node, const std::string& path, int depth) {
        InstanceWords split = SplitInstance(words);
        const Subcircuit* definition = definitionOf(element, split, depth);
        if (!definition) return;
        Scope inner;
        instanceParameters(*definition, split, element, scope, inner);
        std::map<std::string, std::string, std::less<>> ports;
        for (std::size_t i = 0; i < split.positional.size(); ++i)
            ports[definition->ports[i]] = node(split.positional[i]);
        const std::string innerPath = path.empty() ? words[0] : path + "." + words[0];
        if (innerPath.size() > kMaxPathLength) {
            messages_.error(element.subject, "the path of its instances is longer than " +
                                                 std::to_string(kMaxPathLength) + " characters");
            return;
        }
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
    std::map<std::string, Subcircuit, std::less<>> subcircuits_;
    int expanded_ = 0;              // element lines read, with those of every instance
    std::size_t expandedBytes_ = 0; // their text, in instances
};

} // namespace

FlatNetlist Flatten(std::vector<Statement> statements, bool skipUnsupported, Messages& messages) {
    FlatNetlist flat;
    Flattener flattener(skipUnsupported, messages, flat);
    const std::vector<Statement> topLevel = flattener.gather(std::move(statements));
    const auto topNode = [](const std::string& word) -> std::string {
        return IsGround(word) ? "0" : word;
    };
    for (const Statement& statement : topLevel)
        flattener.elementStatement(statement, flat.parameters, topNode, "", 0);
    return flat;
}

} // namespace nodlux::netlist
