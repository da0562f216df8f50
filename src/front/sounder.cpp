/*
 * Holds the table of game sounds, builds the sample objects behind each row, and counts the users
 * of the loaded set. CreateSoundCatalogue has to run first, and DestroySoundCatalogue takes its
 * work down again. In between, sounds are marked, which loads them, while the user count is zero;
 * PreloadSounds or PreloadMarkedSounds then takes a user, and UnloadSounds gives it back. To play,
 * a caller looks up an entry, picks a variant and passes the sample to a play function. A bad
 * index gives a null entry, then a null sample, then no sound, so the steps chain without checks
 * between them.
 */
#include "front/sounder.h"

#include "platform/core/deterministicRandom.h"
#include "platform/core/gameAssert.h"
#include "platform/shell/main.h"
#include "platform/sound/devAudio.h"
#include "platform/sound/soundChannel.h"
#include "world/base.h"

#include <cstdio>
#include <new>
#include <set>

// {base id, variants, quality, priority, voices, flags, volume}
SoundEntry gSoundCatalogue[kSoundCatalogueSize] = {
    {666, 1, 127, 191, 2, 5, 0.8f},     // 0
    {2100, 1, 127, 191, 3, 5, 0.9f},    // 1
    {2110, 1, 127, 191, 2, 5, 0.8f},    // 2
    {2114, 1, 127, 191, 2, 5, 0.8f},    // 3
    {2116, 1, 127, 191, 2, 5, 0.8f},    // 4
    {2118, 1, 127, 191, 2, 5, 0.8f},    // 5
    {2120, 1, 127, 191, 2, 5, 0.8f},    // 6
    {2400, 1, 127, 63, 2, 5, 0.8f},     // 7
    {4000, 1, 127, 191, 2, 5, 0.8f},    // 8
    {8000, 1, 127, 191, 2, 5, 0.8f},    // 9
    {5100, 1, 127, 191, 2, 5, 0.99f},   // 10
    {5202, 1, 127, 191, 2, 5, 0.9f},    // 11
    {6100, 1, 127, 127, 1, 1, 0.9f},    // 12
    {6120, 1, 127, 63, 1, 1, 0.6f},     // 13
    {6150, 1, 127, 63, 1, 1, 0.9f},     // 14
    {6160, 1, 127, 63, 1, 1, 0.9f},     // 15
    {6180, 1, 127, 63, 1, 1, 0.9f},     // 16
    {7102, 1, 127, 192, 3, 255, 0.75f}, // 17
    {7104, 1, 127, 192, 3, 255, 0.75f}, // 18
    {7106, 1, 127, 192, 3, 255, 0.75f}, // 19
    {7100, 1, 127, 255, 1, 255, 0.75f}, // 20
    {7148, 1, 127, 127, 1, 1, 0.85f},   // 21
    {11030, 1, 127, 127, 1, 1, 0.7f},   // 22
    {11200, 1, 127, 191, 3, 1, 0.8f},   // 23
    {11204, 1, 127, 191, 3, 1, 0.8f},   // 24
    {11210, 1, 127, 191, 3, 1, 0.8f},   // 25
    {11700, 1, 127, 191, 3, 1, 0.8f},   // 26
    {13000, 1, 127, 127, 2, 5, 0.9f},   // 27
    {12000, 1, 127, 191, 2, 5, 0.9f},   // 28
    {12020, 1, 127, 191, 2, 5, 0.99f},  // 29
    {12040, 1, 127, 191, 2, 5, 0.9f},   // 30
    {12060, 1, 127, 191, 2, 5, 0.9f},   // 31
    {12080, 1, 127, 191, 2, 5, 0.9f},   // 32
    {12100, 1, 127, 127, 2, 5, 0.9f},   // 33
    {12120, 2, 127, 127, 2, 5, 0.9f},   // 34
    {12200, 1, 127, 191, 2, 5, 0.9f},   // 35
    {12280, 1, 127, 191, 2, 5, 0.9f},   // 36
    {12300, 1, 127, 191, 2, 5, 0.9f},   // 37
    {12320, 6, 127, 191, 2, 5, 0.9f},   // 38
    {12220, 1, 127, 127, 2, 5, 0.9f},   // 39
    {12240, 1, 127, 191, 2, 5, 0.9f},   // 40
    {12260, 1, 127, 127, 2, 5, 0.65f},  // 41
    {12340, 1, 127, 191, 2, 5, 0.9f},   // 42
    {12380, 1, 127, 191, 2, 5, 0.9f},   // 43
    {12400, 1, 127, 191, 2, 5, 0.9f},   // 44
    {12420, 1, 127, 127, 2, 5, 1.0f},   // 45
    {12440, 1, 127, 127, 2, 5, 0.9f},   // 46
    {14000, 1, 127, 191, 2, 5, 0.9f},   // 47
    {14020, 1, 127, 191, 2, 5, 0.99f},  // 48
    {14040, 1, 127, 191, 2, 5, 0.9f},   // 49
    {14060, 1, 127, 191, 2, 5, 0.9f},   // 50
    {14080, 1, 127, 191, 2, 5, 0.9f},   // 51
    {14100, 1, 127, 127, 2, 5, 0.9f},   // 52
    {14120, 2, 127, 127, 2, 5, 0.9f},   // 53
    {14200, 1, 127, 191, 2, 5, 0.9f},   // 54
    {14280, 1, 127, 191, 2, 5, 0.9f},   // 55
    {14300, 1, 127, 191, 2, 5, 0.9f},   // 56
    {14320, 6, 127, 191, 2, 5, 0.9f},   // 57
    {14220, 1, 127, 127, 2, 5, 0.9f},   // 58
    {14240, 2, 127, 191, 2, 5, 0.9f},   // 59
    {14260, 1, 127, 127, 2, 5, 0.7f},   // 60
    {14340, 1, 127, 191, 2, 5, 0.9f},   // 61
    {14380, 1, 127, 191, 2, 5, 0.9f},   // 62
    {14400, 1, 127, 191, 2, 5, 0.9f},   // 63
    {14420, 1, 127, 127, 2, 5, 0.9f},   // 64
    {14440, 1, 127, 127, 2, 5, 1.0f},   // 65
    {15000, 1, 127, 191, 2, 5, 0.9f},   // 66
    {15020, 1, 127, 191, 2, 5, 0.99f},  // 67
    {15040, 1, 127, 191, 2, 5, 0.9f},   // 68
    {15060, 1, 127, 191, 2, 5, 0.9f},   // 69
    {15080, 1, 127, 191, 2, 5, 0.9f},   // 70
    {15100, 1, 127, 127, 2, 5, 0.9f},   // 71
    {15120, 2, 127, 127, 2, 5, 0.9f},   // 72
    {15200, 1, 127, 191, 2, 5, 0.9f},   // 73
    {15280, 1, 127, 191, 2, 5, 0.9f},   // 74
    {15300, 1, 127, 191, 2, 5, 0.9f},   // 75
    {15320, 6, 127, 191, 2, 5, 0.9f},   // 76
    {15220, 1, 127, 127, 2, 5, 0.9f},   // 77
    {15240, 2, 127, 191, 2, 5, 0.9f},   // 78
    {15260, 1, 127, 127, 2, 5, 0.65f},  // 79
    {15340, 1, 127, 191, 2, 5, 0.9f},   // 80
    {15380, 1, 127, 191, 2, 5, 0.9f},   // 81
    {15400, 1, 127, 191, 2, 5, 0.9f},   // 82
    {15420, 1, 127, 127, 2, 5, 1.0f},   // 83
    {15440, 1, 127, 127, 2, 5, 0.9f},   // 84
    {11032, 1, 127, 127, 2, 5, 0.8f},   // 85
    {11040, 1, 127, 127, 2, 5, 0.8f},   // 86
    {11042, 1, 127, 127, 2, 5, 0.8f},   // 87
    {11022, 1, 127, 127, 2, 5, 0.8f},   // 88
    {11020, 1, 127, 127, 2, 5, 0.8f},   // 89
    {11330, 1, 127, 127, 2, 5, 0.8f},   // 90
    {11038, 1, 127, 127, 2, 5, 0.8f},   // 91
    {11034, 1, 127, 127, 2, 5, 0.8f},   // 92
    {11036, 1, 127, 127, 2, 5, 0.8f},   // 93
    {11100, 1, 127, 191, 2, 5, 0.8f},   // 94
    {11102, 1, 127, 191, 2, 5, 0.8f},   // 95
    {11104, 1, 127, 191, 2, 5, 0.8f},   // 96
    {11480, 1, 127, 191, 2, 5, 0.8f},   // 97
    {11026, 1, 127, 191, 2, 5, 0.8f},   // 98
    {2200, 1, 127, 127, 2, 5, 0.93f},   // 99
    {2250, 1, 127, 127, 2, 5, 0.93f},   // 100
    {11008, 1, 127, 127, 2, 5, 0.8f},   // 101
    {11016, 1, 127, 127, 2, 5, 0.8f},   // 102
    {11012, 1, 127, 127, 2, 5, 0.8f},   // 103
    {11028, 1, 127, 127, 2, 5, 0.8f},   // 104
    {11430, 1, 127, 127, 1, 1, 0.8f},   // 105
    {11472, 1, 127, 127, 1, 1, 0.85f},  // 106
    {11600, 1, 127, 127, 1, 5, 0.8f},   // 107
    {11010, 1, 127, 191, 2, 5, 0.9f},   // 108
    {11340, 1, 127, 191, 2, 5, 0.9f},   // 109
    {11410, 1, 127, 191, 1, 1, 0.8f},   // 110
    {11400, 1, 127, 191, 1, 1, 0.8f},   // 111
    {10000, 1, 127, 127, 1, 1, 0.75f},  // 112
    {10004, 1, 127, 191, 1, 1, 0.7f},   // 113
    {10008, 1, 127, 191, 1, 1, 0.7f},   // 114
    {10010, 1, 127, 191, 1, 1, 0.7f},   // 115
    {10012, 1, 127, 191, 1, 1, 0.7f},   // 116
    {10014, 1, 127, 191, 1, 1, 0.7f},   // 117
    {10016, 1, 127, 191, 1, 1, 0.7f},   // 118
    {1066, 1, 127, 191, 1, 1, 0.7f},    // 119
    {17000, 2, 0, 191, 1, 1, 0.99f},    // 120
    {17010, 2, 0, 191, 1, 1, 0.99f},    // 121
    {17020, 2, 0, 191, 1, 1, 0.99f},    // 122
    {17250, 1, 0, 191, 1, 1, 0.99f},    // 123
    {17252, 1, 0, 191, 1, 1, 0.99f},    // 124
    {17254, 1, 0, 191, 1, 1, 0.99f},    // 125
    {17256, 1, 0, 191, 1, 1, 0.99f},    // 126
    {17258, 1, 0, 191, 1, 1, 0.99f},    // 127
    {17260, 1, 0, 191, 1, 1, 0.99f},    // 128
    {17262, 1, 0, 191, 1, 1, 0.99f},    // 129
    {17264, 1, 0, 191, 1, 1, 0.99f},    // 130
    {17266, 1, 0, 191, 1, 1, 0.99f},    // 131
    {17268, 1, 0, 191, 1, 1, 0.99f},    // 132
    {17270, 1, 0, 191, 1, 1, 0.99f},    // 133
    {17272, 1, 0, 191, 1, 1, 0.99f},    // 134
    {17274, 1, 0, 191, 1, 1, 0.99f},    // 135
    {17276, 1, 0, 191, 1, 1, 0.99f},    // 136
    {17278, 1, 0, 191, 1, 1, 0.99f},    // 137
    {17280, 1, 0, 191, 1, 1, 0.99f},    // 138
    {17282, 1, 0, 191, 1, 1, 0.99f},    // 139
    {17284, 1, 0, 191, 1, 1, 0.99f},    // 140
    {17286, 1, 0, 191, 1, 1, 0.99f},    // 141
    {17288, 1, 0, 191, 1, 1, 0.99f},    // 142
    {17290, 1, 0, 191, 1, 1, 0.99f},    // 143
    {17292, 1, 0, 191, 1, 1, 0.99f},    // 144
    {17294, 1, 0, 191, 1, 1, 0.99f},    // 145
    {17200, 1, 0, 191, 1, 1, 0.99f},    // 146
    {17202, 1, 0, 191, 1, 1, 0.99f},    // 147
    {17080, 1, 0, 191, 1, 1, 0.99f},    // 148
    {17082, 1, 0, 191, 1, 1, 0.99f},    // 149
    {17084, 1, 0, 191, 1, 1, 0.99f},    // 150
    {17086, 1, 0, 191, 1, 1, 0.99f},    // 151
    {17088, 1, 0, 191, 1, 1, 0.99f},    // 152
    {17090, 1, 0, 191, 1, 1, 0.99f},    // 153
    {17092, 1, 0, 191, 1, 1, 0.99f},    // 154
    {17094, 1, 0, 191, 1, 1, 0.99f},    // 155
    {17206, 1, 0, 191, 1, 1, 0.99f},    // 156
    {17230, 2, 0, 191, 1, 1, 0.99f},    // 157
    {17140, 1, 0, 191, 1, 1, 0.99f},    // 158
    {17132, 1, 0, 191, 1, 1, 0.99f},    // 159
    {17130, 1, 0, 191, 1, 1, 0.99f},    // 160
    {17128, 1, 0, 191, 1, 1, 0.99f},    // 161
};

