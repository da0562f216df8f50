// Stand-ins for the shell's settings globals until they are on main.
#pragma once

#include <cstdint>

// GUID of the chosen display device; all zero: the default device.
extern uint8_t gDisplayDeviceGuid[16];
