/*
 * Runs the match clock, decides when a match is over and walks the timed panels from rules box to
 * high scores. RefereeStep advances the clock first, then tests for an end, then updates the
 * panels, whose expiry starts the next stage or returns 1 to end the loop. Single play counts
 * gMatchClock itself up or down, whereas network play stores the current tick in it and measures
 * against gNetClockBase. The panel slots are globals that other match code also fills, so each is
 * tested before use.
 */
#include "match/referee.h"

#include "match/announcer.h"
#include "match/frontServices.h"
#include "match/gameBall.h"
#include "match/matchHud.h"
#include "match/matchResults.h"
#include "match/playState.h"
#include "match/rider.h"
#include "match/team.h"
#include "platform/core/clock.h"
#include "platform/display/displayDevice.h"
#include "platform/input/forceFeedback.h"
#include "platform/network/netLockstep.h"
#include "platform/network/netSession.h"
#include "platform/sound/rAudio.h"
#include "platform/sound/song.h"
#include "platform/worldServices.h"
#include "world/level.h"
#include "world/replayRecorder.h"

#include <cstdio>

int32_t gMatchClock = 0;
int32_t gNetClockBase = 0;
int32_t gNetClockStopTick = 0;
int32_t gClockRunning = 0;
int32_t gPlayStarted = 0;
int32_t gMatchDecided = 0;
int32_t gLevelWon = 0;
int32_t gMatchOverState = 0;
uint32_t gRefereeLastMs = 0;
int32_t gPanelMsRemainder = 0;
const char* gMatchResult = "";

Panel* gRulesBox = nullptr;
CountdownPanel* gCountdownPanel = nullptr;
RaceResultBox* gQualifyingBox = nullptr;
Panel* gBanner = nullptr;
HighScoreBox* gHighScoreBox = nullptr;
ResultsBox* gResultsBox = nullptr;
Panel* gMessageBox = nullptr;
Panel* gScoreMessage = nullptr;

namespace {

// The network clock's "now": the simulation tick count, which the lockstep runs alike on every
// machine, so that every machine reaches the time-up at the same frame. Single play keeps its
// wall ticks for the (unused) network bookkeeping.
int32_t ClockNow() {
    return IsNetworkGame() ? gTickCount : ElapsedTicks();
}

// Without a local rider this is false, so single play cannot reach GameOver.
bool LocalRiderOut() {
    return gLocalRider && gLocalRider->IsOutOfPlay();
}

// Every rider but the local one is out of play (also when there is none).
bool AllOpponentsOut() {
    for (ListNode* node = gRiders.head; node; node = node->next) {
        auto* rider = static_cast<Rider*>(node);
        if (rider == gLocalRider) continue;
        if (!rider->IsOutOfPlay()) return false;
    }
    return true;
}

// Replaces any banner still showing; deleting a null slot does nothing.
void ShowBanner(const char* text) {
    delete gBanner;
    gBanner = new Banner(text, kBannerMs);
}

void PauseLoopingWorldVoices() {
    PauseLoopingVoices(gActiveVoices.head ? AsVoice(gActiveVoices.head) : nullptr);
}

// Clearing out the opponents wins at any time, while the points target counts only once the clock
// has run down to zero. With a target of 5, a home team on 5 goals wins at time-up and one on 4
// gets TIME IS UP. A target of 0 disables the points win.
void DecideSingleWar() {
    bool won = AllOpponentsOut();
    bool timeUp = false;
    if (!won && gClockRunning && gMatchClock <= 0) {
        won = gWarPointsToWin != 0 && gHomeTeam && gHomeTeam->goals >= gWarPointsToWin;
        timeUp = !won;
    }
    if (won) {
        gMatchDecided = 1;
        gMatchResult = "WINNER";
        // The banner doubles as a guard: if one is already up, the end steps and announcements are
        // not run again.
        if (!gBanner) {
            EndMatch(&gWinMusic, 1);
            ShowBanner("WINNER");
            QueueAnnouncement(kAnnounceWinner);
            if (gLocalRider) QueueAnnouncement(kAnnounceRiderName + gLocalRider->riderType);
        }
        gLevelWon = 1;
    } else if (timeUp) {
        gMatchDecided = 1;
        gMatchResult = "TIME_IS_UP";
        if (!gBanner) {
            EndMatch(&gLoseMusic, 0);
            ShowBanner("TIME IS UP");
            QueueAnnouncement(kAnnounceTryAgain);
        }
    }
}

void DecideMatchEnd() {
    if (gGameMode == kModeWar) {
        if (!IsNetworkGame()) {
            // A network war can end early through a quit as well as by the clock. The clock test
            // needs gClockRunning, so nothing is decided on time before the start.
            DecideSingleWar();
        } else if (NetIsQuitting() || (gClockRunning && GetRemainingMatchTime() == 0)) {
            NetQuitGame();
            gMatchDecided = 1;
            gMatchResult = "OVER";
            if (!gBanner) {
                EndMatch(&gWinMusic, 1);
                RecordFinalScores();
            }
        }
    } else if (gGameMode == kModeBall) {
        CheckBallMatchEnd();
    } else if (gGameMode == kModeRace && IsNetworkGame() && gNetMatchOver) {
        gMatchDecided = 1;
        gMatchResult = "OVER";
        EndMatch(&gWinMusic, 1);
        gPlayStarted = 0;
        ShowMatchResults();
    }
}

void StartCountdown() {
    if (!gCountdownPanel) {
        gCountdownPanel = new MatchCountdown(kCountdownSeconds, DisplayWidth() / 2,
                                             (DisplayHeight() - kHudHeight) / 2 - 72, 1);
        FlushAnnouncer();
        QueueAnnouncement(kAnnounceStart);
    }
}

// The local rider is out in single play: the match ends with GAME OVER.
void GameOver() {
    gMatchDecided = 1;
    gMatchResult = "GAME_OVER";
    if (gBanner) return;
    PauseLoopingWorldVoices();
    StopMatchClock();
    if (gForceFeedback) gForceFeedback->DisableForces();
    StartEndOfMatchReplay();
    Playlist* music = &gGameOverMusic;
    // Stopping the clock leaves gMatchClock as it was, so the elapsed time is still valid here.
    // With a limit of 7200 ticks, going out within the first 3600 selects the quick variant.
    if (gGameMode == kModeWar && GetElapsedMatchTime() <= gTimeLimit / 2)
        music = &gQuickGameOverMusic;
    music->PlayUnlessCurrent();
    ShowBanner("GAME OVER");
    QueueAnnouncement(kAnnounceTryAgain);
}

} // namespace

