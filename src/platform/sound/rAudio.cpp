/*
 * Keeps the list of sound resources and the pool of voices that play them. A pool voice is in one
 * of three lists, free, active or ended, and its state names which; Start, Finish and Stop change
 * list and state together. The pause functions only mark voices and leave the rest to
 * UpdateSoundVoices.
 */
#include "platform/sound/rAudio.h"

#include "platform/core/devFile.h"
#include "platform/core/gameAssert.h"
#include "platform/sound/devAudio.h"

#include <new>

IntrusiveList<ListNode> gSoundResources;
IntrusiveList<ListNode> gFreeVoices;
IntrusiveList<ListNode> gActiveVoices;
IntrusiveList<ListNode> gEndedVoices;
SoundVoice* gVoicePool = nullptr;

namespace {

constexpr int kPoolSize = kHardwareChannelCount * kVoicesPerChannel;

// The list that holds the voices of a state.
IntrusiveList<ListNode>& VoiceList(uint8_t state) {
    if (state == kVoiceActive) return gActiveVoices;
    if (state == kVoiceEnded) return gEndedVoices;
    return gFreeVoices;
}

} // namespace

int GetHardwareChannelCount() {
    return kHardwareChannelCount;
}

// Variants are pairs of an even number and the odd one after it. Choice 255 takes the odd one, 0
// the even one, and other values take the odd one only on an installation with reduced sounds. So
// 1234 becomes 1235 for odd, and 1235 becomes 1234 for even.
uint32_t SoundResource::ChooseVariant(uint32_t number, uint8_t variantChoice) {
    bool odd = variantChoice == 255 ||
               (variantChoice != 0 && (gInstallationType & kInstallReducedSounds) != 0);
    return odd ? (number | 1u) : (number & ~1u);
}

SoundResource::SoundResource(uint32_t number, uint8_t variantChoice, uint8_t priorityWeight,
                             uint8_t sampleFlags, uint8_t limit, float volume)
    : soundNumber(ChooseVariant(number, variantChoice)), priority(priorityWeight),
      flags(sampleFlags), givenFlags(sampleFlags), voiceLimit(limit), baseVolume(volume) {
    gSoundResources.Append(this);
}

SoundResource::~SoundResource() {
    gSoundResources.Remove(this);
}

int SoundResource::Load() {
    return 0;
}

void UnloadSoundResources() {
    // The link is read after Unload, so Unload must neither delete the resource nor take it off
    // the list.
    for (ListNode* n = gSoundResources.head; n; n = n->next) {
        static_cast<SoundResource*>(n)->Unload();
    }
}

Voice::Voice() {
    gFreeVoices.Append(this);
}

// Derived voices stop themselves first (their channel goes with them).
Voice::~Voice() {
    GAME_ASSERT_AT(state == kVoiceFree, "rAudio", 60);
    VoiceList(state).Remove(this);
}

// Restores the play parameters only; state and list membership stay as they are.
void Voice::Reset() {
    pitch = 1.0f;
    volume = 1.0f;
    pan = 0.0f;
    position = {0.0f, 0.0f, 0.0f};
    velocity = {0.0f, 0.0f, 0.0f};
    loop = 0;
    owned = 0;
    pauseMark = 0;
    positionSource = nullptr;
}

void Voice::Start() {
    // Must come before the state changes, because the old state picks the list to remove from.
    VoiceList(state).Remove(this);
    gActiveVoices.Append(this);
    state = kVoiceActive;
    pauseMark = 0;
}

// An owned voice that ends is parked in the ended list, without its channel, until Stop frees it,
// so its owner can still find out that it ended. A voice without an owner goes straight back to
// the free list.
void Voice::Finish() {
    if (owned && state == kVoiceActive) {
        gActiveVoices.Remove(this);
        ReleaseChannel();
        gEndedVoices.Append(this);
        state = kVoiceEnded;
        return;
    }
    if (!owned) Stop();
}

void Voice::Stop() {
    if (state == kVoiceActive) {
        gActiveVoices.Remove(this);
        ReleaseChannel();
        gFreeVoices.Append(this);
    } else if (state == kVoiceEnded) {
        gEndedVoices.Remove(this);
        gFreeVoices.Append(this);
    }
    state = kVoiceFree;
    pauseMark = 0;
}

void OpenVoicePool() {
    GAME_ASSERT_AT(gVoicePool == nullptr, "rAudio", 120);
    GAME_ASSERT_AT(gFreeVoices.IsEmpty(), "rAudio", 121);
    if (gVoicePool) return;
    // Each constructor appends its voice to gFreeVoices, which is why that list has to be empty
    // beforehand.
    gVoicePool = new (std::nothrow) SoundVoice[kPoolSize];
    GAME_ASSERT_AT(gVoicePool != nullptr, "rAudio", 124);
}

void CloseVoicePool() {
    GAME_ASSERT_AT(gVoicePool != nullptr, "rAudio", 130);
    if (!gVoicePool) return;
    delete[] gVoicePool; // in reverse order; each stops itself first
    gVoicePool = nullptr;
    GAME_ASSERT_AT(gActiveVoices.IsEmpty(), "rAudio", 137);
    GAME_ASSERT_AT(gEndedVoices.IsEmpty(), "rAudio", 138);
    gFreeVoices = IntrusiveList<ListNode>{};
}

namespace {

// Follows the links from the given voice to the end of its list, so passing a list's head reaches
// all its voices. The scheduler runs once after the last mark, even for a null start.
template <typename Mark> void MarkChain(Voice* first, Mark mark) {
    for (ListNode* n = first; n; n = n->next) mark(AsVoice(n));
    UpdateSoundVoices();
}

} // namespace

void PauseVoices(Voice* first) {
    MarkChain(first, [](Voice* v) {
        if (v->state == kVoiceActive) v->pauseMark = 1;
    });
}

void PauseLoopingVoices(Voice* first) {
    MarkChain(first, [](Voice* v) {
        if (v->state == kVoiceActive && v->loop) v->pauseMark = 1;
    });
}

void ResumeVoices(Voice* first) {
    MarkChain(first, [](Voice* v) { v->pauseMark = 0; });
}

void ClearSoundListener() {
    gListenerPosition = {0.0f, 0.0f, 0.0f};
    gListenerFront = {0.0f, 0.0f, 0.0f};
    gListenerTop = {0.0f, 0.0f, 0.0f};
    gListenerSide = {0.0f, 0.0f, 0.0f};
    gListenerVelocity = {0.0f, 0.0f, 0.0f};
}
