/*
 * Keeps the score of the ball game, feeds in new balls and ends the match. ScoreGoal books a goal
 * on rider, team and HUD and stamps gLastGoalTick, which SpawnBalls reads to hold the dispensers
 * back for a while. CheckBallMatchEnd decides when the time has come and passes on to a network or
 * a single-play ending. Both endings test gMatchDecided before they set it, so a check made every
 * frame ends the match just once.
 */
#include "match/gameBall.h"

#include "match/announcer.h"
#include "match/combatScore.h"
#include "match/frontServices.h"
#include "match/matchHud.h"
#include "match/matchResults.h"
#include "match/playState.h"
#include "match/referee.h"
#include "match/rider.h"
#include "match/team.h"
#include "platform/core/deterministicRandom.h"
#include "platform/core/gameAssert.h"
#include "platform/network/netLockstep.h"
#include "platform/network/netSession.h"
#include "platform/sound/song.h"
#include "world/bomb.h"
#include "world/bombDispenser.h"
#include "world/frameLoop.h"
#include "world/level.h"

#include <cstdio>

int32_t gLastGoalTick = 0;
int32_t gLastSpawnTick = 0;
int32_t gSuddenDeathShown = 0;
int32_t gBallResult = 0;

namespace {

constexpr int32_t kGoalSound = 25;
constexpr int32_t kOwnGoalSound = 26;
constexpr int32_t kSuddenDeathMs = 10000;
constexpr int32_t kGoalMessageMs = 5000;

void PlayGoalSound(int32_t entry) {
    PlaySoundEntry(entry, nullptr);
}

bool GoalIsLocalTeams(int32_t goalTeam) {
    return gLocalRider && gLocalRider->teamId == goalTeam;
}

void ShowGoalMessage(const char* format, const Rider* rider) {
    char text[100];
    std::snprintf(text, sizeof text, format, rider->name);
    ShowMessage(text, kGoalMessageMs);
}

// The end box of a single-play ball game takes the banner slot.
void ShowEndBox(Panel* box) {
    delete gBanner;
    gBanner = box;
}

// ended: the host's End Game (the network quit) ends the match as it stands, tied or not.
void EndNetworkBallGame(bool ended) {
    int32_t best = 0;
    int32_t reaching = 0;
    bool any = false;
    // One pass finds the best value and how many teams reach it; a higher value restarts the
    // count. Values 3, 5, 5 give best 5 and reaching 2, a tie. The any flag lets the first team
    // set best even when its value is negative, which own goals can cause.
    for (Team* team = FirstTeam(); team; team = NextTeam(team)) {
        const int32_t value = gTeamPlay ? team->score : team->goals;
        if (!any || value > best) {
            best = value;
            reaching = 0;
            any = true;
        }
        if (value == best) ++reaching;
    }
    // A tie leaves the match running: this branch is taken again on each check until one team
    // leads, and gSuddenDeathShown keeps the banner from being made anew each time.
    if (reaching >= 2 && !ended) {
        if (!gSuddenDeathShown) {
            delete gMessageBox;
            gMessageBox = new Banner("SUDDEN DEATH!", kSuddenDeathMs);
            gSuddenDeathShown = 1;
        }
        return;
    }
    if (gMatchDecided || gBanner) return;
    NetQuitGame();
    gMatchDecided = 1;
    gMatchResult = "OVER";
    delete gMessageBox;
    gMessageBox = nullptr;
    const bool homeBest = gHomeTeam && gHomeTeam->goals == best;
    EndMatch(homeBest ? &gWinMusic : &gLoseMusic, 0);
    RecordFinalScores();
    gBallResult = -1;
}

void EndSingleBallGame() {
    if (gMatchDecided || gBanner) return;
    const int32_t home = gHomeTeam ? gHomeTeam->goals : 0;
    const int32_t away = gAwayTeam ? gAwayTeam->goals : 0;
    gMatchDecided = 1;
    // Being behind loses. Winning takes both the target and the spread: with a target of 5 and a
    // spread of 2, 5 to 4 is only a try again, while 6 to 4 wins. A tie is a try again too.
    if (gAwayTeam && away > home) {
        gMatchResult = "LOST";
        EndMatch(&gLoseMusic, 0);
        ShowEndBox(new BallLoseBox(home, gPointSpread, gPointsToWin));
        QueueAnnouncement(kAnnounceWinner);
        if (Rider* first = gAwayTeam->FindMember(1))
            QueueAnnouncement(kAnnounceRiderName + first->riderType);
        gBallResult = -1;
    } else if (home >= gPointsToWin && away < home && home - away >= gPointSpread) {
        gMatchResult = "WON";
        EndMatch(&gWinMusic, 1);
        gLevelWon = 1;
        ShowEndBox(new BallAdvanceBox(home, gPointsToWin));
        QueueAnnouncement(kAnnounceAdvance);
        if (gLocalRider) QueueAnnouncement(kAnnounceRiderName + gLocalRider->riderType);
        gBallResult = 1;
    } else {
        gMatchResult = "TRY_AGAIN";
        EndMatch(&gTryAgainMusic, 0);
        ShowEndBox(new BallTryAgainBox(home, gPointSpread, gPointsToWin));
        QueueAnnouncement(kAnnounceTryAgain);
        gBallResult = 0;
    }
}

} // namespace

