// The bits of the control word: what the controls, the pause commands and the cameras read from
// one frame's controls.
#pragma once

#include <cstdint>

// Maps the commands read from the controls to single, distinct bits, so one 32-bit word can carry
// several at once. A binding may also carry more than one bit: controlSets.cpp gives the left
// direction of a stick kCtlLeanLeft | kCtlTurnLeftOnFoot, which is 0x810. A new command needs a
// bit that no other constant here uses.
inline constexpr uint32_t kCtlFireCableLeft = 0x1;
inline constexpr uint32_t kCtlFireCableRight = 0x2;
inline constexpr uint32_t kCtlLeanLeft = 0x10;
inline constexpr uint32_t kCtlLeanRight = 0x20;
inline constexpr uint32_t kCtlPitchDown = 0x40;
inline constexpr uint32_t kCtlPitchUp = 0x80;
inline constexpr uint32_t kCtlJoinCable = 0x100;
inline constexpr uint32_t kCtlAccelerate = 0x200;
inline constexpr uint32_t kCtlBrake = 0x400;
inline constexpr uint32_t kCtlTurnLeftOnFoot = 0x800;
inline constexpr uint32_t kCtlTurnRightOnFoot = 0x1000;
inline constexpr uint32_t kCtlRunForward = 0x2000;
inline constexpr uint32_t kCtlBail = 0x4000;
inline constexpr uint32_t kCtlJump = 0x8000;
inline constexpr uint32_t kCtlPauseMenu = 0x100000;
inline constexpr uint32_t kCtlTogglePause = 0x200000;
inline constexpr uint32_t kCtlSaveReplay = 0x1000000;
inline constexpr uint32_t kCtlReplay = 0x4000000;
inline constexpr uint32_t kCtlNextRider = 0x8000000;
inline constexpr uint32_t kCtlCameraPresetDown = 0x10000000;
inline constexpr uint32_t kCtlCameraPresetUp = 0x20000000;
inline constexpr uint32_t kCtlLookLeft = 0x40000000;
// This is the top bit, so the word must stay unsigned: as a signed value it would be negative.
inline constexpr uint32_t kCtlLookRight = 0x80000000;