// Users of the loaded set. Marks can be set or cleared only while this is 0, so the set stays
// fixed from the first user to the last.
int32_t gSoundLoadCount = 0;
// Has to be nulled wherever CloseSoundVoices is called, because the channel ends with the voices
// and a kept pointer would dangle.
SoundChannel* gAnnouncerChannel = nullptr;

namespace {

// Bounds the argument of PreloadSounds. A row has ten places, and set 3 fills them with nine
// entries and the end mark. Shorter rows are padded with zeros, and 0 is a valid index, so without
// its -1 a row would load entry 0 as well.
constexpr int32_t kSoundSetCount = 7;

// The entries each screen's sound set loads, in order (-1 ends a set).
constexpr int32_t kSoundSets[kSoundSetCount][10] = {
    {112, 114, 118, -1},        {1, 101, 32, 119, 18, 112, -1},
    {13, 117, 51, 112, -1},     {114, 29, 74, 36, 75, 33, 49, 55, 65, -1},
    {116, 112, 22, 23, 10, -1}, {115, 113, 112, -1},
    {32, 13, 12, 18, -1},
};

// Tests the count as it was before the increment, so only the step from 0 to 1 opens the voices
// and later users share them.
void CountUser() {
    if (gSoundLoadCount++ == 0) OpenSoundVoices();
}

// Resets the flags only and unloads nothing. It lets MarkSound call Load again for every entry of
// the next set.
void ClearMarks() {
    for (SoundEntry& e : gSoundCatalogue) e.marked = 0;
}

} // namespace

