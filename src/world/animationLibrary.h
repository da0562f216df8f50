// The animation library: the riders' animations loaded by number (a stand-in until it is
// built: nothing is loaded).
#pragma once

#include <cstdint>

// Loads the animations first..last.
void PreloadAnimations(int32_t first, int32_t last);
void FreeAnimations();

// Makes and frees the library's tables, once per program run.
void InitAnimationLibrary();
void ShutdownAnimationLibrary();
