/*
 * ReadTouchstone turns the text of a file into a TouchstoneFile, or into a message that says why
 * not. One pass over the lines tells comments, keywords, the option line and data apart, and keeps
 * the state that decides what may come next; the data goes into one flat list of numbers. The
 * totals are checked after the last line, since they depend on keywords and data together. The
 * list is then cut into groups of nine, which become a frequency and four complex values.
 */
#pragma once
// A reader of Touchstone 2-port files for the tests, written from the
// Touchstone 1.1 and 2.0 standards rather than from the writer: option
// line defaults, keywords in any case, comments after "!", the 1.x data
// order S11 S21 S12 S22 and the 2.0 [Two-Port Data Order]. It is strict
// where the standards are: a malformed file gives an error.
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <complex>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

namespace nodlux::testing {

// frequencies and s run in parallel: s[i] belongs to frequencies[i]. The values in s are already
// complex numbers, so format only records how the file wrote them.
struct TouchstoneFile {
    std::string version = "1.0"; // as [Version] gives it
    std::string format;          // ri, ma or db
    double optionReference = 50;
    std::array<double, 2> references{}; // [Reference], else the option line's
    std::vector<std::string> comments;  // the text after each "!"
    std::vector<double> frequencies;    // Hz
    // By frequency: S11, S12, S21, S22, whatever order the file gives them in.
    std::vector<std::array<std::complex<double>, 4>> s;
};

namespace touchstone_detail {

// std::tolower takes the value of an unsigned char; a negative char passed straight in would be
// undefined behaviour.
inline std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

inline std::vector<std::string> Tokens(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> tokens;
    for (std::string t; in >> t;) tokens.push_back(t);
    return tokens;
}

// std::from_chars refuses a leading plus, so one is stepped over first. The whole token has to be
// used up: +1.5e3 gives 1500, while 1.5x, an empty token or a value out of double's range gives
// nullopt.
inline std::optional<double> Number(const std::string& token) {
    double value = 0;
    const char* begin = token.data() + (token.starts_with('+') ? 1 : 0);
    const auto [end, error] = std::from_chars(begin, token.data() + token.size(), value);
    if (error != std::errc() || end != token.data() + token.size()) return std::nullopt;
    return value;
}

} // namespace touchstone_detail

// The file, or the reason it is not a well-formed 2-port S-parameter file.
inline std::variant<TouchstoneFile, std::string> ReadTouchstone(const std::string& text) {
    using namespace touchstone_detail;
    TouchstoneFile file;
    bool optionSeen = false, networkData = false, ended = false, version2 = false;
    // Empty means that the keyword has not been seen, which the checks below tell apart from a
    // value of 0.
    std::optional<int> ports, frequencyCount;
    std::optional<bool> order12;
    std::optional<std::array<double, 2>> references;
    // Data from all lines in one row, so a frequency's nine numbers may be spread over several
    // lines.
    std::vector<double> numbers;
    bool referenceOpen = false; // [Reference] values still to come
    std::vector<double> referenceValues;
    bool anyKeywordOrOption = false;

    std::istringstream in(text);
    int lineNumber = 0;
    for (std::string raw; std::getline(in, raw);) {
        ++lineNumber;
        const std::string at = "line " + std::to_string(lineNumber) + ": ";
        // For files with CRLF line ends. It has to go before the character check, which would
        // refuse it.
        if (raw.ends_with('\r')) raw.pop_back();
        // Runs on the full line, so the text of a comment is held to the same range, and a tab is
        // refused as well.
        for (const char c : raw)
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
                return at + "a character outside printable ASCII";
        std::string line = raw;
        // The comment is cut off before the line is judged, so comments are kept even after [End].
        if (const auto bang = line.find('!'); bang != std::string::npos) {
            file.comments.push_back(line.substr(bang + 1));
            line.resize(bang);
        }
        const std::vector<std::string> tokens = Tokens(line);
        if (tokens.empty()) continue;
        if (ended) return at + "text after [End]";
        const std::string first = Lower(tokens[0]);
        // The values of [Reference] may stand on the lines after it: [Reference] 50 followed by a
        // line with 75 gives the pair 50 and 75. A line opening with [ or # is not taken as
        // values, and a pair left short is refused after the loop.
        if (referenceOpen && first[0] != '[' && first[0] != '#') {
            for (const std::string& t : tokens) {
                const auto v = Number(t);
                if (!v) return at + "not a reference: " + t;
                referenceValues.push_back(*v);
            }
            if (referenceValues.size() >= 2) referenceOpen = false;
            continue;
        }
        if (first[0] == '[') {
            // Keywords such as [Number of Ports] hold blanks, so the keyword is cut from the line
            // at ] and not taken from the tokens. Lower keeps the length, so close also fits the
            // original line, from which the arguments keep their case.
            const std::string lower = Lower(line);
            const auto close = lower.find(']');
            if (close == std::string::npos) return at + "a keyword without ]";
            const std::string keyword = lower.substr(0, close + 1);
            const std::vector<std::string> args = Tokens(line.substr(close + 1));
            if (keyword == "[version]") {
                if (anyKeywordOrOption) return at + "[Version] is not first";
                if (args.size() != 1) return at + "[Version] needs one argument";
                file.version = args[0];
                version2 = true;
            } else if (!version2) {
                return at + "a keyword in a version 1 file";
            } else if (!optionSeen) {
                return at + "a keyword before the option line";
            } else if (keyword == "[number of ports]") {
                if (args.size() != 1) return at + "[Number of Ports] needs one argument";
                ports = std::stoi(args[0]);
            } else if (keyword == "[two-port data order]") {
                if (!ports) return at + "[Two-Port Data Order] before [Number of Ports]";
                if (args.size() != 1 || (args[0] != "12_21" && args[0] != "21_12"))
                    return at + "[Two-Port Data Order] needs 12_21 or 21_12";
                // True for the order S11 S12 S21 S22, false for the 1.x order.
                order12 = args[0] == "12_21";
            } else if (keyword == "[number of frequencies]") {
                if (args.size() != 1) return at + "[Number of Frequencies] needs one argument";
                frequencyCount = std::stoi(args[0]);
            } else if (keyword == "[reference]") {
                if (!ports) return at + "[Reference] before [Number of Ports]";
                for (const std::string& t : args) {
                    const auto v = Number(t);
                    if (!v) return at + "not a reference: " + t;
                    referenceValues.push_back(*v);
                }
                referenceOpen = referenceValues.size() < 2;
            } else if (keyword == "[network data]") {
                if (!ports || !frequencyCount) return at + "[Network Data] before its keywords";
                if (*ports == 2 && !order12) return at + "no [Two-Port Data Order]";
                networkData = true;
            } else if (keyword == "[end]") {
                ended = true;
            } else {
                return at + "unknown keyword " + keyword;
            }
            anyKeywordOrOption = true;
            continue;
        }
        if (first[0] == '#') {
            if (optionSeen) return at + "a second option line";
            std::vector<std::string> option = Tokens(Lower(line.substr(line.find('#') + 1)));
            // What a bare # line means: MA and GHz. The unit check below therefore refuses an
            // option line that names no unit.
            file.format = "ma";
            std::string unit = "ghz";
            for (std::size_t i = 0; i < option.size(); ++i) {
                const std::string& t = option[i];
                if (t == "hz" || t == "khz" || t == "mhz" || t == "ghz") {
                    unit = t;
                } else if (t == "s") {
                    continue; // the only parameter the tests read
                } else if (t == "ri" || t == "ma" || t == "db") {
                    file.format = t;
                } else if (t == "r" && i + 1 < option.size()) {
                    // Takes the next token along as the value. An R with nothing behind it falls
                    // through and is reported as not an option.
                    const auto v = Number(option[++i]);
                    if (!v) return at + "not a reference: " + option[i];
                    file.optionReference = *v;
                } else {
                    return at + "not an option: " + t;
                }
            }
            if (unit != "hz") return at + "the tests read Hz only";
            optionSeen = true;
            anyKeywordOrOption = true;
            continue;
        }
        if (!optionSeen) return at + "data before the option line";
        if (version2 && !networkData) return at + "data before [Network Data]";
        for (const std::string& t : tokens) {
            const auto v = Number(t);
            if (!v) return at + "not a number: " + t;
            numbers.push_back(*v);
        }
    }
    if (!optionSeen) return std::string("no option line");
    if (version2 && !ended) return std::string("no [End]");
    // An empty optional is unequal to 2, so a missing [Number of Ports] ends here as well.
    if (version2 && ports != 2) return std::string("not 2 ports");
    // One frequency is nine numbers, itself and four pairs: 18 numbers are two frequencies, 17 are
    // an error.
    if (numbers.size() % 9 != 0) return std::string("an incomplete data line");
    if (version2 && frequencyCount != static_cast<int>(numbers.size() / 9))
        return std::string("[Number of Frequencies] does not match the data");
    // Exactly two: a single value, or three of them, leads to the error below.
    if (referenceValues.size() == 2)
        references = std::array{referenceValues[0], referenceValues[1]};
    else if (!referenceValues.empty())
        return std::string("[Reference] needs two values");
    file.references = references.value_or(std::array{file.optionReference, file.optionReference});

    const bool matrixOrder = version2 && order12.value_or(false);
    for (std::size_t i = 0; i < numbers.size(); i += 9) {
        file.frequencies.push_back(numbers[i]);
        std::array<std::complex<double>, 4> read;
        for (std::size_t j = 0; j < 4; ++j) {
            const double a = numbers[i + 1 + 2 * j], b = numbers[i + 2 + 2 * j];
            if (file.format == "ri") {
                read[j] = {a, b};
            } else {
                // In dB an a of -20 is a magnitude of 10^-1 = 0.1. The angle b is in degrees, so
                // 90 becomes pi/2 for std::polar.
                const double magnitude = file.format == "ma" ? a : std::pow(10.0, a / 20);
                read[j] = std::polar(magnitude, b * std::numbers::pi / 180);
            }
        }
        // File order to S11, S12, S21, S22.
        if (!matrixOrder) std::swap(read[1], read[2]);
        file.s.push_back(read);
    }
    return file;
}

} // namespace nodlux::testing
