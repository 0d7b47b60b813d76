#pragma once
// Engineering notation: a number followed by one SI prefix letter (4K7, 2.2u,
// 100n, 10M). Upper-case M is mega, lower-case m is milli.
#include <optional>
#include <string>
#include <string_view>

namespace nodlux {

// The characters a typed engineering value may hold in a value field.
inline constexpr std::string_view kEngValueCharacters = "0123456789-.EeGgKkMmNnPpUu";

// The value of a typed text, with Real6 precision; 0 for a text that does not
// read. Only the first 100 characters count. Always finite: a result beyond
// the Real6 range gives 0.
double ParseEngValue(std::string_view text);
// The same reading, but none for a text that does not read as a number at
// all (the empty text, "4k7m", "150 uS"), where ParseEngValue gives 0.
[[nodiscard]] std::optional<double> ReadEngValue(std::string_view text);

// The short text of a value as forms and the listing show it ("4.70k"); 0
// gives the empty text. Below 1.0E-12 the p range goes on ("0.50p"); a
// negative value is "-" and the text of its magnitude.
std::string FormatEngValue(double value);

// The value as a form field shows it, in at most width characters: the
// shortest engineering text that reads back as the value ("1u", "4.7k",
// "250M"; 0 gives the empty text), its prefix letter always shown. A value
// that needs more digits than fit is rounded to what fits.
std::string ShortEngValue(double value, int width);
// Whether a text reads as the value, to the precision values are kept in.
bool ReadsAs(std::string_view text, double value);

// The frequency omega / 2 pi with its unit word, as "  50.0 Hz ", " 1.50 KHz ".
std::string FrequencyText(double omega);

} // namespace nodlux
