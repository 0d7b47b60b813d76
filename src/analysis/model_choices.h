#pragma once
// The two engineering choices a run is made under. Neither is stored in the
// circuit file: they are settings of the program (see shell/settings_file.h),
// and the results of a run remember the choices they were made under.
#include <optional>
#include <string>
#include <string_view>

namespace nodlux {

// How the transistor's and the opamp's gains fall with frequency.
enum class DeviceModels {
    // The gain scaled by the real factor 1 / (1 + A0 omega / omega0): no phase.
    Stored,
    // The opamp gain A0 / (1 + j A0 omega / omega0); the transistor's
    // transconductance hfe / hie, its base-emitter capacitance rolling the
    // current gain off.
    SinglePole,
};

// When a tolerance run draws the varied values.
enum class ToleranceDraws {
    // Afresh at every frequency point.
    PerPoint,
    // Once per pass, the draws of the pass's first point, used at every point.
    PerCircuit,
};

struct ModelChoices {
    DeviceModels models = DeviceModels::Stored;
    ToleranceDraws draws = ToleranceDraws::PerPoint;

    bool isDefault() const { return *this == ModelChoices{}; }
    friend bool operator==(const ModelChoices&, const ModelChoices&) = default;
};

// The names the Config menu, the banner and the graph titles show: "Stored",
// "Single pole", "Per point", "Per circuit".
std::string_view ModelsText(DeviceModels models);
std::string_view DrawsText(ToleranceDraws draws);

// The words of the command line and the settings file: "stored",
// "single-pole", "per-point", "per-circuit"; reading takes exactly these.
std::string_view ModelsWord(DeviceModels models);
std::string_view DrawsWord(ToleranceDraws draws);
[[nodiscard]] std::optional<DeviceModels> ReadModelsWord(std::string_view word);
[[nodiscard]] std::optional<ToleranceDraws> ReadDrawsWord(std::string_view word);

// "Device Models: Single pole, Tolerance Draws: Per circuit": the line that
// marks results made under a choice other than the default (banners,
// Touchstone comments); empty for the defaults.
std::string ChoicesLine(const ModelChoices& choices);
// "Single pole, Per circuit", the same for the titles of graphs and result
// screens; empty for the defaults.
std::string ChoicesTitle(const ModelChoices& choices);

} // namespace nodlux
