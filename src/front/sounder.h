// The game sound catalogue: every sound of the game by its index (0..161). An entry names
// its first wave file, how many variants it has and how the sound engine treats them;
// screens load sound sets, the level loader marks what its objects need, and a user count
// keeps the loaded set until the last user lets go.
#pragma once

#include <cstdint>

class GameObject;
class SoundChannel;
class SoundSample;
class SoundVoice;
class Voice;

struct SoundEntry {
    uint32_t baseId;       // number of the first wave file (even)
    uint32_t variantCount; // files baseId, baseId + 2, ...
    uint8_t quality;       // 0 even files, 255 odd, else odd with the reduced sound set
    uint8_t priority;      // weight in the voice scheduler
    uint8_t maxVoices;
    uint8_t flags; // 0x1 volume, 0x2 pitch, 0x4 panned, 0x8 3D; 255 all
    float baseVolume;
    SoundSample** variants = nullptr; // owned; slot count - 1 holds the base file
    uint32_t marked = 0;              // loaded in advance for the current sound set
};

inline constexpr int32_t kSoundCatalogueSize = 162;
inline constexpr uint32_t kMaxSoundVariants = 24;

extern SoundEntry gSoundCatalogue[kSoundCatalogueSize];
extern int32_t gSoundLoadCount;
// The announcer's dedicated channel (null until it asks for one).
extern SoundChannel* gAnnouncerChannel;

// The entry of an index; an index outside the catalogue is reported once and gives null.
SoundEntry* GetSoundEntry(int32_t index);
// One sample of the entry (by the deterministic random number when it has several).
SoundSample* PickSoundVariant(SoundEntry* entry);

// Plays once at pitch 1.0, placed at the emitter when one is given; nothing is kept.
void PlaySoundOnce(SoundSample* sample, GameObject* emitter, float volume);
// Plays once; the caller keeps the voice and may stop it. Null when nothing started.
Voice* StartSound(SoundSample* sample, GameObject* emitter, float volume, float pitch);
// Plays looping; the caller keeps the voice and stops it (Voice::Stop).
Voice* StartPausableSound(SoundSample* sample, GameObject* emitter, float volume, float pitch);
// Plays once on a dedicated channel at full volume and pitch; the voice is kept.
SoundVoice* PlaySoundOnChannel(SoundSample* sample, SoundChannel* channel);
SoundChannel* RequestSoundChannel(uint32_t sampleRate, uint32_t bitsPerSample);

void CreateSoundCatalogue();
void DestroySoundCatalogue();
// A screen's sound set 0..6.
void PreloadSounds(int32_t set);
void ClearSoundMarks();
void MarkSound(SoundEntry* entry);
void MarkSound(int32_t index); // the entry of an index
void PreloadMarkedSounds();
void UnloadSounds();

// Places the 3D sound listener at the object (when one is given) and commits the voices
// for this frame.
void UpdateSoundListener(GameObject* object);
