/*
 * Opens, joins and leaves a network session, and gives its six slots their riders for a match.
 * Hosting and joining need gDirectPlay to exist already; both open the session, create the local
 * player and then start the receive thread, and a joiner also waits for the host's reply.
 * NetPrepareGame builds players for the present slots, NetPlaceRiders sets them on their markers,
 * and NetFreePlayers removes them while the remaining players keep their seats. gNetLock guards
 * this shared state, and hosting and joining release it before they start the thread or leave.
 */
#include "platform/network/netSession.h"

#include "platform/core/gameAssert.h"
#include "platform/core/settings.h"
#include "platform/matchServices.h"
#include "platform/network/netLobby.h"

#include <chrono>
#include <cstdio>
#include <cstring>

using port::dplay::DP_OK;
using port::dplay::DPSESSIONDESC;

int32_t gNetworkPlay = 0;
int32_t gTeamPlay = 0;
int32_t gPlayerTeams[kMaxNetPlayers] = {};
int32_t gLocalPlayerIndex = -1;

NetPlayerSlot gNetSlots[kMaxNetPlayers];
std::recursive_mutex gNetLock;
port::dplay::IDirectPlay* gDirectPlay = nullptr;
uint32_t gLocalPlayerId = 0;
port::win32::HANDLE gReceiveEvent = nullptr;
int32_t gNetSessionOpen = 0;
int32_t gNetMaxPlayers = 0;
int32_t gNetPlayerCount = 0;
int32_t gNetLobbyMode = 0;
int32_t gNetLevelIndex = 1;
int32_t gNetAcceptingPlayers = 0;
char gLocalPlayerName[13] = {};
char gLocalFormalName[31] = {};
NetEvent gFrameArrivedEvent;
NetEvent gStartEvent;
NetEvent gJoinAckEvent;
const port::dplay::GUID kNetApplicationGuid = {{0x40, 0x4b, 0x3c, 0x7a, 0x24, 0xd7, 0xcf, 0x11,
                                                0xbf, 0x12, 0x00, 0x00, 0xc0, 0x98, 0x09, 0x9f}};

namespace {

int gModuleReady = 0;
constexpr uint32_t kJoinWaitMs = 5000;
constexpr const char* kFormalName = "Tarnwick";

} // namespace

void NetEvent::Set() {
    std::lock_guard<std::mutex> hold(lock_);
    set_ = true;
    changed_.notify_all();
}

void NetEvent::Reset() {
    std::lock_guard<std::mutex> hold(lock_);
    set_ = false;
}

bool NetEvent::Wait(uint32_t milliseconds) {
    std::unique_lock<std::mutex> hold(lock_);
    // The test of set_ covers a Set that came before the wait, as well as wake-ups without one.
    // Set wakes all waiters, but the first to run clears the flag, so one Set lets one waiter
    // through.
    if (!changed_.wait_for(hold, std::chrono::milliseconds(milliseconds), [this] { return set_; }))
        return false;
    set_ = false;
    return true;
}

bool NetEvent::Take() {
    std::lock_guard<std::mutex> hold(lock_);
    const bool was = set_;
    set_ = false;
    return was;
}

void NetSetLocalName(const char* name) {
    NetCopyName(gLocalPlayerName, name ? name : "", sizeof gLocalPlayerName - 1, 12);
}

int NetInit() {
    gFrameArrivedEvent.Reset();
    gStartEvent.Reset();
    gJoinAckEvent.Reset();
    gModuleReady = 1;
    NetSetLocalName(gMultiplayerName);
    std::snprintf(gLocalFormalName, sizeof gLocalFormalName, "%-.*s", 30, kFormalName);
    return 1;
}

void NetShutdown() {
    if (!gModuleReady) return;
    // NetCloseSession returns at once when gModuleReady is 0, so the flag is cleared last.
    NetCloseSession();
    NetReleaseDirectPlay();
    gModuleReady = 0;
}

void NetReleaseDirectPlay() {
    std::lock_guard<std::recursive_mutex> hold(gNetLock);
    if (gDirectPlay) {
        gDirectPlay->Release();
        gDirectPlay = nullptr;
    }
}

void NetDestroyLocalPlayer() {
    std::lock_guard<std::recursive_mutex> hold(gNetLock);
    if (gDirectPlay && gLocalPlayerId) gDirectPlay->DestroyPlayer(gLocalPlayerId);
    gLocalPlayerId = 0;
    gReceiveEvent = nullptr;
}

