/*
 * Plays disc tracks through an MCI CD-audio device and sets their loudness through the auxiliary
 * device that reports itself as CD audio. CdOpen has to succeed first: while gCdDevice is kCdNone,
 * commands and status queries return 0 without reaching MCI. A monitor thread polls CdGetStatus
 * and calls PlayNextMusic when playing has turned into stopped. Starting, pausing, resuming and
 * closing share gCdLock with that check, so the monitor does not act on a change that is only half
 * made.
 */
#include "platform/sound/devMusic.h"

#include "platform/core/devFile.h"
#include "platform/core/floatMath.h"
#include "platform/core/settings.h"
#include "platform/shell/main.h"
#include "platform/sound/song.h"
#include "port/win32/thread.h"
#include "port/winmm/cdAudio.h"

using namespace port::winmm;
using namespace port::win32;

uint32_t gCdDevice = kCdNone;
uint32_t gCdAuxDevice = kCdNone;
uint32_t gCdSavedAuxVolume = 0;
int32_t gCdPaused = 0;
uint32_t gCdTrack = 0;
HANDLE gCdMonitorEvent = nullptr;
HANDLE gCdMonitorThread = nullptr;
CRITICAL_SECTION* gCdLock = nullptr;

namespace {

constexpr DWORD kMonitorFirstWaitMs = 15000;
constexpr DWORD kMonitorPollMs = 1000;
constexpr DWORD kMonitorSettleMs = 500;

// Holds gCdLock (while the monitor exists) for a scope.
class CdLockHold {
public:
    // The pointer is kept from construction, so the leave matches the enter; without a lock both
    // do nothing. Holds may nest on one thread, as when CdResume calls CdPlayTrack.
    CdLockHold() : lock_(gCdLock) {
        if (lock_) EnterCriticalSection(lock_);
    }
    ~CdLockHold() {
        if (lock_) LeaveCriticalSection(lock_);
    }
    CdLockHold(const CdLockHold&) = delete;
    CdLockHold& operator=(const CdLockHold&) = delete;

private:
    CRITICAL_SECTION* lock_;
};

void SetAuxVolume(float level) {
    if (gCdAuxDevice == kCdNone) return;
    DWORD v = static_cast<DWORD>(FloatToNearestInt(level * 65535.0f)) & 0xFFFF;
    auxSetVolume(gCdAuxDevice, v | (v << 16));
}

DWORD CdMonitorThread(void*) {
    // Each wait in this thread is on the stop event, so it serves as a sleep that closing can cut
    // short. The event resets itself, but one signal is enough because any wait that receives it
    // ends the thread.
    if (WaitForSingleObject(gCdMonitorEvent, kMonitorFirstWaitMs) == WAIT_OBJECT_0) return 0;
    CdStatus previous = kCdNoDisc;
    for (;;) {
        DWORD wait = kMonitorPollMs;
        // The settle time passes outside the lock, so that the game thread's music calls do
        // not wait for it (on a stepped clock they could not go on at all), and on the stop
        // event, so that closing never waits for it: the closing thread may be the one that
        // moves a stepped clock.
        if (WaitForSingleObject(gCdMonitorEvent, kMonitorSettleMs) == WAIT_OBJECT_0) return 0;
        {
            CdLockHold hold;
            CdStatus status = CdGetStatus();
            // Only a direct change from playing to stopped counts as the end of a track. A disc
            // that was never started, or one paused through CdPause, does not set off the next
            // track.
            if (previous == kCdPlaying && status == kCdStopped) {
                PlayNextMusic();
                wait = kMonitorFirstWaitMs;
            }
            // Holds the status read before PlayNextMusic ran, so after a start it is kCdStopped,
            // and playing must be seen again before another track can follow.
            previous = status;
        }
        if (WaitForSingleObject(gCdMonitorEvent, wait) == WAIT_OBJECT_0) return 0;
    }
}

// Also cleans up after a partly failed start in CdOpen, so each piece is tested. The caller must
// not hold gCdLock: the thread may need it to reach its next wait, and the join here has no time
// limit. The event and the lock go only after the thread has ended, since it uses both.
void EndMonitor() {
    if (gCdMonitorThread) {
        SetEvent(gCdMonitorEvent);
        WaitForSingleObject(gCdMonitorThread, INFINITE);
        CloseHandle(gCdMonitorThread);
        gCdMonitorThread = nullptr;
    }
    if (gCdMonitorEvent) CloseHandle(gCdMonitorEvent);
    gCdMonitorEvent = nullptr;
    if (gCdLock) {
        DeleteCriticalSection(gCdLock);
        delete gCdLock;
        gCdLock = nullptr;
    }
}

} // namespace

