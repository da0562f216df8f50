/*
 * Plays numbered audio files from a directory as if they were the tracks of a CD, driven by
 * commands sent to one shared device. MCI_OPEN reads the directory into a path table, and MCI_PLAY
 * opens a track's file and an SDL output at that file's own rate and channel count. From then on
 * SDL's audio thread pulls samples through FillFromTrack, while a headless device has no output
 * and Advance works out the position from the clock. The device's mutex guards the state shared by
 * the commands, the volume calls and the audio callback.
 */
#include "port/winmm/cdAudio.h"

#include "port/win32/file.h"
#include "port/winmm/time.h"

#include <SDL.h>
#include <sndfile.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace port::winmm {
namespace {

constexpr MCIDEVICEID kCdDeviceId = 1;
constexpr DWORD kMaxTracks = 99;

// `playing` stays true while `paused` is set, so pause is a condition on top of play and not a
// separate state.
struct CdDevice {
    std::mutex lock;
    bool open = false;
    bool headless = false;
    bool doorOpen = false;
    std::string directory;
    // Holds kMaxTracks + 1 entries after a read, so a track number is its own index and entry 0
    // stays empty.
    std::vector<std::string> trackPaths; // by track number, read when the disc goes in
    // Left channel in the low word and right in the high word, both at full to begin with. It
    // outlives closing and reopening the device.
    DWORD volume = 0xFFFFFFFFu;
    // The track playing.
    SNDFILE* file = nullptr;
    SF_INFO info{};
    DWORD track = 0;
    bool playing = false;
    bool paused = false;
    std::uint64_t playedMs = 0; // headless play position
    // The timeGetTime value up to which playedMs has been counted.
    DWORD clockMark = 0;
    SDL_AudioDeviceID output = 0;
};

CdDevice& Device() {
    static CdDevice device;
    return device;
}

// Looks at the disc's directory: the file of every track number (empty for data tracks).
void ReadDisc(CdDevice& d) {
    d.trackPaths.assign(kMaxTracks + 1, std::string());
    if (d.directory.empty()) return;
    std::string directory = win32::ResolvePath(d.directory.c_str());
    // With the error code form, a directory that can't be opened gives an empty loop instead of an
    // exception, which reads as no disc.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(directory, ec)) {
        std::string name = entry.path().filename().string();
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        unsigned track = 0;
        char ext[8] = {};
        // "track02." is 8 characters, so the length test demands two digits and nothing after the
        // extension: "track02.wav" has 11 = 8 + 3 and passes, while "track2.wav" has 10 and is
        // skipped.
        if (std::sscanf(name.c_str(), "track%2u.%7s", &track, ext) != 2 || track < 1 ||
            track > kMaxTracks || name.size() != 8 + std::strlen(ext)) {
            continue;
        }
        if (std::strcmp(ext, "wav") && std::strcmp(ext, "flac") && std::strcmp(ext, "ogg"))
            continue;
        // A wav replaces whatever was found for the same number, whichever order the directory
        // lists them in. Between flac and ogg the first one listed stays.
        if (d.trackPaths[track].empty() || std::strcmp(ext, "wav") == 0) {
            d.trackPaths[track] = entry.path().string();
        }
    }
}

std::string TrackPath(const CdDevice& d, DWORD track) {
    return track < d.trackPaths.size() ? d.trackPaths[track] : std::string();
}

// Gives the highest track number that has a file, not the number of files: with only track02 and
// track05 present the answer is 5, and 1, 3 and 4 count as data tracks. The loop stops before
// entry 0.
DWORD TrackCount(const CdDevice& d) {
    if (d.doorOpen) return 0;
    for (DWORD t = static_cast<DWORD>(d.trackPaths.size()); t-- > 1;) {
        if (!d.trackPaths[t].empty()) return t;
    }
    return 0;
}

// Leaves the SDL output open, because the audio callback calls this too and closing the output
// from there would wait on itself. The output then plays silence until CloseOutput runs.
void CloseTrack(CdDevice& d) {
    d.playing = false;
    d.paused = false;
    d.track = 0;
    if (d.file) sf_close(d.file);
    d.file = nullptr;
}

// Headless: moves the play position on by the clock; ends the track at its end.
void Advance(CdDevice& d) {
    if (!d.headless || !d.playing) return;
    DWORD now = timeGetTime();
    // Unsigned subtraction gives the right step even when the millisecond clock wraps. The mark
    // below moves on during a pause too, so paused time is not added after resuming.
    if (!d.paused) d.playedMs += now - d.clockMark;
    d.clockMark = now;
    // 441000 frames at 44100 Hz make 10000 ms. Play has refused files with a rate of zero or less,
    // so the division is defined.
    std::uint64_t lengthMs = static_cast<std::uint64_t>(d.info.frames) * 1000u /
                             static_cast<std::uint64_t>(d.info.samplerate);
    if (d.playedMs >= lengthMs) CloseTrack(d);
}

