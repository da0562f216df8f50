/*
 * Plays sampled sounds through DirectSound, from opening the device to choosing which voices are
 * heard. A sample reads its format from a wave file and may be loaded whole into a buffer; playing
 * it sets up a voice from the free list. UpdateSoundVoices then ranks the active voices by
 * audibility, lends channels to the strongest and commits the deferred 3D settings. The device has
 * to be open first, because start-up, loading and playing do nothing without it. State shared with
 * the stream refill threads is read and written under gStreamLock.
 */
#include "platform/sound/devAudio.h"

#include "platform/core/devFile.h"
#include "platform/core/floatMath.h"
#include "platform/core/settings.h"
#include "platform/shell/main.h"
#include "platform/sound/soundChannel.h"
#include "port/byteOrder.h"

#include "platform/core/twnew.h"
#include <cstdio>

namespace {
// Samples are made and freed with every sound set: they have a pool of their own.
const PooledClassRegistration kSoundSamplePool(kPoolSoundSample, sizeof(SoundSample));
} // namespace

using namespace port::dsound;
using port::winmm::WAVEFORMATEX;

IDirectSound* gDirectSound = nullptr;
// Stays null when the primary buffer offers no listener; samples are then loaded without 3D
// control, while distances are still worked out from gListenerPosition.
IDirectSound3DListener* gSoundListener = nullptr;
DSCAPS gSoundCaps{};
uint32_t gSpeakerConfig = 0;
// Raised by CreateSoundBuffer and lowered by ReleaseSoundBuffer, according to where the buffer
// says it lives.
uint32_t gSoftwareSoundBytes = 0;
uint32_t gHardwareSoundBytes = 0;
uint32_t gSoundBudget = 0;

Vec3 gListenerPosition{0.0f, 0.0f, 0.0f};
Vec3 gListenerFront{0.0f, 0.0f, 0.0f};
Vec3 gListenerTop{0.0f, 0.0f, 0.0f};
Vec3 gListenerSide{0.0f, 0.0f, 0.0f};
Vec3 gListenerVelocity{0.0f, 0.0f, 0.0f};

// These starting values are those of realism preset 0 with a performance rating below 64.
uint8_t gVoicesHeard = 5;
float gAudibleRange = 100.0f;
float gAudibleRangeInverse = 0.01f;
float gMinAudibleGain = 0.05f;
float gNearSoundDistance = 4.0f;

// Attenuation in hundredths of a decibel: entry n is 2000 * log2(n / 20), so half level (entry 10)
// gives -2000 and a quarter (entry 5) gives -4000. Entry 0 is DirectSound's minimum volume.
const int32_t kSoundVolumeSteps[kSoundVolumeStepCount] = {
    -10000, -8644, -6644, -5474, -4644, -4000, -3474, -3029, -2644, -2304, -2000,
    -1725,  -1474, -1243, -1029, -830,  -644,  -469,  -304,  -148,  0};

namespace {

constexpr uint16_t kInstallNoSounds = 0x0008;
constexpr uint32_t kFullBudget = 2097152;
constexpr uint32_t kReducedBudget = 1048576;

struct RealismPreset {
    float range;
    float minGain;
    float nearDistance;
};
// Indexed by realism level / 4; a higher preset hears farther and fainter sounds.
constexpr RealismPreset kRealismPresets[3] = {
    {100.0f, 0.05f, 4.0f}, {150.0f, 0.04f, 2.0f}, {200.0f, 0.02f, 1.0f}};

// Drops every reference, not just one, so a pointer to the object kept elsewhere is dead
// afterwards. Only the variable passed in is set to null.
template <class T> void ReleaseFully(T*& object) {
    if (!object) return;
    while (object->Release() > 0) {
    }
    object = nullptr;
}

template <class T> void Update(T& field, T value) {
    if (field != value) field = value;
}

// The cast is unchecked: the free and active lists must hold nothing but SoundVoice objects.
SoundVoice* AsSoundVoice(ListNode* node) {
    return static_cast<SoundVoice*>(node);
}

} // namespace

// --- Device