// Returns null for an index outside 0..161. The set remembers which bad values were seen, so
// asking for 162 on every frame prints one line, while 163 still gets its own.
SoundEntry* GetSoundEntry(int32_t index) {
    if (index >= 0 && index < kSoundCatalogueSize) return &gSoundCatalogue[index];
    static std::set<int32_t> reported;
    if (reported.insert(index).second) {
        std::fprintf(stderr, "Sound index %d is outside the catalogue (0..%d)\n", index,
                     kSoundCatalogueSize - 1);
    }
    return nullptr;
}

// Gives null for a null entry, or when the row's samples have not been created. A row with one
// variant takes slot 0 without calling DeterministicRandom, so giving such a row a second variant
// adds draws from that generator.
SoundSample* PickSoundVariant(SoundEntry* entry) {
    if (!entry || entry->variantCount == 0 || !entry->variants) return nullptr;
    uint32_t slot = entry->variantCount == 1 ? 0 : DeterministicRandom(0) % entry->variantCount;
    if (entry->variants[slot]) return entry->variants[slot];
    // A slot can be null when its allocation failed, so the first sample present, counting from
    // slot 0, stands in for it.
    for (uint32_t i = 0; i < entry->variantCount; ++i) {
        if (entry->variants[i]) return entry->variants[i];
    }
    return nullptr;
}

