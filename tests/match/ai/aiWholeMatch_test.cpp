// Whole matches of generated levels as a player meets them: the rules box and the countdown
// first, the player idle, the riders' animations in place (a jostle or a fall lasts as long as
// in the game), several seeds. Each case is one level and seed, so that the cases run apart.
#include "animationData.h"
#include "match/ai/aiMatchRun.h"
#include "match/sampleLevelFixture.h"
#include "world/gate.h"
#include "world/popwall.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
    const char* level;
    uint32_t seed;
};

std::string Name(const ::testing::TestParamInfo<Case>& info) {
    return std::string(info.param.level) + "_" + std::to_string(info.param.seed);
}

class AiWholeMatch : public SampleLevelFixture {
protected:
    void SetUp() override {
        SampleLevelFixture::SetUp();
        std::string error;
        ASSERT_TRUE(mkdata::WriteAnimations(root, &error)) << error;
        UsePlayerRider(kPlayerKindLocal, 0, 2, new aimatch::IdleController);
    }

    aimatch::MatchResult Play(const char* level, uint32_t seed,
                              aimatch::PlayTo playTo = aimatch::PlayTo::kEnd) {
        const std::string fileName = std::string(level) + ".dat";
        for (const mkdata::SampleLevel& sample : mkdata::SampleLevels()) {
            if (sample.fileName == fileName)
                return aimatch::PlayMatch(sample, seed, aimatch::TickLimit(sample), playTo);
        }
        ADD_FAILURE() << "no sample level " << fileName;
        return {};
    }
};

class AiRaceFinish : public AiWholeMatch, public ::testing::WithParamInterface<Case> {};
class AiRaceNoKnockOut : public AiWholeMatch, public ::testing::WithParamInterface<Case> {};
class AiRaceInTime : public AiWholeMatch, public ::testing::WithParamInterface<Case> {};
class AiWarTakedown : public AiWholeMatch, public ::testing::WithParamInterface<Case> {};
class AiBallWin : public AiWholeMatch, public ::testing::WithParamInterface<Case> {};
class AiBallUnstuck : public AiWholeMatch, public ::testing::WithParamInterface<Case> {};
class AiWarUnstuck : public AiWholeMatch, public ::testing::WithParamInterface<Case> {};
class AiProgress : public AiWholeMatch, public ::testing::WithParamInterface<Case> {};

} // namespace

// On courses whose third gate was strung with cables, every computer racer completes every
// lap and none is knocked out.
TEST_P(AiRaceFinish, EveryComputerRacerCompletesEveryLap) {
    const aimatch::MatchResult m = Play(GetParam().level, GetParam().seed);
    ASSERT_FALSE(m.riders.empty());
    for (size_t i = 0; i < m.riders.size(); ++i) {
        EXPECT_EQ(m.riders[i].laps, m.laps) << "racer " << i;
        EXPECT_GE(m.riders[i].finishTicks, 0) << "racer " << i;
        EXPECT_FALSE(m.riders[i].out) << "racer " << i;
    }
}
INSTANTIATE_TEST_SUITE_P(Seeds, AiRaceFinish,
                         ::testing::Values(Case{"rr0102", 777778}, Case{"rr0103", 777777},
                                           Case{"rr0103", 777778}),
                         Name);

// Four racers over four laps, where gate cables once threw them off until their health ran out:
// none ends the race knocked out.
TEST_P(AiRaceNoKnockOut, NoComputerRacerEndsKnockedOut) {
    const aimatch::MatchResult m = Play(GetParam().level, GetParam().seed);
    ASSERT_EQ(m.riders.size(), 4u);
    for (size_t i = 0; i < m.riders.size(); ++i) {
        EXPECT_FALSE(m.riders[i].out)
            << "racer " << i << " lost " << m.riders[i].damage[aimatch::kWhileFalling]
            << " of its health falling";
        EXPECT_GE(m.riders[i].laps, 2) << "racer " << i;
    }
}
INSTANTIATE_TEST_SUITE_P(Seeds, AiRaceNoKnockOut,
                         ::testing::Values(Case{"rr0202", 777778}, Case{"rr0202", 777783}), Name);