// Runs on SDL's audio thread. The buffer is cleared first, so a stopped or paused device, or the
// rest of a buffer after the last frame, is heard as silence.
void FillFromTrack(void* userData, Uint8* stream, int length) {
    auto* d = static_cast<CdDevice*>(userData);
    std::memset(stream, 0, static_cast<size_t>(length));
    std::lock_guard<std::mutex> hold(d->lock);
    if (!d->playing || d->paused || !d->file) return;
    auto* out = reinterpret_cast<std::int16_t*>(stream);
    // A frame is one 16-bit sample per channel: 4096 bytes of stereo are 1024 frames.
    sf_count_t frames = length / (2 * d->info.channels);
    sf_count_t got = sf_readf_short(d->file, out, frames);
    float left = static_cast<float>(d->volume & 0xFFFF) / 65535.0f;
    float right = static_cast<float>(d->volume >> 16) / 65535.0f;
    for (sf_count_t i = 0; i < got * d->info.channels; ++i) {
        // Stereo samples alternate left and right, so odd indexes take the right gain. Mono uses
        // the left volume alone.
        float gain = (d->info.channels == 2 && (i & 1)) ? right : left;
        out[i] = static_cast<std::int16_t>(static_cast<float>(out[i]) * gain);
    }
    if (got < frames) CloseTrack(*d); // the end of the track: the device stands stopped
}

// The caller must hold the lock and gets it back held, but other threads can change the device in
// between. The handle is cleared before unlocking so that a second caller can't close the same
// output.
void CloseOutput(CdDevice& d, std::unique_lock<std::mutex>& hold) {
    SDL_AudioDeviceID output = d.output;
    d.output = 0;
    if (!output) return;
    hold.unlock(); // closing waits for the callback, which takes the lock
    SDL_CloseAudioDevice(output);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    hold.lock();
}

// Asking for a track without a file leaves the current one playing, since both checks come before
// CloseTrack. A file that can't be opened or has an unsuitable format leaves the device stopped.
MCIERROR Play(CdDevice& d, std::unique_lock<std::mutex>& hold, DWORD track) {
    if (TrackCount(d) == 0) return MCIERR_DEVICE_NOT_READY;
    std::string path = TrackPath(d, track);
    if (path.empty()) return MCIERR_OUTOFRANGE;
    CloseTrack(d);
    CloseOutput(d, hold);
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return MCIERR_HARDWARE;
    if (info.channels < 1 || info.channels > 2 || info.samplerate <= 0 || info.frames <= 0) {
        sf_close(file);
        return MCIERR_HARDWARE;
    }
    // The track's state is complete before the output is opened, because the callback may run as
    // soon as the output is unpaused.
    d.file = file;
    d.info = info;
    d.track = track;
    d.playing = true;
    d.paused = false;
    d.playedMs = 0;
    d.clockMark = timeGetTime();
    if (d.headless) return MMSYSERR_NOERR;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return MMSYSERR_NOERR; // silent, still "playing"
    SDL_AudioSpec want{};
    want.freq = info.samplerate;
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(info.channels);
    want.samples = 1024;
    want.callback = FillFromTrack;
    want.userdata = &d;
    // No format changes are allowed, so SDL converts to the hardware itself and the callback can
    // count on 16-bit samples with the file's channels.
    d.output = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (d.output)
        SDL_PauseAudioDevice(d.output, 0);
    else
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return MMSYSERR_NOERR;
}

MCIERROR Status(CdDevice& d, std::uintptr_t flags, MCI_STATUS_PARMS* p) {
    if (!p || !(flags & MCI_STATUS_ITEM)) return MCIERR_MISSING_PARAMETER;
    DWORD tracks = TrackCount(d);
    switch (p->item) {
    case MCI_STATUS_MODE:
        // The order matters: a paused track also has `playing` set, so pause must be tested before
        // play.
        p->returnValue = d.doorOpen  ? MCI_MODE_OPEN
                         : d.paused  ? MCI_MODE_PAUSE
                         : d.playing ? MCI_MODE_PLAY
                                     : MCI_MODE_STOP;
        return MMSYSERR_NOERR;
    case MCI_STATUS_MEDIA_PRESENT:
        p->returnValue = tracks > 0 ? 1 : 0;
        return MMSYSERR_NOERR;
    case MCI_STATUS_NUMBER_OF_TRACKS:
        p->returnValue = tracks;
        return MMSYSERR_NOERR;
    case MCI_STATUS_CURRENT_TRACK:
        p->returnValue = d.track;
        return MMSYSERR_NOERR;
    case MCI_CDA_STATUS_TYPE_TRACK:
        if (!(flags & MCI_TRACK)) return MCIERR_MISSING_PARAMETER;
        if (p->track < 1 || p->track > tracks) return MCIERR_OUTOFRANGE;
        // A gap in the numbering is within range and is reported as a non-audio track.
        p->returnValue = TrackPath(d, p->track).empty() ? MCI_CDA_TRACK_OTHER : MCI_CDA_TRACK_AUDIO;
        return MMSYSERR_NOERR;
    default:
        return MCIERR_UNRECOGNIZED_COMMAND;
    }
}

} // namespace