int CdSendCommand(uint32_t command) {
    if (gCdDevice == kCdNone) return 0;
    MCI_GENERIC_PARMS p{reinterpret_cast<std::uintptr_t>(gMainWindow)};
    return mciSendCommand(gCdDevice, command, MCI_WAIT, &p) == 0;
}

int CdSet(uint32_t flags) {
    if (gCdDevice == kCdNone) return 0;
    MCI_SET_PARMS p{reinterpret_cast<std::uintptr_t>(gMainWindow), MCI_FORMAT_TMSF, 0};
    return mciSendCommand(gCdDevice, MCI_SET, MCI_WAIT | flags, &p) == 0;
}

// Track 0 asks about the whole disc. On failure the target is left unchanged, so callers have to
// test the result first.
int CdQueryStatus(uint32_t item, uint32_t track, uint32_t* value) {
    if (gCdDevice == kCdNone || !value) return 0;
    MCI_STATUS_PARMS p{reinterpret_cast<std::uintptr_t>(gMainWindow), 0, item, track};
    std::uintptr_t flags = MCI_WAIT | MCI_STATUS_ITEM | (track ? MCI_TRACK : 0);
    if (mciSendCommand(gCdDevice, MCI_STATUS, flags, &p) != 0) return 0;
    *value = static_cast<uint32_t>(p.returnValue);
    return 1;
}

int CdOpen() {
    if (gCdDevice != kCdNone) return 1;
    // The disc's directory stands for the drive.
    MCI_OPEN_PARMS open{reinterpret_cast<std::uintptr_t>(gMainWindow), 0, MCI_DEVTYPE_CD_AUDIO,
                        gCdRomDirectory.c_str(), nullptr};
    if (mciSendCommand(0, MCI_OPEN, MCI_WAIT | MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID | MCI_OPEN_ELEMENT,
                       &open) != 0) {
        return 0;
    }
    gCdDevice = open.deviceId;
    gCdMonitorEvent = CreateEvent(nullptr, 0, 0, nullptr);
    gCdLock = new CRITICAL_SECTION;
    InitializeCriticalSection(gCdLock);
    DWORD id = 0;
    gCdMonitorThread =
        gCdMonitorEvent ? CreateThread(nullptr, 8192, CdMonitorThread, nullptr, 0, &id) : nullptr;
    if (!gCdMonitorThread) EndMonitor(); // the device stays open without a monitor
    UINT count = auxGetNumDevs();
    // Takes the first auxiliary device for CD audio. Without one the music still plays, but
    // SetAuxVolume does nothing and CdSetVolume returns 0.
    for (UINT i = 0; i < count; ++i) {
        AUXCAPS caps{};
        if (auxGetDevCaps(i, &caps, sizeof caps) == 0 && caps.technology == AUXCAPS_CDAUDIO) {
            gCdAuxDevice = i;
            DWORD volume = 0;
            auxGetVolume(i, &volume);
            gCdSavedAuxVolume = volume;
            break;
        }
    }
    // CdPlayTrack gives its positions as track/minute/second/frame, so a device that refuses this
    // format is closed again. The ids are cleared last because CdSendCommand needs gCdDevice.
    if (!CdSet(MCI_SET_TIME_FORMAT)) {
        CdSendCommand(MCI_STOP);
        if (gCdAuxDevice != kCdNone) auxSetVolume(gCdAuxDevice, gCdSavedAuxVolume);
        CdSendCommand(MCI_CLOSE);
        EndMonitor();
        gCdDevice = gCdAuxDevice = kCdNone;
        return 0;
    }
    return 1;
}