int OpenDirectSound() {
    // An open device gives 0 as well, so 0 means that this call opened nothing, not that there is
    // no sound.
    if (gDirectSound) return 0;
    gSoundListener = nullptr;
    GUID guid{};
    bool chosen = false;
    for (int i = 0; i < 16; ++i) {
        guid.bytes[i] = gSoundDeviceGuid[i];
        chosen = chosen || guid.bytes[i] != 0;
    }
    // A chosen device that cannot be opened falls back to the default one, which a null GUID
    // selects.
    if (!chosen || Failed(DirectSoundCreate(&guid, &gDirectSound, nullptr))) {
        gDirectSound = nullptr;
        if (Failed(DirectSoundCreate(nullptr, &gDirectSound, nullptr))) {
            gDirectSound = nullptr;
            return 0;
        }
    }
    gSoundCaps = DSCAPS{};
    // GetCaps reads the size to learn which structure it was handed, so it must be set before the
    // call.
    gSoundCaps.size = 96;
    if (Failed(gDirectSound->GetCaps(&gSoundCaps)) ||
        Failed(gDirectSound->SetCooperativeLevel(gMainWindow, DSSCL_NORMAL))) {
        ReleaseFully(gDirectSound);
        return 0;
    }
    // A primary buffer is described with no length and no format; its format is set separately
    // below.
    DSBUFFERDESC desc{20, DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D, 0, 0, nullptr};
    IDirectSoundBuffer* primary = nullptr;
    HRESULT made = gDirectSound->CreateSoundBuffer(&desc, &primary, nullptr);
    // A driver that refuses 3D control gets a second try with a plain primary buffer, so sound
    // still works without a listener.
    if (made == DSERR_INVALIDPARAM) {
        desc.flags = DSBCAPS_PRIMARYBUFFER;
        made = gDirectSound->CreateSoundBuffer(&desc, &primary, nullptr);
    }
    if (Failed(made)) {
        ReleaseFully(gDirectSound);
        return 0;
    }
    // SetFormat needs the priority level, which is held only for that call. A refusal here is not
    // an error: the primary buffer just keeps the format it has.
    if (!Failed(gDirectSound->SetCooperativeLevel(gMainWindow, DSSCL_PRIORITY))) {
        WAVEFORMATEX format{};
        format.formatTag = port::winmm::WAVE_FORMAT_PCM;
        format.channels = (gSoundCaps.flags & DSCAPS_PRIMARYSTEREO) ? 2 : 1;
        format.bitsPerSample = (gSoundCaps.flags & DSCAPS_PRIMARY16BIT) ? 16 : 8;
        format.samplesPerSec = 22050;
        // For 16-bit stereo this gives 4 bytes a block and 88200 bytes a second.
        format.blockAlign = static_cast<uint16_t>(format.channels * format.bitsPerSample / 8);
        format.avgBytesPerSec = 22050u * format.blockAlign;
        primary->SetFormat(&format);
        gDirectSound->SetCooperativeLevel(gMainWindow, DSSCL_NORMAL);
    }
    DWORD speakers = 0;
    if (!Failed(gDirectSound->GetSpeakerConfig(&speakers))) {
        gSpeakerConfig = speakers;
        gDirectSound->SetSpeakerConfig(speakers);
    }
    void* listener = nullptr;
    if (!Failed(primary->QueryInterface(IID_IDirectSound3DListener, &listener))) {
        gSoundListener = static_cast<IDirectSound3DListener*>(listener);
        // Deferred settings wait for CommitDeferredSettings at the end of UpdateSoundVoices. A
        // rolloff of 0 turns off DirectSound's own fading with distance, which ComputeAudibility
        // works out instead.
        gSoundListener->SetDistanceFactor(1.0f, DS3D_DEFERRED);
        gSoundListener->SetDopplerFactor(1.0f, DS3D_DEFERRED);
        gSoundListener->SetRolloffFactor(0.0f, DS3D_DEFERRED);
    }
    primary->Release(); // the listener lives on without it
    return 1;
}

void ReleaseDirectSound() {
    ReleaseFully(gSoundListener);
    if (gDirectSound) gDirectSound->SetCooperativeLevel(gMainWindow, DSSCL_NORMAL);
    ReleaseFully(gDirectSound);
}

