// Repeatable random numbers: the same tick, seed and salt give the same value on every
// machine, so network games stay in step and replays play back the same.
#pragma once

#include <cstdint>

// Seed of every draw; network play replaces it with the host's seed.
extern uint32_t gRandomSeed;

// 0..32767 from the tick counter, the seed and the salt.
uint32_t DeterministicRandom(uint32_t salt);

// DeterministicRandom with salt 0 (the computer riders' draws).
uint32_t DeterministicRandomZero();
