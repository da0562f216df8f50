#include "match/gameBall.h"

#include "platform/core/notBuilt.h"

void SpawnBalls() {
    static bool reported = false;
    ReportNotBuiltOnce(reported, "SpawnBalls");
}
