// Computer riders play whole matches of generated levels as a player meets them (the rules box
// and the countdown first, the riders' animations in place), the player's rider standing idle:
// in war they take the player down, in the ball game they score a goal within the time limit,
// in a race every one of them finishes all its laps at two minutes a lap or less, none knocked
// out; and twice alike.
#include "animationData.h"
#include "match/ai/aiMatchRun.h"
#include "match/sampleLevelFixture.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>

namespace {

constexpr uint32_t kSeed = 12345;

class AiMatch : public SampleLevelFixture {
protected:
    void SetUp() override {
        SampleLevelFixture::SetUp();
        std::string error;
        ASSERT_TRUE(mkdata::WriteAnimations(root, &error)) << error;
        UsePlayerRider(kPlayerKindLocal, 0, 2, new aimatch::IdleController);
    }

    // Whether the match met the goal of its mode; what it missed goes to the failure text.
    static bool GoalMet(const aimatch::MatchResult& m, std::string* why) {
        if (m.riders.empty()) {
            *why = "no computer riders";
            return false;
        }
        if (m.mode == kModeBall) {
            *why = "no goal by the computer riders";
            return m.awayGoals >= 1;
        }
        if (m.mode == kModeWar) {
            *why = "the player never taken down";
            return m.playerDowns >= 1;
        }
        for (size_t i = 0; i < m.riders.size(); ++i) {
            const aimatch::RiderResult& r = m.riders[i];
            if (r.finishTicks < 0 || r.finishTicks > m.laps * 2 * 3600 || r.out) {
                *why = "racer " + std::to_string(i) + ": " + std::to_string(r.laps) + " of " +
                       std::to_string(m.laps) + " laps, finished at tick " +
                       std::to_string(r.finishTicks) + (r.out ? ", knocked out" : "");
                return false;
            }
        }
        return true;
    }

    // Plays the level twice: the mode's goal is met, alike both times.
    void ExpectGoalTwice(const mkdata::SampleLevel& sample) {
        const aimatch::MatchResult first = aimatch::PlayMatch(
            sample, kSeed, aimatch::TickLimit(sample), aimatch::PlayTo::kFirstGoal);
        const aimatch::MatchResult second = aimatch::PlayMatch(
            sample, kSeed, aimatch::TickLimit(sample), aimatch::PlayTo::kFirstGoal);
        std::string why;
        EXPECT_TRUE(GoalMet(first, &why)) << sample.fileName << ": " << why;
        EXPECT_EQ(second.ticks, first.ticks) << sample.fileName;
        EXPECT_EQ(second.awayGoals, first.awayGoals) << sample.fileName;
        EXPECT_EQ(second.takedowns, first.takedowns) << sample.fileName;
        EXPECT_EQ(second.crc, first.crc) << sample.fileName;
    }

    void ExpectGoalTwice(mkdata::LevelMode mode, int circuit, int level) {
        const mkdata::SampleLevel* sample = FindSampleLevel(mode, circuit, level);
        ASSERT_NE(sample, nullptr);
        ExpectGoalTwice(*sample);
    }
};

} // namespace

// A training war level with two computer riders: they take the idle player down.
TEST_F(AiMatch, InWarComputerRidersTakeTheIdlePlayerDown) {
    ExpectGoalTwice(mkdata::LevelMode::kWar, 0, 2);
}

// A ball game of four computer riders: a goal within the level's time limit.
TEST_F(AiMatch, InTheBallGameComputerRidersScoreAGoal) {
    ExpectGoalTwice(mkdata::LevelMode::kBall, 2, 2);
}

// A race of two computer riders: each finishes, at two minutes a lap or less.
TEST_F(AiMatch, InARaceEveryComputerRiderFinishes) {
    ExpectGoalTwice(mkdata::LevelMode::kRace, 1, 1);
}

// Every generated single-player level with computer riders (the first ball training level and
// the race training levels have none). Listed here rather than taken from the generator so that
// each level is a test of its own, run apart from the others.
const char* const kLevelsWithComputerRiders[] = {
    "rb0002", "rb0101", "rb0102", "rb0103", "rb0201", "rb0202", "rb0203",
    "rr0101", "rr0102", "rr0103", "rr0201", "rr0202", "rr0203", "rw0001",
    "rw0002", "rw0101", "rw0102", "rw0103", "rw0201", "rw0202", "rw0203",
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
    ExpectGoalTwice(*sample);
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

// A computer ball player holds a ball until it tosses it: none carries a suction hook (it lets
// go after two seconds), a lawn anchor or a probe (its blast throws the tossed ball off its
// line), nor a shrinking line or a bungee cord.
TEST(AiLevels, BallPlayersCarryHooksAndLinesThatHoldABall) {
    int32_t players = 0;
    for (const mkdata::SampleLevel& sample : mkdata::SampleLevels()) {
        if (sample.plan.mode != mkdata::LevelMode::kBall) continue;
        for (const LevelRecord& record : sample.file.records) {
            const auto* marker = std::get_if<MarkerRecord>(&record);
            if (!marker || marker->kind != 0 || marker->riderType < 0 || !marker->options) continue;
            ++players;
            for (int side = 0; side < 2; ++side) {
                const int32_t hook = marker->optionWords[side];
                const int32_t line = marker->optionWords[2 + side];
                EXPECT_TRUE(hook == 0 || hook == 2 || hook == 3)
                    << sample.fileName << " slot " << marker->startSlot << " hook " << hook;
                EXPECT_LT(line, 4) << sample.fileName << " slot " << marker->startSlot;
            }
        }
    }
    EXPECT_GT(players, 0);
}
