// The title screen's intro: its wait, its five steps and where it leads when nobody chooses.
#include "front/screens/titleScreen.h"
#include "frontArt.h"
#include "platform/core/clock.h"
#include "platform/core/devFile.h"
#include "platform/displayFixture.h"
#include "port/winmm/time.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// At 66 ms a frame, one play of such a movie lasts 132 ms, which keeps the whole intro short.
constexpr int kFramesPerMovie = 2;

// Gives the title screen a temporary data directory with a tiny movie for each intro step, and a
// clock that moves when a test calls Advance. The tests drive OnTick themselves, so each tick's
// time is known exactly.
class TitleIntro : public testsupport::DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        port::winmm::UseTestClock(true);
        port::winmm::SetTestClock(50000);
        StartClock();
        root = testsupport::MakeTempDir("title");
        gRootDirectory = root;
        gInstallationType = 0;
        namespace art = mkdata::front;
        const art::Palette palette = art::ScreenPalette({});
        std::string error;
        ASSERT_TRUE(art::MakeDirectories(root + "/data/select/movies", &error)) << error;
        for (const TitleIntroStep& step : kTitleIntroSteps) {
            std::vector<art::Canvas> frames;
            // The frames differ in their red value, 0 and 200.
            for (int i = 0; i < kFramesPerMovie; ++i)
                frames.emplace_back(8, 8, art::Rgb{i * 200, 0, 0});
            ASSERT_TRUE(art::WriteAnimation(root + "/data/select/movies/" + step.movie + ".rle",
                                            frames, palette, &error))
                << error;
        }
        Make(16);
    }
    void TearDown() override {
        port::winmm::UseTestClock(false);
        DisplayTest::TearDown();
    }
    static void Advance(uint32_t ms) { port::winmm::AdvanceTestClock(ms); }
    std::string root;
};

TEST_F(TitleIntro, WaitsASecondThenPlaysEveryStepToItsEnd) {
    struct Case {
        bool attract;
        int result;
    };
    // Both screens play the same intro and differ in where it leads: TitleScreen ends with 3,
    // TitleReturnScreen with 4.
    for (const Case c : {Case{false, 3}, Case{true, 4}}) {
        std::unique_ptr<TitleScreen> screen(c.attract ? new TitleReturnScreen : new TitleScreen);
        screen->Init();
        ASSERT_EQ(screen->introReady, 1);
        int result = 0;
        Advance(1000);
        EXPECT_EQ(screen->OnTick(&result), 0);
        EXPECT_EQ(screen->introStarted, 0) << "a tick at exactly 1000 ms still waits";
        Advance(1);
        EXPECT_EQ(screen->OnTick(&result), 0);
        EXPECT_EQ(screen->introStarted, 1);

        // The intro began in the tick just made, so this moment is also the start of step 0.
        const uint32_t start = ElapsedMilliseconds();
        std::vector<uint32_t> stepStarts = {start};
        int ended = 0;
        // The 20 second limit turns an intro that never ends into a failed check instead of a test
        // that hangs.
        while (!ended && ElapsedMilliseconds() - start < 20000) {
            Advance(16);
            // Read before the tick, because OnTick itself moves introStep on.
            const int step = screen->introStep;
            ended = screen->OnTick(&result);
            if (screen->introStep != step) stepStarts.push_back(ElapsedMilliseconds());
        }
        ASSERT_EQ(ended, 1);
        EXPECT_EQ(result, c.result);
        // Five steps give six times: the start, and one change of introStep as each step ends, the
        // last one included.
        ASSERT_EQ(stepStarts.size(), 6u);
        // Each step lasts its plays of the movie's frames at 66 ms a frame (one 16 ms tick of
        // lateness at most per step).
        for (int i = 0; i < kTitleIntroStepCount; ++i) {
            // For a single play this is 132 ms. Ticks come every 16 ms, so the end is seen at 144
            // ms, inside the allowed 148. A step whose start was seen late may come out short by
            // as much, hence the same margin below.
            const uint32_t expected = 66u * kFramesPerMovie * kTitleIntroSteps[i].plays;
            const uint32_t took = stepStarts[i + 1] - stepStarts[i];
            EXPECT_GE(took + 16, expected) << "step " << i;
            EXPECT_LE(took, expected + 16) << "step " << i;
        }
        screen->FreeResources();
    }
}

TEST_F(TitleIntro, AMissingMovieSkipsTheIntroToTheRiderSelection) {
    // Taken away after SetUp wrote it, so the other movies are still there: one missing file is
    // enough to leave introReady at 0.
    std::filesystem::remove(root + "/data/select/movies/flame.rle");
    TitleScreen screen;
    screen.Init();
    EXPECT_EQ(screen.introReady, 0);
    int result = 0;
    // The very first tick ends the screen, without the one-second wait that comes before a
    // playable intro.
    EXPECT_EQ(screen.OnTick(&result), 1);
    EXPECT_EQ(result, 14);
    screen.FreeResources();
}

} // namespace
