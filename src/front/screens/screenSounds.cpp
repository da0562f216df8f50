/*
 * Turns catalogue indexes into playing sounds for the screens. Sample looks up the entry and picks
 * a variant, and the start functions pass it on without an emitter.
 */
#include "front/screens/screenSounds.h"

#include "front/sounder.h"
#include "platform/sound/rAudio.h"

namespace {

// Null for an index without an entry; callers then start nothing but still update the listener.
SoundSample* Sample(int index) {
    SoundEntry* entry = GetSoundEntry(index);
    return entry ? PickSoundVariant(entry) : nullptr;
}

} // namespace

void PlayScreenSound(int index, float volume) {
    if (SoundSample* sample = Sample(index)) PlaySoundOnce(sample, nullptr, volume);
    UpdateSoundListener(nullptr);
}

Voice* StartScreenSound(int index) {
    Voice* voice = nullptr;
    if (SoundSample* sample = Sample(index)) voice = StartSound(sample, nullptr, 1.0f, 1.0f);
    UpdateSoundListener(nullptr);
    return voice;
}

Voice* StartLoopingScreenSound(int index) {
    Voice* voice = nullptr;
    if (SoundSample* sample = Sample(index))
        voice = StartPausableSound(sample, nullptr, 1.0f, 1.0f);
    UpdateSoundListener(nullptr);
    return voice;
}

void RestartScreenVoice(Voice** voice, int index) {
    if (*voice) {
        (*voice)->Stop();
        *voice = nullptr;
    }
    *voice = StartScreenSound(index);
}
