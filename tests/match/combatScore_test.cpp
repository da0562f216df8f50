/*
 * Scores combat plays through the Record functions and checks where the rounded points end up: on
 * the rider, in its team's goals, on the home line and in the panel behind gScoreMessage. Riders
 * are added first, and where a score is expected SetUpMatchHud runs before it. The remaining cases
 * show what blocks a score: another game mode, a team mate, a victim already down, or points that
 * round to 0.
 */
#include "match/combatScore.h"
#include "match/rocket.h"
#include "matchFixture.h"

#include <string>

namespace {

using CombatScore = MatchFixture;

std::string ScoreMessageText() {
    auto* message = static_cast<BlinkPanel*>(gScoreMessage);
    return message ? message->text : std::string();
}

TEST(Quantize, RoundsToTensUpToAHundredAndToQuartersAbove) {
    struct Case {
        int32_t points, quantized;
    };
    // Above 100 a remainder of 12 or more goes up: (p + 13) - (p + 13) mod 25.
    const Case cases[] = {{4, 0},     {5, 10},    {95, 100},  {100, 100}, {104, 100},  {111, 100},
                          {112, 125}, {113, 125}, {136, 125}, {137, 150}, {1500, 1500}};
    // 111 + 13 = 124 drops its remainder of 24 and gives 100, while 112 + 13 = 125 has none and
    // gives 125.
    for (const Case& c : cases) EXPECT_EQ(QuantizeScore(c.points), c.quantized) << c.points;
}

TEST_F(CombatScore, TheLocalRidersScoreGoesToItsTeamAndTheHomeLine) {
    Rider* local = AddLocalRider();
    Rider* other = AddComputerRider();
    SetUpMatchHud();
    ASSERT_NE(gHomeScoreItem, nullptr);
    // 95 is rounded before it is stored, so rider, team, home line and message agree on 100.
    RecordScore(local, other, 95, "Tripline");
    EXPECT_EQ(local->score, 100);
    EXPECT_EQ(gHomeTeam->goals, 100);
    EXPECT_EQ(gHomeScoreItem->value, 100);
    EXPECT_EQ(gHomeScoreItem->text, "Score: 100");
    EXPECT_EQ(ScoreMessageText(), "Tripline! (100 points)");

    RecordScore(other, local, 1000, "Ram-Off");
    EXPECT_EQ(other->score, 1000);
    EXPECT_EQ(gAwayTeam->goals, 1000);
    EXPECT_EQ(gHomeScoreItem->value, 100) << "a computer rider's score is not the home line";

    RecordScore(local, other, 4, "Spare Parts");
    EXPECT_EQ(local->score, 100) << "a score that rounds to 0 records nothing";
}

TEST_F(CombatScore, OutsideWarNothingIsScored) {
    gGameMode = kModeRace;
    Rider* local = AddLocalRider();
    Rider* other = AddComputerRider();
    RecordYankScore(local, other, 1000);
    RecordScore(local, other, 500, "Clothesline");
    EXPECT_EQ(local->score, 0);
    EXPECT_EQ(gHomeTeam->goals, 0);
    EXPECT_EQ(gScoreMessage, nullptr);
}

TEST_F(CombatScore, TeamMatesAndDownRidersScoreNothing) {
    Rider* local = AddLocalRider();
    Rider* mate = AddComputerRider(2, 1);
    Rider* other = AddComputerRider();
    SetUpMatchHud();
    RecordRamScore(local, mate, 1000);
    EXPECT_EQ(local->score, 0);
    other->down = 1;
    RecordRamScore(local, other, 1000);
    // The third argument says whether the cable scores. It is 1 here, so only the down rider stops
    // the points.
    RecordLineScore(local, other, 1, 500);
    RecordBallAndChainScore(local, other);
    EXPECT_EQ(local->score, 0);
    other->down = 0;
    RecordLineScore(local, other, 0, 500);
    EXPECT_EQ(local->score, 0) << "a cable that does not score";
    RecordLineScore(local, other, 1, 500);
    EXPECT_EQ(local->score, 500) << "no rocket: the base points";
}

TEST_F(CombatScore, AYankBelowTheLowestTopSpeedScoresHalf) {
    Rider* local = AddLocalRider();
    Rider* other = AddComputerRider();
    SetUpMatchHud();
    auto* rocket = new Rocket(0, nullptr);
    local->PlaceOnRocket(rocket);
    float idle = 0, cruise = 0, full = 0;
    rocket->GetTopSpeeds(&idle, &cruise, &full);
    rocket->linearMomentum = Vec3{0.0f, 0.0f, 0.0f};
    EXPECT_FLOAT_EQ(ScoreSpeedFactor(rocket), 0.5f);
    // With no momentum the factor is 0.5, so 1000 becomes 500, already a multiple of 25.
    RecordYankScore(local, other, 1000);
    EXPECT_EQ(local->score, 500);
    EXPECT_EQ(ScoreMessageText(), "Yank-Off! (500 points)");
    // The rider must leave the rocket before the delete, or it would keep a pointer to freed
    // memory.
    local->PlaceOnRocket(nullptr);
    delete rocket;
}

TEST_F(CombatScore, DownAndOutMessagesByPlay) {
    Rider* local = AddLocalRider();
    Rider* other = AddComputerRider(4);
    // The local rider goes first, while no message exists yet; afterwards the null check would
    // prove nothing.
    AnnounceRiderDown(local);
    EXPECT_EQ(gScoreMessage, nullptr) << "in single play the local rider going down shows nothing";
    AnnounceRiderDown(other);
    EXPECT_EQ(ScoreMessageText(), std::string(kComputerRiderNames[4]) + " is out!");
}

} // namespace
