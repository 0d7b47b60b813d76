#!/usr/bin/python3
"""Reads every NODLUX export here (NAME.s2p) with scikit-rf, as a user would
with skrf.Network(path), and compares it with ngspice's reference data
(NAME.data, S-parameters) and netlist (NAME.cir, the port references).

For developers: run it with a Python that has scikit-rf, for instance
/usr/bin/python3 with Debian's python3-scikit-rf. The C++ tests check the
same agreement without Python. Exit status 0 when every file agrees within
1e-6 in S and 0.001 degrees in phase (where |S| >= 1e-3)."""

import math
import pathlib
import re
import sys

import numpy
import skrf

HERE = pathlib.Path(__file__).resolve().parent
SUFFIXES = {"t": 1e12, "g": 1e9, "meg": 1e6, "k": 1e3, "m": 1e-3, "u": 1e-6,
            "n": 1e-9, "p": 1e-12, "f": 1e-15}


def spice_number(text):
    match = re.fullmatch(r"([-+0-9.eE]+)(meg|[tgkmunpf])?", text.lower())
    return float(match.group(1)) * SUFFIXES.get(match.group(2), 1.0)


def port_references(netlist):
    refs = {}
    for line in netlist.read_text().splitlines():
        match = re.search(r"portnum\s+(\d+)\s+z0\s+(\S+)", line, re.IGNORECASE)
        if match:
            refs[int(match.group(1))] = spice_number(match.group(2))
    return [refs[1], refs[2]]


def reference_data(path):
    """ngspice's columns: frequency, then S11, S21, S12, S22 as re, im."""
    rows = numpy.loadtxt(path, skiprows=1)
    s = numpy.empty((len(rows), 2, 2), dtype=complex)
    for column, (i, j) in enumerate([(0, 0), (1, 0), (0, 1), (1, 1)]):
        s[:, i, j] = rows[:, 1 + 2 * column] + 1j * rows[:, 2 + 2 * column]
    return rows[:, 0], s


def check(export):
    name = export.stem
    frequency, expected = reference_data(HERE / (name + ".data"))
    references = port_references(HERE / (name + ".cir"))
    try:
        network = skrf.Network(str(export))
    except Exception as error:  # the reader's own refusal, whatever it raises
        version = "Touchstone 2.0" if "[Version] 2.0" in export.read_text() else "Touchstone 1.1"
        return False, "this scikit-rf cannot read a %s file: %s: %s" % (
            version, type(error).__name__, error)
    problems = []
    if network.s.shape != expected.shape:
        return False, "%d points of shape %s, ngspice has %s" % (
            len(network.f), network.s.shape, expected.shape)
    if not numpy.allclose(network.f, frequency, rtol=1e-9, atol=1e-12):
        problems.append("frequencies differ")
    z0 = numpy.asarray(network.z0)
    if not numpy.allclose(z0, numpy.broadcast_to(references, z0.shape)):
        problems.append("port references %s, ngspice has %s" % (z0[0].tolist(), references))
    difference = numpy.abs(network.s - expected)
    mask = numpy.abs(expected) >= 1e-3
    phase = numpy.abs((numpy.angle(network.s, deg=True) - numpy.angle(expected, deg=True)
                       + 180) % 360 - 180)
    worst_s = difference.max()
    worst_phase = phase[mask].max() if mask.any() else 0.0
    if worst_s > 1e-6:
        problems.append("S differs by up to %.3g" % worst_s)
    if worst_phase > 0.001:
        problems.append("phase differs by up to %.3g degrees" % worst_phase)
    summary = "%d points, z0 %s, max |dS| %.2e, max phase %.2e deg" % (
        len(network.f), z0[0].real.tolist(), worst_s, worst_phase)
    if problems:
        return False, summary + ": " + "; ".join(problems)
    return True, summary


def main():
    print("scikit-rf %s, numpy %s" % (skrf.__version__, numpy.__version__))
    exports = sorted(HERE.glob("*.s2p"))
    if not exports:
        print("no exports in %s" % HERE)
        return 1
    failed = 0
    for export in exports:
        ok, text = check(export)
        failed += not ok
        print("%-4s %-20s %s" % ("ok" if ok else "FAIL", export.name, text))
    print("%d of %d exports agree with ngspice" % (len(exports) - failed, len(exports)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
