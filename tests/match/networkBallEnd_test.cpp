// End Game in a network ball match: the host's order ends the match for all as it stands,
// a tie included, before or after the clock has run out.
#include "match/gameBall.h"
#include "match/referee.h"
#include "matchFixture.h"
#include "platform/network/netLockstep.h"
#include "platform/network/netSession.h"
#include "port/winmm/time.h"
#include "world/frameLoop.h"
#include "world/level.h"

#include <string>

namespace {

class NetworkBallEnd : public MatchFixture {
protected:
    void SetUp() override {
        MatchFixture::SetUp();
        savedTick = gTickCount;
        savedBase = gNetClockBase;
        savedStop = gNetClockStopTick;
        gNetworkPlay = 1;
        gGameMode = kModeBall;
        gTimeLimit = 60;
        AddLocalRider();
        AddComputerRider(1, 2);
        SetUpMatchHud();
        StartMatchClock();
    }
    // The globals of the network clock go back as they were.
    void TearDown() override {
        gNetMatchOver = 0;
        MatchFixture::TearDown();
        gTickCount = savedTick;
        gNetClockBase = savedBase;
        gNetClockStopTick = savedStop;
    }
    int32_t savedTick = 0, savedBase = 0, savedStop = 0;
};

// The tie stands when End Game arrives, after `ticks` of the one-second match.
void EndTiedMatchAfter(int ticks) {
    gHomeTeam->goals = 1;
    gAwayTeam->goals = 1;
    gTickCount += ticks;
    port::winmm::AdvanceTestClock(port::winmm::DWORD(ticks * 1000));
    RefereeStep(0);
    EXPECT_EQ(gMatchDecided, 0);
    gNetMatchOver = 1; // the host's End Game arrived
    RefereeStep(0);
    EXPECT_EQ(gMatchDecided, 1);
    EXPECT_EQ(gMatchResult, std::string("OVER"));
    EXPECT_EQ(gBallResult, -1);
    EXPECT_NE(gResultsBox, nullptr) << "the final scores are shown";
    EXPECT_EQ(gMessageBox, nullptr) << "no sudden-death banner stays";
}

TEST_F(NetworkBallEnd, EndGameEndsATiedMatchInSuddenDeath) {
    EndTiedMatchAfter(61);
}

TEST_F(NetworkBallEnd, EndGameEndsATiedMatchStillOnTheClock) {
    EndTiedMatchAfter(10);
}

} // namespace
