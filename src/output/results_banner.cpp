#include "output/results_banner.h"

#include <array>

namespace nodlux {

std::string DateText(const std::tm& date) {
    static constexpr std::array<const char*, 7> kWeekdays = {
        "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    static constexpr std::array<const char*, 12> kMonths = {
        "January", "February", "March",     "April",   "May",      "June",
        "July",    "August",   "September", "October", "November", "December"};
    const auto weekday = static_cast<std::size_t>((date.tm_wday % 7 + 7) % 7);
    const auto month = static_cast<std::size_t>((date.tm_mon % 12 + 12) % 12);
    return std::string(kWeekdays[weekday]) + " " + kMonths[month] + " " +
           std::to_string(date.tm_mday) + ", " + std::to_string(date.tm_year + 1900);
}

void WriteResultsBanner(TextSink& sink, std::string_view dateText, std::string_view pathText) {
    sink.line("");
    sink.line("Nodlux AC Circuit Analysis V3.0");
    sink.line("");
    sink.line("Time Stamp :- " + std::string(dateText));
    sink.line("Input Circuit File :-   " + std::string(pathText));
    sink.line("");
}

} // namespace nodlux
