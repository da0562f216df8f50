#include "platform/network/netSession.h"

#include "platform/core/notBuilt.h"

int32_t gNetworkPlay = 0;

// Without network play there is no session to open, place, close or free.
int NetInit() {
    return 1;
}
void NetShutdown() {}
void NetPlaceRiders() {}
void NetCloseSession() {}
void NetFreePlayers() {}

int32_t gTeamPlay = 0;

// No network play yet: the set-up is cancelled at once.
int NetRunLobby() {
    static bool reported = false;
    ReportNotBuiltOnce(reported, "NetRunLobby");
    return 0;
}