// Leaves an open session: players freed, the local player destroyed, the session closed;
// the receive thread ends before the DirectPlay object can go.
static void LeaveOpenSession() {
    NetReportDroppedMessages();
    // Has to come before the slots are reset below: the reset overwrites the record, rider and
    // controller pointers without freeing anything.
    NetFreePlayers();
    // The receive thread waits on the local player's event: it ends before the player goes.
    NetStopReceiveThread();
    NetDestroyLocalPlayer();
    {
        // The lock is taken step by step, not for the whole function, so this function does not
        // hold it while stopping the receive thread, and a thread waiting for it can still finish.
        std::lock_guard<std::recursive_mutex> hold(gNetLock);
        if (gDirectPlay) gDirectPlay->Close();
        gNetworkPlay = 0;
        gNetSessionOpen = 0;
    }
    std::lock_guard<std::recursive_mutex> hold(gNetLock);
    for (NetPlayerSlot& s : gNetSlots) s = NetPlayerSlot{};
    gLocalPlayerIndex = -1;
    gNetPlayerCount = 0;
    gNetAcceptingPlayers = 0;
}

void NetLeaveSession() {
    // When Open fails in NetJoinSession no session is marked open, but the DirectPlay object still
    // has to be released.
    if (gNetSessionOpen) LeaveOpenSession();
    NetReleaseDirectPlay();
}

void NetCloseSession() {
    if (!gModuleReady) return;
    if (gNetSessionOpen) LeaveOpenSession();
    NetReleaseDirectPlay();
}

int NetHostSession(const char* sessionName, int32_t maxPlayers) {
    std::unique_lock<std::recursive_mutex> hold(gNetLock);
    // The caller must have created the DirectPlay object. A failure to host keeps it, while a
    // failed join releases it through NetLeaveSession.
    if (!gDirectPlay) return 0;
    DPSESSIONDESC desc{};
    desc.dwSize = sizeof desc;
    desc.guidSession = kNetApplicationGuid;
    desc.dwMaxPlayers = port::dplay::DWORD(maxPlayers);
    desc.dwFlags = port::dplay::DPOPEN_CREATESESSION;
    std::snprintf(desc.szSessionName, sizeof desc.szSessionName, "%s",
                  sessionName ? sessionName : "");
    if (gDirectPlay->Open(&desc) != DP_OK) return 0;
    gNetPlayerCount = 0;
    gNetMaxPlayers = maxPlayers;
    gNetLobbyMode = 0;
    gNetworkPlay = 1;
    gNetSessionOpen = 1;
    gNetJoinRefused = 0;
    NetForgetHostGone();
    port::dplay::DPID id = 0;
    port::win32::HANDLE event = nullptr;
    if (gDirectPlay->CreatePlayer(&id, gLocalPlayerName, gLocalFormalName, &event) != DP_OK) {
        hold.unlock();
        LeaveOpenSession();
        return 0;
    }
    // The receive thread waits on this player's event, so both values are stored before it starts.
    gLocalPlayerId = id;
    gReceiveEvent = event;
    gLocalPlayerIndex = 0;
    gNetPlayerCount = 1;
    NetSeatLocalPlayer(0, id);
    gPlayerTeams[0] = 1;
    hold.unlock();
    NetStartReceiveThread();
    std::fprintf(stderr, "network: hosting \"%s\" as %s\n", desc.szSessionName, gLocalPlayerName);
    return 1;
}

