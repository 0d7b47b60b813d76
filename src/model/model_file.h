#pragma once
// Device model files: .TRN (transistor), .AMP (opamp), .FET, as text lines.
#include "model/component_record.h"

#include <filesystem>
#include <string>
#include <vector>

namespace nodlux {

// The active devices, the kinds that take a model file: transistor, opamp, FET.
bool IsActiveDevice(ComponentKind kind);

// The values a model file gives, by the record field each is stored into.
enum class ModelValue {
    Hie,
    Hoe,
    Hfe,
    Tolerance,
    OmegaT,
    Rin,
    Rout,
    OpenLoopGain,
    OmegaGbw,
    Gm,
    Cgs,
    Cgd
};
// A line of a model file that holds text but does not read as a number
// ("150 uS"): its value stands as 0.
struct UnreadModelLine {
    ModelValue value;
    std::string text;
    bool operator==(const UnreadModelLine&) const = default;
};

// Fills the device fields of the record (an active device) from the file.
// Empty on success; otherwise the reason, and the record is as it was. The
// lines that did not read are added to unread when it is given.
std::string ApplyModelFile(const std::filesystem::path& path, ComponentRecord& record,
                           std::vector<UnreadModelLine>* unread = nullptr);

} // namespace nodlux
