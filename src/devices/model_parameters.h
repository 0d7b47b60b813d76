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
    ParameterValues(std::span<const ParameterEntry> table, std::span<const ParameterAlias> aliases,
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

// A device element's model card and instance line, each read against its
// table (the instance line takes no aliases).
struct DeviceParameters {
    DeviceParameters(std::span<const ParameterEntry> modelTable,
                     std::span<const ParameterAlias> aliases,
                     const std::map<std::string, double>& modelGiven,
                     std::span<const ParameterEntry> instanceTable,
                     const std::map<std::string, double>& instanceGiven)
        : model(modelTable, aliases, modelGiven), instance(instanceTable, {}, instanceGiven) {}

    ParameterValues model;
    ParameterValues instance;
    // The names neither table knows: the model's, then the instance's.
    std::vector<std::string> unknown() const;
};

std::string UpperCase(std::string_view text);

} // namespace nodlux
