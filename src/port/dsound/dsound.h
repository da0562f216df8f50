// DirectSound stand-in: a software mixer of our own. Secondary buffers are rings of PCM
// data (8 or 16 bits, mono or stereo) with a play cursor that advances as the mixer
// consumes them; volume in hundredths of a decibel, pan, frequency, duplicates that share
// one sample, 3D buffers and a listener with deferred settings. The mix goes to an SDL
// audio device; headless (VESKER_HEADLESS=1) it is rendered into memory as the
// millisecond clock advances (the test clock in tests), so the same calls at the same
// clock times give the same samples. Without a device every call fails.
#pragma once

#include "port/win32/com.h"
#include "port/win32/types.h"
#include "port/winmm/waveFormat.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace port::dsound {

using win32::BOOL;
using win32::DWORD;
using win32::HWND;
using win32::LONG;
using winmm::WAVEFORMATEX;

using win32::Failed;
using win32::GUID;
using win32::HRESULT;
using win32::Unknown;

inline constexpr HRESULT DS_OK = 0;
inline constexpr HRESULT DSERR_GENERIC = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT DSERR_INVALIDPARAM = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT DSERR_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT DSERR_UNSUPPORTED = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT DSERR_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT DSERR_ALLOCATED = static_cast<HRESULT>(0x8878000Au);
inline constexpr HRESULT DSERR_CONTROLUNAVAIL = static_cast<HRESULT>(0x8878001Eu);
inline constexpr HRESULT DSERR_INVALIDCALL = static_cast<HRESULT>(0x88780032u);
inline constexpr HRESULT DSERR_PRIOLEVELNEEDED = static_cast<HRESULT>(0x88780046u);
inline constexpr HRESULT DSERR_BADFORMAT = static_cast<HRESULT>(0x88780064u);
inline constexpr HRESULT DSERR_NODRIVER = static_cast<HRESULT>(0x88780078u);
inline constexpr HRESULT DSERR_BUFFERLOST = static_cast<HRESULT>(0x88780096u);

inline constexpr DWORD DSSCL_NORMAL = 1;
inline constexpr DWORD DSSCL_PRIORITY = 2;

inline constexpr DWORD DSCAPS_PRIMARYMONO = 0x1;
inline constexpr DWORD DSCAPS_PRIMARYSTEREO = 0x2;
inline constexpr DWORD DSCAPS_PRIMARY8BIT = 0x4;
inline constexpr DWORD DSCAPS_PRIMARY16BIT = 0x8;

inline constexpr DWORD DSBCAPS_PRIMARYBUFFER = 0x1;
inline constexpr DWORD DSBCAPS_STATIC = 0x2;
inline constexpr DWORD DSBCAPS_LOCHARDWARE = 0x4;
inline constexpr DWORD DSBCAPS_LOCSOFTWARE = 0x8;
inline constexpr DWORD DSBCAPS_CTRL3D = 0x10;
inline constexpr DWORD DSBCAPS_CTRLFREQUENCY = 0x20;
inline constexpr DWORD DSBCAPS_CTRLPAN = 0x40;
inline constexpr DWORD DSBCAPS_CTRLVOLUME = 0x80;

inline constexpr DWORD DSBPLAY_LOOPING = 0x1;
inline constexpr DWORD DSBSTATUS_PLAYING = 0x1;
inline constexpr DWORD DSBSTATUS_BUFFERLOST = 0x2;
inline constexpr DWORD DSBSTATUS_LOOPING = 0x4;

inline constexpr LONG DSBVOLUME_MIN = -10000;
inline constexpr LONG DSBVOLUME_MAX = 0;
inline constexpr LONG DSBPAN_LEFT = -10000;
inline constexpr LONG DSBPAN_RIGHT = 10000;
inline constexpr DWORD DSBFREQUENCY_ORIGINAL = 0;
inline constexpr DWORD DSBFREQUENCY_MIN = 100;
inline constexpr DWORD DSBFREQUENCY_MAX = 100000;

inline constexpr DWORD DS3D_IMMEDIATE = 0;
inline constexpr DWORD DS3D_DEFERRED = 1;
inline constexpr DWORD DS3DMODE_NORMAL = 0;
inline constexpr DWORD DS3DMODE_HEADRELATIVE = 1;
inline constexpr DWORD DS3DMODE_DISABLE = 2;

inline constexpr DWORD DSSPEAKER_STEREO = 4;

// Interfaces that QueryInterface hands out.
enum REFIID { IID_IDirectSound3DListener = 1, IID_IDirectSound3DBuffer = 2 };

struct D3DVECTOR {
    float x, y, z;
};

// Device capabilities (the record is 96 bytes: size, flags and fields the game ignores).
struct DSCAPS {
    DWORD size;
    DWORD flags;
    DWORD other[22];
};

struct DSBCAPS {
    DWORD size;
    DWORD flags;
    DWORD bufferBytes;
    DWORD unlockTransferRate;
    DWORD playCpuOverhead;
};

struct DSBUFFERDESC {
    DWORD size;
    DWORD flags;
    DWORD bufferBytes;
    DWORD reserved;
    WAVEFORMATEX* format;
};

