// The network folder holds network play: sessions, the lobby, the lockstep and messages.
#include "platform/network/netSession.h"

int32_t gNetworkPlay = 0;

// Without network play there is no session to open, place, close or free.
int NetInit() {
    return 1;
}
void NetShutdown() {}
void NetPlaceRiders() {}
void NetCloseSession() {}
void NetFreePlayers() {}
