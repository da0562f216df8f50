#include "match/matchResults.h"

uint32_t ReadCycleUnlockMask() {
    return kDefaultUnlockMask;
}
void UnlockRiddenCycle() {}
void ShowHighScoreBox(int) {}
void RecordFinalScores() {}
void ShowMatchResults() {}
void UpdateLeaderScoreItem() {}
