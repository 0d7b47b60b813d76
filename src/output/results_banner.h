#pragma once
// The banner at the head of every results file and printout.
#include "analysis/model_choices.h"
#include "output/text_sink.h"

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

namespace nodlux {

// "Sunday December 20, 2026": weekday, month, day, comma, year.
std::string DateText(const std::tm& date);

// How the banner names a circuit file: its directory with "/" separators and
// a trailing "/", then its name without the extension.
std::string CircuitFileText(const std::filesystem::path& file);

// The path is written as PrintableText shows it. Results made under choices
// other than the default name them in one more line.
void WriteResultsBanner(TextSink& sink, std::string_view dateText, std::string_view pathText,
                        const ModelChoices& choices = {});

} // namespace nodlux