int RefereeStep(int ticks) {
    // Panel time follows the simulation; the remainder of ticks x 1000 / 60 is carried, so a
    // panel expires on the same tick at any frame rate.
    const int32_t panelTotal = ticks * 1000 + gPanelMsRemainder;
    // With one tick per call the results run 16, 17, 17 with remainders 40, 20, 0, so three ticks
    // make exactly 50 ms.
    const int32_t m = panelTotal / 60;
    gPanelMsRemainder = panelTotal % 60;
    const uint32_t now = ElapsedMilliseconds();
    // On the first step the previous time is taken as now, which makes w zero instead of the whole
    // time since the clock's origin.
    if (gRefereeLastMs == 0) gRefereeLastMs = now;
    const int32_t w = static_cast<int32_t>(now - gRefereeLastMs);
    gRefereeLastMs = now;

    if (gClockRunning) {
        if (IsNetworkGame()) {
            // Assigned, not accumulated: the value is an absolute tick and means nothing without
            // gNetClockBase.
            gMatchClock = ClockNow();
        } else if (gGameMode == kModeRace) {
            gMatchClock += ticks;
        } else {
            gMatchClock -= ticks;
            if (gMatchClock < 0) gMatchClock = 0;
        }
    }

    // Runs before the local rider's own test further down, so if the last opponent and the local
    // rider go out together in a war, the win is decided first.
    if (!gMatchDecided) DecideMatchEnd();

    // The box keeps being updated after its time is up and stays until the announcer has finished,
    // so the countdown does not start over the speech.
    if (gRulesBox && gRulesBox->Update(m, 0) && IsAnnouncerIdle()) {
        delete gRulesBox;
        gRulesBox = nullptr;
        StartCountdown();
    }
    if (gCountdownPanel && gCountdownPanel->Update(m, 0) == 1) {
        delete gCountdownPanel;
        gCountdownPanel = nullptr;
        if (!gPlayStarted) {
            if (!IsNetworkGame()) {
                gPlayStarted = 1;
                StartMatchClock();
            } else {
                // In a network game the end of the countdown only reports this machine as ready;
                // neither gPlayStarted nor the clock is touched here.
                NetSignalStartReady();
            }
        }
    }
    if (gQualifyingBox && gQualifyingBox->Update(m, 0) == 1) {
        ClearMatchPanels();
        ShowHighScoreBox(0);
    }
    if (gResultsBox && gResultsBox->Update(m, 0) == 1) {
        ClearMatchPanels();
        gMatchOverState = 1;
        return 1;
    }
    if (gBanner && gBanner->Update(m, 0) == 1) {
        delete gBanner;
        gBanner = nullptr;
        // A rider who is out ends the loop here without a high-score box, and so does a war that
        // was not won. The other outcomes go on to the high scores.
        if (LocalRiderOut()) {
            gMatchOverState = 1;
            return 1;
        }
        if (gGameMode == kModeWar && !gLevelWon) {
            gMatchOverState = 1;
            return 1;
        }
        ClearMatchPanels();
        ShowHighScoreBox(gGameMode == kModeBall && gBallResult != 1 ? 1 : 0);
    }
    if (gHighScoreBox && gHighScoreBox->Update(m, 0) == 1) {
        delete gHighScoreBox;
        gHighScoreBox = nullptr;
        gMatchOverState = 1;
        return 1;
    }
    if (!IsNetworkGame() && gMatchDecided != 1 && LocalRiderOut()) GameOver();
    // Messages use wall-clock milliseconds, not simulation time, so they still expire when a step
    // has no ticks.
    if (gMessageBox && gMessageBox->Update(w, 0) == 1) {
        delete gMessageBox;
        gMessageBox = nullptr;
    }
    if (gScoreMessage) gScoreMessage->Update(w, 0);
    return 0;
}

