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
#include <iterator>
#include <set>
#include <string>
#include <vector>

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
    uint32_t crc = 0;
};

// A rider's state and score before a tick.
struct RiderMark {
    const Rider* rider;
    int32_t state;
    int32_t score;
};

class AiMatch : public SampleLevelFixture {
protected:
    // The mode's goal after a tick, given the riders before it: in war a takedown (a computer
    // rider scores in the tick that knocks another rider off; a smash alone knocks no one off),
    // in the ball game a goal, in a race a lap done by every computer rider.
    bool GoalMet(int32_t mode, const std::vector<RiderMark>& before) const {
        if (mode == kModeBall) {
            return (gHomeTeam ? gHomeTeam->goals : 0) + (gAwayTeam ? gAwayTeam->goals : 0) > 0;
        }
        if (mode == kModeRace) {
            int32_t computers = 0;
            for (ListNode* node = gRiders.head; node; node = node->next) {
                auto* other = static_cast<Rider*>(node);
                if (other == rider) continue;
                ++computers;
                if (other->lapsDone < 1) return false;
            }
            return computers > 0;
        }
        auto mark = [&](const Rider* r) -> const RiderMark* {
            for (const RiderMark& m : before)
                if (m.rider == r) return &m;
            return nullptr;
        };
        for (ListNode* node = gRiders.head; node; node = node->next) {
            auto* scorer = static_cast<Rider*>(node);
            const RiderMark* was = mark(scorer);
            if (scorer == rider || !was || scorer->score <= was->score) continue;
            for (ListNode* other = gRiders.head; other; other = other->next) {
                auto* victim = static_cast<Rider*>(other);
                const RiderMark* victimWas = mark(victim);
                if (victim != scorer && victim->state == kRiderTumbling && victimWas &&
                    victimWas->state != kRiderTumbling) {
                    return true;
                }
            }
        }
        return false;
    }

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
        std::vector<RiderMark> before;
        for (int32_t tick = 0; tick < maxTicks && outcome.goalTick < 0; ++tick) {
            before.clear();
            for (ListNode* node = gRiders.head; node; node = node->next) {
                auto* r = static_cast<Rider*>(node);
                before.push_back({r, r->state, r->score});
            }
            StepWorld(1);
            if (GoalMet(mode, before)) outcome.goalTick = gTickCount;
        }
        outcome.crc = MatchStateCrc();
        gPlayStarted = 0;
        ClearMatchPanels();
        UnloadLevel(0);
        return outcome;
    }

    // How long a match may take to meet its goal: a takedown within two minutes, a lap within
    // three, a goal within the level's time limit.
    static int32_t TickLimit(const mkdata::SampleLevel& sample) {
        switch (sample.plan.mode) {
        case mkdata::LevelMode::kWar:
            return 2 * 3600;
        case mkdata::LevelMode::kRace:
            return 3 * 3600;
        case mkdata::LevelMode::kBall:
            break;
        }
        return sample.file.header.timeLimit;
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

// Every generated single-player level with computer riders (the ball and race training levels
// have none). Listed here rather than taken from the generator so that each level is a test of
// its own, run apart from the others.
const char* const kLevelsWithComputerRiders[] = {
    "rb0101", "rb0102", "rb0103", "rb0201", "rb0202", "rb0203", "rr0101",
    "rr0102", "rr0103", "rr0201", "rr0202", "rr0203", "rw0001", "rw0002",
    "rw0101", "rw0102", "rw0103", "rw0201", "rw0202", "rw0203",
};

bool HasComputerRiders(const mkdata::SampleLevel& sample) {
    for (const LevelRecord& record : sample.file.records) {
        const auto* marker = std::get_if<MarkerRecord>(&record);
        if (marker && marker->kind == 0 && marker->riderType >= 0) return true;
    }
    return false;
}

class AiEveryLevel : public AiMatch, public ::testing::WithParamInterface<const char*> {};

// With the player idle, the computer riders of the level meet the mode's goal in time, and
// alike in a second run.
TEST_P(AiEveryLevel, ComputerRidersMeetTheModesGoalAgainstAnIdlePlayer) {
    const std::string fileName = std::string(GetParam()) + ".dat";
    const mkdata::SampleLevel* sample = nullptr;
    for (const mkdata::SampleLevel& level : mkdata::SampleLevels())
        if (level.fileName == fileName) sample = &level;
    ASSERT_NE(sample, nullptr) << fileName;
    const int32_t limit = TickLimit(*sample);
    const MatchOutcome first = Play(sample, limit);
    EXPECT_GE(first.goalTick, 0) << fileName << ": not within " << limit << " ticks";
    RecordProperty("goalTick", first.goalTick);
    const MatchOutcome second = Play(sample, limit);
    EXPECT_EQ(second.goalTick, first.goalTick);
    EXPECT_EQ(second.crc, first.crc);
}

INSTANTIATE_TEST_SUITE_P(GeneratedLevels, AiEveryLevel,
                         ::testing::ValuesIn(kLevelsWithComputerRiders),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

// The list above is the generator's: no level with computer riders is left out of it.
TEST(AiLevels, EveryLevelWithComputerRidersIsPlayed) {
    std::set<std::string> listed(std::begin(kLevelsWithComputerRiders),
                                 std::end(kLevelsWithComputerRiders));
    std::set<std::string> generated;
    for (const mkdata::SampleLevel& sample : mkdata::SampleLevels()) {
        if (!sample.plan.network && HasComputerRiders(sample)) {
            generated.insert(sample.fileName.substr(0, sample.fileName.size() - 4));
        }
    }
    EXPECT_EQ(listed, generated);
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
