// The ball game's rules: goals, spawning balls from the dispensers, and the end of the
// match when the clock has run out.
#pragma once

#include <cstdint>

struct RiderRef;

inline constexpr int32_t kGoalSpawnPause = 180;
inline constexpr int32_t kSpawnInterval = 30;
inline constexpr int32_t kBallVariantNoAway = 1;
inline constexpr int32_t kBallVariantNoHomeScore = 2;

extern int32_t gLastGoalTick;
extern int32_t gLastSpawnTick;
extern int32_t gSuddenDeathShown;
// 1 won, 0 try again, -1 lost.
extern int32_t gBallResult;

// A ball entered the goal of goalTeam; the scorer is the rider whose cable held it.
void ScoreGoal(RiderRef scorer, int32_t goalTeam);
// Once per even tick in the ball game.
void SpawnBalls();
// Every frame of a ball game, from the referee.
void CheckBallMatchEnd();
// 1 in the ball game of variant 2 (no home score display).
int IsNoHomeScoreBallGame();
