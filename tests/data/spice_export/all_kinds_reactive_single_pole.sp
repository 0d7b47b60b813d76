All component kinds
* The small-signal equivalent of a NODLUX circuit, for ngspice: ngspice -b DECK
* prints, between the lines nodlux-data-begin and nodlux-data-end, one line per frequency
* point: the frequency (Hz), the transfer (dB) and its phase (degrees),
* |Zin| (ohms), the angle of Zin (degrees), |Zout| (ohms), the angle of Zout.
* Node 1 is driven by V1 (1 V); the output, node 8, is loaded by the load reference
* impedance (RLOADREF); the generator reference (nodlux_source) terminates the input for Zout.
* The analysis it reproduces is made under the device models: single pole.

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

* 6 Q1: transistor BC107, base 5, collector 6, emitter 0; the transconductance hfe / hie
RQ1_HIE 5 0 2200
RQ1_HOE 6 0 50000.00000001938
GQ1_GM 6 0 5 0 0.06818181818181818 ; tolerance 30 %
CQ1_DIFF 5 0 2.4485375860291195e-11

* 7 RC: resistor, from node 6 to node 0
RC 6 0 2200

* 8: deleted

* 9 U1: opamp LM741, + input 6, - input 7, output 8; the gain A / (1 + j A w / wGBW) is the voltage of node U1_POLE
RU1_IN 6 7 2e+06
GU1_POLE 0 U1_POLE 6 7 1e+05
RU1_POLE U1_POLE 0 1
CU1_POLE U1_POLE 0 0.01591549430918263
RU1_OUT 8 0 75
GU1_GM 0 8 U1_POLE 0 0.013333333333333334 ; tolerance 10 %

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
RLOADREF 8 0 1000
.param nodlux_source=75
* The load reference's reactance, 200 ohms, is added in the control block.

.control
* Each point runs on its own; the results are kept in the constants plot.
let nodlux_defined = 0*vector(41)
let nodlux_db = 0*vector(41)
let nodlux_phase = 0*vector(41)
let nodlux_zin = 0*vector(41)
let nodlux_zin_angle = 0*vector(41)
let nodlux_zout = 0*vector(41)
let nodlux_zout_angle = 0*vector(41)
let k = 0
foreach f 999.9999999999999 1333.5214321633239 1778.2794100389224 2371.3737056616546 3162.277660168378 4216.965034285821 5623.413251903488 7498.942093324556 9999.999999999996 13335.214321633235 17782.794100389223 23713.73705661654 31622.776601683778 42169.65034285821 56234.13251903488 74989.42093324555 99999.99999999994 133352.1432163323 177827.94100389216 237137.37056616537 316227.7660168377 421696.50342858187 562341.3251903486 749894.2093324551 999999.999999999 1333521.4321633226 1778279.4100389208 2371373.7056616526 3162277.660168376 4216965.034285817 5623413.251903484 7498942.093324549 9999999.999999987 13335214.321633222 17782794.100389205 23713737.05661652 31622776.601683747 42169650.342858166 56234132.51903482 74989420.93324547 99999999.99999984
  ac lin 1 $f $f
  let h = v(8)
  let iin = -i(v1)
  if mag(h) ne 0
    * The two-port from a second run with another load resistance.
    set nodlux_first = $curplot
    alter rloadref = 0.001
    ac lin 1 $f $f
    alter rloadref = 1000
    let h1 = {$nodlux_first}.h
    let i1 = {$nodlux_first}.iin
    let h2 = v(8)
    let i2 = -i(v1)
    let y22 = (h2/0.001 - h1/1000)/(h1 - h2)
    let y21 = -(y22 + 1/1000)*h1
    let y12 = (i1 - i2)/(h1 - h2)
    let y11 = i1 - y12*h1
    let det = y11*y22 - y12*y21
    let yl = 1/(1000 + j(200))
    let h = -y21/(y22 + yl)
    let zin = (y22 + yl)/(det + y11*yl)
    let ys = 1/(75 + j(-30))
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
foreach f 999.9999999999999 1333.5214321633239 1778.2794100389224 2371.3737056616546 3162.277660168378 4216.965034285821 5623.413251903488 7498.942093324556 9999.999999999996 13335.214321633235 17782.794100389223 23713.73705661654 31622.776601683778 42169.65034285821 56234.13251903488 74989.42093324555 99999.99999999994 133352.1432163323 177827.94100389216 237137.37056616537 316227.7660168377 421696.50342858187 562341.3251903486 749894.2093324551 999999.999999999 1333521.4321633226 1778279.4100389208 2371373.7056616526 3162277.660168376 4216965.034285817 5623413.251903484 7498942.093324549 9999999.999999987 13335214.321633222 17782794.100389205 23713737.05661652 31622776.601683747 42169650.342858166 56234132.51903482 74989420.93324547 99999999.99999984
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
