// Stand-in for network play until it lands: never in a session.
#pragma once

#include <cstdint>

// Nonzero while a network session runs.
extern int32_t gNetworkPlay;

// One lockstep frame; the number of words exchanged.
uint16_t NetExchangeFrame();
// Hands the frame's words to the remote controllers; the local player's word.
uint32_t NetApplyFrameWords(int32_t started);
