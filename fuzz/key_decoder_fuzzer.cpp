// The key decoder on arbitrary bytes, as a terminal might send them, with the
// input going quiet after every chunk. Every key is a code of ui/keys.h, a
// control code, an ASCII or a Latin-1 character; no byte gives more than one
// key; the queue stays bounded; and once the input went quiet, the next keys
// typed come through as they are.
#include "fuzz_support.h"
#include "ui/key_decoder.h"
#include "ui/keys.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace {

namespace keys = nodlux::keys;

constexpr std::array kNamedKeys = {
    keys::kShiftTab, keys::kF1,     keys::kF2,     keys::kF3,    keys::kF4,  keys::kF5,
    keys::kF6,       keys::kF7,     keys::kF8,     keys::kF9,    keys::kF10, keys::kHome,
    keys::kUp,       keys::kPgUp,   keys::kLeft,   keys::kRight, keys::kEnd, keys::kDown,
    keys::kPgDn,     keys::kInsert, keys::kDelete, keys::kF11,   keys::kF12};

bool IsKeyCode(int code) {
    if (std::find(kNamedKeys.begin(), kNamedKeys.end(), code) != kNamedKeys.end()) return true;
    return (code >= 1 && code <= 126) || (code >= 160 && code <= 255);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte chooses the terminal: UTF-8 or 8-bit, and how many bytes
    // arrive before each pause.
    const bool utf8 = (data[0] & 1) != 0;
    const std::size_t chunk = (data[0] >> 1) + 1u;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);

    nodlux::KeyDecoder decoder(utf8);
    std::size_t bytes = 0;
    std::size_t keysOut = 0;
    for (std::size_t at = 0; at < input.size(); at += chunk) {
        const std::string_view part = input.substr(at, chunk);
        decoder.feed(part);
        bytes += part.size();
        if (at / chunk % 2 == 1) decoder.expire(); // every other chunk ends in a pause
        while (const auto key = decoder.next()) {
            ++keysOut;
            NODLUX_FUZZ_CHECK(IsKeyCode(*key), "key code %d", *key);
        }
        NODLUX_FUZZ_CHECK(keysOut <= bytes, "%zu keys from %zu bytes", keysOut, bytes);
    }
    decoder.expire();
    while (const auto key = decoder.next()) {
        ++keysOut;
        NODLUX_FUZZ_CHECK(IsKeyCode(*key), "key code %d", *key);
    }
    NODLUX_FUZZ_CHECK(keysOut <= bytes, "%zu keys from %zu bytes", keysOut, bytes);
    NODLUX_FUZZ_CHECK(!decoder.pending(), "a pause left a sequence pending");

    // After the pause nothing of the input is left over.
    decoder.feed("a7\r\x1b[A");
    const int expected[] = {'a', '7', keys::kEnter, keys::kUp};
    for (const int code : expected) {
        const auto key = decoder.next();
        NODLUX_FUZZ_CHECK(key && *key == code, "typed %d after the input, got %d", code,
                          key ? *key : -1);
    }
    NODLUX_FUZZ_CHECK(!decoder.hasKey(), "a key too many after the input");
    return 0;
}
