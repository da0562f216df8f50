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

// Players a session holds at most.
inline constexpr int32_t kMaxNetPlayers = 6;
// 1 in a network game played in teams (home 1, away 2).
extern int32_t gTeamPlay;
// The team of each session player, and the local player's slot (-1 outside a session).
extern int32_t gPlayerTeams[kMaxNetPlayers];
extern int32_t gLocalPlayerIndex;
// Makes every present player's record, rider and controller for the match.
void NetPrepareGame();
// Waits until every player is ready; 0 when the wait was cancelled.
int NetWaitForPlayersReady();
// The network connection and lobby dialogs: 1 when a game is to start, 0 when the player
// gave up.
int NetRunLobby();
// Nonzero once a player has asked to end the network game.
int NetIsQuitting();
