#pragma once
// Device model files: .TRN (transistor), .AMP (opamp), .FET, as text lines.
#include "model/component_record.h"

#include <filesystem>
#include <string>

namespace nodlux {

// The active devices, the kinds that take a model file: transistor, opamp, FET.
bool IsActiveDevice(ComponentKind kind);

// Fills the device fields of the record (an active device) from the file.
// Empty on success; otherwise the reason, and the record is as it was.
std::string ApplyModelFile(const std::filesystem::path& path, ComponentRecord& record);

} // namespace nodlux
