#pragma once
// The results of the latest run as CSV (RFC 4180) for spreadsheets and data
// tools: a header row, then one row per frequency point with the stored
// values at full precision.
#include "analysis/result_store.h"

#include <ostream>
#include <string>

namespace nodlux {

enum class LineEnd { Lf, CrLf };

// Columns: frequency_hz, gain_db, phase_deg, delay_s, group_delay_s (the
// delay's negative, -dphi/domega, see GroupDelay); then, when the run
// computed impedances, zin_mag_ohm, zin_phase_deg, zout_mag_ohm,
// zout_phase_deg (or zin_re_ohm, zin_im_ohm, zout_re_ohm, zout_im_ohm when it
// stored them Cartesian); when it computed return losses, input_rl_db,
// output_rl_db, input_vswr, output_vswr. A tolerance run gives each quantity
// but the frequency as NAME_upper and NAME_lower. Numbers are the shortest
// texts that read back as the stored doubles, with "." in every locale. A
// cell is empty where the value is undefined: the overflow marker, the phase
// or imaginary part of an impedance whose first part is the marker, and the
// delay of the first point, which has none. Results made under choices
// other than the default end every row with their models and draws
// ("single-pole", "per-circuit") in the columns models and draws.
std::string CsvText(const ResultStore& store, LineEnd lineEnd = LineEnd::Lf);
// The same text written to out row by row, for a sweep too long to hold whole.
void WriteCsv(std::ostream& out, const ResultStore& store, LineEnd lineEnd = LineEnd::Lf);

} // namespace nodlux
