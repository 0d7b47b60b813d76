/*
 * Reads a fixed-size header, then as many records of the same size as its component count says,
 * and fills a Circuit straight from the byte offsets. ParseFrequencyForTest stands apart and turns
 * sweep text into a number.
 */
#pragma once
// A minimal reader of circuit files for the engine tests: header fields and
// component records as stored, no checks.
#include "model/circuit.h"
#include "model/real6.h"

#include <fstream>
#include <span>
#include <string>

namespace nodlux::testing {

inline Circuit ReadCircuitForTest(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing or short file is not reported: bytes that were not read stay zero, so with no file
    // both counts are 0.
    RecordBytes header{};
    in.read(reinterpret_cast<char*>(header.data()), kRecordSize);
    // Low byte first: 0x2C 0x01 gives 300, and 0xFF 0xFF gives -1 through the signed cast.
    const auto int16At = [&](std::size_t o) {
        return static_cast<std::int16_t>(header[o] | (header[o + 1] << 8));
    };
    const auto realAt = [&](std::size_t o) {
        return DecodeReal6(std::span<const std::uint8_t, 6>(header.data() + o, 6));
    };
    Circuit c;
    c.nodeCount = int16At(14);
    c.componentCount = int16At(16);
    c.outputNode = int16At(18);
    c.settings.toleranceEntries = header[20] != 0;
    c.settings.format = static_cast<ImpedanceFormat>(header[22]);
    c.settings.sweep = static_cast<SweepKind>(header[23]);
    c.settings.returnLoss = header[24] != 0;
    c.settings.impedances = header[25] != 0;
    c.references = {realAt(26), realAt(32), realAt(38), realAt(44)};
    // Byte 50 holds the length of the text that starts at byte 51, so no terminator is looked for.
    c.description.assign(reinterpret_cast<const char*>(header.data() + 51), header[50]);
    for (int i = 1; i <= c.componentCount; ++i) {
        RecordBytes bytes{};
        in.read(reinterpret_cast<char*>(bytes.data()), kRecordSize);
        c.entry(i) = ComponentRecord(bytes);
        c.names.at(static_cast<std::size_t>(i)) = c.entry(i).name();
    }
    return c;
}

// Engineering values as the fixture sweeps write them (10, 1K, 100M).
inline double ParseFrequencyForTest(const std::string& text) {
    double multiplier = 1;
    std::string number = text;
    // The text must not be empty. Only a capital suffix scales: 100M becomes 100 times 1e6, which
    // is 1e8.
    switch (text.back()) {
    case 'K':
        multiplier = 1e3;
        number.pop_back();
        break;
    case 'M':
        multiplier = 1e6;
        number.pop_back();
        break;
    case 'G':
        multiplier = 1e9;
        number.pop_back();
        break;
    default:
        break;
    }
    return *RoundToReal6(std::stod(number) * multiplier);
}

} // namespace nodlux::testing
