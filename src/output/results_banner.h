#pragma once
// The banner at the head of every results file and printout.
#include "output/text_sink.h"

#include <ctime>
#include <string>
#include <string_view>

namespace nodlux {

// "Sunday December 20, 2026": weekday, month, day, comma, year.
std::string DateText(const std::tm& date);

// The path is written as PrintableText shows it.
void WriteResultsBanner(TextSink& sink, std::string_view dateText, std::string_view pathText);

} // namespace nodlux
