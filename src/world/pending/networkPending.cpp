/*
 * Reports no session: no words exchanged, zero as local word.
 */
#include "world/pending/networkPending.h"

int32_t gNetworkPlay = 0;

uint16_t NetExchangeFrame() {
    return 0;
}

uint32_t NetApplyFrameWords(int32_t) {
    return 0;
}