// Voices and channels go while the device still exists; after ReleaseDirectSound there is nothing
// left to stop them on.
void CloseDirectSound() {
    if (gVoicePool) CloseSoundVoices();
    ReleaseDirectSound();
}

void InitSoundSystem() {
    if (!gDirectSound) return;
    ClearSoundListener();
    // Only both bits together mean that there are no sounds, and the budget is then left as it
    // was. The reduced bit alone selects the smaller budget.
    if ((gInstallationType & (kInstallReducedSounds | kInstallNoSounds)) ==
        (kInstallReducedSounds | kInstallNoSounds)) {
        ReportError(0, "Internal error", "Installation error: no sound files installed.\n");
    } else {
        gSoundBudget = (gInstallationType & kInstallReducedSounds) ? kReducedBudget : kFullBudget;
    }
    // Made once and kept over repeated calls. While it is null, the scheduler's checks of refill
    // state report nothing.
    if (!gStreamLock) {
        gStreamLock = new port::win32::CRITICAL_SECTION;
        port::win32::InitializeCriticalSection(gStreamLock);
    }
}

void ShutdownSoundSystem() {
    if (gStreamLock) {
        port::win32::DeleteCriticalSection(gStreamLock);
        delete gStreamLock;
        gStreamLock = nullptr;
    }
    UnloadSoundResources();
}

void OpenSoundVoices() {
    if (!gDirectSound || gVoicePool) return;
    OpenVoicePool();
    CreateSoundChannels();
}

void CloseSoundVoices() {
    if (!gVoicePool) return;
    // The voices close before the channels, because a voice may still hold a channel and
    // ReleaseChannel calls through that pointer.
    CloseVoicePool();
    DestroySoundChannels();
}

// The three results, 0, 4 and 8, are the lowest levels that select presets 0, 1 and 2 in
// SetSoundRealism.
void DefaultSoundRealism(uint8_t* level) {
    if (!level) return;
    *level = gPerformanceRating < 16 ? 0 : gPerformanceRating >= 96 ? 8 : 4;
}

void SetSoundRealism(int level) {
    int preset = level / 4;
    if (preset < 0) preset = 0;
    if (preset > 2) preset = 2;
    // A higher preset also divides the rating by less: a rating of 96 gives 0 + 1 + 5 = 6 voices
    // at preset 0 and 2 + 3 + 5 = 10 at preset 2.
    gVoicesHeard = static_cast<uint8_t>(preset + gPerformanceRating / (64 - 16 * preset) + 5);
    gAudibleRange = kRealismPresets[preset].range;
    gAudibleRangeInverse = 1.0f / gAudibleRange;
    gMinAudibleGain = kRealismPresets[preset].minGain;
    gNearSoundDistance = kRealismPresets[preset].nearDistance;
    // Ranks the voices again at once, so that the new limits do not wait for the next update.
    UpdateSoundVoices();
}

// --- Buffers

void SetDefault3DParameters(IDirectSound3DBuffer* buffer3D) {
    DS3DBUFFER p{};
    p.size = sizeof(DS3DBUFFER);
    // Two full-circle cones make the sound equally loud in all directions, so the orientation has
    // no effect.
    p.insideConeAngle = 360;
    p.outsideConeAngle = 360;
    p.coneOrientation = {0.0f, 0.0f, 1.0f};
    p.coneOutsideVolume = 0;
    // Beyond the largest audible range, 200, so DirectSound does not fade a sound that this code
    // still counts as audible.
    p.minDistance = 1000.0f;
    p.maxDistance = 100000.0f;
    p.mode = DS3DMODE_NORMAL;
    buffer3D->SetAllParameters(&p, DS3D_DEFERRED);
}

