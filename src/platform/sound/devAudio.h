// platform/sound: sound resources, voices, channels and streaming, disc music, movies.
//
// The DirectSound half of the audio layer: the sound device with its primary buffer and
// 3D listener, samples loaded from numbered WAVE files, voices from the pool, and the
// per-frame voice scheduler that gives the most audible voices a channel.
#pragma once

#include "platform/sound/rAudio.h"
#include "port/dsound/dsound.h"
#include "port/winmm/riff.h"

#include <cstdint>

class SoundChannel;
class SoundVoice;

extern port::dsound::IDirectSound* gDirectSound;
extern port::dsound::IDirectSound3DListener* gSoundListener;
extern port::dsound::DSCAPS gSoundCaps;
extern uint32_t gSpeakerConfig;
// Bytes of sound buffers in system memory and on the card.
extern uint32_t gSoftwareSoundBytes;
extern uint32_t gHardwareSoundBytes;
// Bytes of system-memory buffers the streaming channels may fill.
extern uint32_t gSoundBudget;

// The listener as last placed (world coordinates, z up).
extern Vec3 gListenerPosition;
extern Vec3 gListenerFront;
extern Vec3 gListenerTop;
extern Vec3 gListenerSide;
extern Vec3 gListenerVelocity;

// Realism presets (SetSoundRealism).
extern uint8_t gVoicesHeard;
extern float gAudibleRange;
extern float gAudibleRangeInverse;
extern float gMinAudibleGain;
extern float gNearSoundDistance;

// Volume and pan steps in hundredths of a decibel: 0 is silence, 20 full volume.
inline constexpr int kSoundVolumeStepCount = 21;
extern const int32_t kSoundVolumeSteps[kSoundVolumeStepCount];

class SoundSample : public SoundResource {
public:
    SoundSample(uint32_t soundNumber, uint8_t variantChoice, uint8_t priority, uint8_t flags,
                uint8_t voiceLimit, float baseVolume);
    ~SoundSample() override;

    int Load() override;
    void Unload() override;
    Voice* Play(float volumeFactor, float pitchFactor, ListNode* positionSource, int loop,
                int owned) override;
    SoundVoice* Play(SoundChannel* dedicated, float volumeFactor, float pitchFactor,
                     ListNode* positionSource, int loop, int owned);

    // Opens (or rewinds) "%u.wav" and reads its format and data chunk; 0 on any failure,
    // reported once per sample unless `report` is 0 (refill threads report nothing).
    int OpenWave(int report = 1);
    void CloseWave();
    // Reports a failure of this sample's file once.
    void ReportFileError(const char* what);

    port::winmm::HMMIO waveFile = nullptr;
    uint32_t dataStart = 0;
    uint32_t dataLength = 0;
    port::dsound::IDirectSoundBuffer* loadedBuffer = nullptr;
    uint32_t loadedBytes = 0;
    port::dsound::IDirectSound3DBuffer* loaded3D = nullptr;
    SoundChannel* dedicatedChannel = nullptr;
    uint32_t avgBytesPerSec = 0;
    float frequency = 22050.0f;
    uint32_t bitsPerSample = 16;
    uint16_t channels = 1;     // of the file, so streams can be converted
    uint8_t errorReported = 0; // a file failure was reported
};

class SoundVoice : public Voice {
public:
    ~SoundVoice() override;
    void ReleaseChannel() override;

    // 0 while active; an ended voice is freed and gives 1; a free voice gives 1.
    int IsFinished();
    void ComputeAudibility();
    SoundSample* Sample() const { return static_cast<SoundSample*>(resource); }

    float distance = 0.0f;
    float gain = 0.0f;
    float audibility = 0.0f;
    SoundChannel* channel = nullptr;
};

int OpenDirectSound();
void ReleaseDirectSound();
void CloseDirectSound();
void InitSoundSystem();
void ShutdownSoundSystem();
void OpenSoundVoices();
void CloseSoundVoices();
void DefaultSoundRealism(uint8_t* level);
void SetSoundRealism(int level);
void SetSoundListener(const Vec3& position, const Vec3& front, const Vec3& top, const Vec3& side,
                      const Vec3& velocity);
void UpdateSoundVoices();

// Makes a buffer (format completed here) and, with 3D control, its 3D interface with the
// game's default 3D parameters; counts its bytes. Null on failure.
port::dsound::IDirectSoundBuffer* CreateSoundBuffer(port::winmm::WAVEFORMATEX* format,
                                                    uint32_t bytes, uint32_t flags,
                                                    port::dsound::IDirectSound3DBuffer** out3D);
// Sets the default 3D parameters, deferred.
void SetDefault3DParameters(port::dsound::IDirectSound3DBuffer* buffer3D);
void ReleaseSoundBuffer(port::dsound::IDirectSoundBuffer* buffer,
                        port::dsound::IDirectSound3DBuffer* buffer3D, int duplicate);
// Stops the first active voice of the sample that no owner keeps.
void StopSampleVoice(SoundSample* sample);
// Volume step (0..20) of a level 0..1, rounded to the nearest step.
int SoundVolumeStep(float level);
