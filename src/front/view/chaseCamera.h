// The camera controller that steers a view camera behind a rider: riding, trailing on foot,
// or creeping after it. The class is declared with the world's front-end services, which
// construct and drive it.
#pragma once

#include "world/frontServices.h"

// Control bits the chase camera reacts to.
inline constexpr uint32_t kCtlSaveReplay = 0x1000000;
inline constexpr uint32_t kCtlReplay = 0x4000000;
inline constexpr uint32_t kCtlNextRider = 0x8000000;
inline constexpr uint32_t kCtlCameraPresetDown = 0x10000000;
inline constexpr uint32_t kCtlCameraPresetUp = 0x20000000;
inline constexpr uint32_t kCtlLookLeft = 0x40000000;
inline constexpr uint32_t kCtlLookRight = 0x80000000;

// Adds 360 below -180 and subtracts 360 above 180.
float WrapDegrees(float angle);
