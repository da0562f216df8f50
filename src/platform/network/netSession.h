// Network play: the session, its six player slots, hosting and joining, the players' riders
// and controllers for a match, and leaving the session.
#pragma once

#include "port/dplay/dplay.h"

#include "platform/network/netLockstep.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

class Controller;
class Rider;
struct PlayerRecord;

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
// 1 when a scripted run asks for a network game (VESKER_NET=host or join); the dialog
// script it implies is set unless VESKER_DIALOGS gives one.
int NetScriptedSessionRequested();

// An auto-reset event on real time (network waits are real time under a test clock too).
class NetEvent {
public:
    void Set();
    void Reset();
    // True when set within the time (and clears it).
    bool Wait(uint32_t milliseconds);
    // True when set (and clears it) without waiting.
    bool Take();

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool set_ = false;
};

struct NetPlayerSlot {
    int32_t present = 0;
    uint32_t playerId = 0;
    char name[13] = {};
    int16_t riderType = 0;
    int16_t cycleType = 0;
    int32_t ready = 0;
    PlayerRecord* record = nullptr;
    Rider* rider = nullptr;
    Controller* controller = nullptr;
    NetPlayerInput input;
    // The session has lost the player during a match; the leave is applied at the frame the
    // host names.
    int32_t gone = 0;
    // Present when the match started (computer riders draw their targets among these).
    int32_t inMatch = 0;
};

extern NetPlayerSlot gNetSlots[kMaxNetPlayers];
// Guards the DirectPlay object, the slots, the ring and the lockstep state (re-entrant).
extern std::recursive_mutex gNetLock;
extern port::dplay::IDirectPlay* gDirectPlay;
extern uint32_t gLocalPlayerId;
extern port::win32::HANDLE gReceiveEvent;
extern int32_t gNetSessionOpen;
extern int32_t gNetMaxPlayers;
extern int32_t gNetPlayerCount;
extern int32_t gNetLobbyMode;
extern int32_t gNetLevelIndex;
extern int32_t gNetAcceptingPlayers;
extern char gLocalPlayerName[13];
extern char gLocalFormalName[31];
extern NetEvent gFrameArrivedEvent;
extern NetEvent gStartEvent;
extern NetEvent gJoinAckEvent;
// The application's session id.
extern const port::dplay::GUID kNetApplicationGuid;

// Hosts a session of that name for n players; 1 when the session is open with the local
// player in slot 0.
int NetHostSession(const char* sessionName, int32_t maxPlayers);
// Joins the session of that number: the local player, the receive thread, the join request
// and its reply (up to 5000 ms). 1 joined; 0 with the session left, *refused telling why.
enum NetJoinRefusal { kNetJoinAnswered = 0, kNetJoinRefusedByGame = 1, kNetJoinSessionFull = 2 };
int NetJoinSession(uint32_t sessionNumber, int* refused);
// The box text for a join that failed for that reason.
const char* NetJoinFailureText(int refused);
// Leaves the session as a cancelled lobby does and releases the DirectPlay object.
void NetLeaveSession();
// Releases the DirectPlay object under the lock.
void NetReleaseDirectPlay();
// The slot's record, rider and controller; 1.
int NetCreatePlayer(int32_t slot);
void NetDestroyLocalPlayer();

// The team a player joining into newSlot gets (counting the seated team-1 players other
// than the new one, in every slot).
int32_t NetTeamForJoiner(int32_t newSlot);

// Seats the local player (its id, name, rider and cycle) in the slot, the cycle type made one a
// network match allows.
void NetSeatLocalPlayer(int32_t slot, uint32_t id);
// The start marker number (1-6) of each present slot; 0 for an absent one.
void NetStartMarkers(int32_t teamPlay, int32_t markers[kMaxNetPlayers]);
// Player names: at most 12 characters.
void NetSetLocalName(const char* name);
