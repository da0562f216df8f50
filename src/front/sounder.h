// The game sound catalogue: every sound of the game by its index (0..161). An entry names
// its first wave file, how many variants it has and how the sound engine treats them;
// screens load sound sets, the level loader marks what its objects need, and a user count
// keeps the loaded set until the last user lets go.
#pragma once

#include "world/frontServices.h"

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

// The lookup, play and marking operations are declared in world/frontServices.h.

void CreateSoundCatalogue();
void DestroySoundCatalogue();
// A screen's sound set 0..6.
void PreloadSounds(int32_t set);
