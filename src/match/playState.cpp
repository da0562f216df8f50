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
