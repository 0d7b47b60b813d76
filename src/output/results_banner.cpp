/*
 * Writes the lines at the head of results files and printouts, and makes the two texts that go
 * into them: the date and the circuit file's name.
 */
#include "output/results_banner.h"

#include "model/printable_text.h"

namespace nodlux {

// Own name tables keep the text the same in any locale. tm counts months from 0 and years from
// 1900, so tm_mon 11 with tm_year 126 gives December 2026.
std::string DateText(const std::tm& date) {
    static const char* const kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                        "Thursday", "Friday", "Saturday"};
    static const char* const kMonths[] = {"January",   "February", "March",    "April",
                                          "May",       "June",     "July",     "August",
                                          "September", "October",  "November", "December"};
    return std::string(kDays[date.tm_wday % 7]) + " " + kMonths[date.tm_mon % 12] + " " +
           std::to_string(date.tm_mday) + ", " + std::to_string(date.tm_year + 1900);
}

std::string CircuitFileText(const std::filesystem::path& file) {
    std::string text = file.parent_path().generic_string();
    // A file in the root directory has the parent "/", which must not get a second slash.
    if (text.empty() || text.back() != '/') text += '/';
    return text + file.stem().string();
}

void WriteResultsBanner(TextSink& sink, std::string_view dateText, std::string_view pathText,
                        const ModelChoices& choices) {
    sink.line("");
    sink.line("Nodlux AC Circuit Analysis V3.0");
    sink.line("");
    sink.write("Time Stamp :- ");
    sink.line(dateText);
    sink.write("Input Circuit File :-   ");
    sink.line(PrintableText(pathText));
    if (!choices.isDefault()) sink.line(ChoicesLine(choices));
    sink.line("");
}

} // namespace nodlux
