// Movies: the sound device is given up for a movie and taken back after it; a movie that
// cannot be played leaves everything as it was.
#include "platform/core/settings.h"
#include "platform/sound/movie.h"
#include "platform/sound/rAudio.h"
#include "platform/soundFixture.h"
#include "port/ddraw/ddraw.h"
#include "port/win32/keys.h"
#include "port/win32/messages.h"
#include "port/winmm/cdAudio.h"
#include "port/winmm/movie.h"
#include "port/winmm/movieWriter.h"
#include "port/winmm/time.h"

#include <filesystem>
#include <fstream>
#include <vector>

namespace {

// Each test starts with the device open and one sample loaded, so gVoicePool and
// sample->loadedBuffer show afterwards whether PlayMovie gave the sound up.
class MovieTest : public SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        std::filesystem::create_directories(root + "/data/select/movies");
        WriteSound(2, std::vector<uint8_t>(2205, 0x90));
        OpenSoundVoices();
        sample = MakeSample(2);
        // A fatal failure here skips the test body, while TearDown still runs.
        ASSERT_EQ(sample->Load(), 1);
        ASSERT_NE(sample->loadedBuffer, nullptr);
    }
    void TearDown() override {
        // Take back any key the test posted and did not use.
        port::win32::MSG msg{};
        // Draining goes on until the queue is empty, so that a key left by one test cannot end the
        // movie of the next. It comes before the base class closes down.
        while (port::win32::PeekMessage(&msg, nullptr, 0, 0, port::win32::PM_REMOVE)) {
        }
        SoundFixture::TearDown();
    }

    std::string MoviePath(const char* name) const { return root + "/data/select/movies/" + name; }

    // A small movie whose pictures count up in brightness.
    void WriteSmallMovie(const char* name, int frames) {
        port::winmm::MovieSpec spec;
        spec.width = 64;
        spec.height = 48;
        spec.frameRate = 10;
        spec.frames = frames;
        spec.sampleRate = 8000;
        std::string error;
        ASSERT_TRUE(port::winmm::WriteMovie(
            MoviePath(name), spec,
            [&](int f, uint8_t* rgb) {
                // The cast wraps at 256: frame 12 is stored as 240, but frame 13 gives 260 and is
                // stored as 4.
                for (int i = 0; i < 64 * 48 * 3; ++i) rgb[i] = static_cast<uint8_t>(f * 20);
            },
            [](int64_t, int count, int16_t* stereo) {
                // Left and right samples alternate, hence twice the count; the saw from 0 to 199
                // starts again with each block asked for.
                for (int i = 0; i < count * 2; ++i) stereo[i] = static_cast<int16_t>(i % 200);
            },
            &error))
            << error;
    }

    SoundSample* sample = nullptr;
};

TEST_F(MovieTest, AMovieThatCannotBePlayedLeavesTheSoundAsItWas) {
    std::ofstream(MoviePath("garbled.avi")) << "RIFF\x10\x00\x00\x00"
                                               "AVI LIST garbage";
    WriteSmallMovie("cut.avi", 6);
    // What is left begins like a real movie, so the failure has to be noticed after the first
    // header bytes have been accepted.
    std::filesystem::resize_file(MoviePath("cut.avi"), 300);
    for (const char* name : {"missing.avi", "garbled.avi", "cut.avi"}) {
        // Read again for each name, since the count runs on through the whole program; an
        // unchanged count means that no picture reached the screen.
        const int presented = port::ddraw::PresentCount();
        EXPECT_EQ(PlayMovie(name), 0) << name;
        EXPECT_NE(gDirectSound, nullptr) << name;
        EXPECT_NE(gVoicePool, nullptr) << name;
        EXPECT_NE(sample->loadedBuffer, nullptr) << name;
        EXPECT_EQ(port::ddraw::PresentCount(), presented) << name;
        EXPECT_EQ(port::winmm::OpenMovieCount(), 0) << name;
    }
}

