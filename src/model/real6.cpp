/*
 * Converts doubles to the 6-byte stored real and back; a round trip through both directions gives
 * RoundToReal6. The leading 1 of the mantissa is implied, so 1.0 is stored as exponent byte 129
 * and fraction 0.
 */
#include "model/real6.h"

#include <cmath>

namespace nodlux {

std::optional<Real6Bytes> EncodeReal6(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    Real6Bytes out{};
    if (value == 0.0) return out;
    const bool negative = value < 0;
    int exponent = 0;
    // |value| = fr * 2^exponent with fr in [0.5, 1); Real6 keeps 1.f * 2^(e - 129).
    const double fr = std::frexp(std::fabs(value), &exponent);
    double fraction = std::round((2.0 * fr - 1.0) * 549755813888.0); // 2^39, halves away
    int biased = exponent + 128;
    // Rounding can carry the fraction up to a full 2^39, which 39 bits cannot hold: the value is
    // then the next power of two, with fraction 0.
    if (fraction >= 549755813888.0) {
        fraction = 0;
        ++biased;
    }
    if (biased < 1) return out; // underflow to zero
    if (biased > 255) return std::nullopt;
    auto f = static_cast<std::uint64_t>(fraction);
    out[0] = static_cast<std::uint8_t>(biased);
    for (int i = 1; i <= 4; ++i) {
        out[i] = static_cast<std::uint8_t>(f & 0xFF);
        f >>= 8;
    }
    // The top byte shares its high bit with the sign, leaving seven bits for the fraction.
    out[5] = static_cast<std::uint8_t>((f & 0x7F) | (negative ? 0x80 : 0));
    return out;
}

double DecodeReal6(std::span<const std::uint8_t, 6> bytes) {
    if (bytes[0] == 0) return 0.0;
    std::uint64_t f = bytes[5] & 0x7F;
    for (int i = 4; i >= 1; --i) f = (f << 8) | bytes[i];
    const double magnitude =
        std::ldexp(1.0 + static_cast<double>(f) / 549755813888.0, static_cast<int>(bytes[0]) - 129);
    return (bytes[5] & 0x80) ? -magnitude : magnitude;
}

std::optional<double> RoundToReal6(double value) {
    const auto bytes = EncodeReal6(value);
    if (!bytes) return std::nullopt;
    return DecodeReal6(*bytes);
}

} // namespace nodlux
