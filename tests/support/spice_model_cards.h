/*
 * Turns a SPICE model file into a map from card name to ModelCard. ReadModelCards first folds
 * continuation lines into whole statements, then splits each .model statement into words and
 * converts its values with SpiceNumber. A file that cannot be opened throws; other statements are
 * skipped.
 */
#pragma once
// The .model cards of a test's model file (tests/data/devices/models.inc),
// read just enough for the device tests: "+" continuations, parentheses,
// engineering suffixes. Names are lower-cased.
#include "devices/dc_circuit.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>

namespace nodlux::testing {

inline std::string LowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// 4.7k, 60u, 1Meg, 3e-10.
inline double SpiceNumber(const std::string& text) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    const std::string suffix = LowerCase(end);
    static const std::map<std::string, double> kScale = {
        {"", 1},     {"t", 1e12}, {"g", 1e9},  {"meg", 1e6}, {"k", 1e3},
        {"m", 1e-3}, {"u", 1e-6}, {"n", 1e-9}, {"p", 1e-12}, {"f", 1e-15}};
    // The map runs in key order, so "m" comes before "meg" and must pass over it: 1Meg gives 1e6,
    // not 1e-3. Letters after the suffix are ignored, so 10pF gives 1e-11.
    for (const auto& [word, scale] : kScale)
        if (!word.empty() && suffix.rfind(word, 0) == 0 && (word != "m" || suffix.rfind("meg", 0)))
            return value * scale;
    return value;
}

inline std::map<std::string, ModelCard> ReadModelCards(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::string joined, line;
    while (std::getline(in, line)) {
        // Skipping leaves the statement open, so a "+" line after a comment still continues the
        // card above.
        if (line.empty() || line[0] == '*') continue;
        if (line[0] == '+')
            joined += " " + line.substr(1);
        else
            joined += "\n" + line;
    }
    std::map<std::string, ModelCard> cards;
    std::istringstream statements(joined);
    while (std::getline(statements, line)) {
        // "(IS=1e-14 BF=100)" becomes "IS 1e-14 BF 100", read below as pairs.
        for (char& c : line)
            if (c == '(' || c == ')' || c == '=') c = ' ';
        std::istringstream words(line);
        std::string keyword;
        ModelCard card;
        if (!(words >> keyword) || LowerCase(keyword) != ".model") continue;
        words >> card.name >> card.type;
        card.name = LowerCase(card.name);
        for (std::string name, value; words >> name >> value;)
            card.parameters[name] = SpiceNumber(value);
        // A later card of the same name replaces the earlier one.
        cards[card.name] = card;
    }
    return cards;
}

} // namespace nodlux::testing