// Fills in the block size and byte rate of the caller's format, so callers may leave both 0. If
// the 3D interface cannot be had, the buffer is still returned and *out3D stays null.
IDirectSoundBuffer* CreateSoundBuffer(WAVEFORMATEX* format, uint32_t bytes, uint32_t flags,
                                      IDirectSound3DBuffer** out3D) {
    if (out3D) *out3D = nullptr;
    if (!gDirectSound || !format) return nullptr;
    format->blockAlign = static_cast<uint16_t>(format->channels * format->bitsPerSample / 8);
    format->avgBytesPerSec = format->samplesPerSec * format->blockAlign;
    DSBUFFERDESC desc{20, flags, bytes, 0, format};
    IDirectSoundBuffer* buffer = nullptr;
    if (Failed(gDirectSound->CreateSoundBuffer(&desc, &buffer, nullptr))) return nullptr;
    if ((flags & DSBCAPS_CTRL3D) && out3D) {
        void* b3 = nullptr;
        if (!Failed(buffer->QueryInterface(IID_IDirectSound3DBuffer, &b3))) {
            *out3D = static_cast<IDirectSound3DBuffer*>(b3);
            SetDefault3DParameters(*out3D);
        }
    }
    // Counts the size that the buffer reports, not the one asked for, so that ReleaseSoundBuffer
    // can take off the same figure.
    DSBCAPS caps{sizeof(DSBCAPS), 0, 0, 0, 0};
    if (!Failed(buffer->GetCaps(&caps))) {
        if (caps.flags & DSBCAPS_LOCSOFTWARE)
            gSoftwareSoundBytes += caps.bufferBytes;
        else
            gHardwareSoundBytes += caps.bufferBytes;
    }
    return buffer;
}

void ReleaseSoundBuffer(IDirectSoundBuffer* buffer, IDirectSound3DBuffer* buffer3D, int duplicate) {
    DSBCAPS caps{sizeof(DSBCAPS), 0, 0, 0, 0};
    // The size has to be read before the buffer is released. A duplicate shares the memory of its
    // original, so it is not taken off the totals.
    bool counted = buffer && !duplicate && !Failed(buffer->GetCaps(&caps));
    ReleaseFully(buffer3D);
    ReleaseFully(buffer);
    if (!counted) return;
    if (caps.flags & DSBCAPS_LOCSOFTWARE) {
        // The totals are unsigned, so no more is taken off than is there; otherwise they would
        // wrap round to a huge number.
        gSoftwareSoundBytes -=
            caps.bufferBytes < gSoftwareSoundBytes ? caps.bufferBytes : gSoftwareSoundBytes;
    } else {
        gHardwareSoundBytes -=
            caps.bufferBytes < gHardwareSoundBytes ? caps.bufferBytes : gHardwareSoundBytes;
        if (gDirectSound) {
            // Compact needs the priority level. It closes the gap that the freed buffer left in
            // the sound card's memory.
            gDirectSound->SetCooperativeLevel(gMainWindow, DSSCL_PRIORITY);
            gDirectSound->Compact();
            gDirectSound->SetCooperativeLevel(gMainWindow, DSSCL_NORMAL);
        }
    }
}

// --- Samples

SoundSample::SoundSample(uint32_t number, uint8_t variantChoice, uint8_t priorityWeight,
                         uint8_t sampleFlags, uint8_t limit, float volume)
    : SoundResource(number, variantChoice, priorityWeight, sampleFlags, limit, volume) {}

SoundSample::~SoundSample() {
    Unload();
    CloseWave();
}

void SoundSample::ReportFileError(const char* what) {
    // One message per sample, so a sound that is played often does not fill the error output.
    if (errorReported) return;
    errorReported = 1;
    std::fprintf(stderr, "Sound %u.wav: %s\n", static_cast<unsigned>(soundNumber), what);
}

void SoundSample::CloseWave() {
    if (waveFile) port::winmm::mmioClose(waveFile, 0);
    waveFile = nullptr;
}

