/*
 * Exercises the CD music against a made-up disc: a temporary folder of wave files, one per track,
 * and a marker file. StartMusic opens the device, a playlist's Play picks a track, and
 * PlayNextMusic or the monitor thread moves on to a follow-on track. Tests step a test clock by
 * hand, so track ends and the monitor's waits depend on no real time, though a test must wait for
 * the monitor to fall asleep before it steps. Playlists, volume, pause mark and disc folder are
 * globals, which the fixture resets around each test.
 */
#include "platform/core/deterministicRandom.h"
#include "platform/core/devFile.h"
#include "platform/core/settings.h"
#include "platform/sound/devMusic.h"
#include "platform/sound/song.h"
#include "port/winmm/cdAudio.h"
#include "port/winmm/time.h"
#include "port/winmm/waveFile.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

namespace winmm = port::winmm;

namespace {

// Play remembers the last index in each list, and the lists are globals, so SetUp walks this table
// to clear what an earlier test left.
Playlist* const kLists[] = {
    &gTitleMusic,   &gRiderSelectMusic, &gGameMusic,     &gBallMenuMusic,
    &gWarMenuMusic, &gRaceMenuMusic,    &gGameOverMusic, &gQuickGameOverMusic,
    &gLoseMusic,    &gTryAgainMusic,    &gWinMusic};

class MusicTest : public ::testing::Test {
protected:
    void SetUp() override {
        disc = testsupport::MakeTempDir("disc");
        // Tracks 2 to 21 at 1000 Hz: the title track lasts 2 s, the others 20 s, longer
        // than the monitor's first wait; track 1 is the data track.
        for (int t = 2; t <= 21; ++t) {
            char name[32];
            std::snprintf(name, sizeof name, "/track%02d.wav", t);
            size_t frames = t == 2 ? 2000 : 20000;
            // One byte is one frame in 8-bit mono, so 20000 bytes at 1000 Hz make 20 s.
            ASSERT_TRUE(
                winmm::WriteWaveFile(disc + name, {winmm::WAVE_FORMAT_PCM, 1, 1000, 0, 0, 8, 0},
                                     std::vector<uint8_t>(frames, static_cast<uint8_t>(100 + t))));
        }
        // StartMusic takes a folder as the game disc only with this file in it; a test below
        // removes the file and music no longer starts.
        std::ofstream(disc + "/ItsTW") << "disc\n";
        savedCdRom = gCdRomDirectory;
        gCdRomDirectory = disc;
        gInstallationType = 0;
        gMusicVolume = 0.5f;
        winmm::UseTestClock(true);
        winmm::SetTestClock(100000);
        gCurrentPlaylist = nullptr;
        gLastTrackIndex = -1;
        for (Playlist* list : kLists) list->lastPlayed = -1;
    }
    void TearDown() override {
        winmm::UseTestClock(false); // the monitor's waits end in real time
        StopMusic();
        gCdPaused = 0;
        gCdRomDirectory = savedCdRom;
    }
    std::string disc, savedCdRom;
};

} // namespace

TEST_F(MusicTest, PlayingAListSkipsTheLastIndexAndItsOwnLastOne) {
    ASSERT_EQ(StartMusic(), 1);
    // Worked example: a draw of 3 bars index 4, both as the list's own last one and as the last
    // index overall, and index 5 is expected. The remainder wraps the end, so a draw of 8 bars 9
    // and expects 0.
    uint32_t draw = DeterministicRandom(0) % 10;
    gGameMusic.lastPlayed = static_cast<int32_t>((draw + 1) % 10);
    gLastTrackIndex = gGameMusic.lastPlayed;
    ASSERT_EQ(gGameMusic.Play(), 1);
    uint32_t expected = gGameMusic.tracks[(draw + 2) % 10];
    EXPECT_EQ(gCdTrack, expected);
    EXPECT_EQ(winmm::CdPlayingTrack(), expected);
    EXPECT_EQ(gLastTrackIndex, static_cast<int32_t>((draw + 2) % 10));
    EXPECT_EQ(gCurrentPlaylist, &gGameMusic);
    // A one-track list always plays its track.
    gLastTrackIndex = 0;
    ASSERT_EQ(gWinMusic.Play(), 1);
    EXPECT_EQ(winmm::CdPlayingTrack(), 21u);
    // The list is already current, which counts as success.
    EXPECT_EQ(gWinMusic.PlayUnlessCurrent(), 1);
}