MCIERROR mciSendCommand(MCIDEVICEID device, UINT message, std::uintptr_t flags, void* parameters) {
    CdDevice& d = Device();
    std::unique_lock<std::mutex> hold(d.lock);
    if (message == MCI_OPEN) {
        auto* p = static_cast<MCI_OPEN_PARMS*>(parameters);
        if (!p || !(flags & MCI_OPEN_TYPE) || !(flags & MCI_OPEN_TYPE_ID) ||
            p->deviceType != MCI_DEVTYPE_CD_AUDIO) {
            return MCIERR_CANNOT_LOAD_DRIVER;
        }
        // There is one device, so a second open fails until MCI_CLOSE.
        if (d.open) return MCIERR_DEVICE_OPEN;
        const char* headless = std::getenv("VESKER_HEADLESS");
        d.headless = headless && std::strcmp(headless, "1") == 0;
        d.directory = (flags & MCI_OPEN_ELEMENT) && p->elementName ? p->elementName : "";
        d.doorOpen = false;
        ReadDisc(d);
        d.open = true;
        p->deviceId = kCdDeviceId;
        return MMSYSERR_NOERR;
    }
    if (!d.open || device != kCdDeviceId) return MCIERR_INVALID_DEVICE_ID;
    // Brings a headless track up to date first, so that a status request or a pause sees a track
    // that has run out as stopped.
    Advance(d);
    switch (message) {
    case MCI_CLOSE:
        CloseTrack(d);
        CloseOutput(d, hold);
        d.open = false;
        return MMSYSERR_NOERR;
    case MCI_PLAY: {
        auto* p = static_cast<MCI_PLAY_PARMS*>(parameters);
        // Only the track byte of the start position counts: MCI_MAKE_TMSF(3, 1, 0, 0) is 0x103 and
        // starts track 3 from its beginning. Without MCI_FROM the current track starts over, even
        // if paused, or track 1 if there is none.
        DWORD from = (p && (flags & MCI_FROM)) ? MCI_TMSF_TRACK(p->from) : (d.track ? d.track : 1);
        return Play(d, hold, from);
    }
    case MCI_STOP:
        CloseTrack(d);
        return MMSYSERR_NOERR;
    case MCI_PAUSE:
        if (d.playing) d.paused = true;
        return MMSYSERR_NOERR;
    case MCI_RESUME:
        if (d.playing) d.paused = false;
        return MMSYSERR_NOERR;
    case MCI_SET:
        // With both door flags in one command the door opens and closes again, which stops play
        // and reads the directory anew.
        if (flags & MCI_SET_DOOR_OPEN) {
            CloseTrack(d);
            d.doorOpen = true;
        }
        if ((flags & MCI_SET_DOOR_CLOSED) && d.doorOpen) {
            d.doorOpen = false;
            ReadDisc(d); // another disc may be in
        }
        return MMSYSERR_NOERR;
    case MCI_STATUS:
        return Status(d, flags, static_cast<MCI_STATUS_PARMS*>(parameters));
    default:
        return MCIERR_UNRECOGNIZED_COMMAND;
    }
}

UINT auxGetNumDevs() {
    return 1;
}

MCIERROR auxGetDevCaps(UINT device, AUXCAPS* caps, UINT size) {
    if (device != 0) return MCIERR_INVALID_DEVICE_ID;
    if (!caps || size < sizeof(AUXCAPS)) return MCIERR_MISSING_PARAMETER;
    *caps = AUXCAPS{};
    std::snprintf(caps->name, sizeof caps->name, "CD audio");
    caps->technology = AUXCAPS_CDAUDIO;
    caps->support = AUXCAPS_VOLUME | AUXCAPS_LRVOLUME;
    return MMSYSERR_NOERR;
}

MCIERROR auxGetVolume(UINT device, DWORD* volume) {
    if (device != 0) return MCIERR_INVALID_DEVICE_ID;
    if (!volume) return MCIERR_MISSING_PARAMETER;
    std::lock_guard<std::mutex> hold(Device().lock);
    *volume = Device().volume;
    return MMSYSERR_NOERR;
}

MCIERROR auxSetVolume(UINT device, DWORD volume) {
    if (device != 0) return MCIERR_INVALID_DEVICE_ID;
    std::lock_guard<std::mutex> hold(Device().lock);
    // The callback reads this for each buffer, so a change is heard from the next buffer on,
    // without restarting the track.
    Device().volume = volume;
    return MMSYSERR_NOERR;
}

DWORD CdPlayingTrack() {
    CdDevice& d = Device();
    std::lock_guard<std::mutex> hold(d.lock);
    // Without this a headless track past its end would still be reported. A paused track counts as
    // playing here.
    Advance(d);
    return d.playing ? d.track : 0;
}

} // namespace port::winmm
