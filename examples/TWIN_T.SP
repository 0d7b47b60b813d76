Twin-T notch, 1 kHz
* A passive twin-T: the two T networks cancel at f = 1/(2 pi R C),
* 16k and 10n giving 995 Hz. The 100k RL is the next stage's input.
V1 in 0 AC 1
R1 in a 16k
R2 a out 16k
C3 a 0 20n
C1 in b 10n
C2 b out 10n
R3 b 0 8k
RL out 0 100k
.ac dec 20 10 100k
.print ac vdb(out) vp(out)
.end
