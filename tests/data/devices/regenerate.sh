#!/usr/bin/env bash
# Regenerates the ngspice 39 operating points of the circuits here: for each
# NAME.cir, NAME.data holds its node voltages v(N), the branch currents
# i(NAME) of its voltage sources, inductors and E and H sources (ngspice's
# NAME#branch) and its devices' operating-point values @dev[param],
# one "key value" a line, or "failed 1" where ngspice finds no point. Needs ngspice and python3; the tests need neither.
set -euo pipefail
cd "$(dirname "$0")"
for netlist in *.cir; do
    name=${netlist%.cir}
    deck=$(mktemp -p . --suffix=.deck)
    # The deck with a control block that prints the point and every device.
    # ngspice reports a device's values from its last load, one Newton step
    # before the final voltages: tight tolerances make the two agree.
    sed '/^\.end$/d; /^\.op$/d' "$netlist" >"$deck"
    # A netlist with a line "* ac output: N" also gets NAME.ac, the
    # frequency, real and imaginary parts of V(N) for the AC source of 1 V.
    output=$(sed -n 's/^\* ac output: *\([0-9]*\)$/\1/p' "$netlist")
    ac=
    [ -n "$output" ] && ac="set wr_singlescale\nac dec 10 10 1e9\nwrdata $name.ac v($output)\n"
    printf ".options reltol=1e-8 vntol=1e-12 abstol=1e-16\n.control\nset numdgt=12\nop\nprint all\nshow all\n${ac}.endc\n.end\n" >>"$deck"
    # ngspice -b exits with 1 after a control block even when all went well.
    { ngspice -b "$deck" 2>&1 || true; } | python3 -c '
import re, sys
out = []
columns = None
failed = False
for line in sys.stdin:
    # After its stepping fails, ngspice 39 runs a transient to some state
    # and prints that: no operating point.
    if "source stepping failed" in line:
        failed = True
    words = line.split()
    m = re.match(r"^(\S+) = (\S+)$", line.strip())
    if m:
        key, value = m.group(1).lower(), m.group(2)
        if key.endswith("#branch"):
            out.append("i(%s) %s" % (key[:-7], value))
        elif not key.startswith("@"):
            out.append("v(%s) %s" % (key[2:-1] if key.startswith("v(") else key, value))
        continue
    if len(words) >= 2 and words[0] == "device":
        columns = words[1:]
        continue
    if columns and len(words) == len(columns) + 1 and words[0] != "model":
        for device, value in zip(columns, words[1:]):
            if device[0] not in "dqmj":
                continue
            try:
                float(value)
            except ValueError:
                continue
            out.append("@%s[%s] %s" % (device, words[0], value))
        continue
    if not words:
        columns = None
print("failed 1" if failed else "\n".join(out))
' >"$name.data"
    rm -f "$deck"
done
