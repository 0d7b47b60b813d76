#pragma once
// The working variables that the entry form fields are bound to, once, at
// start-up: a form copies its record into them before it runs and back after
// F10. Each field uses the slot of its id in the array of its kind.
#include <array>
#include <cstdint>
#include <string>

namespace nodlux {

struct FormTableVariables {
    static constexpr int kSlots = 12; // field ids 1 to 11
    std::array<std::string, kSlots> text{};
    std::array<double, kSlots> real{};
    std::array<std::int16_t, kSlots> node{};
};

struct FormVariables {
    std::array<FormTableVariables, 9> tables{}; // tables 1 to 8
    FormTableVariables& table(int number) { return tables.at(static_cast<std::size_t>(number)); }
};

} // namespace nodlux
