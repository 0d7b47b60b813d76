#include "model/eng_value.h"

#include "model/real6.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>

namespace nodlux {

namespace {

// Only the first 100 characters of a typed value count.
constexpr std::size_t kMaxTextLength = 100;

struct Conversion {
    std::optional<double> number; // set when the whole text is a number
    std::size_t stop = 0;         // 1-based position of the first character not taken
};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads the text as a decimal real: optional blanks, optional sign, digits with
// an optional fraction (at least one digit in all), an optional exponent of E
// or e, optional sign and digits. An exponent letter without digits is not
// part of the number. Nothing else is accepted: no hex, inf, nan or trailing
// blanks, so a text converts only when every character is taken.
Conversion ConvertDecimal(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t mantissaStart = i;
    std::size_t digits = 0;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return {std::nullopt, i + 1};
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && IsDigit(text[j])) {
            while (j < text.size() && IsDigit(text[j])) ++j;
            i = j;
        }
    }
    if (i < text.size()) return {std::nullopt, i + 1};

    // from_chars takes no leading '+' and ignores the locale.
    double magnitude = 0;
    const char* first = text.data() + mantissaStart;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(first, last, magnitude);
    if (error != std::errc() || end != last) {
        // Beyond the range of a double either way: too large or too small to keep.
        return {0.0, i + 1};
    }
    return {negative ? -magnitude : magnitude, i + 1};
}

double Multiplier(char letter) {
    // Each multiplier is the Real6 nearest to its power of ten.
    static const double kKilo = *RoundToReal6(1.0e3);
    static const double kMega = *RoundToReal6(1.0e6);
    static const double kGiga = *RoundToReal6(1.0e9);
    static const double kMilli = *RoundToReal6(1.0e-3);
    static const double kMicro = *RoundToReal6(1.0e-6);
    static const double kNano = *RoundToReal6(1.0e-9);
    static const double kPico = *RoundToReal6(1.0e-12);
    switch (letter) {
    case 'm':
        return kMilli;
    case 'M':
        return kMega;
    case 'K':
    case 'k':
        return kKilo;
    case 'G':
    case 'g':
        return kGiga;
    case 'U':
    case 'u':
        return kMicro;
    case 'N':
    case 'n':
        return kNano;
    case 'P':
    case 'p':
        return kPico;
    default:
        return 1.0;
    }
}

double StoredValue(double value) {
    const auto rounded = RoundToReal6(value);
    return rounded ? *rounded : 0.0;
}

std::string TwoDecimals(double value) {
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

std::string Width5(double value, int decimals) {
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%5.*f", decimals, value);
    return buffer;
}

} // namespace

double ParseEngValue(std::string_view typed) {
    return ReadEngValue(typed).value_or(0.0);
}

std::optional<double> ReadEngValue(std::string_view typed) {
    std::string text(typed.substr(0, kMaxTextLength));
    const Conversion first = ConvertDecimal(text);
    if (first.number) return StoredValue(*first.number);
    if (text.empty()) return std::nullopt;

    const std::size_t stop = first.stop;
    const char letter = stop <= text.size() ? text[stop - 1] : '\0';
    if (text.find('.') != std::string::npos || stop >= text.size()) {
        text.resize(stop - 1);
    } else {
        text[stop - 1] = '.'; // 4K7 reads as 4.7
    }
    const Conversion second = ConvertDecimal(text);
    if (!second.number) return std::nullopt;
    return StoredValue(*second.number * Multiplier(letter));
}

std::string FormatEngValue(double x) {
    if (!std::isfinite(x)) return std::string();
    if (x < 0) return "-" + FormatEngValue(-x);
    if (x >= 1.0e9) return TwoDecimals(x / 1.0e9) + "G";
    if (x >= 1.0e6) return TwoDecimals(x / 1.0e6) + "M";
    if (x >= 1.0e3) return TwoDecimals(x / 1.0e3) + "k";
    if (x > 1) return TwoDecimals(x);
    if (x == 0) return std::string();
    if (x >= 1.0e-3) return TwoDecimals(x * 1.0e3) + "m";
    if (x >= 1.0e-6) return TwoDecimals(x * 1.0e6) + "u";
    if (x >= 1.0e-9) return TwoDecimals(x * 1.0e9) + "n";
    // The p range carries on below 1.0E-12, where the stored value of 1p lies.
    return TwoDecimals(x * 1.0e12) + "p";
}

namespace {

// Within the precision of a Real6 and of a conversion (Hz to rad/s) on top.
bool Close(double a, double b) {
    return std::fabs(a - b) <= 1e-10 * std::max(std::fabs(a), std::fabs(b));
}

// m with d significant digits in plain notation, trailing zeros dropped;
// empty where %g would need an exponent.
std::string Significant(double m, int digits) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, m);
    const std::string text = buffer;
    if (text.find_first_of("eE") != std::string::npos) return {};
    return text;
}

} // namespace

bool ReadsAs(std::string_view text, double value) {
    const std::optional<double> read = ReadEngValue(text);
    return read && Close(*read, value);
}

std::string ShortEngValue(double x, int width) {
    if (!std::isfinite(x) || x == 0 || width < 1) return std::string();
    if (x < 0) return "-" + ShortEngValue(-x, width - 1);
    struct Prefix {
        const char* letter;
        double multiplier;
    };
    static const Prefix kPrefixes[] = {{"G", 1e9},  {"M", 1e6},  {"k", 1e3},  {"", 1},
                                       {"m", 1e-3}, {"u", 1e-6}, {"n", 1e-9}, {"p", 1e-12}};
    // Shorter first; at equal length the mantissa from 1 to 999 ("100n", not "0.1u").
    struct Candidate {
        std::string text;
        bool unusual = true;
        double error = 0;
    };
    const auto shorter = [](const Candidate& a, const Candidate& b) {
        if (a.text.size() != b.text.size()) return a.text.size() < b.text.size();
        return !a.unusual && b.unusual;
    };
    std::optional<Candidate> exact, nearest;
    for (const Prefix& prefix : kPrefixes) {
        const double m = x / prefix.multiplier;
        // A mantissa from 0.1 to 9999: "0.5", "4.7k", "1000n" all read back.
        if (m < 0.1 || m >= 10000) continue;
        for (int digits = 1; digits <= 12; ++digits) {
            const std::string number = Significant(m, digits);
            if (number.empty()) continue;
            Candidate candidate{number + prefix.letter, m < 1 || m >= 1000, 0};
            const double read = ReadEngValue(candidate.text).value_or(0);
            candidate.error = std::fabs(read - x) / x;
            if (static_cast<int>(candidate.text.size()) <= width &&
                (!nearest || candidate.error < nearest->error ||
                 (candidate.error == nearest->error && shorter(candidate, *nearest))))
                nearest = candidate;
            if (Close(read, x)) {
                if (!exact || shorter(candidate, *exact)) exact = candidate;
                break;
            }
        }
    }
    if (exact && static_cast<int>(exact->text.size()) <= width) return exact->text;
    if (nearest) return nearest->text;
    return FormatEngValue(x).substr(0, static_cast<std::size_t>(width));
}

std::string FrequencyText(double omega) {
    const double f = StoredValue(omega / 2 / std::numbers::pi);
    if (f < 1000) return Width5(f, 1) + " Hz ";
    if (f < 1.0e6) return Width5(f / 1000, 2) + " KHz ";
    return Width5(f / 1.0e6, 1) + " MHz ";
}

} // namespace nodlux
