// Inside of the DirectSound stand-in: buffer states, the listener and the mixer.
#pragma once

#include "port/dsound/dsound.h"

#include <mutex>
#include <string>

namespace port::dsound {

struct Params3D {
    D3DVECTOR position{0.0f, 0.0f, 0.0f};
    D3DVECTOR velocity{0.0f, 0.0f, 0.0f};
    float minDistance = 1.0f;
    float maxDistance = 1.0e9f;
    DWORD mode = DS3DMODE_NORMAL;
};

struct ListenerParams {
    D3DVECTOR position{0.0f, 0.0f, 0.0f};
    D3DVECTOR velocity{0.0f, 0.0f, 0.0f};
    D3DVECTOR front{0.0f, 0.0f, 1.0f};
    D3DVECTOR top{0.0f, 1.0f, 0.0f};
    float distanceFactor = 1.0f;
    float dopplerFactor = 1.0f;
    float rolloffFactor = 1.0f;
};

struct BufferState {
    bool primary = false;
    DWORD flags = 0;
    WAVEFORMATEX format{};
    std::shared_ptr<std::vector<std::uint8_t>> data; // shared by duplicates
    bool playing = false;
    bool looping = false;
    bool lost = false;
    std::uint64_t position = 0; // frames, 32.32 fixed point
    LONG volume = 0;
    LONG pan = 0;
    DWORD frequency = 0; // 0: the format's rate
    Params3D pending3D;
    Params3D current3D;

    DWORD FrameCount() const {
        return format.blockAlign ? static_cast<DWORD>(data->size() / format.blockAlign) : 0;
    }
};

struct Mixer {
    std::mutex lock;
    bool open = false;
    bool headless = false;
    bool noDevice = false;
    std::uint32_t device = 0; // SDL audio device id, 0 when none
    WAVEFORMATEX output{};
    std::vector<std::shared_ptr<BufferState>> buffers; // live secondary buffers
    ListenerParams pendingListener;
    ListenerParams listener;
    bool listenerMade = false;
    // Headless: frames rendered since the clock base.
    bool clockStarted = false;
    DWORD clockBase = 0;
    std::uint64_t framesRendered = 0;
    bool capturing = false;
    std::vector<std::int16_t> capture;
    std::vector<float> accumulator;
    std::vector<std::int16_t> scratch;
    // VESKER_SOUND_CAPTURE: everything the mixer plays, kept across device reopenings and
    // written as a wave file whenever the device closes.
    std::string recordPath;
    std::vector<std::int16_t> recorded;
    DWORD recordRate = 0;
    DWORD recordChannels = 0;
    bool recordFormatChanged = false;
};

Mixer& TheMixer();

// With the mixer locked: mixes frames of output, advancing every cursor.
void MixLocked(Mixer& mixer, std::int16_t* out, DWORD frames);
// With the mixer locked: adds mixed frames to the capture file's samples.
void RecordMixedLocked(Mixer& mixer, const std::int16_t* samples, size_t count);
// With the mixer locked, headless: renders what the clock says has played since the last
// call.
void CatchUpLocked(Mixer& mixer);

// The output device (output.cpp): opens or reopens SDL audio in the mixer's output format.
bool OpenOutput(Mixer& mixer);
void CloseOutput(Mixer& mixer);

} // namespace port::dsound
