// The real game program, headless on a stepped clock, plays a generated level of each mode
// with the player giving no input: the computer riders meet the mode's goal (a takedown, a
// goal, a lap each) in time, and a second run prints the same summary line.
#include "match/rider.h"
#include "support/childProcess.h"
#include "support/matchSummary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Outcome = testsupport::ProgramRun;
using testsupport::SummaryField;
using testsupport::SummaryRider;
using testsupport::SummaryRiders;

// One installation of the sample tree for the suite.
class AiProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        tree = new std::string(testsupport::InstallSampleTree(VESKER_MKDATA_PATH, "vesker-ai"));
    }
    static void TearDownTestSuite() {
        delete tree;
        tree = nullptr;
    }
    void SetUp() override { ASSERT_FALSE(tree->empty()) << "mkdata --install failed"; }

    // Plays the match twice, 15 ticks a frame, for at most the given frames; both runs end
    // well and print one and the same summary line, which is returned.
    static std::string RunTwice(const std::string& match, int frames) {
        const std::vector<std::string> settings = {"VESKER_MATCH=" + match, "VESKER_FRAME_MS=240",
                                                   "VESKER_MAX_FRAMES=" + std::to_string(frames)};
        const Outcome first = testsupport::RunGameOnTree(*tree, "vesker-ai-run", settings);
        const Outcome second = testsupport::RunGameOnTree(*tree, "vesker-ai-run", settings);
        const std::string line = testsupport::OnlyLineStartingWith(first.output, "match mode=");
        EXPECT_EQ(first.exitCode, 0) << first.errors;
        EXPECT_EQ(second.exitCode, 0) << second.errors;
        EXPECT_EQ(first.errors.find("Assertion failed"), std::string::npos) << first.errors;
        EXPECT_FALSE(line.empty()) << first.output << first.errors;
        EXPECT_EQ(testsupport::OnlyLineStartingWith(second.output, "match mode="), line)
            << "the second run differs";
        return line;
    }

    static inline std::string* tree = nullptr;
};

// "Minefield": within two minutes of play a computer rider scores a takedown.
TEST_F(AiProgram, InWarAComputerRiderScoresATakedown) {
    const std::string line = RunTwice("war 2 3", 120);
    SCOPED_TRACE(line);
    EXPECT_EQ(SummaryField(line, "mode"), "war");
    EXPECT_LE(std::atoi(SummaryField(line, "ticks").c_str()), 2 * 3600);
    const std::vector<SummaryRider> riders = SummaryRiders(line);
    ASSERT_GT(riders.size(), 1u);
    int computerScore = 0;
    bool knockedDown = false;
    for (size_t i = 0; i < riders.size(); ++i) {
        if (i > 0) computerScore += riders[i].score;
        knockedDown |= riders[i].state == kRiderTumbling || riders[i].state == kRiderLying ||
                       riders[i].state == kRiderGettingUp;
    }
    EXPECT_EQ(riders[0].score, 0) << "the idle player scored";
    EXPECT_GT(computerScore, 0);
    // A takedown, not a mere smash: its victim (a computer rider or the idle player) is still
    // down at the end of the run.
    EXPECT_TRUE(knockedDown);
}

// "Pillar Maze": the computer riders score a goal within the level's five minutes (the rules
// box and the countdown come first).
TEST_F(AiProgram, InTheBallGameComputerRidersScoreAGoal) {
    const std::string line = RunTwice("ball 3 3", 1300);
    SCOPED_TRACE(line);
    EXPECT_EQ(SummaryField(line, "mode"), "ball");
    // Five minutes of play after at most 20 seconds of rules box and countdown.
    EXPECT_LE(std::atoi(SummaryField(line, "ticks").c_str()), 5 * 3600 + 20 * 60);
    EXPECT_EQ(std::atoi(SummaryField(line, "home").c_str()), 0) << "the idle player's side scored";
    EXPECT_GT(std::atoi(SummaryField(line, "away").c_str()), 0);
}

// "Oval One": within three minutes every computer rider completes a lap.
TEST_F(AiProgram, InARaceEveryComputerRiderCompletesALap) {
    const std::string line = RunTwice("race 2 1", 450);
    SCOPED_TRACE(line);
    EXPECT_EQ(SummaryField(line, "mode"), "race");
    EXPECT_LE(std::atoi(SummaryField(line, "ticks").c_str()), 3 * 3600);
    const std::vector<SummaryRider> riders = SummaryRiders(line);
    ASSERT_GT(riders.size(), 1u);
    EXPECT_EQ(riders[0].laps, 0) << "the idle player lapped";
    for (size_t i = 1; i < riders.size(); ++i) EXPECT_GE(riders[i].laps, 1) << riders[i].name;
}

} // namespace