int CdClose() {
    if (gCdDevice == kCdNone) return 1;
    {
        CdLockHold hold; // not in the middle of the monitor's start of the next track
        // Stop and close share one hold of the lock; between them the monitor could take the stop
        // for the end of a track and start the next one.
        CdSendCommand(MCI_STOP);
        if (gCdAuxDevice != kCdNone) auxSetVolume(gCdAuxDevice, gCdSavedAuxVolume);
        // A refused close returns with the ids and the monitor still in place, so CdClose can be
        // called again.
        if (!CdSendCommand(MCI_CLOSE)) return 0;
    }
    EndMonitor(); // outside the lock: the monitor takes it before it ends
    gCdDevice = kCdNone;
    gCdAuxDevice = kCdNone;
    return 1;
}

CdStatus CdGetStatus() {
    uint32_t mode = 0;
    uint32_t present = 0;
    if (!CdQueryStatus(MCI_STATUS_MODE, 0, &mode) ||
        !CdQueryStatus(MCI_STATUS_MEDIA_PRESENT, 0, &present)) {
        return kCdUnavailable;
    }
    bool disc = present != 0;
    switch (mode) {
    case MCI_MODE_NOT_READY:
        return disc ? kCdNotReady : kCdNoDisc;
    case MCI_MODE_STOP:
        // A drive may report stop mode after a pause, so the pause mark decides. With a disc in
        // and gCdPaused at 1 the result is kCdPaused, which keeps the monitor from starting the
        // next track.
        return !disc ? kCdNoDisc : gCdPaused ? kCdPaused : kCdStopped;
    case MCI_MODE_PLAY:
        return kCdPlaying;
    case MCI_MODE_RECORD:
        return kCdRecording;
    case MCI_MODE_SEEK:
        return kCdSeeking;
    case MCI_MODE_PAUSE:
        return disc ? kCdPaused : kCdNoDisc;
    case MCI_MODE_OPEN:
        return disc ? kCdDoorOpen : kCdNoDisc;
    default:
        return kCdUnavailable;
    }
}

// Stops a playing track before it checks the new one. If the track is not audio the result is 0,
// the disc stays silent and gCdTrack keeps its old value.
int CdPlayTrack(uint32_t track) {
    CdLockHold hold;
    if (gCdDevice == kCdNone) return 0;
    if (CdGetStatus() == kCdPlaying) {
        CdSendCommand(MCI_STOP);
        SetAuxVolume(gMusicVolume);
    }
    uint32_t type = 0;
    if (!CdQueryStatus(MCI_CDA_STATUS_TYPE_TRACK, track, &type) || type != MCI_CDA_TRACK_AUDIO) {
        return 0;
    }
    gCdTrack = track;
    SetAuxVolume(gMusicVolume);
    // Plays from the start of the track to the start of the next: track 3 runs from 3:0:0:0 to
    // 4:0:0:0. Without MCI_WAIT the call returns while the disc plays.
    MCI_PLAY_PARMS p{reinterpret_cast<std::uintptr_t>(gMainWindow), MCI_MAKE_TMSF(track, 0, 0, 0),
                     MCI_MAKE_TMSF(track + 1, 0, 0, 0)};
    return mciSendCommand(gCdDevice, MCI_PLAY, MCI_NOTIFY | MCI_FROM | MCI_TO, &p) == 0;
}

// The pause mark is read by the monitor's status reads: both change under the lock.
int CdPause() {
    CdLockHold hold;
    if (gCdPaused) return 1;
    gCdPaused = 1;
    return CdSendCommand(MCI_PAUSE);
}

// Returns 0 when no pause was on. A result of 1 says only that the pause mark was cleared, not
// that the disc is playing again.
int CdResume() {
    CdLockHold hold;
    if (!gCdPaused) return 0;
    gCdPaused = 0;
    uint32_t mode = 0;
    if (CdQueryStatus(MCI_STATUS_MODE, 0, &mode) && mode == MCI_MODE_PAUSE) {
        CdSendCommand(MCI_RESUME);
    } else {
        CdPlayTrack(gCdTrack); // it stopped meanwhile: the track again from its start
    }
    return 1;
}

// The factor scales gMusicVolume and is not stored, so the next CdPlayTrack returns to plain
// gMusicVolume. With gMusicVolume 0.5 and factor 0.4 the level is 0.2.
int CdSetVolume(float factor) {
    if (gCdAuxDevice == kCdNone) return 0;
    SetAuxVolume(factor * gMusicVolume);
    return 1;
}
