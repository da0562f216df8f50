// Stand-ins for the settings globals of the shell until they are on main (same names and
// types as platform/settings.h will give them).
#pragma once

#include <cstdint>

extern float gMusicVolume;
extern float gSoundVolume;
extern int32_t gSoundRealism;
extern uint8_t gSoundDeviceGuid[16];
extern uint8_t gPerformanceRating;
