// Stand-in for the detail presets of match play until they are on main (same signature).
#pragma once

#include <cstdint>

extern int32_t gExtraScenery;

// Clamps the preset to 0..9 and applies its row to the detail settings.
void SetDetailLevel(int preset);