// Races of the first and second circuits in which a racer once lost its health to a cable's
// first sweep after a catch, circled a gate of one pillar its shots never went for, chased the
// idle player at the start line, was rammed head on by racers running the course backward, or
// swung back and forth between two infield pillars for minutes:
// every computer racer completes every lap, at two minutes a lap or less, and ends its race
// (its finish) not knocked out. On the last circuit's third level a racer slowed to its idle
// speed beside a cable gate once circled the gate and its pillar, both inside its turning
// circle, for the rest of the race.
TEST_P(AiRaceInTime, EveryComputerRacerFinishesAtTwoMinutesALapOrLess) {
    const aimatch::MatchResult m = Play(GetParam().level, GetParam().seed);
    ASSERT_FALSE(m.riders.empty());
    ASSERT_GT(m.laps, 0);
    for (size_t i = 0; i < m.riders.size(); ++i) {
        EXPECT_EQ(m.riders[i].laps, m.laps) << "racer " << i;
        EXPECT_GE(m.riders[i].finishTicks, 0) << "racer " << i;
        EXPECT_LE(m.riders[i].finishTicks, m.laps * 2 * 3600) << "racer " << i;
        EXPECT_FALSE(m.riders[i].out) << "racer " << i;
    }
}
INSTANTIATE_TEST_SUITE_P(Seeds, AiRaceInTime,
                         ::testing::Values(Case{"rr0102", 801534}, Case{"rr0102", 809453},
                                           Case{"rr0201", 809453}, Case{"rr0201", 849048},
                                           Case{"rr0202", 809453}, Case{"rr0202", 817372},
                                           Case{"rr0202", 825291}, Case{"rr0203", 833210},
                                           Case{"rr0203", 147505}),
                         Name);

// War on the training levels and the first circuit, whose riders once circled the idle player
// without ever taking it down, only hooked its cycle and let go, were hooked and blasted by the
// probe turrets until out, or turned away along the wall behind the player just as they came to
// hook it, fired only at riders other than the player, or, alone, wedged its cycle against a
// wall for the rest of the match; or where a rider on foot walked into the player and knocked
// it off (which scores nothing): it is taken down at least once.
TEST_P(AiWarTakedown, TheIdlePlayerIsTakenDown) {
    const aimatch::MatchResult m = Play(GetParam().level, GetParam().seed);
    EXPECT_GE(m.playerDowns, 1);
}
INSTANTIATE_TEST_SUITE_P(Seeds, AiWarTakedown,
                         ::testing::Values(Case{"rw0001", 777777}, Case{"rw0001", 785696},
                                           Case{"rw0001", 793615}, Case{"rw0001", 817372},
                                           Case{"rw0001", 841129}, Case{"rw0002", 777777},
                                           Case{"rw0002", 785696}, Case{"rw0002", 793615},
                                           Case{"rw0101", 801534}, Case{"rw0101", 841129},
                                           Case{"rw0103", 809453}),
                         Name);

// A gate's pop-up wall belongs to the gate: a racer meeting its own gate's wall takes the detour
// instead of dropping its plan.
TEST_F(AiWholeMatch, AGatesPopUpWallBelongsToTheGate) {
    const mkdata::SampleLevel* sample = nullptr;
    for (const mkdata::SampleLevel& level : mkdata::SampleLevels()) {
        for (const LevelRecord& record : level.file.records) {
            const auto* gate = std::get_if<GateRecord>(&record);
            if (!sample && gate && gate->HasPopWall() && !level.plan.network) sample = &level;
        }
    }
    ASSERT_NE(sample, nullptr);
    WriteLevel(*sample);
    gGameMode = kModeRace;
    LoadLevel(0, kModeRace, sample->plan.circuitIndex + 1, sample->plan.levelNumber, 0, 0);
    int32_t walls = 0;
    for (ListNode* node = gGates.head; node; node = node->next) {
        auto* gate = static_cast<Gate*>(node);
        if (!gate->popWall) continue;
        ++walls;
        EXPECT_EQ(gate->popWall->owner, gate) << "gate " << gate->number;
    }
    EXPECT_GT(walls, 0);
}

// Ball matches of the training and first circuits: the computer side reaches the points to win
// before the time runs out. Riders that let go of half their catches beside them, riders whose
// suction hooks let go of the ball within two seconds, riders that chased and hooked again the
// ball they had just tossed, and tosses let go as much as 11 degrees off the goal's centre
// scored two at most.
TEST_P(AiBallWin, TheComputerSideReachesThePointsToWin) {
    const aimatch::MatchResult m =
        Play(GetParam().level, GetParam().seed, aimatch::PlayTo::kPointsToWin);
    ASSERT_FALSE(m.riders.empty());
    ASSERT_GT(m.pointsToWin, 0);
    EXPECT_GE(m.awayGoals, m.pointsToWin) << "at tick " << m.ticks;
}
INSTANTIATE_TEST_SUITE_P(Seeds, AiBallWin,
                         ::testing::Values(Case{"rb0002", 777777}, Case{"rb0002", 793615},
                                           Case{"rb0101", 777777}, Case{"rb0101", 801534},
                                           Case{"rb0102", 793615}, Case{"rb0102", 625845},
                                           Case{"rb0103", 736711}, Case{"rb0103", 697116}),
                         Name);