struct DS3DBUFFER {
    DWORD size;
    D3DVECTOR position;
    D3DVECTOR velocity;
    DWORD insideConeAngle;
    DWORD outsideConeAngle;
    D3DVECTOR coneOrientation;
    LONG coneOutsideVolume;
    float minDistance;
    float maxDistance;
    DWORD mode;
};

struct BufferState;
struct ListenerState;

class IDirectSound3DBuffer : public Unknown {
public:
    HRESULT SetPosition(float x, float y, float z, DWORD apply);
    HRESULT SetVelocity(float x, float y, float z, DWORD apply);
    HRESULT SetMode(DWORD mode, DWORD apply);
    HRESULT SetMinDistance(float distance, DWORD apply);
    HRESULT SetMaxDistance(float distance, DWORD apply);
    HRESULT SetAllParameters(const DS3DBUFFER* parameters, DWORD apply);
    HRESULT GetAllParameters(DS3DBUFFER* parameters); // the settings in effect

private:
    friend class IDirectSoundBuffer;
    explicit IDirectSound3DBuffer(std::shared_ptr<BufferState> state);
    std::shared_ptr<BufferState> state_;
};

class IDirectSound3DListener : public Unknown {
public:
    HRESULT SetPosition(float x, float y, float z, DWORD apply);
    HRESULT SetVelocity(float x, float y, float z, DWORD apply);
    HRESULT SetOrientation(float frontX, float frontY, float frontZ, float topX, float topY,
                           float topZ, DWORD apply);
    HRESULT SetDistanceFactor(float factor, DWORD apply);
    HRESULT SetDopplerFactor(float factor, DWORD apply);
    HRESULT SetRolloffFactor(float factor, DWORD apply);
    // Puts every deferred listener and buffer setting in effect at once.
    HRESULT CommitDeferredSettings();

private:
    friend class IDirectSoundBuffer;
    IDirectSound3DListener() = default;
    ~IDirectSound3DListener() override;
};

class IDirectSoundBuffer : public Unknown {
public:
    HRESULT QueryInterface(REFIID iid, void** object);
    HRESULT GetCaps(DSBCAPS* caps);
    HRESULT SetFormat(const WAVEFORMATEX* format); // primary buffer: the output format
    HRESULT GetFormat(WAVEFORMATEX* format);
    // One or two regions of the ring (two when it wraps); write, then Unlock with them.
    HRESULT Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2,
                 DWORD* bytes2, DWORD flags);
    HRESULT Unlock(void* part1, DWORD bytes1, void* part2, DWORD bytes2);
    HRESULT Play(DWORD reserved, DWORD priority, DWORD flags);
    HRESULT Stop();
    HRESULT GetStatus(DWORD* status);
    HRESULT GetCurrentPosition(DWORD* playCursor, DWORD* writeCursor);
    HRESULT SetCurrentPosition(DWORD position);
    HRESULT SetVolume(LONG volume);
    HRESULT GetVolume(LONG* volume);
    HRESULT SetPan(LONG pan);
    HRESULT GetPan(LONG* pan);
    HRESULT SetFrequency(DWORD frequency);
    HRESULT GetFrequency(DWORD* frequency);
    HRESULT Restore();

private:
    friend class IDirectSound;
    explicit IDirectSoundBuffer(std::shared_ptr<BufferState> state);
    ~IDirectSoundBuffer() override;
    std::shared_ptr<BufferState> state_;
    std::vector<std::uint8_t> lockCopy_; // the locked region, copied in at Unlock
    DWORD lockOffset_ = 0;
    bool locked_ = false;
};

class IDirectSound : public Unknown {
public:
    HRESULT GetCaps(DSCAPS* caps);
    HRESULT SetCooperativeLevel(HWND window, DWORD level);
    HRESULT CreateSoundBuffer(const DSBUFFERDESC* description, IDirectSoundBuffer** buffer,
                              void* outer);
    HRESULT DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** duplicate);
    HRESULT GetSpeakerConfig(DWORD* config);
    HRESULT SetSpeakerConfig(DWORD config);
    HRESULT Compact();

private:
    friend HRESULT DirectSoundCreate(const GUID*, IDirectSound**, void*);
    IDirectSound() = default;
    ~IDirectSound() override;
    DWORD level_ = 0;
    DWORD speakers_ = DSSPEAKER_STEREO;
};

// Opens the mixer and its output. DSERR_NODRIVER without a device (no audio output, the
// "no device" mode, or a device GUID that names no known device); one device at a time.
HRESULT DirectSoundCreate(const GUID* device, IDirectSound** object, void* outer);

// --- Test and benchmark hooks.

// Switches the "no device" mode: DirectSoundCreate then fails (VESKER_SOUND=none does the
// same at start).
void SetNoSoundDevice(bool none);

// Mixes `frames` output frames (interleaved 16-bit, channels of the primary format) and
// advances every play cursor by as much; independent of the clock.
void RenderMix(std::int16_t* out, DWORD frames);
// Headless only: keep what the clock-driven mixing renders, until TakeCapture.
void StartCapture();
std::vector<std::int16_t> TakeCapture();
// The output format in effect (rate, channels).
DWORD OutputRate();
DWORD OutputChannels();
// Marks every buffer lost, as when another program takes the device.
void LoseAllBuffers();

} // namespace port::dsound
