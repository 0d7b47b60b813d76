// The device-model-file reader on arbitrary text, for a transistor, an opamp
// and a FET. Either the file is refused and the record is exactly as it was,
// or only the device fields changed and they hold finite Real6 values.
#include "fuzz_support.h"
#include "model/model_file.h"
#include "model/real6.h"

#include <cmath>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

using nodlux::ComponentKind;
using nodlux::ComponentRecord;

namespace {

struct DeviceLayout {
    ComponentKind kind;
    const char* extension;
    std::vector<std::size_t> reals;                 // offsets of the device's reals
    std::pair<std::size_t, std::size_t> deviceText; // offset and width with its length byte
};

const DeviceLayout kLayouts[] = {
    {ComponentKind::Transistor, "TRN", {6, 14, 20, 26, 32}, {44, 9}},
    {ComponentKind::Opamp, "AMP", {6, 14, 20, 26, 32}, {44, 9}},
    {ComponentKind::Fet, "FET", {6, 20, 26, 32}, {38, 9}},
};

// A record of the kind whose every byte holds something, so that a byte
// written where it should not be shows.
ComponentRecord Prefilled(ComponentKind kind) {
    nodlux::RecordBytes bytes;
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(0xA5 ^ i);
    ComponentRecord record(bytes);
    record.setKind(kind);
    record.setDeleted(0);
    record.setName("Q1");
    record.setIc(1.0e-3);
    return record;
}

bool InDeviceField(const DeviceLayout& layout, std::size_t offset) {
    for (const std::size_t real : layout.reals)
        if (offset >= real && offset < real + 6) return true;
    return offset >= layout.deviceText.first &&
           offset < layout.deviceText.first + layout.deviceText.second;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const DeviceLayout& layout : kLayouts) {
        const auto path =
            nodlux::fuzz::WriteScratchFile(std::string("MODEL.") + layout.extension, text);
        const ComponentRecord before = Prefilled(layout.kind);
        ComponentRecord record = before;
        const std::string failure = nodlux::ApplyModelFile(path, record);
        if (!failure.empty()) {
            NODLUX_FUZZ_CHECK(record == before, "a refused %s file changed the record: %s",
                              layout.extension, failure.c_str());
            continue;
        }
        for (std::size_t i = 0; i < nodlux::kRecordSize; ++i)
            NODLUX_FUZZ_CHECK(InDeviceField(layout, i) || record.bytes()[i] == before.bytes()[i],
                              "a %s file changed byte %zu outside the device fields",
                              layout.extension, i);
        for (const std::size_t offset : layout.reals) {
            const double value = record.realAt(offset);
            NODLUX_FUZZ_CHECK(std::isfinite(value), "a %s file stored %g at offset %zu",
                              layout.extension, value, offset);
            NODLUX_FUZZ_CHECK(nodlux::RoundToReal6(value) == value,
                              "a %s file stored %g, not a Real6, at offset %zu", layout.extension,
                              value, offset);
        }
        NODLUX_FUZZ_CHECK(record.device().size() <= 8, "a device name of %zu characters",
                          record.device().size());
    }
    return 0;
}
