/*
 * Checks what a gate, a lap and a race finish do to the HUD, the level result and the announcer.
 * Each test adds its riders before it builds the HUD, then calls the race functions directly
 * instead of stepping the referee.
 */
#include "match/announcer.h"
#include "match/raceFinish.h"
#include "matchFixture.h"
#include "world/level.h"

#include <vector>

namespace {

class RaceFinish : public MatchFixture {
protected:
    void SetUp() override {
        MatchFixture::SetUp();
        gGameMode = kModeRace;
        gLaps = 3;
        gGatesPerLap = 4;
        gQualifyingTime = 3600;
    }
};

std::vector<int32_t> Queued() {
    std::vector<int32_t> entries;
    for (AnnouncementNode* node = gAnnouncerQueue; node; node = node->next)
        entries.push_back(node->entry);
    return entries;
}

TEST_F(RaceFinish, GatesCountOnTheHudAndALapStartsTheGatesAgain) {
    Rider* local = AddLocalRider();
    Rider* other = AddComputerRider();
    SetUpMatchHud();
    ASSERT_NE(gGateCounterItem, nullptr);
    EXPECT_EQ(gLapCounterItem->text, "Lap 1 of 3");
    CountGate(local, nullptr);
    CountGate(local, nullptr);
    CountGate(other, nullptr);
    // Counting from gate 1, where a new lap also starts, the local rider's two gates give 3; the
    // other rider's gate adds nothing.
    EXPECT_EQ(gGateCounterItem->value, 3);
    EXPECT_EQ(gGateCounterItem->text, "Gate 3 of 4");
    CountLap(local);
    EXPECT_EQ(gLapCounterItem->value, 2);
    EXPECT_EQ(gGateCounterItem->value, 1);
    CountLap(other);
    EXPECT_EQ(gLapCounterItem->value, 2);
}

TEST_F(RaceFinish, FinishingBehindTheQualifyingTimeEndsWithoutTheLevelWon) {
    Rider* local = AddLocalRider(2);
    SetUpMatchHud();
    ASSERT_NE(gQualifyingBox, nullptr);
    // 4000 is past the qualifying time of 3600, so the level is not won, yet the local rider,
    // first home, is still announced as the winner.
    gMatchClock = 4000;
    FinishRace(local);
    EXPECT_EQ(gLevelWon, 0);
    EXPECT_EQ(gPlayStarted, 0);
    EXPECT_EQ(gLapCounterItem, nullptr) << "the lap and gate lines leave";
    EXPECT_EQ(gGateCounterItem, nullptr);
    EXPECT_EQ(gQualifyingBox->timerRemaining, kFinishBoxMs);
    EXPECT_EQ(Queued(), (std::vector<int32_t>{kAnnounceWinner, kAnnounceRiderName + 2}));
}

TEST_F(RaceFinish, AComputerWinnerIsAnnouncedAndTheLocalRiderIsNot) {
    Rider* local = AddLocalRider(2);
    Rider* other = AddComputerRider(5);
    SetUpMatchHud();
    gMatchClock = 3000;
    FinishRace(other);
    EXPECT_EQ(gQualifyingBox->timerPeriod, 0) << "a computer finisher only adds its line";
    FinishRace(local);
    // 3000 is within the qualifying time of 3600, which wins the level even in second place; the
    // announcement stays with the first to finish.
    EXPECT_EQ(gLevelWon, 1);
    EXPECT_EQ(Queued(), (std::vector<int32_t>{kAnnounceWinner, kAnnounceRiderName + 5}));
}

} // namespace
