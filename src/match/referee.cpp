#include "match/referee.h"

int32_t gMatchClock = 0;
int32_t gNetClockBase = 0;
int32_t gNetClockStopTick = 0;
int32_t gClockRunning = 0;
int32_t gMatchDecided = 0;
int32_t gLevelWon = 0;
int32_t gMatchOverState = 0;
uint32_t gRefereeLastMs = 0;
int32_t gPanelMsRemainder = 0;

Panel* gRulesBox = nullptr;
CountdownPanel* gCountdownPanel = nullptr;
RaceResultBox* gQualifyingBox = nullptr;
Panel* gBanner = nullptr;
HighScoreBox* gHighScoreBox = nullptr;
ResultsBox* gResultsBox = nullptr;
Panel* gMessageBox = nullptr;
Panel* gScoreMessage = nullptr;

int RefereeStep(int) {
    return 0;
}
void StartMatchClock() {}
void StopMatchClock() {}
int32_t GetElapsedMatchTime() {
    return 0;
}
int32_t GetRemainingMatchTime() {
    return 0;
}
int32_t GetDisplayedMatchTime() {
    return 0;
}
void SetMatchClockStart() {}
void EndMatch(Playlist*, int) {}
void StartEndOfMatchReplay() {}
