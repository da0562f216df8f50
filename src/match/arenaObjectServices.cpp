// The match side of what the arena objects (goals, gates, pillars, bombs, dispensers) and the
// game commands ask of riders, cycles, cables, turrets and the match session
// (world/matchServices.h). Where the owning class is not built yet, the least behaviour
// stands here and says so once.
#include "match/cable.h"
#include "match/frontServices.h"
#include "match/rider.h"
#include "match/rocket.h"
#include "platform/core/notBuilt.h"
#include "world/matchServices.h"

namespace {

// The pause command's banner until the match session's message box exists.
Panel* gPauseBannerSlot = nullptr;

} // namespace

int32_t gInMatch = 0;

void ScoreGoal(RiderRef, int32_t) {
    static bool reported = false;
    ReportNotBuiltOnce(reported, "ScoreGoal");
}

void PauseMatchAudio(int, int) {
    static bool reported = false;
    ReportNotBuiltOnce(reported, "PauseMatchAudio");
}

void ShowPausedBanner() {
    delete gPauseBannerSlot;
    gPauseBannerSlot = new PausedBanner;
}

void RemovePausedBanner() {
    delete gPauseBannerSlot;
    gPauseBannerSlot = nullptr;
}

int CloseEndOfMatchPanel() {
    return 0;
}
