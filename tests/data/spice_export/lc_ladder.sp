LC band-pass ladder
* The small-signal equivalent of a NODLUX circuit, for ngspice: ngspice -b DECK
* prints, between the lines nodlux-data-begin and nodlux-data-end, one line per frequency
* point: the frequency (Hz), the transfer (dB) and its phase (degrees),
* |Zin| (ohms), the angle of Zin (degrees), |Zout| (ohms), the angle of Zout.
* Node 1 is driven by V1 (1 V); the output, node 2, is loaded by the load reference
* impedance (RLOADREF); the generator reference (nodlux_source) terminates the input for Zout.

* 1 RS: resistor, from node 1 to node 3
RS 1 3 50

* 2 L1: inductor, from node 3 to node 4, with the analysis's shunt
L1 3 4 2.199999999997e-06
RL1_SHUNT 3 4 1e+08

* 3 C1: capacitor, from node 4 to node 5
C1 4 5 1e-09

* 4 L2: inductor, from node 5 to node 0, with the analysis's shunt
L2 5 0 4.700000000002e-07
RL2_SHUNT 5 0 1e+08

* 5 C2: capacitor, from node 5 to node 0
C2 5 0 4.700000000004e-09

* 6 L3: inductor, from node 5 to node 6, with the analysis's shunt
L3 5 6 2.199999999997e-06
RL3_SHUNT 5 6 1e+08

* 7 C3: capacitor, from node 6 to node 7
C3 6 7 1e-09

* 8 L4: inductor, from node 7 to node 0, with the analysis's shunt
L4 7 0 4.700000000002e-07
RL4_SHUNT 7 0 1e+08

* 9 C4: capacitor, from node 7 to node 0
C4 7 0 4.700000000004e-09

* 10 L5: inductor, from node 7 to node 8, with the analysis's shunt
L5 7 8 2.199999999997e-06
RL5_SHUNT 7 8 1e+08

* 11 C5: capacitor, from node 8 to node 9
C5 8 9 1e-09

* 12 L6: inductor, from node 9 to node 0, with the analysis's shunt
L6 9 0 4.700000000002e-07
RL6_SHUNT 9 0 1e+08

* 13 C6: capacitor, from node 9 to node 0
C6 9 0 4.700000000004e-09

* 14 L7: inductor, from node 9 to node 10, with the analysis's shunt
L7 9 10 2.199999999997e-06
RL7_SHUNT 9 10 1e+08

* 15 C7: capacitor, from node 10 to node 11
C7 10 11 1e-09

* 16 L8: inductor, from node 11 to node 0, with the analysis's shunt
L8 11 0 4.700000000002e-07
RL8_SHUNT 11 0 1e+08

* 17 C8: capacitor, from node 11 to node 0
C8 11 0 4.700000000004e-09

* 18 RL: resistor, from node 11 to node 2
RL 11 2 50

* The input and the references
V1 1 0 AC 1
RLOADREF 2 0 50
.param nodlux_source=50

.control
* Each point runs on its own; the results are kept in the constants plot.
let nodlux_defined = 0*vector(39)
let nodlux_db = 0*vector(39)
let nodlux_phase = 0*vector(39)
let nodlux_zin = 0*vector(39)
let nodlux_zin_angle = 0*vector(39)
let nodlux_zout = 0*vector(39)
let nodlux_zout_angle = 0*vector(39)
let k = 0
foreach f 1e+06 1500000 2e+06 2500000 3e+06 3500000 4e+06 4500000 5e+06 5500000 6e+06 6500000 7e+06 7500000 8e+06 8500000 9e+06 9500000 1e+07 10500000 1.1e+07 11500000.000000002 12000000.000000002 12500000.000000004 13000000.000000006 13500000.000000006 14000000.000000007 14500000.000000007 15000000.00000001 15500000.000000011 16000000.000000011 16500000.000000013 17000000.000000015 17500000.000000015 18000000.000000015 18500000.00000002 19000000.00000002 19500000.00000002 20000000.00000002
  ac lin 1 $f $f
  let h = v(2)
  let iin = -i(v1)
  if mag(h) ne 0
    * The two-port from a second run with another load resistance.
    set nodlux_first = $curplot
    alter rloadref = 4.9999999999999996e-05
    ac lin 1 $f $f
    alter rloadref = 50
    let h1 = {$nodlux_first}.h
    let i1 = {$nodlux_first}.iin
    let h2 = v(2)
    let i2 = -i(v1)
    let y22 = (h2/4.9999999999999996e-05 - h1/50)/(h1 - h2)
    let y21 = -(y22 + 1/50)*h1
    let y12 = (i1 - i2)/(h1 - h2)
    let y11 = i1 - y12*h1
    let det = y11*y22 - y12*y21
    let h = h1
    let zin = 1/i1
    let ys = 1/(50 + j(0))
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
foreach f 1e+06 1500000 2e+06 2500000 3e+06 3500000 4e+06 4500000 5e+06 5500000 6e+06 6500000 7e+06 7500000 8e+06 8500000 9e+06 9500000 1e+07 10500000 1.1e+07 11500000.000000002 12000000.000000002 12500000.000000004 13000000.000000006 13500000.000000006 14000000.000000007 14500000.000000007 15000000.00000001 15500000.000000011 16000000.000000011 16500000.000000013 17000000.000000015 17500000.000000015 18000000.000000015 18500000.00000002 19000000.00000002 19500000.00000002 20000000.00000002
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
