/*
 * Turns the two-ports stored by a single-pass run into the text of a Touchstone file, or into a
 * refusal saying why there can be none. TouchstoneText first settles whether the run can be
 * exported, then gets one resistance per port from References, and only then builds the text:
 * comment lines, option line, column names and one data row per frequency. Whether the two
 * resistances are equal decides the file version, and with it the keywords and the column order.
 * The parsing functions are separate and turn typed options into the values that TouchstoneOptions
 * carries. Nothing is written to disk here, and a refusal at a late point discards the text built
 * so far.
 */
#include "output/touchstone_writer.h"

#include "analysis/s_parameters.h"
#include "output/number_format.h"
#include "text/letter_case.h"
#include "text/number_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <numbers>
#include <utility>

namespace nodlux {

namespace {

// What DB writes for an S of exactly 0, as the tables write the return loss
// of an exact match.
constexpr double kZeroDb = -999.99;

TouchstoneRefusal Refuse(TouchstoneRefusal::Reason reason, std::string message) {
    return {reason, std::move(message)};
}

// Touchstone files hold printable ASCII only: every other byte, and each
// UTF-8 character as a whole, becomes "?".
std::string AsciiText(std::string_view text) {
    // A line break counts as unprintable too, so a description or date cannot end its "!" comment
    // line early and spill into the data.
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
            continue;
        }
        out += '?';
        // A lead byte has been answered with one "?", so its continuation bytes (binary 10xxxxxx)
        // are skipped: the two bytes C3 A9 give a single "?". A continuation byte without a lead
        // byte gets a "?" of its own.
        if (c >= 0xC0)
            while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80)
                ++i;
    }
    return out;
}

// The sign is written before the j and the size after it, so r = 50 and x = -10 read "50-j10
// ohms".
std::string ImpedanceText(double r, double x) {
    const std::string sign = x < 0 ? "-j" : "+j";
    return MessageNumber(r) + sign + MessageNumber(std::fabs(x)) + " ohms";
}

// The two references, or why they cannot be used.
std::variant<std::array<double, 2>, TouchstoneRefusal> References(const ReferenceImpedances& refs,
                                                                  std::optional<double> z0) {
    using Reason = TouchstoneRefusal::Reason;
    // A given z0 settles both ports before the run's own references are looked at, so a reactive
    // generator or load does not matter then.
    if (z0) {
        // The negated comparison also refuses NaN, which is not above 0; infinity passes it and
        // needs the second test.
        if (!(*z0 > 0) || !std::isfinite(*z0))
            return Refuse(Reason::BadReference, "The reference " + MessageNumber(*z0) +
                                                    " ohms is not a resistance above 0 ohms");
        return std::array{*z0, *z0};
    }
    const struct {
        const char* name;
        double r, x;
    } ports[] = {{"generator", refs.generatorR, refs.generatorX}, {"load", refs.loadR, refs.loadX}};
    // The generator is checked before the load, and the reactive part before the resistance, so
    // the message names the first problem in that order.
    for (const auto& port : ports) {
        if (port.x != 0)
            return Refuse(Reason::ReactiveReference,
                          std::string("The ") + port.name + " reference impedance " +
                              ImpedanceText(port.r, port.x) +
                              " has a reactive part, which Touchstone cannot hold: choose one "
                              "real reference for both ports with --z0 or in the export prompt");
        if (!(port.r > 0) || !std::isfinite(port.r))
            return Refuse(Reason::BadReference,
                          std::string("The ") + port.name + " reference impedance " +
                              MessageNumber(port.r) + " ohms is not a resistance above 0 ohms");
    }
    return std::array{refs.generatorR, refs.loadR};
}

const char* FormatName(TouchstoneFormat format) {
    switch (format) {
    case TouchstoneFormat::MagnitudeAngle:
        return "MA";
    case TouchstoneFormat::DecibelAngle:
        return "DB";
    default:
        return "RI";
    }
}