// Success leaves the file open at the first byte of the sound data, with the format fields up to
// date. Failure leaves it closed. A file that is already open is rewound and its chunks are
// searched again.
int SoundSample::OpenWave(int report) {
    using namespace port::winmm;
    if (waveFile) {
        if (mmioSeek(waveFile, 0, SEEK_SET) != 0) {
            CloseWave();
            return 0;
        }
    } else {
        char name[32];
        std::snprintf(name, sizeof name, "%u.wav", static_cast<unsigned>(soundNumber));
        char path[kPathBufferSize];
        if (!MakePath(path, gRootDirectory.c_str(), "data\\sounds", name, nullptr)) return 0;
        waveFile = mmioOpen(path, nullptr, MMIO_READ | MMIO_ALLOCBUF);
        if (!waveFile) {
            if (report) ReportFileError("missing");
            return 0;
        }
    }
    const char* failure = nullptr;
    MMCKINFO riff{};
    riff.formType = RiffChunkId("WAVE");
    MMCKINFO chunk{};
    chunk.chunkId = RiffChunkId("fmt ");
    unsigned char raw[16];
    if (mmioDescend(waveFile, &riff, nullptr, MMIO_FINDRIFF) != 0) {
        failure = "truncated, or not a RIFF WAVE file";
    } else if (mmioDescend(waveFile, &chunk, &riff, MMIO_FINDCHUNK) != 0 || chunk.size < 16 ||
               mmioRead(waveFile, reinterpret_cast<char*>(raw), 16) != 16) {
        failure = "no complete \"fmt \" chunk";
    } else {
        // Wave fields are little-endian whatever the processor. The block size at offset 12 is not
        // read, since it follows from channels and bits.
        uint32_t tag = port::ReadLe16(raw);
        uint32_t fileChannels = port::ReadLe16(raw + 2);
        uint32_t rate = port::ReadLe32(raw + 4);
        uint32_t average = port::ReadLe32(raw + 8);
        uint32_t bits = port::ReadLe16(raw + 14);
        // The mixer takes PCM of 8 or 16 bits, mono or stereo, 100 to 100000 Hz.
        if (tag != WAVE_FORMAT_PCM) {
            failure = "not PCM";
        } else if ((bits != 8 && bits != 16) || (fileChannels != 1 && fileChannels != 2) ||
                   rate < 100 || rate > 100000) {
            failure = "a PCM format the mixer cannot take";
        } else {
            // A refill thread may reopen the file: fields change only when the file did,
            // so the game thread's readers never meet a write in passing.
            Update(frequency, static_cast<float>(rate));
            Update(avgBytesPerSec, average);
            Update(bitsPerSample, bits);
            Update(channels, static_cast<uint16_t>(fileChannels));
            // Leaves the format chunk, so the search for the data chunk goes on from its end.
            mmioAscend(waveFile, &chunk, 0);
            chunk.chunkId = RiffChunkId("data");
            // At least 1, since bits and channels were checked above; Load can therefore divide by
            // the same product.
            uint32_t block = fileChannels * bits / 8;
            if (mmioDescend(waveFile, &chunk, &riff, MMIO_FINDCHUNK) != 0) {
                failure = "no complete \"data\" chunk";
            } else if (chunk.size < 4 + block) {
                failure = "no sound data";
            } else {
                Update(dataStart, chunk.dataOffset);
                Update(dataLength, chunk.size - 4);
            }
        }
    }
    if (failure) {
        if (report) ReportFileError(failure);
        CloseWave();
        return 0;
    }
    return 1;
}

