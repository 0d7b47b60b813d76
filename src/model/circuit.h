#pragma once
// The circuit in memory: 500 component records, the circuit-wide values and
// the settings that circuit files store with it.
#include "model/component_record.h"

#include <array>
#include <cstdint>
#include <string>

namespace nodlux {

inline constexpr int kMaxComponents = 500;
inline constexpr int kMaxNodes = 100;
inline constexpr std::size_t kDescriptionLength = 30;
inline constexpr std::size_t kNameLength = 5;
inline constexpr char kDeletedName[] = "*del*";

enum class ImpedanceFormat : std::uint8_t { Polar = 0, Cartesian = 1 };
enum class SweepKind : std::uint8_t { Logarithmic = 0, Linear = 1 };

// The most steps of a sweep (the batch commands take them all; the sweep form
// of the program keeps to what its tables and graphs lay out).
inline constexpr int kMaxSweepSteps = 100000;
// The most steps the program's sweep form takes, and its tables and graphs lay out.
inline constexpr int kMaxScreenSweepSteps = 100;

struct Settings {
    ImpedanceFormat format = ImpedanceFormat::Polar;
    SweepKind sweep = SweepKind::Logarithmic;
    bool returnLoss = false;
    bool impedances = false;
    bool toleranceEntries = false;
    bool beep = true;

    bool operator==(const Settings&) const = default;
};

// Reference impedances in ohms, kept with Real6 precision.
struct ReferenceImpedances {
    double generatorR = 1.0e8;
    double generatorX = 0.0;
    double loadR = 1.0e8;
    double loadX = 0.0;

    bool operator==(const ReferenceImpedances&) const = default;
};

struct Circuit {
    // Entries 1 to 500; index 0 is unused so that numbers match the table.
    std::array<ComponentRecord, kMaxComponents + 1> table{};
    std::array<std::string, kMaxComponents + 1> names{};
    std::int16_t componentCount = 0;
    std::int16_t nodeCount = 0;
    std::int16_t outputNode = 0;
    std::string description;
    Settings settings;
    ReferenceImpedances references;

    Circuit() { clear(); }

    ComponentRecord& entry(int i) { return table.at(static_cast<std::size_t>(i)); }
    const ComponentRecord& entry(int i) const { return table.at(static_cast<std::size_t>(i)); }

    // Names the entry and keeps its pick-list name in step.
    void setName(int i, std::string_view name);
    // Turns entry i into a deleted entry: the blank record flagged and named "*del*".
    void markDeleted(int i);

    // Empties the table and counts and restores the working defaults of the
    // settings and reference impedances; ToleranceEntries and Beep stay.
    void clear();

    // The highest node used by live entries 1 to componentCount; lowers the
    // output node to it when needed.
    void recountNodes();
};

} // namespace nodlux