// The last two arguments of Play are what set these functions apart: the second last is 1 only in
// StartPausableSound, and the last is 0 only here, where no voice is handed back to the caller.
void PlaySoundOnce(SoundSample* sample, GameObject* emitter, float volume) {
    if (sample) sample->Play(volume, 1.0f, emitter, 0, 0);
}

// Hands back the voice so that the caller can go on controlling it. The result is null for a null
// sample, so it must be checked before use.
Voice* StartSound(SoundSample* sample, GameObject* emitter, float volume, float pitch) {
    return sample ? sample->Play(volume, pitch, emitter, 0, 1) : nullptr;
}

Voice* StartPausableSound(SoundSample* sample, GameObject* emitter, float volume, float pitch) {
    return sample ? sample->Play(volume, pitch, emitter, 1, 1) : nullptr;
}

// Plays at volume and pitch 1 with no emitter. A null channel is an error and trips the assertion,
// and the test after it still returns null if execution goes on; a null sample just gives null.
SoundVoice* PlaySoundOnChannel(SoundSample* sample, SoundChannel* channel) {
    GAME_ASSERT_AT(channel != nullptr, "sounder", 120);
    if (!sample || !channel) return nullptr;
    return sample->Play(channel, 1.0f, 1.0f, nullptr, 0, 1);
}

