/*
 * Builds a small match around the referee with known settings, a test clock and riders placed in
 * teams, and takes it down again. SetUp saves the globals before it changes them, and TearDown
 * restores them once everything that still uses them is gone. The riders are owned by the fixture,
 * while teams, panels and finishers live in globals. The two Run methods step the referee frame by
 * frame.
 */
#include "matchFixture.h"

#include "match/announcer.h"
#include "match/gameBall.h"
#include "match/raceFinish.h"
#include "platform/core/clock.h"
#include "platform/network/netLockstep.h"
#include "platform/network/netSession.h"
#include "platform/worldServices.h"
#include "port/winmm/time.h"
#include "world/base.h"
#include "world/bomb.h"
#include "world/bombDispenser.h"
#include "world/level.h"
#include "world/replayRecorder.h"

void MatchFixture::SetUp() {
    for (int32_t* global :
         {&gNetworkPlay,      &gTeamPlay,    &gGameMode,     &gTimeLimit,    &gWarPointsToWin,
          &gPointsToWin,      &gPointSpread, &gBallVariant,  &gLaps,         &gGatesPerLap,
          &gQualifyingTime,   &gTickCount,   &gMatchClock,   &gNetClockBase, &gNetClockStopTick,
          &gClockRunning,     &gPlayStarted, &gMatchDecided, &gLevelWon,     &gMatchOverState,
          &gPanelMsRemainder, &gBallResult,  &gNetMatchOver, &gNetInMatch})
        saved.Add(*global);
    saved.Add(gRefereeLastMs);
    saved.Add(gMatchResult);
    port::winmm::UseTestClock(true);
    // The test clock gets its time before StartClock runs, so each test starts counting from the
    // same moment.
    port::winmm::SetTestClock(50000);
    StartClock();
    gNetworkPlay = 0;
    gTeamPlay = 0;
    gGameMode = kModeWar;
    gTimeLimit = 3600;
    gWarPointsToWin = 0;
    gPointsToWin = 5;
    gPointSpread = 0;
    gBallVariant = 0;
    gLaps = 3;
    gGatesPerLap = 4;
    gQualifyingTime = 3600;
    ResetAnnouncer();
    ResetReplayRecording();
}

void MatchFixture::TearDown() {
    gNetworkPlay = 0;
    gNetMatchOver = 0; // a network end (NetQuitGame) stays with its match
    gTeamPlay = 0;
    ClearMatchPanels();
    PurgeKilledObjects();
    // Deleting a node also unlinks it, which moves the head on; the loop depends on this to end.
    for (IntrusiveList<ListNode>* list : {&gBombs, &gDispensers}) {
        while (ListNode* node = list->head) delete node;
    }
    gFinishers.Clear();
    // The teams are cleared before their riders are deleted, so that no team is left with a dead
    // member.
    ClearTeams();
    gHomeTeam = gAwayTeam = nullptr;
    for (Rider* rider : riders) delete rider;
    riders.clear();
    gLocalRider = nullptr;
    ResetAnnouncer();
    ResetReplayRecording();
    // This comes after the resets above, which write to saved globals such as gTeamPlay; restoring
    // earlier would lose the old values.
    saved.Restore();
    port::winmm::UseTestClock(false);
}

Rider* MatchFixture::AddLocalRider(int32_t riderType) {
    auto* rider = new Rider(riderType, Vec3{100.0f, 100.0f, 0.0f}, 0.0f, 1);
    rider->playerKind = kPlayerKindLocal;
    rider->SetName("Local");
    riders.push_back(rider);
    gLocalRider = rider;
    gHomeTeam = JoinTeam(rider, 1);
    return rider;
}

Rider* MatchFixture::AddComputerRider(int32_t riderType, int32_t team) {
    auto* rider = new Rider(riderType, Vec3{200.0f, 100.0f, 0.0f}, 0.0f, 0);
    rider->playerKind = kPlayerKindComputer;
    riders.push_back(rider);
    Team* joined = JoinTeam(rider, team);
    // Only the first team other than 1 becomes the away team; riders of further teams leave it as
    // it is.
    if (team != 1 && !gAwayTeam) gAwayTeam = joined;
    return rider;
}

int MatchFixture::RunUntilOver(int ticks, int limit) {
    for (int frame = 1; frame <= limit; ++frame) {
        if (RefereeStep(ticks)) return frame;
    }
    return limit + 1;
}

void MatchFixture::RunUntilPlayStarts(int ticks) {
    // The limit of 2000 frames turns a match that never starts into a failed check instead of an
    // endless loop.
    for (int frame = 0; frame < 2000 && !gPlayStarted; ++frame) RefereeStep(ticks);
    ASSERT_EQ(gPlayStarted, 1);
}
