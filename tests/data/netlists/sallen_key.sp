* fourth-order low-pass: two sallen-key sections, ideal op-amps as vcvs
.subckt opamp inp inm out
eamp out 0 inp inm 1e6
.ends opamp

.subckt section in out params: r=10k c1=10n c2=5n
r1 in a {r}
r2 a b {r}
c1 a out {c1}
c2 b 0 {c2}
xop b out out opamp
.ends section

vin in 0 ac 1
x1 in mid section c1=22n c2=4.7n
x2 mid out section r=4.7k c1=10n c2=10n
rload out 0 2k
.ac dec 25 10 1meg
.print ac vdb(in) vdb(out) vp(out)
.options reltol=1e-6
.end
