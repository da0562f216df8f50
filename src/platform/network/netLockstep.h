// platform/network: network play: sessions, the lobby, the lockstep and its messages.
//
// Network play's lockstep exchange of control words (a stand-in until network play is built:
// it only runs while gNetworkPlay is set, which it never is yet).
#pragma once

#include <cstdint>

// One lockstep frame; the number of words exchanged.
uint16_t NetExchangeFrame();
// Hands the frame's words to the remote controllers; the local player's word.
uint32_t NetApplyFrameWords(int32_t started);
