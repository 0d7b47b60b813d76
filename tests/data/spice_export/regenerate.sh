#!/bin/sh
# Regenerates the decks NAME.sp of the shared fixtures with nodlux spice and
# runs each through ngspice: NAME.data is what ngspice prints from the line
# nodlux-data-begin to the line nodlux-data-end. Give the nodlux binary as
# the first argument (build/nodlux when left out).
# ngspice exits with 1 in batch mode without .print lines, so success is
# judged by the block it prints.
here="$(cd "$(dirname "$0")" && pwd)"
nodlux="$(cd "$(dirname "${1:-build/nodlux}")" && pwd)/$(basename "${1:-build/nodlux}")"
fixtures="$here/../../fixtures"
cd "$here" || exit 1
status=0
# name, circuit file, start, end, steps and the device models (stored when
# left out, whatever the settings file says): the single-pass runs of
# fixtures/runs.json, the circuit with junk bytes, which analyses as
# ALL_KINDS does, and ALL_KINDS_REACTIVE.CIR here: ALL_KINDS with reactive
# generator and load references (75 - j30 and 1K + j200 ohms) and output
# node 8, the opamp's output; and ALL_KINDS where its line is half a wavelength
# and ten long (200 MHz, 4 GHz), where the analysis couples its ends; and the
# two ALL_KINDS runs again under the single-pole device models.
while read -r name circuit start end steps models; do
    rm -f "$name.sp" "$name.data"
    file="$fixtures/$circuit"
    [ -f "$circuit" ] && file="$circuit"
    if ! "$nodlux" spice "$file" --start "$start" --end "$end" --steps "$steps" \
        --models "${models:-stored}" --output "$name.sp"; then
        status=1
        continue
    fi
    ngspice -b "$name.sp" 2>/dev/null | sed -n '/^nodlux-data-begin$/,/^nodlux-data-end$/p' \
        >"$name.data"
    if ! tail -n 1 "$name.data" | grep -qx nodlux-data-end; then
        echo "no data from $name.sp" >&2
        status=1
    fi
done <<'RUNS'
divider DIVIDER.CIR 100 10K 2
rc_lowpass RC_LOWPASS.CIR 10 100K 20
all_kinds ALL_KINDS.CIR 1K 100M 40
junk_bytes JUNK_BYTES.CIR 1K 100M 40
lc_ladder LC_LADDER.CIR 1M 20M 38
open_output OPEN_OUTPUT.CIR 100 10K 4
all_kinds_reactive ALL_KINDS_REACTIVE.CIR 1K 100M 40
all_kinds_half_wave ALL_KINDS.CIR 200M 4G 2
all_kinds_single_pole ALL_KINDS.CIR 1K 100M 40 single-pole
all_kinds_reactive_single_pole ALL_KINDS_REACTIVE.CIR 1K 100M 40 single-pole
RUNS
exit $status
