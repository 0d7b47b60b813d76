/*
 * Reads .model and .temp lines and applies models to resistors, capacitors and inductors. A card
 * is split into words, its values are evaluated in the given scope, and it is kept with the
 * instance path that defines it. That path drives the later lookup, which walks from an element's
 * own instance outwards to the top level. Failures are reported to the messages and give an empty
 * result, or leave the element's value as it was.
 */
#include "netlist/model_cards.h"

#include "model/real6.h"
#include "netlist/netlist_text.h"

namespace nodlux::netlist {

namespace {

// The text with the parentheses around a card's parameters made blanks;
// those inside braces and quotes stay.
std::string WithoutParentheses(std::string_view text) {
    std::string plain(text);
    int depth = 0;
    bool quoted = false;
    // Blanks let the word splitter separate type and parameters: "D1 D(IS=1e-14 N=1)" becomes "D1
    // D IS=1e-14 N=1 ". Parentheses in an expression must stay, as they group its terms.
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
    // words[0] is the dot-command itself, so the name is words[1], the type words[2], and the
    // parameters start at 3.
    const std::vector<std::string> words = LowerWords(WithoutParentheses(statement.text));
    const std::string where = statement.where() + ": .model";
    if (words.size() < 3) {
        messages.error(where + " needs a name and a type");
        return std::nullopt;
    }
    NetlistModel model{{words[1], words[2], {}}, path, statement.where()};
    // A bad parameter clears this flag but the loop goes on, so one pass reports each bad
    // parameter; the card is dropped only afterwards.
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
        // A parameter given twice keeps its last value.
        model.card.parameters[key] = value;
    }
    if (!read) return std::nullopt;
    return model;
}

// For path "x1.x3" the scopes tried are "x1.x3", "x1" and "", then null. Within one scope the
// first card of that name wins. The comparison is exact, so name and path must be in the same case
// as the cards. The pointer refers into models and holds only while that vector is unchanged.
const NetlistModel* FindModel(const std::vector<NetlistModel>& models, const std::string& name,
                              const std::string& path) {
    std::string scope = path;
    for (;;) {
        for (const NetlistModel& model : models)
            if (model.card.name == name && model.path == scope) return &model;
        // The top level has to be searched before giving up, so this test comes after the loop
        // over the models.
        if (scope.empty()) return nullptr;
        const auto dot = scope.rfind('.');
        scope = dot == std::string::npos ? "" : scope.substr(0, dot);
    }
}

void ApplyPassiveModels(std::vector<Element>& elements, const std::vector<NetlistModel>& models,
                        Messages& messages) {
    for (Element& element : elements) {
        if (element.model.empty()) continue;
        // Whatever is not r or c is taken as an inductor below, so only R, C and L elements may
        // carry a model name here.
        const std::string scale(1, element.kind->letter); // r, c or l
        const std::string type = scale == "r" ? "res" : scale == "c" ? "cap" : "ind";
        // Element paths keep the netlist's case while model paths are in lower case, hence Lower.
        const NetlistModel* model = FindModel(models, element.model, Lower(element.subject.path));
        if (!model) {
            messages.error(element.subject, "model " + Quoted(element.model) + " is not defined");
            continue;
        }
        if (model->card.type != scale && model->card.type != type) {
            messages.error(element.subject, "model " + Quoted(element.model) + " (" + model->where +
                                                ") is of type " + Quoted(model->card.type) +
                                                ", not " + Upper(type));
            continue;
        }
        std::string others;
        double factor = 1;
        // The scale factor is the parameter named like the element's letter; for a resistor,
        // "r=1.5" turns a value of 1000 into 1500. The other names are gathered for a single
        // warning.
        for (const auto& [name, value] : model->card.parameters) {
            if (name == scale)
                factor = value;
            else
                others += (others.empty() ? "" : ", ") + Upper(name);
        }
        if (!others.empty())
            messages.warning(element.subject, "model " + Quoted(element.model) + ": " + others +
                                                  " not read; only its scale factor " +
                                                  Upper(scale) + " is");
        const auto scaled = RoundToReal6(element.value * factor);
        // The negated comparison refuses a NaN factor as well as zero and negative ones. A product
        // that rounds to zero is refused too, even when the factor itself is positive.
        if (!(factor > 0) || !scaled || *scaled == 0) {
            messages.error(element.subject, "value " + MessageNumber(element.value) + " times " +
                                                Upper(scale) + "=" + MessageNumber(factor) +
                                                " of model " + Quoted(element.model) +
                                                " is not a value a record holds");
            continue;
        }
        element.value = *scaled;
    }
}

std::optional<double> ReadTemperature(const Statement& statement, const Scope& scope,
                                      Messages& messages) {
    const std::vector<std::string> words = LowerWords(statement.text);
    if (words.size() < 2) {
        messages.error(statement.where() + ": .temp needs a temperature");
        return std::nullopt;
    }
    // The count leaves out the command word: ".temp 25 50 75" has four words and is reported as
    // the first of 3.
    if (words.size() > 2)
        messages.warning(statement.where() + ": .temp takes its first temperature, " +
                         Quoted(words[1]) + ", of " + std::to_string(words.size() - 1));
    std::string reason;
    const double celsius = Evaluate(words[1], scope, reason);
    // Written as a negation so that NaN fails as well; -273.15 itself is also refused.
    if (!reason.empty() || !(celsius > -273.15)) {
        messages.error(statement.where() + ": .temp " + Quoted(words[1]) + ": " +
                       (reason.empty() ? "below absolute zero" : reason));
        return std::nullopt;
    }
    return celsius;
}

} // namespace nodlux::netlist
