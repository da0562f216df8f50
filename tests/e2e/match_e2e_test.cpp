// The real game program plays matches headless, straight from VESKER_MATCH, on a stepped
// clock: each run twice, with the same summary line both times.
#include "platform/core/settings.h"
#include "sampleLevels.h"
#include "support/childProcess.h"
#include "support/golden.h"
#include "support/matchSummary.h"
#include "support/walledSquare.h"
#include "world/levelFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Outcome = testsupport::ProgramRun;

// One installation of the sample tree for the whole suite.
class MatchProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::string tree = testsupport::InstallSampleTree(VESKER_MKDATA_PATH, "vesker-match");
        installed = !tree.empty();
        dir = new fs::path(tree);
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }

    void SetUp() override { ASSERT_TRUE(installed) << "mkdata --install failed"; }

    // Writes a level into the tree's "levels" directory.
    static void WriteLevel(const std::string& name, const LevelFile& level) {
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(level.Encode(&bytes, &error)) << error;
        std::ofstream out(*dir / "levels" / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    // Runs vesker with a fresh copy of the installation's registry (kept in *registryOut).
    static Outcome Run(const std::vector<std::string>& settings,
                       std::string* registryOut = nullptr) {
        return testsupport::RunGameOnTree(dir->string(), "vesker-match-run", settings, registryOut);
    }

    // The one summary line of a run ("match mode=..."), empty when there is none.
    static std::string SummaryLine(const Outcome& outcome) {
        return testsupport::OnlyLineStartingWith(outcome.output, "match mode=");
    }

    // Runs twice; both runs end with 0 and print the same single summary line.
    static std::string RunTwice(const std::vector<std::string>& settings,
                                std::string* registryOut = nullptr) {
        const Outcome first = Run(settings, registryOut);
        const Outcome second = Run(settings);
        EXPECT_EQ(first.exitCode, 0) << first.errors;
        EXPECT_EQ(second.exitCode, 0) << second.errors;
        const std::string line = SummaryLine(first);
        EXPECT_FALSE(line.empty()) << first.output << first.errors;
        EXPECT_EQ(SummaryLine(second), line) << "the second run differs";
        EXPECT_EQ(first.errors.find("Assertion failed"), std::string::npos) << first.errors;
        return line;
    }

    static LevelFile Arena(int mode) {
        LevelFile level;
        level.header.mode = mode;
        level.header.circuitIndex = 1;
        level.header.levelNumber = 1;
        testsupport::AddWalledSquare(&level, 10.0f, 290.0f, 2);
        return level;
    }

    static MarkerRecord PlayerStart(Vec3 position, float heading) {
        MarkerRecord start;
        start.kind = 0;
        start.position = position;
        start.angles = Vec3{0.0f, 0.0f, heading};
        start.startSlot = 1;
        start.cycleType = 2;
        return start;
    }

    static inline fs::path* dir = nullptr;
    static inline bool installed = false;
};

using testsupport::SummaryField;

TEST_F(MatchProgram, AWarWithoutOpponentsIsWonAndUnlocksTheRiddenCycle) {
    LevelFile level = Arena(2);
    level.header.timeLimit = 3600;
    level.records.push_back(PlayerStart(Vec3{150.0f, 150.0f, 0.0f}, 0.0f));
    WriteLevel("e2ewar.dat", level);
    std::string registry;
    const std::string line = RunTwice({"VESKER_MATCH=war file", "VESKER_ANSWERS=file:e2ewar.dat",
                                       "VESKER_FRAME_MS=48", "VESKER_MAX_FRAMES=5000"},
                                      &registry);
    // WINNER, then the banner and the high-score box ran out and ended the loop.
    EXPECT_EQ(SummaryField(line, "mode"), "war") << line;
    EXPECT_EQ(SummaryField(line, "result"), "WINNER") << line;
    // The win stored the ridden cycle (type 2) with the defaults.
    setenv("VESKER_REGISTRY", registry.c_str(), 1);
    uint8_t mask[4] = {};
    uint32_t size = sizeof mask;
    ASSERT_TRUE(ReadRegistryBinary(kGameSettingsKey, "RAM Config", mask, &size));
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(mask[0] | mask[1] << 8, 0x245 | (1 << 2));
}

TEST_F(MatchProgram, AGeneratedLevelWithoutInputStopsAtTheFrameLimit) {
    const std::string line =
        RunTwice({"VESKER_MATCH=war 1 1", "VESKER_FRAME_MS=16", "VESKER_MAX_FRAMES=120"});
    EXPECT_EQ(SummaryField(line, "result"), "FRAME_LIMIT") << line;
    EXPECT_EQ(SummaryField(line, "mode"), "war") << line;
}

TEST_F(MatchProgram, AWarOnAGeneratedLevelWithEveryArenaObjectRunsTheSameTwice) {
    // Circuit 3, level 2: pop walls, a coat booth, spools, two flails (one with explosive
    // weights), bombs and dispensers, and computer riders.
    const mkdata::SampleLevel* chosen = nullptr;
    for (const mkdata::SampleLevel& level : mkdata::SampleLevels()) {
        if (level.fileName == "rw0202.dat") chosen = &level;
    }
    ASSERT_NE(chosen, nullptr);
    std::set<uint32_t> tags;
    int explosiveFlails = 0;
    for (const LevelRecord& record : chosen->file.records) {
        tags.insert(RecordTag(record));
        if (const auto* flail = std::get_if<FlailRecord>(&record))
            explosiveFlails += flail->flags & 1;
    }
    for (uint32_t tag : {PopWallRecord::kTag, PainterRecord::kTag, SpoolRecord::kTag,
                         FlailRecord::kTag, BombRecord::kTag, DispenserRecord::kTag}) {
        EXPECT_EQ(tags.count(tag), 1u) << FourCharTagText(tag);
    }
    EXPECT_GE(explosiveFlails, 1);
    // Past the first throw of the explosive weights (tick 459) and their blast 120 ticks on.
    const std::string line =
        RunTwice({"VESKER_MATCH=war 3 2", "VESKER_FRAME_MS=16", "VESKER_MAX_FRAMES=720"});
    EXPECT_EQ(SummaryField(line, "result"), "FRAME_LIMIT") << line;
    EXPECT_EQ(SummaryField(line, "mode"), "war") << line;
}

TEST_F(MatchProgram, ARaceThroughThreeGatesIsFinished) {
    LevelFile level = Arena(1);
    level.header.laps = 1;
    level.header.gatesPerLap = 3;
    level.header.qualifyingTime = 3600;
    level.header.gateOrder[0] = 1;
    level.header.gateOrder[1] = 2;
    level.header.gateOrder[2] = 3;
    for (int n = 1; n <= 3; ++n) {
        GateRecord gate;
        gate.number = n;
        gate.position = Vec3{150.0f, 60.0f + 50.0f * float(n), 0.0f};
        gate.pillarA.position = Vec3{138.0f, gate.position.y, 0.0f};
        gate.pillarB.position = Vec3{162.0f, gate.position.y, 0.0f};
        level.records.push_back(gate);
    }
    MarkerRecord start = PlayerStart(Vec3{150.0f, 40.0f, 0.0f}, 0.0f);
    start.startGate = 1; // a gate number
    start.direction = 1;
    level.records.push_back(start);
    WriteLevel("e2erace.dat", level);
    const fs::path script = fs::path(testsupport::MakeTempDir("vesker-race")) / "input.txt";
    // The finishing time enters the level's table: a name is typed when the box has opened.
    std::ofstream(script) << "0 key down W\n60000 text Ann\n60100 key down Return\n"
                          << "60150 key up Return\n";
    const std::string line = RunTwice({"VESKER_MATCH=race file", "VESKER_ANSWERS=file:e2erace.dat",
                                       "VESKER_INPUT_SCRIPT=" + script.string(),
                                       "VESKER_FRAME_MS=32", "VESKER_MAX_FRAMES=6000"});
    // The loop ended by itself: the qualifying box, then the high-score box after the name.
    EXPECT_EQ(SummaryField(line, "mode"), "race") << line;
    EXPECT_EQ(SummaryField(line, "result"), "QUALIFIED") << line;
    EXPECT_NE(line.find("riders=player:0:1:"), std::string::npos) << "one lap done: " << line;
}

TEST_F(MatchProgram, ABallPushedThroughTheGoalMouthWinsAtTimeUp) {
    LevelFile level = Arena(0);
    level.header.timeLimit = 60 * 12;
    level.header.pointsToWin = 1;
    level.header.pointSpread = 0;
    level.header.ballVariant = 1;
    GoalRecord goal;
    goal.position = Vec3{150.0f, 100.0f, 0.0f};
    goal.heading = 0.0f; // the mouth faces +y, towards the rider
    goal.size = 2;
    level.records.push_back(goal);
    BombRecord ball;
    ball.position = Vec3{150.0f, 115.0f, 0.5f};
    ball.kind = 0;
    level.records.push_back(ball);
    level.records.push_back(PlayerStart(Vec3{150.0f, 130.0f, 0.0f}, 180.0f));
    WriteLevel("e2eball.dat", level);
    const fs::path script = fs::path(testsupport::MakeTempDir("vesker-ball")) / "input.txt";
    std::ofstream(script) << "0 key down W\n";
    const std::string line = RunTwice({"VESKER_MATCH=ball file", "VESKER_ANSWERS=file:e2eball.dat",
                                       "VESKER_INPUT_SCRIPT=" + script.string(),
                                       "VESKER_FRAME_MS=32", "VESKER_MAX_FRAMES=8000"});
    EXPECT_EQ(SummaryField(line, "mode"), "ball") << line;
    EXPECT_EQ(SummaryField(line, "home"), "1") << line;
    EXPECT_EQ(line.find("riders=player:1:"), line.find("riders="))
        << "the goal is the player's: " << line;
    EXPECT_EQ(SummaryField(line, "result"), "WON") << line;
}

} // namespace

