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
int32_t gPlayerTeams[kMaxNetPlayers] = {};
int32_t gLocalPlayerIndex = -1;

// Without a session there are no players to prepare, no one to wait for and no lobby.
void NetPrepareGame() {}
int NetWaitForPlayersReady() {
    return 0;
}
int NetRunLobby() {
    static bool reported = false;
    ReportNotBuiltOnce(reported, "NetRunLobby");
    return 0;
}
int NetIsQuitting() {
    return 0;
}
