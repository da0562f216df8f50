#include "match/playState.h"

#include "platform/network/netSession.h"

int32_t gGameMode = 0;
int32_t gPlayStarted = 0;
int32_t gLoadedMode = -1;
PlayerRecord* gPlayerOneRecord = nullptr;
PlayerRecord* gPlayerTwoRecord = nullptr;
Rider* gLocalRider = nullptr;
Rider* gPlayerTwoRider = nullptr;

int IsNetworkGame() {
    return gNetworkPlay != 0;
}

#include "platform/core/notBuilt.h"

int32_t gInMatch = 0;
int32_t gLevelWon = 0;

PlayState::PlayState(int32_t chooseFile) : chooseLevelFile(chooseFile) {}

// No match can run yet: straight back to the front end.
ScreenResult PlayState::Run() {
    static bool reported = false;
    ReportNotBuiltOnce(reported, "PlayState");
    return kResultNewSession;
}

DemoState::DemoState() : PlayState(0) {}

ScreenResult DemoState::Run() {
    static bool reported = false;
    ReportNotBuiltOnce(reported, "DemoState");
    return kScreenTitle;
}

// The default mask of the registry value "RAM Config" (cycles 0, 2, 6 and 9).
uint32_t ReadCycleUnlockMask() {
    static bool reported = false;
    ReportNotBuiltOnce(reported, "ReadCycleUnlockMask");
    return 0x245;
}

void RecordFinalScores() {
    static bool reported = false;
    ReportNotBuiltOnce(reported, "RecordFinalScores");
}

void ShowMatchResults() {
    static bool reported = false;
    ReportNotBuiltOnce(reported, "ShowMatchResults");
}
