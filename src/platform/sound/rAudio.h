// Sound resources and the voice pool: the platform-neutral half of the audio layer.
// A SoundResource is one playable sound of the catalogue; a Voice is one playing instance
// of it. Voices come from a fixed pool and move between the free, active and ended lists.
#pragma once

#include "platform/core/deterministicRandom.h"
#include "platform/core/intrusiveList.h"
#include "platform/core/listNode.h"
#include "platform/core/vector.h"

#include <cstdint>

class Voice;

// Sample flags.
inline constexpr uint8_t kSoundVolumeControl = 0x1;
inline constexpr uint8_t kSoundPitchControl = 0x2;
inline constexpr uint8_t kSoundPanned = 0x4;
inline constexpr uint8_t kSound3D = 0x8;
inline constexpr uint8_t kSoundPositional = kSoundPanned | kSound3D;

// Installation bit: the reduced sound set (odd-numbered wave files) is installed.
inline constexpr uint16_t kInstallReducedSounds = 0x0004;

class SoundResource : public ListNode {
public:
    // variantChoice: 0 even file, 255 odd file, else odd only with the reduced sound set.
    SoundResource(uint32_t soundNumber, uint8_t variantChoice, uint8_t priority, uint8_t flags,
                  uint8_t voiceLimit, float baseVolume);
    ~SoundResource() override;

    virtual int Load();
    virtual void Unload() = 0;
    virtual Voice* Play(float volumeFactor, float pitchFactor, ListNode* positionSource, int loop,
                        int owned) = 0;

    // The sound number with its variant bit chosen again (0, 255 or by installation).
    static uint32_t ChooseVariant(uint32_t soundNumber, uint8_t variantChoice);

    uint32_t soundNumber;
    uint8_t priority;
    uint8_t flags;
    uint8_t givenFlags; // the flags it was made with; a load gives them back
    uint8_t voiceLimit;
    uint8_t playingCount = 0;
    float baseVolume;
};

enum VoiceState : uint8_t { kVoiceFree = 0, kVoiceActive = 1, kVoiceEnded = 2 };

class Voice : public ListNode {
public:
    Voice();
    ~Voice() override;

    virtual void ReleaseChannel() = 0;

    // Back to the values of a fresh voice (resource and source kept by the caller).
    void Reset();
    void Start();
    void Finish();
    void Stop();

    SoundResource* resource = nullptr;
    ListNode* positionSource = nullptr;
    float pitch = 1.0f;
    float volume = 1.0f;
    float pan = 0.0f;
    Vec3 position{0.0f, 0.0f, 0.0f};
    Vec3 velocity{0.0f, 0.0f, 0.0f};
    uint8_t loop = 0;
    uint8_t owned = 0;
    uint8_t pauseMark = 0;
    uint8_t state = kVoiceFree;
};

extern IntrusiveList<ListNode> gSoundResources;
extern IntrusiveList<ListNode> gFreeVoices;
extern IntrusiveList<ListNode> gActiveVoices;
extern IntrusiveList<ListNode> gEndedVoices;

inline constexpr int kHardwareChannelCount = 14;
inline constexpr int kVoicesPerChannel = 3;
int GetHardwareChannelCount();

class SoundVoice;
// The pool of 3 x 14 voices, or null while closed.
extern SoundVoice* gVoicePool;

void UnloadSoundResources();
void OpenVoicePool();
void CloseVoicePool();

// Walk the chain from `first` (the head of gActiveVoices): mark every active voice, every
// active looping voice, or clear every mark; then run the scheduler.
void PauseVoices(Voice* first);
void PauseLoopingVoices(Voice* first);
void ResumeVoices(Voice* first);

void ClearSoundListener();

inline Voice* AsVoice(ListNode* node) {
    return static_cast<Voice*>(node);
}
