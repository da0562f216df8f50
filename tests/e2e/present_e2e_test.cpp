// What the player sees of a match: every picture that reaches the window is a finished frame,
// with the HUD's radar dots and clock digits drawn, in full screen and in a window.
#include "port/image/pngFile.h"
#include "support/childProcess.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class PresentProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        tree =
            new std::string(testsupport::InstallSampleTree(VESKER_MKDATA_PATH, "vesker-present"));
    }
    static void TearDownTestSuite() {
        delete tree;
        tree = nullptr;
    }
    void SetUp() override { ASSERT_FALSE(tree->empty()) << "mkdata --install failed"; }

    static std::string* tree;
};
std::string* PresentProgram::tree = nullptr;

// Pixels of the radar (its area of the HUD at the bottom of the 640x480 picture) that are
// rider dots: pure red.
int RadarDots(const port::image::RgbImage& image) {
    int n = 0;
    for (int y = 400; y < 475; ++y)
        for (int x = 230; x < 430; ++x) {
            const uint8_t* p = &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
            n += p[0] > 200 && p[1] < 60 && p[2] < 60;
        }
    return n;
}

// Dark pixels of the clock's box (the digits on their light background).
int ClockInk(const port::image::RgbImage& image) {
    int n = 0;
    for (int y = 461; y < 479; ++y)
        for (int x = 513; x < 599; ++x) {
            const uint8_t* p = &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
            n += p[0] + p[1] + p[2] < 200;
        }
    return n;
}

// The clock's box is light where no digit is: the HUD is on the picture.
bool HudShown(const port::image::RgbImage& image) {
    const uint8_t* p = &image.rgb[(static_cast<size_t>(462) * image.width + 512) * 3];
    return p[0] + p[1] + p[2] > 450;
}

// The installation's registry with the "Full screen" setting given (beside the real tree's
// data): the tree path to run the game on.
std::string TreeWithFullScreen(const std::string& tree, bool on) {
    const fs::path root = fs::path(testsupport::MakeTempDir("vesker-present-reg"));
    std::string text =
        testsupport::ReadTextFile((fs::path(tree).parent_path() / "install.reg").string());
    const std::string key = "\\Tarnwick\\1.0]\n";
    const std::size_t at = text.find(key);
    if (at == std::string::npos) return {};
    text.insert(at + key.size(),
                std::string("\"Full screen\"=dword:0000000") + (on ? "1" : "0") + "\n");
    std::ofstream(root / "install.reg", std::ios::binary) << text;
    return (root / "data").string();
}

TEST_F(PresentProgram, EveryPresentedMatchFrameHasRadarDotsAndClockDigits) {
    for (const bool fullScreen : {true, false}) {
        const std::string runTree = TreeWithFullScreen(*tree, fullScreen);
        ASSERT_FALSE(runTree.empty());
        const fs::path shots = fs::path(testsupport::MakeTempDir("vesker-present-shots"));
        // Return takes the rules box away; after the countdown the clock runs.
        const fs::path script = fs::path(testsupport::MakeTempDir("vesker-present-in")) / "in.txt";
        std::ofstream(script) << "500 key down Return\n600 key up Return\n";
        const testsupport::ProgramRun run = testsupport::RunGameOnTree(
            runTree, "vesker-present-run",
            {"VESKER_MATCH=war 1 1", "VESKER_FRAME_MS=40", "VESKER_MAX_FRAMES=360",
             "VESKER_INPUT_SCRIPT=" + script.string(), "VESKER_SCREENSHOT_DIR=" + shots.string()});
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        std::vector<fs::path> frames;
        for (const auto& entry : fs::directory_iterator(shots)) frames.push_back(entry.path());
        std::sort(frames.begin(), frames.end());
        int hudFrames = 0, clockChanges = 0, lastInk = -1;
        for (const fs::path& frame : frames) {
            port::image::RgbImage image;
            ASSERT_TRUE(port::image::ReadPng(frame.string(), &image)) << frame;
            ASSERT_EQ(image.width, 640);
            ASSERT_EQ(image.height, 480);
            if (!HudShown(image)) {
                EXPECT_EQ(hudFrames, 0) << frame << " loses the HUD";
                continue;
            }
            ++hudFrames;
            EXPECT_GE(RadarDots(image), 9) << frame << ": radar without its dots";
            const int ink = ClockInk(image);
            EXPECT_GE(ink, 30) << frame << ": clock without its digits";
            if (lastInk >= 0 && ink != lastInk) ++clockChanges;
            lastInk = ink;
        }
        EXPECT_GT(hudFrames, 100) << "full screen " << fullScreen;
        // The clock ran while the frames were taken, so its redraws were among them.
        EXPECT_GE(clockChanges, 2) << "full screen " << fullScreen;
    }
}

} // namespace