// The two numbers of one parameter in the data format. A negative zero is
// taken as 0: it prints as "0" and has the angle 0, not 180.
std::string Pair(ComplexValue s, TouchstoneFormat format) {
    // Adding 0.0 turns -0.0 into 0.0 and leaves other values alone. Without it atan2(0, -0.0)
    // would give 180 degrees for an S of exactly 0.
    s = {s.re + 0.0, s.im + 0.0};
    if (format == TouchstoneFormat::RealImaginary)
        return ShortestText(s.re) + " " + ShortestText(s.im);
    const double magnitude = std::hypot(s.re, s.im);
    const double angle = std::atan2(s.im, s.re) * 180 / std::numbers::pi;
    // The logarithm of 0 is minus infinity, which is no usable number in the file, hence the fixed
    // value. Otherwise a magnitude of 0.5 gives about -6.02 dB.
    const double first = format == TouchstoneFormat::MagnitudeAngle ? magnitude
                         : magnitude == 0                           ? kZeroDb
                                                                    : 20 * std::log10(magnitude);
    return ShortestText(first) + " " + ShortestText(angle);
}

// "! freq ReS11 ImS11 ReS21 ..." for the parameters in their order.
std::string ColumnNames(TouchstoneFormat format, const std::array<const char*, 4>& order) {
    const char* first = format == TouchstoneFormat::RealImaginary    ? "Re"
                        : format == TouchstoneFormat::MagnitudeAngle ? "Mag"
                                                                     : "dB";
    const char* second = format == TouchstoneFormat::RealImaginary ? "Im" : "Ang";
    std::string text = "! freq";
    // In DB format S11 adds " dBS11 AngS11", matching the pair of numbers that Pair writes.
    for (const char* s : order) text += std::string(" ") + first + s + " " + second + s;
    return text;
}

} // namespace

std::optional<TouchstoneFormat> ParseTouchstoneFormat(std::string_view text) {
    const std::string lower = Lower(text);
    if (lower == "ri") return TouchstoneFormat::RealImaginary;
    if (lower == "ma") return TouchstoneFormat::MagnitudeAngle;
    if (lower == "db") return TouchstoneFormat::DecibelAngle;
    return std::nullopt;
}

std::optional<double> ReadReferenceOhms(std::string_view text) {
    std::string decimal(text);
    // A multiplier letter is rewritten as a decimal exponent, so the number is converted once from
    // decimal text and not rounded again by a multiplication.
    if (const std::size_t letter = decimal.find_first_of("kKMG"); letter != std::string::npos) {
        const char* const exponent = decimal[letter] == 'G'   ? "e9"
                                     : decimal[letter] == 'M' ? "e6"
                                                              : "e3";
        // A letter with digits after it stands for the point: "4K7" becomes "4.7" and then
        // "4.7e3", which is 4700. A second point, as in "4.7K5", has no meaning and is refused.
        if (letter + 1 < decimal.size()) {
            if (decimal.find('.') != std::string::npos) return std::nullopt;
            decimal[letter] = '.';
        } else {
            decimal.erase(letter);
        }
        // Tested before the exponent is added: "1e3K" would otherwise end up with two exponents. A
        // second multiplier letter is caught by the character test below.
        if (decimal.find_first_of("eE") != std::string::npos) return std::nullopt;
        decimal += exponent;
    }
    // Digits, a point and an exponent, and a minus sign that the caller
    // refuses: no "inf" or "nan".
    if (decimal.find_first_not_of("0123456789.eE-+") != std::string::npos) return std::nullopt;
    double value = 0;
    // from_chars ignores the locale, so the decimal separator is a point on every system.
    const auto [end, error] = std::from_chars(decimal.data(), decimal.data() + decimal.size(),
                                              value, std::chars_format::general);
    // The whole text must be used up: "1-2" has only permitted characters but stops at the minus
    // sign. A value too large for a double, such as 1e999, is refused by the error code.
    if (error != std::errc() || end != decimal.data() + decimal.size()) return std::nullopt;
    return value;
}

