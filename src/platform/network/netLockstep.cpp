#include "platform/network/netLockstep.h"

#include "platform/core/notBuilt.h"

uint16_t NetExchangeFrame() {
    static bool reported = false;
    ReportNotBuiltOnce(reported, "NetExchangeFrame");
    return 0;
}

uint32_t NetApplyFrameWords(int32_t) {
    static bool reported = false;
    ReportNotBuiltOnce(reported, "NetApplyFrameWords");
    return 0;
}

int32_t gNetMatchOver = 0;

// Without a session there is no game to end, no start to signal and no remote input.
void NetQuitGame() {
    static bool reported = false;
    ReportNotBuiltOnce(reported, "NetQuitGame");
}
void NetSignalStartReady() {}
void StopNetworkInput(Controller*) {}
int NetControllerHasLeft(Controller*) {
    return 0;
}

// Without a session there are no players to pick from.
Rider* NetPickRandomRider(uint32_t) {
    static bool reported = false;
    ReportNotBuiltOnce(reported, "NetPickRandomRider");
    return nullptr;
}
