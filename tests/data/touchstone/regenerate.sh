#!/bin/sh
# Regenerates the S-parameter reference data NAME.data of every netlist
# NAME.cir here with ngspice's .sp analysis (ngspice 39 or later): columns
# frequency (Hz), then the real and imaginary parts of S11, S21, S12, S22.
# ngspice exits with 1 in batch mode without .print lines, so success is
# judged by the data file it writes.
cd "$(dirname "$0")" || exit 1
status=0
for netlist in *.cir; do
    data="${netlist%.cir}.data"
    rm -f "$data"
    ngspice -b "$netlist" >/dev/null 2>&1
    if [ ! -s "$data" ]; then
        echo "no data from $netlist" >&2
        status=1
    fi
done
exit $status