std::variant<std::string, TouchstoneRefusal> TouchstoneText(const ResultStore& store,
                                                            const TouchstoneOptions& options) {
    using Reason = TouchstoneRefusal::Reason;
    // Comes before the general test so that a finished tolerance run gets its own explanation; one
    // without results falls through to the next message.
    if (store.tolerancePasses > 1 && store.resultsAvailable)
        return Refuse(Reason::ToleranceRun,
                      "Touchstone holds one network: the tolerance run of " +
                          std::to_string(store.tolerancePasses) +
                          " passes cannot be written; analyse with one pass to export it");
    if (!store.resultsAvailable || !store.twoPortsStored || store.pointCount < 1)
        return Refuse(Reason::NoResults, "No results to export: analyse the circuit first");
    auto references = References(store.references, options.z0);
    if (auto* refusal = std::get_if<TouchstoneRefusal>(&references)) return std::move(*refusal);
    const auto [r1, r2] = std::get<std::array<double, 2>>(references);

    // The comparison is exact. A z0 gives the same double at both ports, so it leads to the older
    // form of the file.
    const bool version2 = r1 != r2;
    const char* const end = "\n";
    const std::string r1Text = ShortestText(r1), r2Text = ShortestText(r2);
    const std::string circuit =
        options.description.empty() ? std::string() : " of " + AsciiText(options.description) + ",";
    std::string text =
        "! S-parameters" + circuit + " written by NODLUX on " + AsciiText(options.dateText) + end;
    text += "! References: " + r1Text + " ohms at port 1 (node 1), " + r2Text +
            " ohms at port 2 (the output)" + end;
    if (!store.choices.isDefault()) text += "! " + ChoicesLine(store.choices) + end;
    // The version keyword has to stand before the option line; only comments may precede it.
    if (version2) text += std::string("[Version] 2.0") + end;
    // The option line has room for one resistance. With different references it carries that of
    // port 1, and the [Reference] line below gives both.
    text += std::string("# Hz S ") + FormatName(options.format) + " R " + r1Text + end;
    // Touchstone 1.1 gives a 2-port's data as S11 S21 S12 S22; 2.0 says which
    // order it uses, and this file uses the matrix's own.
    const std::array<const char*, 4> order =
        version2 ? std::array{"S11", "S12", "S21", "S22"} : std::array{"S11", "S21", "S12", "S22"};
    if (version2) {
        text += std::string("[Number of Ports] 2") + end;
        text += std::string("[Two-Port Data Order] 12_21") + end;
        text += "[Number of Frequencies] " + std::to_string(store.pointCount) + end;
        text += "[Reference] " + r1Text + " " + r2Text + end;
        text += std::string("[Network Data]") + end;
    }
    text += ColumnNames(options.format, order) + end;
    // Points are numbered from 1 in the store's arrays, so element 0 is not read and pointCount
    // itself is a valid index.
    for (int point = 1; point <= store.pointCount; ++point) {
        const auto k = static_cast<std::size_t>(point);
        const SParameters s = ComputeSParameters(store.twoPorts[k], r1, r2);
        // One undefined point refuses the whole export, since the number of rows has to agree with
        // [Number of Frequencies] and a row cannot be left blank.
        if (!s.defined)
            return Refuse(Reason::UndefinedPoint,
                          "The S-parameters have no value at " + MessageNumber(store.frequency[k]) +
                              " Hz between references of " + MessageNumber(r1) + " and " +
                              MessageNumber(r2) + " ohms");
        // Must follow the same sequence as the names in order above: the column comment and, in
        // version 2.0, the declared data order describe these values.
        const std::array values = version2 ? std::array{s.s11, s.s12, s.s21, s.s22}
                                           : std::array{s.s11, s.s21, s.s12, s.s22};
        text += ShortestText(store.frequency[k]);
        for (const ComplexValue& v : values) text += " " + Pair(v, options.format);
        text += end;
    }
    if (version2) text += std::string("[End]") + end;
    return text;
}

} // namespace nodlux
