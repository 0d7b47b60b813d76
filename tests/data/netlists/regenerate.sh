#!/bin/sh
# Regenerates NAME.data for each netlist here with ngspice 39: columns
# frequency (Hz), magnitude (dB) and phase (deg) of the output node the
# import finds. Each netlist is run as it is, its .end replaced by a control
# block that writes the data; the filter library, which only defines a
# subcircuit, is run through a deck that drives its first pin, grounds its
# last and sweeps as the test does.
cd "$(dirname "$0")" || exit 1
deck=.regenerate.cir
status=0

# run NAME FILE NODE: the deck in $deck, its data into NAME.data
run() {
    cat >>"$deck" <<END
.control
set wr_singlescale
set wr_vecnames
option numdgt=15
run
setplot ac1
let magnitude = vdb($3)
let phase = 180/pi*ph(v($3))
wrdata $1.data magnitude phase
.endc
.end
END
    rm -f "$1.data"
    ngspice -b "$deck" >/dev/null 2>&1
    rm -f "$deck"
    if [ ! -s "$1.data" ]; then
        echo "no data from $2" >&2
        status=1
    fi
}

for entry in rc_ladder.sp:8 sallen_key.sp:out current_controlled.cir:out coupled_tank.cir:s broadband_transformer.cir:sec; do
    file=${entry%%:*}
    node=${entry#*:}
    # The netlist without its .end and its own control block.
    sed -e '/^\.end$/d' -e '/^\.control$/,/^\.endc$/d' "$file" >"$deck"
    run "${file%.*}" "$file" "$node"
done

{
    echo "drive for bandpass_library.cir"
    echo ".include bandpass_library.cir"
    echo "V1 1 0 AC 1"
    echo "X1 1 3 0 BP1"
    echo ".ac lin 100 500k 1.5meg"
} >"$deck"
run bandpass_library bandpass_library.cir 3
exit $status
