// Intro movies: a video file of "data\select\movies" played full size in the game window by
// the movie device, which plays its own sound, so the game gives up its sound device for the
// time of the movie and opens it again afterwards. Space breaks a movie off.
#pragma once

#include <cstdint>

class Movie {
public:
    // Plays from the start at full volume; returns when the movie ended or was broken off.
    // 1 when the play command succeeded.
    int Play();
    // Volume = sound volume x factor x 1000, rounded (0..1000), on both channels.
    int SetVolume(float factor);

    // Device id of the open movie (0 until opened).
    uint32_t deviceId = 0;
};

// Null when the movie cannot be opened or shown in the game window.
Movie* OpenMovie(const char* fileName);

// Plays the movie to its end; the result of reopening the sound device, or 0 when the
// movie did not open (then the sound is not touched).
int PlayMovie(const char* fileName);
