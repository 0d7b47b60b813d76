#include "analysis/random_stream.h"

namespace nodlux {

void RandomStream::skip(std::uint64_t draws) {
    seed_ = SeedAfter(seed_, draws);
}

std::uint32_t SeedAfter(std::uint32_t seed, std::uint64_t draws) {
    // step: x -> stepMul x + stepAdd, the single step raised to a power of two;
    // total: the steps taken so far. Unsigned arithmetic wraps modulo 2^32.
    std::uint32_t stepMul = RandomStream::kMultiplier, stepAdd = RandomStream::kIncrement;
    std::uint32_t totalMul = 1, totalAdd = 0;
    for (; draws != 0; draws >>= 1) {
        if (draws & 1) {
            totalMul = stepMul * totalMul;
            totalAdd = stepMul * totalAdd + stepAdd;
        }
        stepAdd = stepMul * stepAdd + stepAdd;
        stepMul = stepMul * stepMul;
    }
    return totalMul * seed + totalAdd;
}

} // namespace nodlux
