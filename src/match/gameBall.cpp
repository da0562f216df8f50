#include "match/gameBall.h"

int32_t gLastGoalTick = 0;
int32_t gLastSpawnTick = 0;
int32_t gSuddenDeathShown = 0;
int32_t gBallResult = 0;

// ScoreGoal comes with the team records.
void CheckBallMatchEnd() {}
int IsNoHomeScoreBallGame() {
    return 0;
}
