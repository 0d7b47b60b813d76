/*
 * Reads the values given on a model card or instance line into arrays indexed like the device's
 * table. Defaults go in first; then the given names are upper-cased, put through the aliases and
 * searched for in the table, and unmatched ones are collected.
 */
#include "devices/model_parameters.h"

#include <cctype>

namespace nodlux {

std::string UpperCase(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

ParameterValues::ParameterValues(std::span<const ParameterEntry> table,
                                 std::span<const ParameterAlias> aliases,
                                 const std::map<std::string, double>& given)
    : given_(table.size(), false) {
    values_.reserve(table.size());
    for (const ParameterEntry& entry : table) values_.push_back(entry.defaultValue);
    // Two spellings of one parameter, such as VT0 and VTO, write the same slot, and the later one
    // in map order wins.
    for (const auto& [rawName, value] : given) {
        std::string name = UpperCase(rawName);
        for (const ParameterAlias& alias : aliases)
            if (name == alias.alias) name = std::string(alias.name);
        bool found = false;
        for (std::size_t i = 0; i < table.size(); ++i) {
            if (table[i].name != name) continue;
            values_[i] = value;
            given_[i] = true;
            found = true;
            break;
        }
        if (!found) unknown_.push_back(name);
    }
}

std::vector<std::string> DeviceParameters::unknown() const {
    std::vector<std::string> names = model.unknown();
    names.insert(names.end(), instance.unknown().begin(), instance.unknown().end());
    return names;
}

} // namespace nodlux
