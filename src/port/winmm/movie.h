// The movie device: plays a video file full size in a window with its sound, shaped after
// the multimedia device commands the game sends (open with the file, window, break key,
// stretch query, destination rectangle, seek to start, audio volume per channel, play with
// wait, close). Any common movie file plays; frames are converted and scaled to the
// destination and audio is resampled to the sound output, paced by the audio clock.
// Headless: frames are decoded and presented on the test clock, the audio is dropped.
#pragma once

#include "port/win32/types.h"
#include "port/win32/window.h"
#include "port/winmm/mciError.h"
#include "port/winmm/riff.h"

#include <cstdint>

namespace port::winmm {

using win32::BOOL;
using win32::DWORD;
using win32::UINT;

// Audio channels of the volume command.
inline constexpr int kMovieAudioLeft = 1;
inline constexpr int kMovieAudioRight = 2;

// Opens the movie file on the "avivideo" device; the device id in *device (0 on failure).
MCIERROR MciOpenMovie(const char* path, MCIDEVICEID* device);
// The movie is shown in this window.
MCIERROR MciSetMovieWindow(MCIDEVICEID device, win32::HWND window);
// The key (virtual-key code) that breaks playback when pressed in the window.
MCIERROR MciSetBreakKey(MCIDEVICEID device, int virtualKey, win32::HWND window);
// 1 in *canStretch: the device scales frames to any destination.
MCIERROR MciCanStretch(MCIDEVICEID device, BOOL* canStretch);
// The destination rectangle in the window (inclusive corners, as the game gives them).
MCIERROR MciPutDestination(MCIDEVICEID device, int left, int top, int right, int bottom);
MCIERROR MciSeekToStart(MCIDEVICEID device);
// Volume 0..1000 of one channel.
MCIERROR MciSetAudioVolume(MCIDEVICEID device, int channel, DWORD volume);
// Plays from the current position and returns when the movie ended or was broken off;
// window messages keep flowing meanwhile.
MCIERROR MciPlayWait(MCIDEVICEID device);
MCIERROR MciCloseMovie(MCIDEVICEID device);

// What the device did (for tests): the last played movie's frames shown, whether the
// break key ended it, its channel volumes and destination size.
struct MoviePlayReport {
    int framesShown = 0;
    bool broken = false;
    DWORD volumeLeft = 0;
    DWORD volumeRight = 0;
    int width = 0;
    int height = 0;
};
MoviePlayReport LastMoviePlay();
// Movies open now.
int OpenMovieCount();

// Facts of a movie file without playing it: frame count, size, audio present; false when
// the file is not a playable movie.
struct MovieInfo {
    int frames = 0;
    int width = 0;
    int height = 0;
    int frameRate = 0;
    bool hasAudio = false;
};
bool ProbeMovie(const char* path, MovieInfo* info);

} // namespace port::winmm