int SoundSample::Load() {
    if (!gDirectSound) return 0;
    if (loadedBuffer) return 1;
    StreamLockHold hold; // the wave file may be shared with a stream's refill thread
    if (!OpenWave()) return 0;
    // Streamed plays of the unloaded sample kept pitch control only; the loaded sample has
    // every control it was made with.
    flags = givenFlags;
    uint32_t bufferFlags = 0;
    // With a listener the buffer is placed in software, and so counts towards gSoftwareSoundBytes.
    if (gSoundListener) bufferFlags |= DSBCAPS_LOCSOFTWARE;
    if (flags & kSoundVolumeControl) bufferFlags |= DSBCAPS_CTRLVOLUME;
    if (flags & kSoundPitchControl) bufferFlags |= DSBCAPS_CTRLFREQUENCY;
    if (flags & kSoundPositional) {
        bufferFlags |= DSBCAPS_CTRLPAN;
        if (gSoundListener) bufferFlags |= DSBCAPS_CTRL3D;
    }
    WAVEFORMATEX format{
        port::winmm::WAVE_FORMAT_PCM,         channels, static_cast<uint32_t>(frequency), 0, 0,
        static_cast<uint16_t>(bitsPerSample), 0};
    uint32_t block = channels * bitsPerSample / 8;
    // Cuts off a broken last block: 1003 bytes of 16-bit stereo become 1000.
    uint32_t bytes = dataLength - dataLength % block;
    loadedBuffer = CreateSoundBuffer(&format, bytes, bufferFlags, &loaded3D);
    uint32_t position = 0;
    uint32_t remaining = bytes;
    uint32_t previous = 0;
    if (loadedBuffer &&
        FillSoundBuffer(this, loadedBuffer, 0, bytes, &position, &remaining, &previous)) {
        loadedBytes = bytes;
        CloseWave();
        return 1;
    }
    ReportFileError("could not be loaded");
    // The buffer may be null here if it could not be made, which the release accepts. It works on
    // copies of the pointers, so the members are cleared separately.
    ReleaseSoundBuffer(loadedBuffer, loaded3D, 0);
    loadedBuffer = nullptr;
    loaded3D = nullptr;
    loadedBytes = 0;
    CloseWave();
    return 0;
}

void SoundSample::Unload() {
    // The lock keeps a refill thread from reading the wave file while it is being closed.
    StreamLockHold hold;
    if (loadedBuffer) ReleaseSoundBuffer(loadedBuffer, loaded3D, 0);
    loadedBuffer = nullptr;
    loaded3D = nullptr;
    loadedBytes = 0;
    CloseWave();
}

Voice* SoundSample::Play(float volumeFactor, float pitchFactor, ListNode* source, int loop,
                         int owned) {
    return Play(nullptr, volumeFactor, pitchFactor, source, loop, owned);
}

// Gives null when the device is closed or no voice is free. The new voice is not sure to be heard:
// UpdateSoundVoices hands out the channels and may drop it.
SoundVoice* SoundSample::Play(SoundChannel* dedicated, float volumeFactor, float pitchFactor,
                              ListNode* source, int loop, int owned) {
    if (!gDirectSound || !gFreeVoices.head) return nullptr;
    SoundVoice* voice = AsSoundVoice(gFreeVoices.head);
    voice->Reset();
    voice->resource = this;
    // An unloaded sample with pitch control loses its volume and position flags, so the tests
    // below skip its volume and ComputeAudibility applies no distance. Load puts the flags back.
    if (!loadedBuffer) {
        if (flags & kSoundPitchControl) flags = kSoundPitchControl;
        Update(soundNumber, ChooseVariant(soundNumber, 128));
    }
    dedicatedChannel = dedicated;
    // The count covers voices that hold a channel, so plays made since the last update are not in
    // it yet.
    if (playingCount >= voiceLimit) StopSampleVoice(this);
    if (flags & kSoundVolumeControl) voice->volume = baseVolume * volumeFactor;
    if (flags & kSoundPitchControl) voice->pitch = pitchFactor;
    voice->loop = loop ? 1 : 0;
    voice->positionSource = source;
    voice->owned = (dedicated || owned) ? 1 : 0;
    // A voice that is not owned keeps this position and velocity; ComputeAudibility asks the
    // source again only for owned voices.
    if (source) {
        source->GetPosition(&voice->position);
        source->GetVelocity(&voice->velocity);
    }
    voice->Start();
    return voice;
}

// Stops at most one voice, the first in list order. If every voice of the sample is owned, none
// stops and Play goes past the limit.
void StopSampleVoice(SoundSample* sample) {
    for (ListNode* n = gActiveVoices.head; n; n = n->next) {
        Voice* v = AsVoice(n);
        if (v->resource == sample && !v->owned) {
            v->Stop();
            return;
        }
    }
}

// --- Voices

SoundVoice::~SoundVoice() {
    Stop();
}

void SoundVoice::ReleaseChannel() {
    // A second call finds no channel and returns, so playingCount goes down once for each channel
    // held.
    if (!channel) return;
    SoundSample* sample = Sample();
    if (sample && sample->playingCount > 0) --sample->playingCount;
    channel->Release();
    channel = nullptr;
}

