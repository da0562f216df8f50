#include "platform/pending/worldPending.h"

// Tick 0 and seed 0: one linear congruential step over the salt.
uint32_t DeterministicRandom(uint32_t salt) { return ((salt * 214013u + 2531011u) >> 16) & 0x7FFF; }
