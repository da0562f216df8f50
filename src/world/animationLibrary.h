// The animation library: the riders' animations loaded by number (a stand-in until it is
// built: nothing is loaded).
#pragma once

#include <cstdint>

// Loads the animations first..last.
void PreloadAnimations(int32_t first, int32_t last);
void FreeAnimations();
