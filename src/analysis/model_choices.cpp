/*
 * Turns the two run choices into display names and command words, and command words back into
 * choices. Reading compares the given word with what the writing function returns for each listed
 * enumerator, so both directions use the same spelling. The combined texts are built from the
 * display names and stay empty for the defaults.
 */
#include "analysis/model_choices.h"

namespace nodlux {

std::string_view ModelsText(DeviceModels models) {
    return models == DeviceModels::SinglePole ? "Single pole" : "Stored";
}

std::string_view DrawsText(ToleranceDraws draws) {
    return draws == ToleranceDraws::PerCircuit ? "Per circuit" : "Per point";
}

std::string_view ModelsWord(DeviceModels models) {
    return models == DeviceModels::SinglePole ? "single-pole" : "stored";
}

std::string_view DrawsWord(ToleranceDraws draws) {
    return draws == ToleranceDraws::PerCircuit ? "per-circuit" : "per-point";
}

std::optional<DeviceModels> ReadModelsWord(std::string_view word) {
    for (const DeviceModels models : {DeviceModels::Stored, DeviceModels::SinglePole})
        if (word == ModelsWord(models)) return models;
    return std::nullopt;
}

std::optional<ToleranceDraws> ReadDrawsWord(std::string_view word) {
    for (const ToleranceDraws draws : {ToleranceDraws::PerPoint, ToleranceDraws::PerCircuit})
        if (word == DrawsWord(draws)) return draws;
    return std::nullopt;
}

std::string ChoicesLine(const ModelChoices& choices) {
    // One choice away from its default is enough to name both: Stored with PerCircuit gives
    // "Device Models: Stored, Tolerance Draws: Per circuit".
    if (choices.isDefault()) return {};
    return "Device Models: " + std::string(ModelsText(choices.models)) +
           ", Tolerance Draws: " + std::string(DrawsText(choices.draws));
}

std::string ChoicesTitle(const ModelChoices& choices) {
    if (choices.isDefault()) return {};
    return std::string(ModelsText(choices.models)) + ", " + std::string(DrawsText(choices.draws));
}

} // namespace nodlux
