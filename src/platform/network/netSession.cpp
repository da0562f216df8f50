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

int32_t gTeamPlay = 0;

// Without a session there are no players to prepare, no one to wait for and no lobby.
void NetPrepareGame() {}
int NetWaitForPlayersReady() {
    return 0;
}
int NetRunLobby() {
    return 0;
}
int NetIsQuitting() {
    return 0;
}
