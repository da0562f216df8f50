/*
 * Opens a movie file on an MCI device, shows it in the game window and plays it to its end.
 * PlayMovie runs the whole course: open, give up DirectSound, play, close, and open DirectSound
 * again.
 */
#include "platform/sound/movie.h"

#include "platform/core/devFile.h"
#include "platform/core/settings.h"
#include "platform/display/displayDevice.h"
#include "platform/shell/main.h"
#include "platform/sound/devAudio.h"
#include "platform/sound/rAudio.h"
#include "port/win32/keys.h"
#include "port/winmm/movie.h"

#include <algorithm>
#include <cmath>

using namespace port::winmm;

Movie* OpenMovie(const char* fileName) {
    char path[kPathBufferSize];
    if (!MakePath(path, nullptr, "data\\select\\movies", fileName, nullptr)) return nullptr;
    MCIDEVICEID device = 0;
    if (MciOpenMovie(path, &device) != MMSYSERR_NOERROR) return nullptr;
    // A device that cannot draw into the game window is closed here, since no Movie exists yet to
    // carry its id.
    if (MciSetMovieWindow(device, gMainWindow) != MMSYSERR_NOERROR) {
        MciCloseMovie(device);
        return nullptr;
    }
    MciSetBreakKey(device, port::win32::VK_SPACE, gMainWindow);
    Movie* movie = new Movie();
    movie->deviceId = device;
    return movie;
}

int Movie::SetVolume(float factor) {
    // Clamped after rounding, so a product above 1 still gives 1000; sound volume 0.8 with factor
    // 0.5 gives 400.
    const long volume = std::clamp(std::lround(gSoundVolume * factor * 1000.0f), 0L, 1000L);
    return MciSetAudioVolume(deviceId, kMovieAudioLeft | kMovieAudioRight,
                             static_cast<port::win32::DWORD>(volume)) == MMSYSERR_NOERROR
               ? 1
               : 0;
}

int Movie::Play() {
    port::win32::BOOL canStretch = 0;
    // Stretching is optional: if the device cannot do it or no display size is known, the movie
    // plays without a set destination.
    if (MciCanStretch(deviceId, &canStretch) == MMSYSERR_NOERROR && canStretch && gDisplay &&
        gDisplay->width > 0 && gDisplay->height > 0)
        MciPutDestination(deviceId, 0, 0, gDisplay->width - 1, gDisplay->height - 1);
    MciSeekToStart(deviceId);
    SetVolume(1.0f);
    return MciPlayWait(deviceId) == MMSYSERR_NOERROR ? 1 : 0;
}

int PlayMovie(const char* fileName) {
    Movie* movie = OpenMovie(fileName);
    if (!movie) return 0;
    // Voices go first, then the loaded samples, then the device, because the channels and buffers
    // in use depend on it.
    CloseSoundVoices();
    UnloadSoundResources();
    ReleaseDirectSound();
    movie->Play();
    // The movie is freed whether or not its device closed cleanly.
    MciCloseMovie(movie->deviceId);
    delete movie;
    return OpenDirectSound();
}
