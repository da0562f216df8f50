// The referee: the match clock, the end decisions of war and network races, and the chain
// of the match's timed panels (rules box, start countdown, banners, qualifying box,
// high-score box, results table). RefereeStep runs once per frame of a match.
#pragma once

#include <cstdint>

class CountdownPanel;
class HighScoreBox;
class Panel;
class Playlist;
class RaceResultBox;
class ResultsBox;

inline constexpr int32_t kBannerMs = 15000;
inline constexpr int32_t kCountdownSeconds = 3;
inline constexpr int32_t kHudHeight = 85;

// --- match clock (ticks of 1/60 s)
extern int32_t gMatchClock;
extern int32_t gNetClockBase;
extern int32_t gNetClockStopTick;
extern int32_t gClockRunning;

// --- match state
// 1 once the start countdown is over: balls spawn and dispensers work only then.
extern int32_t gPlayStarted;
// 1 once the end of the match has been decided.
extern int32_t gMatchDecided;
// 1 when the local player has won the level.
extern int32_t gLevelWon;
// 0 playing; 1 the referee ends the loop; 2 the local racer has finished and watches.
extern int32_t gMatchOverState;
// ElapsedMilliseconds at the previous RefereeStep; 0 at match start.
extern uint32_t gRefereeLastMs;
// Panel milliseconds of ticks not yet handed to the panels (ticks x 1000 / 60 remainder).
extern int32_t gPanelMsRemainder;
// What decided the match ("WINNER", "TIME_IS_UP", ...), for the headless summary; empty
// while undecided.
extern const char* gMatchResult;

// --- panel slots (null when absent)
extern Panel* gRulesBox;
extern CountdownPanel* gCountdownPanel;
extern RaceResultBox* gQualifyingBox;
extern Panel* gBanner;
extern HighScoreBox* gHighScoreBox;
extern ResultsBox* gResultsBox;
extern Panel* gMessageBox;
extern Panel* gScoreMessage;

// 1 when the match loop must end.
int RefereeStep(int ticks);
void StartMatchClock();
void StopMatchClock();
int32_t GetElapsedMatchTime();
int32_t GetRemainingMatchTime();
int32_t GetDisplayedMatchTime();
// Gives the clock its start values for the mode (the clock is not started).
void SetMatchClockStart();
// The end-of-match steps: looping voices paused, clock stopped, music, unlock, forces off,
// the end-of-match replay.
void EndMatch(Playlist* playlist, int unlock);
// Starts the end-of-match replay (or marks the playing one as ending the match).
void StartEndOfMatchReplay();
