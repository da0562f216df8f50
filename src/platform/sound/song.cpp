/*
 * Chooses a CD track from a playlist at random and starts it, remembering the list in
 * gCurrentPlaylist so that PlayNextMusic can go on to its followOn list. StartMusic must succeed
 * first: it opens the drive, looks for the marker file and links the lists. The choice and the
 * shared last-played state are guarded by gCdLock when that lock exists.
 */
#include "platform/sound/song.h"

#include "platform/core/deterministicRandom.h"
#include "platform/core/devFile.h"
#include "platform/core/gameAssert.h"
#include "platform/sound/devMusic.h"
#include "port/win32/file.h"
#include "port/winmm/cdAudio.h"

#include <cstdarg>
#include <new>

Playlist gTitleMusic(1, 2);
Playlist gRiderSelectMusic(1, 3);
Playlist gGameMusic(10, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13);
Playlist gBallMenuMusic(1, 14);
Playlist gWarMenuMusic(1, 15);
Playlist gRaceMenuMusic(1, 16);
Playlist gGameOverMusic(1, 17);
Playlist gQuickGameOverMusic(1, 18);
Playlist gLoseMusic(1, 19);
Playlist gTryAgainMusic(1, 20);
Playlist gWinMusic(1, 21);

Playlist* gCurrentPlaylist = nullptr;
int32_t gLastTrackIndex = -1;

namespace {

// Installation bits under which the game has no music.
constexpr uint16_t kNoMusicBits = 0xFDE0;
constexpr uint16_t kBothModelSets = 0x0003;

} // namespace

// The variadic arguments are read as int, so a caller must pass exactly count ints. If the
// allocation fails, the list becomes empty and Play returns 0.
Playlist::Playlist(int32_t count, ...)
    : trackCount(count > 0 ? count : 0), activeCount(trackCount) {
    tracks = trackCount ? new (std::nothrow) uint32_t[static_cast<size_t>(trackCount)] : nullptr;
    if (!tracks) trackCount = activeCount = 0;
    va_list args;
    va_start(args, count);
    for (int32_t i = 0; i < trackCount; ++i) tracks[i] = static_cast<uint32_t>(va_arg(args, int));
    va_end(args);
}

Playlist::~Playlist() {
    delete[] tracks;
}

int Playlist::Play() {
    GAME_ASSERT_AT(trackCount > 0 && tracks, "song", 80);
    if (trackCount <= 0 || !tracks) return 0;
    // The monitor thread plays follow-on lists: the choice is made under the device's lock.
    if (gCdLock) port::win32::EnterCriticalSection(gCdLock);
    int32_t n = activeCount < 1 ? 1 : activeCount > trackCount ? trackCount : activeCount;
    int32_t index = 0;
    // From three tracks up, two indices at most are barred, so the loop ends; with two, just
    // gLastTrackIndex is barred. That value is an index, possibly from another list. With n = 10
    // and a random 57, the search starts at 8 and takes 9 if 8 is barred.
    if (n >= 2) {
        index = static_cast<int32_t>(DeterministicRandom(0) % static_cast<uint32_t>(n));
        do {
            index = (index + 1) % n;
        } while (index == gLastTrackIndex || (n >= 3 && index == lastPlayed));
    }
    gCurrentPlaylist = this;
    gLastTrackIndex = index;
    lastPlayed = index;
    int result = CdPlayTrack(tracks[index]);
    if (gCdLock) port::win32::LeaveCriticalSection(gCdLock);
    return result;
}

int Playlist::PlayUnlessCurrent() {
    // Play enters the same lock again, which a critical section allows to the thread that owns it.
    if (gCdLock) port::win32::EnterCriticalSection(gCdLock); // the monitor may change it
    int result = gCurrentPlaylist == this ? 1 : Play();
    if (gCdLock) port::win32::LeaveCriticalSection(gCdLock);
    return result;
}

int PlayNextMusic() {
    if (!gCurrentPlaylist) return gTitleMusic.Play();
    return gCurrentPlaylist->followOn ? gCurrentPlaylist->followOn->Play() : 0;
}

int StartMusic() {
    if ((gInstallationType & kNoMusicBits) ||
        (gInstallationType & kBothModelSets) == kBothModelSets) {
        return 0;
    }
    if (!CdOpen()) return 0;
    CdSet(port::winmm::MCI_SET_DOOR_CLOSED);
    // The game disc carries the marker file at its root.
    char path[kPathBufferSize];
    if (gCdRomDirectory.size() < 2 || !MakePath(path, nullptr, nullptr, "ItsTW", nullptr) ||
        !port::win32::FileExists(path)) {
        CdClose();
        return 0;
    }
    // Game music follows itself and the three menu lists lead into it; a list without followOn
    // makes PlayNextMusic return 0.
    gGameMusic.followOn = &gGameMusic;
    gBallMenuMusic.followOn = &gGameMusic;
    gWarMenuMusic.followOn = &gGameMusic;
    gRaceMenuMusic.followOn = &gGameMusic;
    gGameMusic.activeCount = gGameMusic.trackCount;
    return 1;
}

void StopMusic() {
    CdClose();
}
