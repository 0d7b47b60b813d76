#pragma once
// A model card or an instance line read against a device's parameter table:
// names in any case, aliases as SPICE accepts them, the names the table does
// not know returned so that the reader can warn.
#include "devices/device.h"

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nodlux {

// An other spelling SPICE accepts for a parameter of the table.
struct ParameterAlias {
    std::string_view alias;
    std::string_view name;
};

class ParameterValues {
  public:
    ParameterValues(std::span<const ParameterSpec> table, std::span<const ParameterAlias> aliases,
                    const std::map<std::string, double>& given);
    double operator[](std::size_t index) const { return values_[index]; }
    bool given(std::size_t index) const { return given_[index]; }
    // The given names that are no parameter of the table, upper-cased, in order.
    const std::vector<std::string>& unknown() const { return unknown_; }

  private:
    std::vector<double> values_;
    std::vector<bool> given_;
    std::vector<std::string> unknown_;
};

std::string UpperCase(std::string_view text);

} // namespace nodlux
