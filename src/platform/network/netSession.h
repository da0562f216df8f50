// Network play: the session, its players and the lobby (a stand-in until network play is
// built: never in a session).
#pragma once

#include <cstdint>

// Nonzero while a network session runs.
extern int32_t gNetworkPlay;

// Start-up of the network module; 1.
int NetInit();
// Leaves any session and frees the module at exit.
void NetShutdown();
// Places the session's players at their start markers (level loader).
void NetPlaceRiders();
// Leaves the network session and releases the network objects.
void NetCloseSession();
// Frees every player record of the session.
void NetFreePlayers();

// Nonzero when the network game is played in teams.
extern int32_t gTeamPlay;
// The network set-up dialogs: 1 when a network game is to start, 0 when cancelled.
int NetRunLobby();
