#pragma once
// The circuit's small-signal equivalent as an ngspice deck that reproduces a
// single-pass analysis: node 1 driven by 1 V, the output loaded by the load
// reference impedance, one commented block per component.
#include "analysis/model_choices.h"
#include "analysis/sweep_settings.h"
#include "model/circuit.h"
#include "output/text_sink.h"

#include <string>

namespace nodlux {

// The line that opens and the line that closes the results ngspice prints
// when it runs the deck (ngspice -b DECK): between them one line per
// frequency point, blank-separated: the frequency in Hz, the transfer in dB
// and its phase in degrees, and, when the circuit's Impedances setting is on,
// |Zin| (ohms), the angle of Zin (degrees), |Zout| and the angle of Zout. A
// point whose transfer is exactly 0 has the frequency and "undefined".
inline constexpr char kSpiceDataBegin[] = "nodlux-data-begin";
inline constexpr char kSpiceDataEnd[] = "nodlux-data-end";

// The deck of a circuit that CheckCircuitForAnalysis accepts, with the points
// of a sweep that SweepCheck accepts for the circuit's sweep kind (the same
// points as RunAnalysis computes), written line by line to sink.
//
// Under the Stored device models the transistor's and the opamp's gains are
// real and fall with frequency, so the deck runs one point at a time and
// alters them before each point; under Single pole the transistor's gain is
// constant and the opamp's single pole is a VCCS into a parallel RC, and the
// header names the models. The output impedance, and a transfer with a
// reactive load reference, come from the two-port that a second run with
// another load resistance gives. A transmission line is ngspice's lossless
// line, which is exact at every point as the analysis's line is.
void WriteSpiceDeck(const Circuit& circuit, const SweepSettings& sweep, TextSink& sink,
                    DeviceModels models = DeviceModels::Stored);

// The same deck as text with LF line ends, as ngspice and editors take it.
std::string SpiceDeckText(const Circuit& circuit, const SweepSettings& sweep,
                          DeviceModels models = DeviceModels::Stored);

} // namespace nodlux
