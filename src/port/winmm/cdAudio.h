// CD audio in the manner of the multimedia command interface and the auxiliary-device
// volume. The "disc" is a directory holding its audio tracks as files: track02.wav ...
// (or .flac / .ogg, whatever libsndfile reads); a track number without a file is a data
// track. The device is opened with that directory as its element. A track plays from its
// start to its end and the device then stands stopped. Output goes to an SDL audio
// device; headless, the play position follows the millisecond clock (the test clock in
// tests) and nothing is heard. No directory or no tracks: no disc.
#pragma once

#include "port/win32/types.h"
#include "port/winmm/mciError.h"

#include <cstdint>

namespace port::winmm {

using win32::DWORD;
using win32::HWND;
using win32::UINT;
using win32::WORD;

inline constexpr UINT MCI_OPEN = 0x0803;
inline constexpr UINT MCI_CLOSE = 0x0804;
inline constexpr UINT MCI_PLAY = 0x0806;
inline constexpr UINT MCI_STOP = 0x0808;
inline constexpr UINT MCI_PAUSE = 0x0809;
inline constexpr UINT MCI_SET = 0x080D;
inline constexpr UINT MCI_STATUS = 0x0814;
inline constexpr UINT MCI_RESUME = 0x0855;

inline constexpr DWORD MCI_NOTIFY = 0x1;
inline constexpr DWORD MCI_WAIT = 0x2;
inline constexpr DWORD MCI_FROM = 0x4;
inline constexpr DWORD MCI_TO = 0x8;
inline constexpr DWORD MCI_TRACK = 0x10;
inline constexpr DWORD MCI_OPEN_ELEMENT = 0x200;
inline constexpr DWORD MCI_OPEN_TYPE_ID = 0x1000;
inline constexpr DWORD MCI_OPEN_TYPE = 0x2000;
inline constexpr DWORD MCI_SET_DOOR_OPEN = 0x100;
inline constexpr DWORD MCI_SET_DOOR_CLOSED = 0x200;
inline constexpr DWORD MCI_SET_TIME_FORMAT = 0x400;
inline constexpr DWORD MCI_STATUS_ITEM = 0x100;

inline constexpr DWORD MCI_STATUS_NUMBER_OF_TRACKS = 3;
inline constexpr DWORD MCI_STATUS_MODE = 4;
inline constexpr DWORD MCI_STATUS_MEDIA_PRESENT = 5;
inline constexpr DWORD MCI_STATUS_CURRENT_TRACK = 8;
inline constexpr DWORD MCI_CDA_STATUS_TYPE_TRACK = 0x4001;

inline constexpr DWORD MCI_MODE_NOT_READY = 524;
inline constexpr DWORD MCI_MODE_STOP = 525;
inline constexpr DWORD MCI_MODE_PLAY = 526;
inline constexpr DWORD MCI_MODE_RECORD = 527;
inline constexpr DWORD MCI_MODE_SEEK = 528;
inline constexpr DWORD MCI_MODE_PAUSE = 529;
inline constexpr DWORD MCI_MODE_OPEN = 530;
inline constexpr DWORD MCI_CDA_TRACK_AUDIO = 1088;
inline constexpr DWORD MCI_CDA_TRACK_OTHER = 1089;

inline constexpr DWORD MCI_FORMAT_TMSF = 10;
inline constexpr DWORD MCI_DEVTYPE_CD_AUDIO = 516;

constexpr DWORD MCI_MAKE_TMSF(DWORD track, DWORD minutes, DWORD seconds, DWORD frames) {
    return (track & 0xFF) | ((minutes & 0xFF) << 8) | ((seconds & 0xFF) << 16) |
           ((frames & 0xFF) << 24);
}
constexpr DWORD MCI_TMSF_TRACK(DWORD tmsf) {
    return tmsf & 0xFF;
}

struct MCI_GENERIC_PARMS {
    std::uintptr_t callback;
};

struct MCI_OPEN_PARMS {
    std::uintptr_t callback;
    MCIDEVICEID deviceId;      // out
    std::uintptr_t deviceType; // a type id with MCI_OPEN_TYPE_ID
    const char* elementName;   // the disc directory with MCI_OPEN_ELEMENT
    const char* alias;
};

struct MCI_PLAY_PARMS {
    std::uintptr_t callback;
    DWORD from;
    DWORD to;
};

struct MCI_SET_PARMS {
    std::uintptr_t callback;
    DWORD timeFormat;
    DWORD audio;
};

struct MCI_STATUS_PARMS {
    std::uintptr_t callback;
    std::uintptr_t returnValue; // out
    DWORD item;
    DWORD track;
};

// One command to the device. 0 on success, else an MCIERR_ value. MCI_NOTIFY is accepted;
// the end of play is found by polling the mode.
MCIERROR mciSendCommand(MCIDEVICEID device, UINT message, std::uintptr_t flags, void* parameters);

// Auxiliary audio devices: one, the CD's (technology AUXCAPS_CDAUDIO).
inline constexpr WORD AUXCAPS_CDAUDIO = 1;
inline constexpr DWORD AUXCAPS_VOLUME = 0x1;
inline constexpr DWORD AUXCAPS_LRVOLUME = 0x2;

struct AUXCAPS {
    WORD manufacturerId;
    WORD productId;
    UINT driverVersion;
    char name[32];
    WORD technology;
    WORD reserved;
    DWORD support;
};

UINT auxGetNumDevs();
MCIERROR auxGetDevCaps(UINT device, AUXCAPS* caps, UINT size);
// Volume: left channel in the low word, right in the high word, 0..0xFFFF each.
MCIERROR auxGetVolume(UINT device, DWORD* volume);
MCIERROR auxSetVolume(UINT device, DWORD volume);

// Test hooks: the track playing (0 when none) and the volume last set.
DWORD CdPlayingTrack();

} // namespace port::winmm
