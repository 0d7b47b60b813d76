All component kinds
* The small-signal equivalent of a NODLUX circuit, for ngspice: ngspice -b DECK
* prints, between the lines nodlux-data-begin and nodlux-data-end, one line per frequency
* point: the frequency (Hz), the transfer (dB) and its phase (degrees),
* |Zin| (ohms), the angle of Zin (degrees), |Zout| (ohms), the angle of Zout.
* Node 1 is driven by V1 (1 V); the output, node 2, is loaded by the load reference
* impedance (RLOADREF); the generator reference (nodlux_source) terminates the input for Zout.

* 1 RS: resistor, from node 1 to node 3
RS 1 3 50 ; tolerance 5 %

* 2 C1: capacitor, from node 3 to node 4
C1 3 4 1.000000000001e-07 ; tolerance 10 %

* 3 L1: inductor, from node 4 to node 0, with the analysis's shunt
L1 4 0 1e-05 ; tolerance 2 %
RL1_SHUNT 4 0 1e+08

* 4 J1: FET J310, gate 4, drain 5, source 0
GJ1 5 0 4 0 0.00999999999999 ; tolerance 20 %
CJ1_GS 4 0 5e-12
CJ1_GD 4 5 2e-12

* 5 RD: resistor, from node 5 to node 0
RD 5 0 1000

* 6 Q1: transistor BC107, base 5, collector 6, emitter 0; the transconductance hfe / (1 + hfe w / wT) / hie is set at each point
RQ1_HIE 5 0 2200
RQ1_HOE 6 0 50000.00000001938
GQ1_GM 6 0 5 0 0.06818181818181818 ; tolerance 30 %
CQ1_DIFF 5 0 2.4485375860291195e-11

* 7 RC: resistor, from node 6 to node 0
RC 6 0 2200

* 8: deleted

* 9 U1: opamp LM741, + input 6, - input 7, output 8; the transconductance A / (1 + A w / wGBW) / Rout is set at each point
RU1_IN 6 7 2e+06
RU1_OUT 8 0 75
GU1_GM 8 0 7 6 1333.3333333333333 ; tolerance 10 %

* 10 RF: resistor, from node 8 to node 7
RF 8 7 10000

* 11 RG: resistor, from node 7 to node 0
RG 7 0 1000

* 12 G1: source of Current x V(8,0), from node 9 to node 0
G1 9 0 8 0 0.005

* 13 R9: resistor, from node 9 to node 0
R9 9 0 1000

* 14 X1: ideal transformer 1 : 2, primary 9 to 0, secondary 10 to 0, with the analysis's secondary resistance of 1/15000 ohms
VX1_SENSE 10 X1_A 0
RX1_SERIES X1_A X1_B 6.666666666666667e-05
EX1_VOLTAGE X1_B 0 9 0 2
FX1_CURRENT 0 9 VX1_SENSE 2

* 15 T1: lossless line, Z0 50 ohms, 50 cm, Er 2.25, from node 10 to node 2, with the analysis's shunt
T1 10 0 2 0 Z0=50 TD=2.5e-09
RT1_SHUNT 10 2 1e+08

* The input and the references
V1 1 0 AC 1
RLOADREF 2 0 1000
.param nodlux_source=50

.control
* Each point runs on its own; the results are kept in the constants plot.
let nodlux_defined = 0*vector(3)
let nodlux_db = 0*vector(3)
let nodlux_phase = 0*vector(3)
let nodlux_zin = 0*vector(3)
let nodlux_zin_angle = 0*vector(3)
let nodlux_zout = 0*vector(3)
let nodlux_zout_angle = 0*vector(3)
let k = 0
foreach f 199999999.99999997 894427190.9999157 3999999999.999998
  let w = 2*pi*$f
  alter @GQ1_GM[gain] = 150/(150*w/1570796326.795+1)/2200
  alter @GU1_GM[gain] = 1e+05/(1e+05*w/6283185.30718+1)/75
  ac lin 1 $f $f
  let h = v(2)
  let iin = -i(v1)
  if mag(h) ne 0
    * The two-port from a second run with another load resistance.
    set nodlux_first = $curplot
    alter rloadref = 0.001
    ac lin 1 $f $f
    alter rloadref = 1000
    let h1 = {$nodlux_first}.h
    let i1 = {$nodlux_first}.iin
    let h2 = v(2)
    let i2 = -i(v1)
    let y22 = (h2/0.001 - h1/1000)/(h1 - h2)
    let y21 = -(y22 + 1/1000)*h1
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
foreach f 199999999.99999997 894427190.9999157 3999999999.999998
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
