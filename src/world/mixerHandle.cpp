/*
 * Gives animation mixers their handles through one table of their own, built on first use, so
 * early calls find it ready.
 */
#include "world/mixerHandle.h"

#include "world/handleTable.h"

namespace {

HandleTable& TheTable() {
    static HandleTable table;
    return table;
}

} // namespace

uint32_t AnimationMixerHandle(AnimationMixer* mixer) {
    return TheTable().HandleOf(mixer);
}

AnimationMixer* ResolveAnimationMixerHandle(uint32_t handle) {
    return static_cast<AnimationMixer*>(TheTable().Resolve(handle));
}

void ForgetAnimationMixerHandle(AnimationMixer* mixer) {
    TheTable().Forget(mixer);
}
