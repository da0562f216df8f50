// Computer riders play whole matches of generated levels through the frame loop, the player's
// rider standing idle: in war they take a rider down, in the ball game they score a goal, in a
// race every one of them finishes a lap, within a bounded number of ticks, and twice alike.
#include "match/matchHud.h"
#include "match/playState.h"
#include "match/referee.h"
#include "match/rider.h"
#include "match/rocket.h"
#include "match/sampleLevelFixture.h"
#include "match/team.h"
#include "platform/core/deterministicRandom.h"
#include "platform/core/devFile.h"
#include "platform/core/settings.h"
#include "platform/network/netSession.h"
#include "port/win32/messageBox.h"
#include "world/controller.h"
#include "world/frameLoop.h"
#include "world/level.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The player gives no input.
class IdleController : public Controller {
public:
    void SetControlWord(uint32_t) override {
        controlWord = 0;
        if (enabled && rider) rider->SetControlWord(0);
    }
};

// What a match showed: when the goal of the mode was first met (-1 never) and the end state.
struct MatchOutcome {
    int32_t goalTick = -1;
    int32_t computerScore = 0;
    int32_t goals = 0;
    int32_t fewestLaps = 0;
    int32_t computerRiders = 0;
    uint32_t crc = 0;
};

class AiMatch : public SampleLevelFixture {
protected:
    // Plays the level for at most maxTicks, stopping once the mode's goal is met.
    MatchOutcome Play(const mkdata::SampleLevel* sample, int32_t maxTicks) {
        MatchOutcome outcome;
        WriteLevel(*sample);
        const int32_t mode = static_cast<int32_t>(sample->plan.mode);
        UsePlayerRider(kPlayerKindLocal, 0, 2, new IdleController);
        gGameMode = mode;
        gRandomSeed = 12345;
        // As the play state does: the clock first, then the level (whose objects may draw).
        ResetSimulationClock();
        LoadLevel(0, mode, sample->plan.circuitIndex + 1, sample->plan.levelNumber, 0, 0);
        SetUpMatchHud();
        gPlayStarted = 1;
        for (int32_t tick = 0; tick < maxTicks && outcome.goalTick < 0; ++tick) {
            StepWorld(1);
            int32_t score = 0;
            int32_t fewestLaps = 1 << 30;
            int32_t computers = 0;
            for (ListNode* node = gRiders.head; node; node = node->next) {
                auto* other = static_cast<Rider*>(node);
                if (other == rider) continue;
                ++computers;
                score += other->score;
                if (other->lapsDone < fewestLaps) fewestLaps = other->lapsDone;
            }
            outcome.computerScore = score;
            outcome.computerRiders = computers;
            outcome.fewestLaps = computers ? fewestLaps : 0;
            outcome.goals = (gHomeTeam ? gHomeTeam->goals : 0) + (gAwayTeam ? gAwayTeam->goals : 0);
            const bool met = mode == kModeWar    ? score > 0
                             : mode == kModeBall ? outcome.goals > 0
                                                 : computers > 0 && fewestLaps > 0;
            if (met) outcome.goalTick = gTickCount;
        }
        outcome.crc = MatchStateCrc();
        gPlayStarted = 0;
        ClearMatchPanels();
        UnloadLevel(0);
        return outcome;
    }

    // Plays the level twice: the mode's goal is met within the limit, alike both times.
    void ExpectGoalTwice(mkdata::LevelMode mode, int circuit, int level, int32_t limit) {
        const mkdata::SampleLevel* sample = FindSampleLevel(mode, circuit, level);
        ASSERT_NE(sample, nullptr);
        const MatchOutcome first = Play(sample, limit);
        const MatchOutcome second = Play(sample, limit);
        EXPECT_GE(first.goalTick, 0) << sample->fileName << ": not within " << limit << " ticks";
        EXPECT_EQ(second.goalTick, first.goalTick) << sample->fileName;
        EXPECT_EQ(second.crc, first.crc) << sample->fileName;
    }
};

} // namespace

// Two minutes of a war level with one computer rider: it takes the idle player down.
TEST_F(AiMatch, InWarAComputerRiderTakesTheIdlePlayerDown) {
    ExpectGoalTwice(mkdata::LevelMode::kWar, 0, 2, 2 * 3600);
}

// A ball game of four computer riders: a goal within the level's time limit.
TEST_F(AiMatch, InTheBallGameComputerRidersScoreAGoal) {
    ExpectGoalTwice(mkdata::LevelMode::kBall, 2, 2, 5 * 3600);
}

// A race of two computer riders: each completes a lap within three minutes.
TEST_F(AiMatch, InARaceEveryComputerRiderCompletesALap) {
    ExpectGoalTwice(mkdata::LevelMode::kRace, 1, 1, 3 * 3600);
}

// The generated levels give every personality to some computer rider, put five of them on the
// last levels of the last ball and race circuits, and park a cycle for riders thrown off in a
// slot above every rider's.
TEST(AiLevels, EveryPersonalityRidesAndTheLastLevelsHoldFiveComputerRiders) {
    bool seen[19] = {};
    for (const mkdata::SampleLevel& sample : mkdata::SampleLevels()) {
        int32_t computers = 0;
        int32_t parkedSlot = -1;
        int32_t highestRiderSlot = 0;
        for (const LevelRecord& record : sample.file.records) {
            const auto* marker = std::get_if<MarkerRecord>(&record);
            if (!marker || marker->kind != 0) continue;
            if (marker->riderType >= 0) {
                ++computers;
                if (marker->personality >= 0 && marker->personality < 19) {
                    seen[marker->personality] = true;
                }
                if (marker->startSlot > highestRiderSlot) highestRiderSlot = marker->startSlot;
            } else if (marker->cycleType >= 0 && marker->flags == 0) {
                parkedSlot = marker->startSlot;
            }
        }
        const mkdata::LevelPlan& plan = sample.plan;
        if (!plan.network && plan.circuitIndex == 2 && plan.levelNumber == 3 &&
            plan.mode != mkdata::LevelMode::kWar) {
            EXPECT_EQ(computers, 5) << sample.fileName;
        }
        EXPECT_GT(parkedSlot, 6) << sample.fileName;
        EXPECT_GT(parkedSlot, highestRiderSlot) << sample.fileName;
    }
    for (int id = 0; id < 19; ++id) EXPECT_TRUE(seen[id]) << "personality " << id;
}