void StartMatchClock() {
    if (gClockRunning) return;
    const int32_t now = ClockNow();
    gClockRunning = 1;
    // Moves the base forward by the time the clock stood still, so pauses do not count. With base
    // and stop tick both 100 and a start at tick 280, the base becomes 280 and elapsed time begins
    // at 0.
    gNetClockBase += now - gNetClockStopTick;
    gNetClockStopTick = 0;
}

void StopMatchClock() {
    if (!gClockRunning) return;
    gClockRunning = 0;
    gNetClockStopTick = ClockNow();
}

// Single-play modes other than race count down from gTimeLimit, so elapsed time is the part
// already used up.
int32_t GetElapsedMatchTime() {
    if (IsNetworkGame()) return gMatchClock - gNetClockBase;
    if (gGameMode == kModeRace) return gMatchClock;
    return gTimeLimit - gMatchClock;
}

int32_t GetRemainingMatchTime() {
    if (!IsNetworkGame()) return gMatchClock;
    // While stopped, the stop tick stands in for the current tick, which freezes the result. With
    // a limit of 3600, base 280 and tick 880, 3000 ticks remain.
    const int32_t last = gClockRunning ? gMatchClock : gNetClockStopTick;
    const int32_t remaining = gTimeLimit - (last - gNetClockBase);
    return remaining < 0 ? 0 : remaining;
}

// Races show time counting up; the other modes show time left.
int32_t GetDisplayedMatchTime() {
    if (gGameMode == kModeRace) return IsNetworkGame() ? gMatchClock - gNetClockBase : gMatchClock;
    return IsNetworkGame() ? GetRemainingMatchTime() : gMatchClock;
}

void SetMatchClockStart() {
    if (!IsNetworkGame()) {
        gMatchClock = gGameMode == kModeRace ? 0 : gTimeLimit;
        return;
    }
    const int32_t now = ClockNow();
    gNetClockBase = now;
    gMatchClock = gGameMode == kModeRace ? now : gTimeLimit + now;
    // Base and stop tick start equal, so the wait until StartMatchClock is exactly what that call
    // adds to the base.
    if (!gClockRunning) gNetClockStopTick = gNetClockBase;
}

// A null playlist leaves the music to the caller, and unlock 0 skips the cycle unlock.
void EndMatch(Playlist* playlist, int unlock) {
    PauseLoopingWorldVoices();
    StopMatchClock();
    if (playlist) playlist->PlayUnlessCurrent();
    if (unlock) UnlockRiddenCycle();
    if (gForceFeedback) gForceFeedback->DisableForces();
    StartEndOfMatchReplay();
}

void StartEndOfMatchReplay() {
    if (!gReplayRecorder) return;
    // A replay already playing is not restarted; it only gets the matchOver mark.
    if (!gReplayRecorder->playing) {
        gReplayRecorder->playing = 1;
        gReplayRecorder->playbackStartPending = 1;
        gReplayRecorder->matchOver = 1;
    } else {
        std::printf("NotAgain!\n");
        gReplayRecorder->matchOver = 1;
    }
}
