// Sound channels: one buffer that plays one voice at a time. Loaded samples play on a
// duplicate of their buffer through a buffer-less channel; samples that are not loaded
// stream from their wave file through a 1.5-second buffer that a refill thread of its own
// tops up every 500 ms; dedicated channels serve one user (the announcer).
#pragma once

#include "platform/core/intrusiveList.h"
#include "platform/sound/devAudio.h"
#include "port/win32/sync.h"

#include <cstdint>

// Streaming buffers: 8-bit mono at 22050 Hz, 1.5 seconds.
inline constexpr uint32_t kStreamRate = 22050;
inline constexpr uint32_t kStreamBufferBytes = 33075;
inline constexpr uint32_t kRefillPeriodMs = 500;

class SoundChannel {
public:
    void Reset();
    SoundChannel* Start(SoundVoice* voice);
    int Play();
    void Stop();
    void Release();
    void SetPitch(float pitch, float baseFrequency);
    void SetPosition(const Vec3& position, const Vec3& velocity, float distance);
    int StartRefillThread();
    // Milliseconds between refill passes at the buffer's current frequency (at most 500).
    uint32_t RefillPeriod() const;
    // One pass of the refill thread (under gStreamLock): 0 when the thread should end.
    int RefillPass();
    // Whether the buffer holds the whole of `sample` from its start.
    int HoldsWholeSample(const SoundSample* sample) const;

    SoundChannel* next = nullptr;
    SoundChannel* previous = nullptr;
    port::dsound::IDirectSoundBuffer* buffer = nullptr;
    port::dsound::IDirectSound3DBuffer* buffer3D = nullptr;
    uint32_t bufferBytes = 0;
    SoundVoice* voice = nullptr;
    SoundSample* sample = nullptr;
    int32_t currentVolume = 0;
    float lastPitch = 1.0f;
    int32_t currentPan = 0;
    uint32_t previousFilePosition = 0;
    uint32_t filePosition = 0;
    uint32_t bytesRemaining = 0;
    uint32_t lastPlayCursor = 0;
    port::win32::HANDLE refillThread = nullptr;
    port::win32::HANDLE stopEvent = nullptr;
    int32_t playing = 0;
    int32_t dedicated = 0;
    int32_t streaming = 0; // one of the pool's streaming channels (its buffer stays)
    // Kept under gStreamLock for the refill thread, which reads no voice.
    uint8_t looping = 0;
    uint8_t wholeSound = 0;      // the buffer holds the whole sound from offset 0
    uint8_t refillFailed = 0;    // a refill failed: reported by the game thread
    uint8_t dataEnded = 0;       // one-shot stream: 1 the last byte is in the buffer, 2 playing out
    uint32_t bytesToDataEnd = 0; // cursor travel left until the last byte has played
};

using SoundChannelList = IntrusiveList<SoundChannel>;

extern SoundChannelList gBufferlessChannels;
extern SoundChannelList gStreamChannels;
extern SoundChannelList gDedicatedChannels;
extern port::win32::CRITICAL_SECTION* gStreamLock;

// Holds gStreamLock (when the sound system has made it) for a scope.
class StreamLockHold {
public:
    StreamLockHold();
    ~StreamLockHold();
    StreamLockHold(const StreamLockHold&) = delete;
    StreamLockHold& operator=(const StreamLockHold&) = delete;
};

void CreateSoundChannels();
void DestroySoundChannels();
SoundChannel* CreateSoundChannel(uint32_t rate, uint32_t bitsPerSample);
SoundChannel* TakeSoundChannel(SoundSample* sample);
// Fills `bytes` of the buffer from `offset` (wrapping) with the sample's data from the
// file position, converted to the buffer's format; silence past the data. 1 on success.
int FillSoundBuffer(SoundSample* sample, port::dsound::IDirectSoundBuffer* buffer, uint32_t offset,
                    uint32_t bytes, uint32_t* filePosition, uint32_t* bytesRemaining,
                    uint32_t* previousPosition);
port::dsound::IDirectSoundBuffer* DuplicateSoundBuffer(port::dsound::IDirectSoundBuffer* loaded,
                                                       port::dsound::IDirectSound3DBuffer* loaded3D,
                                                       port::dsound::IDirectSound3DBuffer** out3D);