SoundChannel* RequestSoundChannel(uint32_t sampleRate, uint32_t bitsPerSample) {
    return CreateSoundChannel(sampleRate, bitsPerSample);
}

// Can be called again: rows that already have their samples are skipped. The sound system is
// started before the first sample is made, and DestroySoundCatalogue shuts it down after the last
// is deleted.
void CreateSoundCatalogue() {
    InitSoundSystem();
    for (SoundEntry& e : gSoundCatalogue) {
        if (e.variants) continue; // made already
        // The limit is written back into the row because the loops here, in MarkSound and in
        // DestroySoundCatalogue, and the draw in PickSoundVariant, all use this count as the
        // array's length.
        if (e.variantCount > kMaxSoundVariants) e.variantCount = kMaxSoundVariants;
        // The trailing parentheses set every slot to null, and nothrow turns a failed allocation
        // into a null pointer instead of an exception.
        e.variants = new (std::nothrow) SoundSample*[e.variantCount]();
        GAME_ASSERT_AT(e.variants != nullptr, "sounder", 140);
        if (!e.variants) continue;
        for (uint32_t k = 0; k < e.variantCount; ++k) {
            // Slots are filled from the back. Row 38 has base 12320 and six variants, so slot 5
            // gets 12320, slot 4 gets 12322 and slot 0 gets 12330. A sample that cannot be
            // allocated leaves a null slot, which the other functions step over.
            e.variants[e.variantCount - 1 - k] = new (std::nothrow) SoundSample(
                e.baseId + 2 * k, e.quality, e.priority, e.flags, e.maxVoices, e.baseVolume);
        }
    }
}