namespace {

struct BandLook {
    int colours = 0;    // distinct colours
    double black = 0.0; // share of pure black pixels
};

BandLook LookAt(const port::image::RgbImage& image, int top, int bottom) {
    std::set<uint32_t> colours;
    int black = 0, count = 0;
    for (int y = top; y < bottom && y < image.height; ++y)
        for (int x = 0; x < image.width; ++x, ++count) {
            const uint8_t* p = &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
            const uint32_t c = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            colours.insert(c);
            black += c == 0;
        }
    return {static_cast<int>(colours.size()), count ? double(black) / count : 1.0};
}

} // namespace

// Headless with screenshots, a match is seen at both depths: once the view shows, every
// saved frame shows it (with the rules box over it, never the box over a blank view), and
// the HUD band below it.
TEST_F(MatchProgram, AMatchIsSeenAtBothDepths) {
    for (const char* depth : {"16", "8"}) {
        const fs::path shots = fs::path(testsupport::MakeTempDir("vesker-shots"));
        const Outcome run = Run({"VESKER_MATCH=war 1 1", "VESKER_FRAME_MS=16",
                                 "VESKER_MAX_FRAMES=60", "VESKER_SCREENSHOT_DIR=" + shots.string(),
                                 std::string("VESKER_DESKTOP_DEPTH=") + depth});
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        std::vector<fs::path> frames;
        for (const auto& entry : fs::directory_iterator(shots)) frames.push_back(entry.path());
        std::sort(frames.begin(), frames.end());
        ASSERT_GT(frames.size(), 20u) << depth;
        std::vector<port::image::RgbImage> images(frames.size());
        for (size_t i = 0; i < frames.size(); ++i) {
            ASSERT_TRUE(port::image::ReadPng(frames[i].string(), &images[i])) << frames[i];
            ASSERT_EQ(images[i].width, 640);
            ASSERT_EQ(images[i].height, 480);
        }
        // The match's frames carry the HUD's fixed left end (its gauge labels), the loading
        // picture before them does not.
        auto hudLabels = [](const port::image::RgbImage& image) {
            std::vector<uint8_t> pixels;
            for (int y = 400; y < 475; ++y)
                for (int x = 0; x < 45; ++x)
                    for (int c = 0; c < 3; ++c) pixels.push_back(image.rgb[(y * 640 + x) * 3 + c]);
            return pixels;
        };
        const port::image::RgbImage& last = images.back();
        const std::vector<uint8_t> labels = hudLabels(last);
        bool seen = false;
        int blankAfterSeen = 0;
        for (const port::image::RgbImage& image : images) {
            if (hudLabels(image) != labels) continue;
            if (LookAt(image, 0, 395).black < 0.5)
                seen = true;
            else if (seen)
                ++blankAfterSeen;
        }
        EXPECT_TRUE(seen) << "no frame at " << depth << " bits shows the view";
        EXPECT_EQ(blankAfterSeen, 0) << "frames at " << depth << " bits lose the view again";
        // Sky, walls and floor: many colours and hardly any black in the view; the HUD's
        // gauges, radar and frames below it.
        const BandLook view = LookAt(last, 0, 395);
        EXPECT_GT(view.colours, 30) << depth;
        EXPECT_LT(view.black, 0.05) << depth;
        EXPECT_GT(LookAt(last, 395, 480).colours, 10) << depth;
    }
}