TEST_F(MovieTest, PlayingGivesUpTheSoundShowsEveryPictureAndOpensTheSoundAgain) {
    WriteSmallMovie("intro.avi", 12);
    gSoundVolume = 0.5f;
    const uint32_t clockBefore = port::winmm::timeGetTime();
    const int presented = port::ddraw::PresentCount();
    // The name differs in case from the file written above, so the lookup has to ignore case.
    EXPECT_EQ(PlayMovie("Intro.AVI"), 1);
    const port::winmm::MoviePlayReport report = port::winmm::LastMoviePlay();
    EXPECT_EQ(report.framesShown, 12);
    EXPECT_FALSE(report.broken);
    // The movie device counts volume from 0 to 1000, so 0.5 becomes 500 on both sides.
    EXPECT_EQ(report.volumeLeft, 500u);
    EXPECT_EQ(report.volumeRight, 500u);
    EXPECT_EQ(port::ddraw::PresentCount(), presented + 12);
    // Pictures at 10 a second on the test clock: the last one 1.1 s after the first.
    EXPECT_GE(port::winmm::timeGetTime() - clockBefore, 1100u);
    // The sound device is open again; voices and loaded sounds come back when next marked.
    EXPECT_NE(gDirectSound, nullptr);
    // Only the device itself is back at this point. The null pool and buffer also prove that the
    // sound really was released, which gDirectSound alone could not show.
    EXPECT_EQ(gVoicePool, nullptr);
    EXPECT_EQ(sample->loadedBuffer, nullptr);
    EXPECT_EQ(port::winmm::OpenMovieCount(), 0);
}

TEST_F(MovieTest, SpaceInTheWindowEndsTheMovieAtOnce) {
    WriteSmallMovie("intro.avi", 30);
    // Posted before the movie starts, so the key is already waiting when playing begins. Left
    // alone, 30 pictures at 10 a second would take about three seconds.
    port::win32::PostMessage(nullptr, port::win32::WM_KEYDOWN, port::win32::VK_SPACE, 0);
    // A movie broken off by a key still counts as played, so the result is 1 and not the 0 of a
    // movie that failed to open.
    EXPECT_EQ(PlayMovie("intro.avi"), 1);
    const port::winmm::MoviePlayReport report = port::winmm::LastMoviePlay();
    EXPECT_TRUE(report.broken);
    EXPECT_LT(report.framesShown, 2);
    EXPECT_NE(gDirectSound, nullptr);
}

// Out-of-range values get the one out-of-range code every device gives, not another code's.
TEST_F(MovieTest, AnOutOfRangeVolumeOrDestinationIsRefusedAsOutOfRange) {
    WriteSmallMovie("range.avi", 2);
    port::winmm::MCIDEVICEID id = 0;
    ASSERT_EQ(port::winmm::MciOpenMovie(MoviePath("range.avi").c_str(), &id),
              port::winmm::MMSYSERR_NOERROR);
    // 1001 is the first value past the top of the volume range.
    EXPECT_EQ(port::winmm::MciSetAudioVolume(id, port::winmm::kMovieAudioLeft, 1001),
              port::winmm::MCIERR_OUTOFRANGE);
    EXPECT_EQ(port::winmm::MciPutDestination(id, 0, 0, -1, 10), port::winmm::MCIERR_OUTOFRANGE);
    EXPECT_NE(port::winmm::MCIERR_OUTOFRANGE, port::winmm::MCIERR_DEVICE_OPEN);
    EXPECT_EQ(port::winmm::MciCloseMovie(id), port::winmm::MMSYSERR_NOERROR);
}

TEST(MovieDevice, VolumeAndDestinationAreChecked) {
    EXPECT_NE(port::winmm::MciSetAudioVolume(999, port::winmm::kMovieAudioLeft, 10),
              port::winmm::MMSYSERR_NOERROR);
    // Starts at a value other than 0, so the check below proves that a failed open clears the id.
    port::winmm::MCIDEVICEID id = 5;
    EXPECT_NE(port::winmm::MciOpenMovie("/nonexistent/movie.avi", &id),
              port::winmm::MMSYSERR_NOERROR);
    EXPECT_EQ(id, 0u);
}

} // namespace
