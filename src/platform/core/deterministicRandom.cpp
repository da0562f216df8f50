/*
 * Mixes tick, seed and salt with a linear congruential step, keeping no state between draws.
 */
#include "platform/core/deterministicRandom.h"

#include "platform/worldServices.h"

uint32_t gRandomSeed = 777777;

uint32_t DeterministicRandom(uint32_t salt) {
    uint32_t x = static_cast<uint32_t>(gTickCount) + gRandomSeed + salt;
    // The salt's low two bits choose one to four rounds; salt 6 runs three.
    for (uint32_t step = (salt & 3u) + 1u; step > 0; --step) x = x * 214013u + 2531011u;
    return (x & 0x7FFF0000u) >> 16;
}

uint32_t DeterministicRandomZero() {
    return DeterministicRandom(0);
}
