#include "netlist/model_cards.h"

#include "netlist/netlist_text.h"

namespace nodlux::netlist {

bool IsDeviceLetter(char letter) {
    const std::string lower = Lower(std::string_view(&letter, 1));
    return lower == "d" || lower == "q" || lower == "m" || lower == "j";
}

namespace {

// The text with the parentheses around a card's parameters made blanks;
// those inside braces and quotes stay.
std::string WithoutParentheses(std::string_view text) {
    std::string plain(text);
    int depth = 0;
    bool quoted = false;
    for (char& c : plain) {
        if (c == '\'' || c == '"') quoted = !quoted;
        if (c == '{') ++depth;
        if (c == '}') --depth;
        if (depth == 0 && !quoted && (c == '(' || c == ')')) c = ' ';
    }
    return plain;
}

} // namespace

std::optional<NetlistModel> ReadModelCard(const Statement& statement, const Scope& scope,
                                          const std::string& path, Messages& messages) {
    const std::vector<std::string> words = LowerWords(WithoutParentheses(statement.text));
    const std::string where = statement.where() + ": .model";
    if (words.size() < 3) {
        messages.error(where + " needs a name and a type");
        return std::nullopt;
    }
    NetlistModel model{{words[1], words[2], {}}, path, statement.where()};
    bool read = true;
    for (std::size_t i = 3; i < words.size(); ++i) {
        const auto [key, text] = KeyValue(words[i]);
        if (key.empty()) {
            messages.error(where + " " + Quoted(words[1]) + ": " + Quoted(words[i]) +
                           " is not name=value");
            read = false;
            continue;
        }
        std::string reason;
        const double value = Evaluate(text, scope, reason);
        if (!reason.empty()) {
            messages.error(where + " " + Quoted(words[1]) + ": " + Quoted(key) + "=" +
                           Quoted(text) + ": " + reason);
            read = false;
            continue;
        }
        model.card.parameters[key] = value;
    }
    if (!read) return std::nullopt;
    return model;
}

const NetlistModel* FindModel(const std::vector<NetlistModel>& models, const std::string& name,
                              const std::string& path) {
    std::string scope = path;
    for (;;) {
        for (const NetlistModel& model : models)
            if (model.card.name == name && model.path == scope) return &model;
        if (scope.empty()) return nullptr;
        const auto dot = scope.rfind('.');
        scope = dot == std::string::npos ? "" : scope.substr(0, dot);
    }
}

std::optional<double> ReadTemperature(const Statement& statement, const Scope& scope,
                                      Messages& messages) {
    const std::vector<std::string> words = LowerWords(statement.text);
    if (words.size() < 2) {
        messages.error(statement.where() + ": .temp needs a temperature");
        return std::nullopt;
    }
    if (words.size() > 2)
        messages.warning(statement.where() + ": .temp takes its first temperature, " +
                         Quoted(words[1]) + ", of " + std::to_string(words.size() - 1));
    std::string reason;
    const double celsius = Evaluate(words[1], scope, reason);
    if (!reason.empty() || !(celsius > -273.15)) {
        messages.error(statement.where() + ": .temp " + Quoted(words[1]) + ": " +
                       (reason.empty() ? "below absolute zero" : reason));
        return std::nullopt;
    }
    return celsius;
}

} // namespace nodlux::netlist
