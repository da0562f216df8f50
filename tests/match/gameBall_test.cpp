/*
 * Checks ball-mode scoring and ball spawning on a match that has teams and riders but no level.
 * ScoreGoal gets a rider by team and member number, and its effect is read back from the rider's
 * score, its team's goals and the two HUD score lines. Those lines are built by SetUpMatchHud from
 * the current variant, so the variant is set first. The spawn test moves gTickCount by hand and
 * takes a change of gLastSpawnTick as the sign that a spawn happened.
 */
#include "match/gameBall.h"
#include "matchFixture.h"
#include "world/bomb.h"
#include "world/bombDispenser.h"
#include "world/frameLoop.h"
#include "world/level.h"

namespace {

class BallGame : public MatchFixture {
protected:
    void SetUp() override {
        MatchFixture::SetUp();
        // The base set-up selects war mode, so the ball mode has to be set after it.
        gGameMode = kModeBall;
    }
    static RiderRef RefOf(Rider* rider) {
        RiderRef ref;
        ref.Set(rider->team, rider->memberNumber);
        return ref;
    }
};

TEST_F(BallGame, AGoalScoresForTheScorerAndAnOwnGoalForTheOtherSide) {
    Rider* local = AddLocalRider();
    Rider* other = AddComputerRider();
    SetUpMatchHud();
    ASSERT_NE(gHomeScoreItem, nullptr);
    ASSERT_NE(gAwayScoreItem, nullptr);
    gTickCount = 500;
    ScoreGoal(RefOf(local), 3);
    EXPECT_EQ(local->score, 1);
    EXPECT_EQ(gHomeTeam->goals, 1);
    EXPECT_EQ(gHomeScoreItem->value, 1);
    EXPECT_EQ(gLastGoalTick, 500);

    // The rider is in team 1, so goal 3 earned a point and goal 1 takes it back (1 - 1 = 0), while
    // ownGoals counts downwards to -1.
    ScoreGoal(RefOf(local), 1); // into its own goal
    EXPECT_EQ(local->score, 0);
    EXPECT_EQ(local->ownGoals, -1);
    EXPECT_EQ(gHomeTeam->goals, 0);
    EXPECT_EQ(gAwayScoreItem->value, 1);

    ScoreGoal(RefOf(other), 3); // a computer rider into its own goal, twice
    ScoreGoal(RefOf(other), 3);
    EXPECT_EQ(other->score, -2) << "own goals go below 0";
    EXPECT_EQ(gAwayTeam->goals, -2);
    // The home line stood at 1 and the local own goal did not lower it, so two away own goals make
    // 1 + 1 + 1 = 3.
    EXPECT_EQ(gHomeScoreItem->value, 3) << "the away side's own goals raise the home line";
}

TEST_F(BallGame, AGoalOfARiderWhoLeftItsTeamCountsNothing) {
    Rider* local = AddLocalRider();
    AddComputerRider();
    SetUpMatchHud();
    const RiderRef ref = RefOf(local);
    gHomeTeam->RemoveMember(local);
    ScoreGoal(ref, 3);
    EXPECT_EQ(local->score, 0);
    EXPECT_EQ(gHomeScoreItem->value, 0);
}

TEST_F(BallGame, TheHudSkipsTheItemsItsVariantHasNot) {
    AddLocalRider();
    AddComputerRider();
    gBallVariant = kBallVariantNoHomeScore;
    SetUpMatchHud();
    EXPECT_EQ(gHomeScoreItem, nullptr);
    EXPECT_NE(gAwayScoreItem, nullptr);
    EXPECT_EQ(IsNoHomeScoreBallGame(), 1);
    Rider* local = gLocalRider;
    ScoreGoal(RefOf(local), 3); // no home item to raise
    EXPECT_EQ(local->score, 1);
    ClearMatchPanels();
    gBallVariant = kBallVariantNoAway;
    SetUpMatchHud();
    EXPECT_NE(gHomeScoreItem, nullptr);
    EXPECT_EQ(gAwayScoreItem, nullptr);
    gBallVariant = 0;
}

TEST_F(BallGame, BallsWaitAfterAGoalAndBetweenSpawns) {
    AddLocalRider();
    SetUpMatchHud();
    DispenserRecord record;
    record.position = Vec3{100.0f, 100.0f, 0.0f};
    BombDispenser* a = BombDispenser::CreateFromRecord(record);
    BombDispenser* b = BombDispenser::CreateFromRecord(record);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    gBallsPerSpawn = 1;
    gMaxBalls = 20;
    gPlayStarted = 1;
    gLastGoalTick = 100;
    gLastSpawnTick = 0;
    struct Step {
        int32_t tick;
        int32_t lastSpawn;
    };
    // The goal at tick 100 holds balls back for 180 ticks, so 279 fails and 280 spawns; the next
    // spawn needs 30 more, so 309 fails and 310 spawns.
    const Step steps[] = {{279, 0}, {280, 280}, {309, 280}, {310, 310}};
    for (const Step& step : steps) {
        gTickCount = step.tick;
        SpawnBalls();
        EXPECT_EQ(gLastSpawnTick, step.lastSpawn) << "tick " << step.tick;
    }
    // Tick 400 is past both waits, so only gPlayStarted can hold this spawn back.
    gPlayStarted = 0;
    gTickCount = 400;
    SpawnBalls();
    EXPECT_EQ(gLastSpawnTick, 310) << "no balls before play has started";
}

} // namespace
