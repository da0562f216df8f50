// 32-bit identities of animation mixers for replay words, as model handles are for models: a
// handle names a mixer without its address and resolves to null once the mixer is forgotten,
// even when its slot went to a newer mixer.
#pragma once

#include <cstdint>

class AnimationMixer;

// 0 for null; a mixer named for the first time gets the next free slot.
uint32_t AnimationMixerHandle(AnimationMixer* mixer);
// Null for 0, a stale handle or a word that names no slot.
AnimationMixer* ResolveAnimationMixerHandle(uint32_t handle);
// The mixer is going away: its handle stops resolving.
void ForgetAnimationMixerHandle(AnimationMixer* mixer);
