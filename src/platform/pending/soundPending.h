// Stand-ins for the sound module until it is on main (same signatures): no sound device.
#pragma once

#include <cstdint>

// 0 below a performance rating of 16, 8 from 96 on, else 4.
void DefaultSoundRealism(uint8_t* level);
void SetSoundRealism(int level);
// No auxiliary device: 0.
int CdSetVolume(float factor);
// No sound device: 0.
int OpenDirectSound();
void CloseDirectSound();
int CdClose();
