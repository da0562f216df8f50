// Disc music: the CD-audio device, its auxiliary volume and the monitor thread that
// starts the next track when one has ended.
#pragma once

#include "port/win32/sync.h"

#include <cstdint>

enum CdStatus {
    kCdUnavailable = 0,
    kCdDoorOpen = 1,
    kCdNoDisc = 2,
    kCdNotReady = 3,
    kCdStopped = 4,
    kCdPaused = 5,
    kCdSeeking = 6,
    kCdPlaying = 7,
    kCdRecording = 8,
};

inline constexpr uint32_t kCdNone = 0xFFFFFFFFu;

extern uint32_t gCdDevice;         // device id, kCdNone while closed
extern uint32_t gCdAuxDevice;      // auxiliary device id, kCdNone when none
extern uint32_t gCdSavedAuxVolume; // found at opening, restored at closing
extern int32_t gCdPaused;          // 1 between a pause and its resume
extern uint32_t gCdTrack;          // the track last started
extern port::win32::HANDLE gCdMonitorEvent;
extern port::win32::HANDLE gCdMonitorThread;
extern port::win32::CRITICAL_SECTION* gCdLock;

int CdOpen();
int CdClose();
CdStatus CdGetStatus();
int CdPlayTrack(uint32_t track);
int CdPause();
int CdResume();
int CdSetVolume(float factor);
// One command with wait; nonzero on success.
int CdSendCommand(uint32_t command);
// MCI set with wait and the track/minute/second/frame time format.
int CdSet(uint32_t flags);
// One status item (track-relative items take the track); nonzero on success.
int CdQueryStatus(uint32_t item, uint32_t track, uint32_t* value);
