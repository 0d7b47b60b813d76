#!/bin/sh
# Regenerates the reference data NAME.data of every netlist NAME.cir here
# with ngspice: columns frequency (Hz), magnitude of V(2) (dB), phase (deg).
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
