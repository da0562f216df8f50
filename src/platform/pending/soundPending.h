// Stand-ins for disc music until it is on main (same signatures): no CD-audio device.
#pragma once

#include <cstdint>

// No auxiliary device: 0.
int CdSetVolume(float factor);
int CdClose();
