/*
 * Collects what a device line says after its pins, and finds the DC value of a source. A device is
 * read in two steps: DeviceWords gathers the plain words, and ReadDevice, given an element that
 * already carries them, adds numbers and name=value parameters before passing the element on.
 * SourceDcValue works apart from these, on the words of a source line.
 */
#include "netlist/device_elements.h"

#include "netlist/netlist_text.h"

#include <array>

namespace nodlux::netlist {

// Keeps words and nodes in step, one entry in each per plain word. The count starts at pins + 1
// because words[0] is the element's name: with 3 pins, q1 c b e s mod area=2 gives s and mod.
DeviceInstance DeviceWords(const std::vector<std::string>& words, std::size_t pins,
                           const std::function<std::string(const std::string&)>& node,
                           const std::string& path) {
    DeviceInstance instance;
    instance.path = path;
    for (std::size_t i = pins + 1; i < words.size(); ++i) {
        if (!KeyValue(words[i]).first.empty()) continue;
        instance.words.push_back(words[i]);
        instance.nodes.push_back(node(words[i]));
    }
    return instance;
}

void ReadDevice(const std::vector<std::string>& words, Element element, ElementReading& reading) {
    // The model's name is the first word after the pins that is not name=value.
    if (words.size() <= element.kind->pins + 1 || element.device->words.empty()) {
        reading.error(element.subject,
                      std::to_string(element.kind->pins) +
                          " nodes and a model are needed: " + std::string(element.kind->form));
        return;
    }
    // The element shares a const instance, so it is copied, completed and put back as a new one.
    DeviceInstance instance = *element.device;
    for (const std::string& word : instance.words) {
        std::string reason;
        const double value = Evaluate(word, reading.scope(), reason);
        // A word that does not evaluate is no error here, as it may be a name. Its empty entry
        // keeps numbers at the same index as words.
        instance.numbers.push_back(reason.empty() ? std::optional(value) : std::nullopt);
    }
    for (std::size_t i = element.kind->pins + 1; i < words.size(); ++i) {
        const auto [key, text] = KeyValue(words[i]);
        // Initial conditions and temperatures have no part in the operating point here.
        if (key.empty() || key == "ic" || key == "temp" || key == "dtemp") continue;
        const auto value = reading.valueOf(text, element.subject, key);
        if (!value) return;
        // A key given twice keeps its last value.
        instance.parameters[key] = *value;
    }
    element.device = std::make_shared<const DeviceInstance>(std::move(instance));
    reading.add(std::move(element));
}

namespace {

// The first value inside a transient function's parentheses: "pulse(0" -> "0".
std::optional<std::string> TransientStart(const std::vector<std::string>& words, std::size_t i) {
    static constexpr std::array<std::string_view, 6> kFunctions = {"pulse", "sin",  "exp",
                                                                   "pwl",   "sffm", "am"};
    for (const std::string_view function : kFunctions) {
        const std::string& word = words[i];
        if (!word.starts_with(function) || word.size() <= function.size()) continue;
        std::string rest = word.substr(function.size());
        // The parenthesis must follow directly: sine begins with sin but is not that function.
        if (rest.front() != '(') continue;
        rest.erase(0, 1);
        if (!rest.empty() && rest.back() == ')') rest.pop_back();
        if (!rest.empty()) return rest;
        // In "pulse( 0 5" nothing follows the parenthesis within the word, so the next word is the
        // value.
        if (i + 1 < words.size()) return words[i + 1];
    }
    return std::nullopt;
}

} // namespace

// The first value found wins, looking from the word after the two nodes: dc 5 gives 5, sin(0 1 1k)
// gives 0, and ac 1 alone gives 0 with reason left untouched.
double SourceDcValue(const std::vector<std::string>& words, const Scope& scope,
                     std::string& reason) {
    std::optional<std::string> text;
    for (std::size_t i = 3; i < words.size() && !text; ++i) {
        const auto [key, value] = KeyValue(words[i]);
        // Without this stop the word ac itself would be taken as the text of the DC value.
        if (words[i] == "ac") break; // AC's magnitude and phase follow
        if (key == "dc")
            text = value;
        else if (words[i] == "dc" && i + 1 < words.size())
            text = words[i + 1];
        else if (key.empty())
            text = TransientStart(words, i).value_or(words[i]);
    }
    if (!text) return 0.0;
    const double value = Evaluate(*text, scope, reason);
    if (!reason.empty()) reason = "DC value " + Quoted(*text) + ": " + reason;
    return value;
}

} // namespace nodlux::netlist
