// Stand-ins for the registry settings and shell services that the level loader uses, until
// they land.
#pragma once

#include <cstdint>

class FileStream;

// Option and cheat bits (0x08 scenery boxes, 0x20 flails; 40 at load).
extern uint16_t gOptionFlags;
// Network lobby defaults: minutes and laps.
extern int32_t gNetTimeLimit;
extern int32_t gNetLaps;

// A level file of "levels" opened for reading, as a stream over it; null when it does not
// open. The caller closes the file (GetHandle) and deletes the stream.
FileStream* OpenLevelFile(const char* name);
// The level file the user picks in the open dialog; null when cancelled.
FileStream* OpenLevelFileWithDialog();
