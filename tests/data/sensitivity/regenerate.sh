#!/bin/sh
# Runs fet_stage.cir through ngspice 39 at 5 points a decade from 1 kHz to
# 100 MHz, one run per point: ngspice 39 gives a resistor's AC sensitivity
# only in the first point of a run (0 at every later one), so each run has
# one. fet_stage.sens.data holds, per line, the frequency and the real and
# imaginary part of dV(3)/dp for RG, GM (its gain), CGS, CGD, RS, RD and
# CL; fet_stage.ac.data the frequency and V(3).
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)" || exit 1
trap 'rm -rf "$work"' EXIT
cd "$here" || exit 1
: >fet_stage.sens.data
: >fet_stage.ac.data
k=0
while [ $k -le 25 ]; do
    frequency=$(awk -v k=$k 'BEGIN { printf "%.17g", 1000 * 10 ^ (k / 5) }')
    sed "s/FREQUENCY/$frequency/g" fet_stage.cir >"$work/point.cir"
    (cd "$work" && rm -f sens.row ac.row && ngspice -b point.cir >/dev/null 2>&1)
    if [ ! -s "$work/sens.row" ] || [ ! -s "$work/ac.row" ]; then
        echo "ngspice gave nothing at $frequency Hz" >&2
        exit 1
    fi
    cat "$work/sens.row" >>fet_stage.sens.data
    cat "$work/ac.row" >>fet_stage.ac.data
    k=$((k + 1))
done
