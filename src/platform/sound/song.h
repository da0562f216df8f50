// Playlists of the disc's tracks for the front end, the level selections, the matches and
// the results; playing a list picks one of its tracks at random.
#pragma once

#include <cstdint>

class Playlist {
public:
    // count, then that many track numbers.
    explicit Playlist(int32_t count, ...);
    ~Playlist();
    Playlist(const Playlist&) = delete;
    Playlist& operator=(const Playlist&) = delete;

    int Play();
    // 1 without doing anything when this list is already the current one.
    int PlayUnlessCurrent();

    int32_t trackCount;
    int32_t activeCount; // tracks are chosen among the first this many
    int32_t lastPlayed = -1;
    uint32_t* tracks;
    Playlist* followOn = nullptr;
};

extern Playlist gTitleMusic;
extern Playlist gRiderSelectMusic;
extern Playlist gGameMusic;
extern Playlist gBallMenuMusic;
extern Playlist gWarMenuMusic;
extern Playlist gRaceMenuMusic;
extern Playlist gGameOverMusic;
extern Playlist gQuickGameOverMusic;
extern Playlist gLoseMusic;
extern Playlist gTryAgainMusic;
extern Playlist gWinMusic;

extern Playlist* gCurrentPlaylist;
extern int32_t gLastTrackIndex;

int StartMusic();
void StopMusic();
int PlayNextMusic();