int SoundVoice::IsFinished() {
    if (state == kVoiceActive) return 0;
    // Asking has a side effect: a voice that has ended is stopped here.
    if (state == kVoiceEnded) Stop();
    return 1;
}

void SoundVoice::ComputeAudibility() {
    SoundSample* sample = Sample();
    // Zero audibility keeps a paused voice from taking one of the heard places.
    if (pauseMark) {
        distance = gain = audibility = 0.0f;
        return;
    }
    if (!positionSource || !(sample->flags & kSoundPositional)) {
        distance = 0.0f;
        gain = volume;
    } else {
        if (owned) {
            positionSource->GetPosition(&position);
            positionSource->GetVelocity(&velocity);
        }
        distance = Vec3Distance(position, gListenerPosition);
        // Fades in a straight line: at distance 25 of a range of 100, a volume of 1 gives a gain
        // of 0.75.
        gain = distance < gAudibleRange ? (1.0f - distance * gAudibleRangeInverse) * volume : 0.0f;
    }
    // Adding 1 lets priority 0 still rank by its gain. Priority 3 at gain 0.75 scores 4 * 0.5625 =
    // 2.25.
    audibility =
        gain < gMinAudibleGain ? 0.0f : static_cast<float>(sample->priority + 1) * gain * gain;
}

void SetSoundListener(const Vec3& position, const Vec3& front, const Vec3& top, const Vec3& side,
                      const Vec3& velocity) {
    // Stored even without a listener object, because ComputeAudibility measures distance from the
    // position.
    gListenerPosition = position;
    gListenerFront = front;
    gListenerTop = top;
    gListenerSide = side;
    gListenerVelocity = velocity;
    if (!gSoundListener) return;
    // DirectSound's z axis points the other way, so z is negated in the position, both orientation
    // vectors and the velocity alike.
    gSoundListener->SetPosition(position.x, position.y, -position.z, DS3D_DEFERRED);
    gSoundListener->SetOrientation(front.x, front.y, -front.z, top.x, top.y, -top.z, DS3D_DEFERRED);
    gSoundListener->SetVelocity(velocity.x, velocity.y, -velocity.z, DS3D_DEFERRED);
}

int SoundVolumeStep(float level) {
    if (level < 0.0f) level = 0.0f;
    if (level > 1.0f) level = 1.0f;
    // Gives an index within kSoundVolumeSteps: a level of 0.52 becomes 10.4 and then step 10.
    int step = FloatToNearestInt(level * 20.0f);
    return step < 0 ? 0 : step > 20 ? 20 : step;
}

// --- Scheduler

namespace {

// A failed refill ended the channel's thread: its buffer would only repeat what it holds.
bool RefillFailed(SoundChannel* c) {
    if (!gStreamLock) return false;
    port::win32::EnterCriticalSection(gStreamLock);
    bool failed = c->refillFailed != 0;
    port::win32::LeaveCriticalSection(gStreamLock);
    return failed;
}

// A voice whose sound has ended: not paused, not looping, and its channel stopped; or a
// stream, looping ones too, whose refill failed.
bool HasEnded(SoundVoice* v) {
    // A voice without a channel is still waiting for one, so it does not count as ended.
    if (!v->channel) return false;
    SoundChannel* c = v->channel;
    if (RefillFailed(c)) return true;
    if (v->pauseMark || v->loop) return false;
    DWORD status = 0;
    if (!c->buffer || Failed(c->buffer->GetStatus(&status))) return true;
    if (status & (DSBSTATUS_PLAYING | DSBSTATUS_LOOPING)) {
        if (!gStreamLock) return false;
        port::win32::EnterCriticalSection(gStreamLock);
        // The buffer still plays, but data is left and no thread is there to bring it, so the
        // sound would only repeat.
        bool starved = c->bytesRemaining > 0 && !c->refillThread;
        port::win32::LeaveCriticalSection(gStreamLock);
        return starved;
    }
    return true;
}

// Reports, on the game thread, a refill that failed on its thread.
void ReportRefillFailure(SoundVoice* v) {
    SoundChannel* c = v->channel;
    if (!c || !gStreamLock) return;
    // Read and cleared under one lock, so a failure is reported once; the printing waits until the
    // lock is free.
    port::win32::EnterCriticalSection(gStreamLock);
    bool failed = c->refillFailed != 0;
    c->refillFailed = 0;
    port::win32::LeaveCriticalSection(gStreamLock);
    if (failed) v->Sample()->ReportFileError("streaming failed");
}

void SetChannelVolume(SoundChannel* c, float gain) {
    int32_t volume = kSoundVolumeSteps[SoundVolumeStep(gSoundVolume * gain)];
    // The device is called only when the step changes. A sound volume of 0.5 and a gain of 0.8
    // make 0.4, step 8, which is -2644.
    if (volume != c->currentVolume && c->buffer) {
        c->buffer->SetVolume(volume);
        c->currentVolume = volume;
    }
}

} // namespace

