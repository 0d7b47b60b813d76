#pragma once
// Device model files: .TRN (transistor), .AMP (opamp), .FET, as text lines.
#include "model/component_record.h"

#include <filesystem>
#include <string>

namespace nodlux {

// Fills the device fields of the record (its kind is already 4, 5 or 7) from
// the file. Empty on success; otherwise the reason, and the record is as it was.
std::string ApplyModelFile(const std::filesystem::path& path, ComponentRecord& record);

} // namespace nodlux
