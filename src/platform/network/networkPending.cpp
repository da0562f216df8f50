/*
 * Weak definitions with no session behind them: start-up reports 1, shutdown does nothing.
 */
#include "platform/network/networkPending.h"

[[gnu::weak]] int NetInit() {
    return 1;
}
[[gnu::weak]] void NetShutdown() {}