// Goes in the reverse order of creation: the voices close before the samples they play are
// deleted, and the sound system goes last.
void DestroySoundCatalogue() {
    CloseSoundVoices();
    gAnnouncerChannel = nullptr; // went with the voices' channels
    for (SoundEntry& e : gSoundCatalogue) {
        if (!e.variants) continue;
        for (uint32_t k = 0; k < e.variantCount; ++k) {
            delete e.variants[k];
            e.variants[k] = nullptr;
        }
        delete[] e.variants;
        // The null lets CreateSoundCatalogue build this row again and makes a second call here
        // skip it.
        e.variants = nullptr;
    }
    ShutdownSoundSystem();
}

// Loads all variants of the entry, since any of them may be drawn later. It does nothing once the
// set has a user, and the mark makes a sound shared by several objects load once per set.
void MarkSound(SoundEntry* entry) {
    if (!entry || gSoundLoadCount != 0 || entry->marked) return;
    if (entry->variants) {
        for (uint32_t k = 0; k < entry->variantCount; ++k) {
            if (entry->variants[k]) entry->variants[k]->Load();
        }
    }
    entry->marked = 1;
}

// A bad index is reported by the lookup and then ignored as a null entry.
void MarkSound(int32_t index) {
    MarkSound(GetSoundEntry(index));
}

// Begins a set put together by hand: clear, mark each sound, then call PreloadMarkedSounds. While
// the set has users the call has no effect, so the marks go on matching what was loaded for them.
void ClearSoundMarks() {
    if (gSoundLoadCount == 0) ClearMarks();
}

// Only the first user's set is loaded. With the count at 0, set 0 loads entries 112, 114 and 118
// and the count becomes 1; a later call finds marking closed and just adds a user.
void PreloadSounds(int32_t set) {
    if (gSoundLoadCount == 0) ClearMarks();
    if (set < 0 || set >= kSoundSetCount) {
        // A bad set number loads nothing but still counts a user below, so each call pairs with
        // one UnloadSounds.
        ReportError(0, "Internal error", "Obsolete PreloadSounds interface called");
    } else {
        for (int32_t index : kSoundSets[set]) {
            if (index < 0) break;
            MarkSound(&gSoundCatalogue[index]);
        }
    }
    // Has to follow the loop, because MarkSound refuses to load as soon as the count is above 0.
    CountUser();
}

// The sounds were loaded when they were marked; this takes the user that keeps them and closes the
// set to further marks.
void PreloadMarkedSounds() {
    CountUser();
}

// Each call gives back one user: from 2 to 1 nothing is freed, from 1 to 0 everything is. A call
// at 0 is reported and leaves the count alone, so it cannot go negative.
void UnloadSounds() {
    if (gSoundLoadCount == 0) {
        ReportError(0, "Internal error", "Error: UnloadSounds called too many times\n");
        return;
    }
    if (--gSoundLoadCount > 0) return;
    // The voices close before the sound data they play is released. The sample objects stay in the
    // catalogue, ready to be loaded for the next set.
    CloseSoundVoices();
    UnloadSoundResources();
    gAnnouncerChannel = nullptr;
}

// With a null object the listener stays as last set, but the voices are still updated. The vectors
// start at zero, so a getter that writes nothing passes on zeros and not stray memory.
void UpdateSoundListener(GameObject* object) {
    if (object) {
        Vec3 position{};
        Vec3 front{};
        Vec3 top{};
        Vec3 side{};
        Vec3 velocity{};
        object->GetPosition(&position);
        object->GetForwardAxis(&front);
        object->GetUpAxis(&top);
        object->GetRightAxis(&side);
        object->GetVelocity(&velocity);
        SetSoundListener(position, front, top, side, velocity);
    }
    UpdateSoundVoices();
}
