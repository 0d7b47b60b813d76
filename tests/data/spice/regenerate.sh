#!/bin/sh
# Regenerates kicad_filter.data with ngspice from kicad_filter.cir as it is:
# a copy of the netlist, in this directory so that its .include is found,
# gets a control block in place of its .end that writes the columns
# frequency (Hz), magnitude of V(/load) (dB), phase (deg). A net name with
# "/" is quoted in ngspice's own commands.
cd "$(dirname "$0")" || exit 1
deck=.regenerate.cir
sed '/^\.end$/d' kicad_filter.cir >"$deck"
cat >>"$deck" <<'END'
.control
set wr_singlescale
set wr_vecnames
option numdgt=15
run
let vload = v("/load")
let magnitude = vdb(vload)
let phase = 180/pi*ph(vload)
wrdata kicad_filter.data magnitude phase
.endc
.end
END
rm -f kicad_filter.data
ngspice -b "$deck" >/dev/null 2>&1
rm -f "$deck"
if [ ! -s kicad_filter.data ]; then
    echo "no data from kicad_filter.cir" >&2
    exit 1
fi