void ScoreGoal(RiderRef scorer, int32_t goalTeam) {
    Team* team = FindTeam(scorer.teamId);
    Rider* rider = scorer.Resolve();
    if (!team || !rider || rider->riderType == kRiderTypeHeavy) return;
    const bool local = rider == gLocalRider;
    const bool network = IsNetworkGame() != 0;
    if (scorer.teamId != goalTeam) {
        rider->score += 1;
        team->goals += 1;
        // In team play the HUD item is picked by whose goal was hit: a ball in the local team's
        // goal counts for the away side. Otherwise only the local rider and the away team have an
        // item to raise.
        if (gTeamPlay) {
            team->score += 1;
            AddToHudItem(GoalIsLocalTeams(goalTeam) ? gAwayScoreItem : gHomeScoreItem, 1);
        } else if (local) {
            AddToHudItem(gHomeScoreItem, 1);
        } else if (team == gAwayTeam) {
            AddToHudItem(gAwayScoreItem, 1);
        }
        if (network && gTeamPlay && !local) ShowGoalMessage("%s scores!", rider);
        PlayGoalSound(kGoalSound);
        CelebrateTeamScore(scorer.teamId);
    } else {
        // A team 1 rider hitting goal 1 costs the rider a point and team 1 a goal; in team play
        // team 2 also gains a score point.
        rider->score -= 1;
        rider->ownGoals -= 1;
        team->goals -= 1;
        if (gTeamPlay) {
            if (Team* other = FindTeam(goalTeam == 1 ? 2 : 1)) other->score += 1;
            AddToHudItem(GoalIsLocalTeams(goalTeam) ? gAwayScoreItem : gHomeScoreItem, 1);
        } else if (local) {
            AddToHudItem(gAwayScoreItem, 1);
        } else if (team == gAwayTeam) {
            AddToHudItem(gHomeScoreItem, 1);
        }
        if (network && gTeamPlay) ShowGoalMessage("%s scores in WRONG goal!", rider);
        PlayGoalSound(kOwnGoalSound);
    }
    UpdateLeaderScoreItem();
    // Own goals are stamped too, so either kind pauses SpawnBalls for kGoalSpawnPause ticks.
    gLastGoalTick = gTickCount;
}

void SpawnBalls() {
    if (!gPlayStarted) return;
    // A whole batch must fit under the limit: with 2 per spawn, 9 bombs out and a limit of 10,
    // nothing is spawned, though one more would fit.
    if (gBallsPerSpawn + gBombCount > gMaxBalls) return;
    if (gTickCount - gLastGoalTick < kGoalSpawnPause) return;
    if (gTickCount - gLastSpawnTick < kSpawnInterval) return;
    if (gDispenserCount <= 0 || !gDispensers.head) return;
    for (int32_t i = gBallsPerSpawn - 1; i >= 0; --i) {
        // Each ball draws its own dispenser, so one may be picked twice in a batch. The walk stops
        // at the list's end should the count exceed it.
        const int32_t index = int32_t(DeterministicRandom(uint32_t(i)) % uint32_t(gDispenserCount));
        ListNode* node = gDispensers.head;
        for (int32_t n = 0; n < index && node; ++n) node = node->next;
        if (node) static_cast<BombDispenser*>(node)->Dispense(0);
        gLastSpawnTick = gTickCount;
    }
}

void CheckBallMatchEnd() {
    GAME_ASSERT_AT(gGameMode == kModeBall, "gameBall", 130);
    if (gGameMode != kModeBall) return;
    // End Game in network play ends the match for all, whatever the clock and the score.
    if (IsNetworkGame() && NetIsQuitting()) {
        EndNetworkBallGame(true);
        return;
    }
    if (!gClockRunning || GetRemainingMatchTime() >= 1) return;
    if (IsNetworkGame())
        EndNetworkBallGame(false);
    else
        EndSingleBallGame();
}

int IsNoHomeScoreBallGame() {
    return gGameMode == kModeBall && gBallVariant == kBallVariantNoHomeScore;
}