void UpdateSoundVoices() {
    // 1. Retire the finished voices at the head.
    while (gActiveVoices.head && HasEnded(AsSoundVoice(gActiveVoices.head))) {
        // Comes before Finish because it reads the failure from the voice's channel. The loop
        // relies on Finish taking the voice off the list.
        ReportRefillFailure(AsSoundVoice(gActiveVoices.head));
        AsVoice(gActiveVoices.head)->Finish();
    }
    // 2. Audibility, and a stable insertion sort, loudest first.
    ListNode* n = gActiveVoices.head;
    while (n) {
        SoundVoice* v = AsSoundVoice(n);
        // Taken first, because finishing or moving the voice changes its links.
        ListNode* following = n->next;
        if (HasEnded(v)) {
            ReportRefillFailure(v);
            v->Finish();
            n = following;
            continue;
        }
        v->ComputeAudibility();
        ListNode* before = v->previous;
        // Passes only voices that are strictly quieter, so equal ones keep their order. With 5, 2,
        // 3 the 3 passes the 2 and lands after the 5; a null stop means the front of the list.
        while (before && AsSoundVoice(before)->audibility < v->audibility)
            before = before->previous;
        if (before != v->previous) {
            gActiveVoices.Remove(v);
            gActiveVoices.InsertAfter(v, before);
        }
        n = following;
    }
    // 3. and 4. The most audible voices sound; the others lose out.
    int heard = 0;
    n = gActiveVoices.head;
    while (n) {
        SoundVoice* v = AsSoundVoice(n);
        ListNode* following = n->next;
        // A one-shot sound that loses its place is gone for good. A looping one stays in the list
        // with its channel stopped, and plays again when it ranks high enough.
        if (heard >= gVoicesHeard || v->audibility <= 0.0f) {
            if (!v->loop)
                v->Finish();
            else if (v->channel)
                v->channel->Stop();
            n = following;
            continue;
        }
        // Counted before a channel is found, so a voice that fails to start still uses up a place
        // in this update.
        ++heard;
        SoundSample* sample = v->Sample();
        if (!v->channel) {
            SoundChannel* c = TakeSoundChannel(sample);
            if (!c || !c->Start(v)) {
                // The voice does not hold this channel yet, so ReleaseChannel could not give it
                // back.
                if (c) c->Release();
                v->Finish();
                n = following;
                continue;
            }
            // Goes up together with setting the voice's channel, since ReleaseChannel lowers it
            // only for a voice that has one.
            ++sample->playingCount;
            v->channel = c;
        }
        SoundChannel* c = v->channel;
        // Pitch, place and volume are set before Play, so a new sound does not start with the
        // values of the channel's last one.
        c->SetPitch(v->pitch, sample->frequency);
        c->SetPosition(v->position, v->velocity, v->distance);
        SetChannelVolume(c, v->gain);
        if (!c->Play()) v->Finish();
        n = following;
    }
    // 6. Commit the deferred 3D settings of this frame. Below realism 8 too: the channels
    // turn 3D processing off (deferred), and a buffer placed in 3D at realism 8 would
    // otherwise keep its old place after the setting is lowered.
    if (gSoundListener) gSoundListener->CommitDeferredSettings();
}