int NetJoinSession(uint32_t sessionNumber, int* refused) {
    if (refused) *refused = 0;
    std::unique_lock<std::recursive_mutex> hold(gNetLock);
    if (!gDirectPlay) return 0;
    DPSESSIONDESC desc{};
    desc.dwSize = sizeof desc;
    desc.guidSession = kNetApplicationGuid;
    desc.dwSession = sessionNumber;
    desc.dwFlags = port::dplay::DPOPEN_OPENSESSION;
    const port::dplay::HRESULT opened = gDirectPlay->Open(&desc);
    if (opened != DP_OK) {
        // A host whose every place is taken says so when it cannot even take the connection.
        if (refused && opened == port::dplay::DPERR_SESSIONFULL) *refused = kNetJoinSessionFull;
        if (refused && opened == port::dplay::DPERR_NONEWPLAYERS) *refused = kNetJoinRefusedByGame;
        std::fprintf(stderr, "network: could not reach the session (%s)\n",
                     opened == port::dplay::DPERR_SESSIONFULL    ? "session full"
                     : opened == port::dplay::DPERR_NONEWPLAYERS ? "no new players"
                                                                 : "no answer");
        hold.unlock();
        NetLeaveSession();
        return 0;
    }
    gNetworkPlay = 1;
    // From here on NetLeaveSession takes the full leave path, so a failure to create the player
    // also closes the session.
    gNetSessionOpen = 1;
    gNetPlayerCount = 0;
    gNetMaxPlayers = kMaxNetPlayers;
    gNetLobbyMode = 0;
    gNetJoinRefused = 0;
    NetForgetHostGone();
    gLocalPlayerIndex = -1;
    // Cleared before the request goes out: a leftover signal would end the wait at once, and
    // clearing after the send could lose a quick reply.
    gJoinAckEvent.Reset();
    port::dplay::DPID id = 0;
    port::win32::HANDLE event = nullptr;
    const port::dplay::HRESULT created =
        gDirectPlay->CreatePlayer(&id, gLocalPlayerName, gLocalFormalName, &event);
    if (created != DP_OK) {
        // The host answered and has no place: say so, not that it did not answer.
        if (refused && (created == port::dplay::DPERR_SESSIONFULL ||
                        created == port::dplay::DPERR_NONEWPLAYERS))
            *refused = created == port::dplay::DPERR_SESSIONFULL ? kNetJoinSessionFull
                                                                 : kNetJoinRefusedByGame;
        std::fprintf(stderr, "network: the host gave no player id (%s)\n",
                     created == port::dplay::DPERR_SESSIONFULL    ? "session full"
                     : created == port::dplay::DPERR_NONEWPLAYERS ? "no new players"
                                                                  : "no answer");
        hold.unlock();
        NetLeaveSession();
        return 0;
    }
    gLocalPlayerId = id;
    gReceiveEvent = event;
    hold.unlock();
    // The thread must be running to receive the reply, and the lock is released so that the wait
    // below does not hold it.
    NetStartReceiveThread();
    NetSendMessage(0, kNetJoinRequest, nullptr);
    const bool answered = gJoinAckEvent.Wait(kJoinWaitMs);
    // A signal alone does not mean a place was given; gNetJoinRefused tells. With neither a signal
    // nor a refusal after 5000 ms, *refused becomes kNetJoinAnswered, which NetJoinFailureText
    // words as a host not responding.
    if (answered && !gNetJoinRefused) {
        std::fprintf(stderr, "network: joined as %s in slot %d\n", gLocalPlayerName,
                     gLocalPlayerIndex);
        return 1;
    }
    if (refused) *refused = gNetJoinRefused ? kNetJoinRefusedByGame : kNetJoinAnswered;
    NetLeaveSession();
    return 0;
}

const char* NetJoinFailureText(int refused) {
    switch (refused) {
    case kNetJoinSessionFull:
        return "Session full: the game has no free place.";
    case kNetJoinRefusedByGame:
        return "Session full or closed: the host takes no more players.";
    default:
        return "Host Not Responding!!!";
    }
}

void NetSeatLocalPlayer(int32_t slot, uint32_t id) {
    // Changes the global setting as well as the slot: -1 and 4 become 0, while 3 is kept.
    if (gCycleType < 0 || gCycleType == 4) gCycleType = 0;
    NetPlayerSlot& s = gNetSlots[slot];
    // Nothing is freed here, so the slot must no longer own match objects. Updating
    // gNetPlayerCount is left to the caller.
    s = NetPlayerSlot{};
    s.playerId = id;
    std::memcpy(s.name, gLocalPlayerName, sizeof s.name);
    s.riderType = int16_t(gRiderType);
    s.cycleType = int16_t(gCycleType);
    s.present = 1;
}

// The formula takes gNetPlayerCount as already including the joiner, so one less gives the others.
// Team 2 is chosen when more than half of them are on team 1. With the host on team 1, the second
// player has 1 < 2 and gets team 2, the third has 2 < 2, which fails, and gets team 1, and the
// fourth has 3 < 4 and gets team 2.
int32_t NetTeamForJoiner(int32_t newSlot) {
    if (newSlot == 0) return 1;
    int32_t home = 0;
    for (int32_t s = 0; s < kMaxNetPlayers; ++s) {
        if (s == newSlot) continue;
        if (gNetSlots[s].present && gPlayerTeams[s] == 1) ++home;
    }
    return gNetPlayerCount - 1 < 2 * home ? 2 : 1;
}

