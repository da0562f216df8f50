// The animation library: the riders' 117 keyframe scripts by animation id, loaded on first use
// from "data\scripts" or preloaded from the packed script archive.
#pragma once

#include <cstdint>

class AnimationScript;

inline constexpr int32_t kAnimationCount = 117;
inline constexpr int32_t kOnFootAnimationCount = 39;
inline constexpr int32_t kMountedSetSize = 26;

struct AnimationName {
    char file[16];
    int32_t loops;
};

// File names and loop flags by id: 0-38 on foot, then three mounted sets of 26 (digit 1-3).
extern const AnimationName (&kAnimationNames)[kAnimationCount];
extern AnimationScript* gAnimationSlots[kAnimationCount];

// The script of id (loaded at 30 frames per second on first use; a script without frames is
// replaced by a script of its own over the keys of "stand.bas", which are parsed once and
// shared), or null when neither loads.
AnimationScript* GetAnimation(int32_t id);

// Loads the animations first..last from the script archive; last below first only closes it.
void PreloadAnimations(int32_t first, int32_t last);
// Frees every loaded script; every mixer is emptied first.
void FreeAnimations();

// Makes and frees the library's tables, once per program run.
void InitAnimationLibrary();
void ShutdownAnimationLibrary();
