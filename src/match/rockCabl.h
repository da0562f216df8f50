// The rider's side of the grappling game: the Rocket's per-side cable machines, launches,
// releases, splices, time-outs, strain breaks and splice scoring are Rocket members
// (declared in rocket.h, defined in rockCabl.cpp). Here: the cable states and the cheat
// words typed on the keyboard that toggle option bits (the shell keeps the typed
// characters and asks ApplyCheatCode).
#pragma once

#include "platform/matchServices.h"

#include <cstdint>

// Per-side cable states.
constexpr int32_t kCableStateInvalid = -1;
constexpr int32_t kCableStateNone = 0;
constexpr int32_t kCableStateFiredHeld = 1;
constexpr int32_t kCableStateOut = 2;
constexpr int32_t kCableStateOutHeld = 3;
constexpr int32_t kCableStateBadSplice = 4;
constexpr int32_t kCableStateWaitingSplice = 5;

// Control bits of the cable game.
constexpr uint32_t kControlFireCableLeft = 0x1;
constexpr uint32_t kControlFireCableRight = 0x2;
constexpr uint32_t kControlJoinCable = 0x100;

// Uses of a side with its default kinds (no limit), and after a cheat grant.
constexpr int32_t kUnlimitedCableUses = 9999;
constexpr int32_t kCheatCableUses = 999;

// Ticks before cables let go.
constexpr int32_t kCableTimeoutWall = 600;
constexpr int32_t kCableTimeoutSuction = 120;
constexpr int32_t kCableTimeoutTarget = 60;
constexpr int32_t kCableEndLimitLong = 1200;
constexpr int32_t kCableEndLimitShort = 300;

struct CheatCode {
    const char* word;
    uint16_t optionBit;
};

// Seven words, then an empty word with bit 0.
extern const CheatCode kCheatCodes[8];

// 1 and the option bit toggled when the word is a cheat word, else 0.
int ApplyCheatCode(const char* word);