TEST_F(MusicTest, FollowOnListsDecideWhatComesNext) {
    ASSERT_EQ(StartMusic(), 1);
    EXPECT_EQ(PlayNextMusic(), 1) << "nothing current: the title music";
    EXPECT_EQ(winmm::CdPlayingTrack(), 2u);
    // Track 2 lasts 2000 ms, so 2500 puts the clock past its end.
    winmm::AdvanceTestClock(2500);
    EXPECT_EQ(CdGetStatus(), kCdStopped);
    EXPECT_EQ(PlayNextMusic(), 0) << "the title music has no follow-on";
    EXPECT_EQ(winmm::CdPlayingTrack(), 0u);
    ASSERT_EQ(gBallMenuMusic.Play(), 1);
    EXPECT_EQ(winmm::CdPlayingTrack(), 14u);
    // Track 14 is still playing here: PlayNextMusic goes by the current list and does not wait for
    // the track to end. The follow-on is one of the match tracks, 4 to 13.
    EXPECT_EQ(PlayNextMusic(), 1);
    uint32_t track = winmm::CdPlayingTrack();
    EXPECT_GE(track, 4u);
    EXPECT_LE(track, 13u);
}

TEST_F(MusicTest, TheMonitorStartsAnotherMatchTrackWhenOneEnds) {
    ASSERT_EQ(StartMusic(), 1);
    ASSERT_EQ(gGameMusic.Play(), 1);
    uint32_t first = winmm::CdPlayingTrack();
    // The monitor waits 15 s, then polls every 1.5 s; the track ends after 20 s. The clock
    // moves to the monitor's next wake-up only while it sleeps, so each poll runs in turn.
    auto nextWakeUp = [](winmm::DWORD* due) {
        // Up to 10000 tries of 1 ms in real time, so a monitor that never sleeps fails the test
        // instead of hanging it.
        for (int i = 0; i < 10000; ++i) {
            if (winmm::NextTestClockDeadline(due)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    };
    uint32_t now = first;
    // Track 0 means that nothing is playing, which can be seen between two tracks, so the loop
    // goes on through it. The bound of 50 ends the loop if no new track ever starts.
    for (int poll = 0; poll < 50 && (now == first || now == 0); ++poll) {
        winmm::DWORD due = 0;
        ASSERT_TRUE(nextWakeUp(&due)) << "the monitor is not waiting at poll " << poll;
        winmm::AdvanceTestClock(due - winmm::timeGetTime());
        // The second wait lets the monitor finish the pass it was just woken for; reading the
        // track earlier would race with it.
        ASSERT_TRUE(nextWakeUp(&due)) << "the monitor did not go back to sleep at poll " << poll;
        now = winmm::CdPlayingTrack();
    }
    EXPECT_NE(now, first);
    EXPECT_GE(now, 4u);
    EXPECT_LE(now, 13u);
}

TEST_F(MusicTest, PauseAndResume) {
    ASSERT_EQ(StartMusic(), 1);
    EXPECT_EQ(CdResume(), 0) << "no pause before";
    EXPECT_EQ(winmm::CdPlayingTrack(), 0u) << "and nothing plays";
    ASSERT_EQ(CdPlayTrack(5), 1);
    EXPECT_EQ(CdPause(), 1);
    EXPECT_EQ(CdGetStatus(), kCdPaused);
    winmm::AdvanceTestClock(5000);
    EXPECT_EQ(CdResume(), 1);
    EXPECT_EQ(CdGetStatus(), kCdPlaying) << "a paused track does not run out";
    // Stopped while paused: resuming starts the track again.
    CdPause();
    // Sent straight to the device, past CdPause and CdResume, so the pause mark stays set although
    // the track is no longer held.
    CdSendCommand(winmm::MCI_STOP);
    EXPECT_EQ(CdGetStatus(), kCdPaused) << "stopped reads as paused while the mark is set";
    EXPECT_EQ(CdResume(), 1);
    EXPECT_EQ(winmm::CdPlayingTrack(), 5u);
    // The disc holds audio tracks 2 to 21, so one number below and one above are tried.
    EXPECT_EQ(CdPlayTrack(1), 0) << "track 1 is not audio";
    EXPECT_EQ(CdPlayTrack(40), 0);
}

TEST_F(MusicTest, VolumeFollowsTheMusicVolume) {
    ASSERT_EQ(StartMusic(), 1);
    ASSERT_EQ(CdPlayTrack(3), 1);
    winmm::DWORD volume = 0;
    winmm::auxGetVolume(gCdAuxDevice, &volume);
    // The low word is the left side and the high word the right. The music volume of 0.5 gives
    // 0x8000 in each, and CdSetVolume(0.5) halves that again to 0x4000.
    EXPECT_EQ(volume, 0x80008000u);
    EXPECT_EQ(CdSetVolume(0.5f), 1);
    winmm::auxGetVolume(gCdAuxDevice, &volume);
    EXPECT_EQ(volume, 0x40004000u);
    // Copied before StopMusic, so the comparison does not depend on what closing does to the
    // global.
    uint32_t saved = gCdSavedAuxVolume;
    StopMusic();
    winmm::auxGetVolume(0, &volume);
    EXPECT_EQ(volume, saved) << "restored at closing";
}

TEST_F(MusicTest, MusicStaysOffWithoutTheGameDiscOrWithoutMusicInstalled) {
    gCdRomDirectory = "x";
    EXPECT_EQ(StartMusic(), 0);
    EXPECT_EQ(gCdDevice, kCdNone);
    gCdRomDirectory = disc + "/nothing";
    EXPECT_EQ(StartMusic(), 0);
    gCdRomDirectory = disc;
    gInstallationType = 0x0020;
    EXPECT_EQ(StartMusic(), 0);
    gInstallationType = 0x0003;
    EXPECT_EQ(StartMusic(), 0);
    gInstallationType = 0x0001;
    EXPECT_EQ(StartMusic(), 1);
    EXPECT_EQ(CdPlayTrack(7), 1);
    // The disc is looked for when music starts, so the marker can go while track 7 plays; the next
    // start then fails.
    std::remove((disc + "/ItsTW").c_str());
    StopMusic();
    EXPECT_EQ(StartMusic(), 0);
    EXPECT_EQ(gTitleMusic.Play(), 0) << "no device: play calls do nothing";
}

// The thread that moves a stepped clock closes the disc while the monitor sleeps on that
// clock: closing must not wait for the clock to reach the monitor's wake-up.
TEST_F(MusicTest, ClosingWhileTheMonitorSleepsNeedsNoClockStep) {
    ASSERT_EQ(StartMusic(), 1);
    ASSERT_EQ(gGameMusic.Play(), 1);
    // Past the monitor's first wait: it goes on to its settle wait on the test clock.
    winmm::DWORD firstDue = 0;
    for (int i = 0; i < 10000 && !winmm::NextTestClockDeadline(&firstDue); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The clock starts at 100000, so a real deadline is not 0 and 0 can stand for none found.
    ASSERT_NE(firstDue, 0u) << "the monitor is not waiting";
    winmm::AdvanceTestClock(firstDue - winmm::timeGetTime());
    const winmm::DWORD settleDue = firstDue + 500;
    bool settling = false;
    for (int i = 0; i < 10000 && !settling; ++i) {
        winmm::DWORD due = 0;
        // Any deadline will not do: the one just reached might still be listed, so the settle wait
        // is known by its exact time, 500 ms after the first.
        settling = winmm::NextTestClockDeadline(&due) && due == settleDue;
        if (!settling) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(settling) << "the monitor did not start its settle wait";
    std::atomic<bool> closed{false};
    // Closing runs on a thread of its own, so that a close that blocks fails the check below
    // instead of hanging the test. From here to the join there must be no early return: destroying
    // a joinable thread ends the program.
    std::thread closer([&] {
        winmm::SetTestClockDriver(true);
        StopMusic();
        winmm::SetTestClockDriver(false);
        closed = true;
    });
    for (int i = 0; i < 5000 && !closed; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(closed) << "closing waited for the monitor's sleep on the stepped clock";
    // A closer still waiting is let go, so that the test can end.
    while (!closed) {
        winmm::AdvanceTestClock(500);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    closer.join();
}
