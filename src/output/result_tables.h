#pragma once
// The result tables: transmission (magnitude, phase, time delay), impedances
// and return loss with VSWR, for the screen, a results file or the printer.
// Titles and the work area are the caller's; the tables write text only.
#include "analysis/result_store.h"
#include "model/circuit.h"
#include "output/text_sink.h"

#include <string_view>

namespace nodlux {

// The line of a sample whose tested value is the overflow marker, after its
// frequency.
inline constexpr char kOverflowLineText[] = "      ***  OVERFLOW ***       RESULT     UNDEFINED";

// Each writes its heading lines as a section's heading (after "Upper Limit"
// or "Lower Limit" in a tolerance run), so that a sink that breaks pages can
// repeat them, and pauses the sink between the upper and lower sections. It
// ends early when the sink was stopped.
void WriteTransmissionTable(TextSink& sink, const ResultStore& store);
// The unit line and the form of the second components follow the form the
// run stored the impedances in, whatever Format is set to now.
void WriteImpedanceTable(TextSink& sink, const ResultStore& store);
void WriteReturnLossTable(TextSink& sink, const ResultStore& store);

// What Results, File writes after the banner: each table the settings ask
// for, after its title line ending in the description, followed by two empty
// lines.
// The settings as far as the store holds their quantities: Impedances and
// ReturnLoss only when they are on and the run computed them.
Settings ShownSettings(const Settings& settings, const ResultStore& store);

void WriteResultsFileBody(TextSink& sink, const ResultStore& store, const Settings& settings,
                          std::string_view description);

} // namespace nodlux
