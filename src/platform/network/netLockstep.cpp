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
