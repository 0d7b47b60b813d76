* rc ladder, four sections, loaded at the far end (symbolic test deck)
*
r1 1 2 1k
c1 2 0 100n
r2 2 3 1k
c2 3 0 100n
r3 3 4 2.2k
c3 4 0 47n
r4 4 8 2.2k
c4 8 0 47n
rl 8 0 10k
vin 1 0 dc 0 ac 1
.ac dec 20 10 100k
.plot v(1) v(8)
.end
