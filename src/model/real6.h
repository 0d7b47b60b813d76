#pragma once
// The 6-byte real of every stored value: exponent byte biased by 129, a 39-bit
// fraction and a sign bit, little-endian.
#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace nodlux {

using Real6Bytes = std::array<std::uint8_t, 6>;

// Largest magnitude a Real6 holds: (2 - 2^-39) * 2^126.
inline constexpr double kReal6Max = 1.7014118346015974e38;

// Bytes of the Real6 nearest to value (halves away from zero); magnitudes below
// 2^-128 become zero. Empty when value is not finite or beyond the Real6 range.
[[nodiscard]] std::optional<Real6Bytes> EncodeReal6(double value);

// Exact value of stored bytes; an exponent byte of 0 means zero.
double DecodeReal6(std::span<const std::uint8_t, 6> bytes);

// The value with Real6 precision, or empty when it does not fit.
[[nodiscard]] std::optional<double> RoundToReal6(double value);

} // namespace nodlux