void NetStartMarkers(int32_t teamPlay, int32_t markers[kMaxNetPlayers]) {
    bool taken[7] = {};
    for (int32_t s = 0; s < kMaxNetPlayers; ++s) {
        markers[s] = 0;
        if (!gNetSlots[s].present) continue;
        if (!teamPlay) {
            markers[s] = s + 1;
            continue;
        }
        // Team 1 on odd markers, team 2 on even; a full side goes on the other side's next.
        const int32_t own = gPlayerTeams[s] == 2 ? 2 : 1;
        // Tries the player's own side, then the other. If slots 0 to 3 are all on team 1, they get
        // markers 1, 3, 5 and 2; a team 2 player in slot 4 then finds 2 taken and gets 4. Six
        // slots share six markers, so each present player finds one.
        for (int32_t side : {own, 3 - own}) {
            for (int32_t m = side; m <= 6 && !markers[s]; m += 2) {
                if (taken[m]) continue;
                taken[m] = true;
                markers[s] = m;
            }
            if (markers[s]) break;
        }
    }
}

// Returns 0 only for a slot number out of range. A rider already in the slot would be overwritten,
// so NetFreePlayers has to run between matches.
int NetCreatePlayer(int32_t slot) {
    if (slot < 0 || slot >= kMaxNetPlayers) return 0;
    NetPlayerSlot& s = gNetSlots[slot];
    s.input = NetPlayerInput{};
    s.input.slot = int16_t(slot);
    s.rider = CreateNetworkPlayer(slot == gLocalPlayerIndex ? 1 : 0, s.riderType, s.cycleType,
                                  &s.input, &s.record, &s.controller);
    return 1;
}

void NetPrepareGame() {
    std::lock_guard<std::recursive_mutex> hold(gNetLock);
    for (int32_t s = 0; s < kMaxNetPlayers; ++s) {
        gNetSlots[s].inMatch = gNetSlots[s].present;
        gNetSlots[s].gone = 0;
        if (gNetSlots[s].present) NetCreatePlayer(s);
    }
    NetResetLockstep();
    // Set last, once the riders are made and the lockstep is reset; NetFreePlayers clears it.
    gNetInMatch = 1;
}

void NetFreePlayers() {
    std::lock_guard<std::recursive_mutex> hold(gNetLock);
    for (NetPlayerSlot& s : gNetSlots) {
        if (s.record || s.controller) FreeNetworkPlayer(s.rider, s.record, s.controller);
        s.record = nullptr;
        s.rider = nullptr;
        s.controller = nullptr;
        s.inMatch = 0;
        // A player the session lost during the match is gone for the lobby too.
        if (s.gone && s.present) {
            // Clearing present along with the count means a second call cannot count the same
            // player out again.
            s.present = 0;
            --gNetPlayerCount;
        }
        s.gone = 0;
    }
    gNetInMatch = 0;
}

void NetPlaceRiders() {
    std::lock_guard<std::recursive_mutex> hold(gNetLock);
    int32_t markers[kMaxNetPlayers];
    NetStartMarkers(gTeamPlay, markers);
    Rider* local = nullptr;
    for (int32_t s = 0; s < kMaxNetPlayers; ++s) {
        NetPlayerSlot& slot = gNetSlots[s];
        if (!slot.present || !slot.rider) continue;
        // Without teams each player is a side of one, numbered 1 to 6; in team play any value but
        // 2 counts as team 1, as in NetStartMarkers.
        const int32_t team = gTeamPlay ? (gPlayerTeams[s] == 2 ? 2 : 1) : s + 1;
        if (!PlaceNetworkPlayer(slot.rider, slot.record, markers[s], team, slot.name)) {
            AssertionFailed("netSession", __LINE__);
            continue;
        }
        // Stays null when the local player was skipped or could not be placed, and the final call
        // then receives null.
        if (s == gLocalPlayerIndex) local = slot.rider;
    }
    FinishNetworkPlacement(local, gTeamPlay);
}
