/*
 * Decodes and encodes the fields that the inline accessors of ComponentRecord name by offset.
 * Numbers, reals and texts each have one getter and one setter working on the byte array, and
 * nodes() picks the fields by kind. None of the offsets is checked, so a caller must keep the
 * whole field within the 81 bytes.
 */
#include "model/component_record.h"

#include "model/real6.h"

#include <algorithm>
#include <span>

namespace nodlux {

ComponentRecord ComponentRecord::blank() {
    ComponentRecord record;
    record.setKind(ComponentKind::EmptySlot);
    record.setRealAt(53, 1.0); // collector current of a new transistor: 1 mA
    return record;
}

// Kinds 8, 9 and above 10 are not live even when the deleted flag is zero.
bool ComponentRecord::isLive() const {
    if (deleted() != 0) return false;
    const auto kind = kindByte();
    return kind <= 7 || kind == 10;
}

double ComponentRecord::realAt(std::size_t offset) const {
    return DecodeReal6(std::span<const std::uint8_t, 6>(bytes_.data() + offset, 6));
}

bool ComponentRecord::setRealAt(std::size_t offset, double value) {
    // Encoding comes before the copy, so a value that does not fit changes no byte.
    const auto encoded = EncodeReal6(value);
    if (!encoded) return false;
    std::copy(encoded->begin(), encoded->end(), bytes_.begin() + offset);
    return true;
}

std::int16_t ComponentRecord::int16At(std::size_t offset) const {
    // Low byte first: 2C 01 gives 44 + 256 = 300.
    return static_cast<std::int16_t>(bytes_[offset] | (bytes_[offset + 1] << 8));
}

void ComponentRecord::setInt16At(std::size_t offset, std::int16_t value) {
    const auto bits = static_cast<std::uint16_t>(value);
    bytes_[offset] = static_cast<std::uint8_t>(bits & 0xFF);
    bytes_[offset + 1] = static_cast<std::uint8_t>(bits >> 8);
}

std::string ComponentRecord::textAt(std::size_t offset, std::size_t maxLength) const {
    // The limit keeps a damaged length byte from reaching into the next field: 200 in a name
    // counts as 5.
    const std::size_t length = std::min<std::size_t>(bytes_[offset], maxLength);
    return std::string(bytes_.begin() + offset + 1, bytes_.begin() + offset + 1 + length);
}

void ComponentRecord::setTextAt(std::size_t offset, std::size_t maxLength, std::string_view text) {
    const std::size_t length = std::min(text.size(), maxLength);
    bytes_[offset] = static_cast<std::uint8_t>(length);
    // Bytes after a shorter new text keep their old contents.
    std::copy_n(text.begin(), length, bytes_.begin() + offset + 1);
}

std::vector<std::int16_t> ComponentRecord::nodes() const {
    // The case numbers are the ComponentKind values; a new kind needs a case here, or node checks
    // and counts pass over it.
    switch (kindByte()) {
    case 0:
    case 1:
    case 2:
    case 10:
        return {fromNode(), toNode()};
    case 3:
        return {fromNode(), toNode(), controlPlusNode(), controlMinusNode()};
    case 4:
        return {baseNode(), collectorNode(), emitterNode()};
    case 5:
        return {invertingNode(), nonInvertingNode(), opampOutputNode()};
    case 6:
        return {primaryFromNode(), primaryToNode(), secondaryFromNode(), secondaryToNode()};
    case 7:
        return {gateNode(), drainNode(), sourceNode()};
    default:
        return {};
    }
}

} // namespace nodlux
