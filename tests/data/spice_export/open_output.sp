Output not connected
* The small-signal equivalent of a NODLUX circuit, for ngspice: ngspice -b DECK
* prints, between the lines nodlux-data-begin and nodlux-data-end, one line per frequency
* point: the frequency (Hz), the transfer (dB) and its phase (degrees),
* |Zin| (ohms), the angle of Zin (degrees), |Zout| (ohms), the angle of Zout.
* Node 1 is driven by V1 (1 V); the output, node 2, is loaded by the load reference
* impedance (RLOADREF); the generator reference (nodlux_source) terminates the input for Zout.

* 1 R1: resistor, from node 1 to node 0
R1 1 0 1000

* 2 C1: capacitor, from node 2 to node 0
C1 2 0 1e-06

* The input and the references
V1 1 0 AC 1
RLOADREF 2 0 1e+08
.param nodlux_source=1e+08

.control
* Each point runs on its own; the results are kept in the constants plot.
let nodlux_defined = 0*vector(5)
let nodlux_db = 0*vector(5)
let nodlux_phase = 0*vector(5)
let nodlux_zin = 0*vector(5)
let nodlux_zin_angle = 0*vector(5)
let nodlux_zout = 0*vector(5)
let nodlux_zout_angle = 0*vector(5)
let k = 0
foreach f 100 316.22776601683796 1000.0000000000002 3162.27766016838 10000.000000000002
  ac lin 1 $f $f
  let h = v(2)
  let iin = -i(v1)
  if mag(h) ne 0
    * The two-port from a second run with another load resistance.
    set nodlux_first = $curplot
    alter rloadref = 100
    ac lin 1 $f $f
    alter rloadref = 1e+08
    let h1 = {$nodlux_first}.h
    let i1 = {$nodlux_first}.iin
    let h2 = v(2)
    let i2 = -i(v1)
    let y22 = (h2/100 - h1/1e+08)/(h1 - h2)
    let y21 = -(y22 + 1/1e+08)*h1
    let y12 = (i1 - i2)/(h1 - h2)
    let y11 = i1 - y12*h1
    let det = y11*y22 - y12*y21
    let h = h1
    let zin = 1/i1
    let ys = 1/(1e+08 + j(0))
    let zout = (y11 + ys)/(det + y22*ys)
    let db = db(h)
    let phase = 180/pi*ph(h)
    let zin_angle = 180/pi*ph(zin)
    let zout_angle = 180/pi*ph(zout)
    set nodlux_run = $curplot
    setplot const
    let nodlux_defined[k] = 1
    let nodlux_db[k] = {$nodlux_run}.db
    let nodlux_phase[k] = {$nodlux_run}.phase
    let nodlux_zin[k] = mag({$nodlux_run}.zin)
    let nodlux_zin_angle[k] = {$nodlux_run}.zin_angle
    let nodlux_zout[k] = mag({$nodlux_run}.zout)
    let nodlux_zout_angle[k] = {$nodlux_run}.zout_angle
  end
  setplot const
  destroy all
  let k = k + 1
end
* The table, free of the runs' own messages.
echo nodlux-data-begin
let k = 0
foreach f 100 316.22776601683796 1000.0000000000002 3162.27766016838 10000.000000000002
  if nodlux_defined[k] ne 0
    let db = nodlux_db[k]
    let phase = nodlux_phase[k]
    let zin = nodlux_zin[k]
    let zin_angle = nodlux_zin_angle[k]
    let zout = nodlux_zout[k]
    let zout_angle = nodlux_zout_angle[k]
    echo $f $&db $&phase $&zin $&zin_angle $&zout $&zout_angle
  else
    echo $f undefined
  end
  let k = k + 1
end
echo nodlux-data-end
.endc
.end