// Five riders on the largest ball field, where one once stayed wedged at rest for 18 s against
// a goal; and the last circuit's first field, where one ran nose first into a goal's face after
// its toss and, its nose ridden up the face, jostled there for 25 s through every turn out:
// in the whole match no computer rider stays mounted below speed 1 for more than 10 s.
TEST_P(AiBallUnstuck, NoComputerRiderStaysAtRestForLong) {
    const aimatch::MatchResult m = Play(GetParam().level, GetParam().seed);
    ASSERT_FALSE(m.riders.empty());
    for (size_t i = 0; i < m.riders.size(); ++i) {
        EXPECT_LE(m.riders[i].longestStuckTicks, 600)
            << "rider " << i << " from tick " << m.riders[i].stuckFromTick;
    }
}
INSTANTIATE_TEST_SUITE_P(Seeds, AiBallUnstuck,
                         ::testing::Values(Case{"rb0203", 849048}, Case{"rb0201", 424242}), Name);

// War on the last level, where a rider back on its cycle with the engine off, riding for a
// wall that drops for slow cycles, braked for it and stayed at rest for a minute: nobody stays
// at rest for long.
TEST_P(AiWarUnstuck, NoComputerRiderStaysAtRestForLong) {
    const aimatch::MatchResult m = Play(GetParam().level, GetParam().seed);
    ASSERT_FALSE(m.riders.empty());
    for (size_t i = 0; i < m.riders.size(); ++i) {
        EXPECT_LE(m.riders[i].longestStuckTicks, 600)
            << "rider " << i << " from tick " << m.riders[i].stuckFromTick;
    }
}
INSTANTIATE_TEST_SUITE_P(Seeds, AiWarUnstuck, ::testing::Values(Case{"rw0203", 864886}), Name);

// Matches in which a computer rider once went half a minute and more without progress: a racer rode
// out to a pillar far beyond the gate it had just passed to swing round on it; a war rider circled
// a bomb inside its turning circle for over a minute; a ball rider circled the end of a goal it
// meant to go round; two war riders each going for the other circled side by side for a minute; war
// and ball cycles pinned nose first where two walls meet stayed there for 30-40 s; racers that
// missed a gate ran along the fence at the arena's edge to its far end, or swung the wrong way
// round pillar after pillar half a lap back along the course; a racer thrown off beside a pop-up
// wall walked to and fro between its ends for the cycle just beyond it; a war rider circled inside
// the arena's fence beside the player thrown out over it. Also a rider on foot that reached the
// player lying where it was knocked off, one standing still by its personality, and one thrown
// across the arena walking back to its cycle, hurt and slow, none of which is without progress: in
// the whole match no computer rider goes 30 s without progress.
TEST_P(AiProgress, NoComputerRiderGoesHalfAMinuteWithoutProgress) {
    const aimatch::MatchResult m = Play(GetParam().level, GetParam().seed);
    ASSERT_FALSE(m.riders.empty());
    for (size_t i = 0; i < m.riders.size(); ++i) {
        EXPECT_LT(m.riders[i].longestNoProgressTicks, aimatch::kNoProgressLimitTicks)
            << "rider " << i << " from tick " << m.riders[i].noProgressFromTick;
    }
}
INSTANTIATE_TEST_SUITE_P(Seeds, AiProgress,
                         ::testing::Values(Case{"rr0102", 617926}, Case{"rw0001", 712954},
                                           Case{"rb0202", 807982}, Case{"rw0103", 617926},
                                           Case{"rw0203", 610007}, Case{"rw0203", 983667},
                                           Case{"rw0201", 155133}, Case{"rw0002", 226404},
                                           Case{"rr0201", 807982}, Case{"rr0201", 658504},
                                           Case{"rr0202", 436867}, Case{"rw0202", 912396},
                                           Case{"rw0201", 305594}, Case{"rb0203", 341250}),
                         Name);
