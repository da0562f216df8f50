// The network message dispatcher: each message received is decoded and handed to its kind's
// handler, which checks it against the session's state (a message that fails is dropped and
// counted, and logged per sender and reason at most once a second) and applies it.
#include "platform/network/netLockstep.h"

#include "platform/core/deterministicRandom.h"
#include "platform/core/settings.h"
#include "platform/matchServices.h"
#include "platform/network/netLobby.h"
#include "platform/network/netLockstepInternal.h"
#include "platform/network/netSession.h"
#include "platform/worldServices.h"
#include "port/refusalTally.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace netLockstep;

namespace {

// Frame records further than this from the current frame are stale or forged.
constexpr uint32_t kFrameWindow = 5;

// Dropped messages are counted per sender and reason: the first is logged at once, later
// ones in one line at most once a second (a flooding peer must not flood the log too).
using DropTally = port::RefusalTally<uint32_t, uint32_t>;
DropTally gDrops(1000, 128); // under gNetLock

void ReportDrops(const DropTally::Pending& c, uint32_t now) {
    std::fprintf(stderr, "network: dropped %u more messages from player %u in %.1f s: %s\n",
                 c.unreported, c.source, double(now - c.lastReport) / 1000.0, c.why);
}

void Drop(uint32_t sender, const uint8_t* data, uint32_t size, const char* why) {
    Lock hold(gNetLock);
    if (gDrops.Note(sender, why, NetSystemTicks(), ReportDrops))
        std::fprintf(stderr, "network: dropped a message (kind %d, %u bytes) from player %u: %s\n",
                     size ? data[0] : -1, size, sender, why);
}

} // namespace

void NetReportDroppedMessages() {
    std::unique_lock<std::recursive_mutex> hold(gNetLock);
    gDrops.ReportAll(NetSystemTicks(), ReportDrops);
}

namespace {

// A decoded message with its sender, as each kind's handler gets it.
struct Incoming {
    uint32_t sender;
    int from; // the sender's slot; -1 when it has none
    const NetMessage& m;
    const uint8_t* data;
    uint32_t size;
};

// Drops the message for the reason; 0, as the dispatcher returns for it.
int Drop(const Incoming& in, const char* why) {
    Drop(in.sender, in.data, in.size, why);
    return 0;
}

int HandleChat(const Incoming& in) {
    if (in.from < 0) return Drop(in, "sender is not a player of the session");
    if (LobbyOpen()) NetQueueChatLine(in.m.text, kChatBlack);
    return 1;
}

// The host seats a joiner in the first free slot (or refuses it) and introduces it and the
// players already seated to each other.
int HandleJoinRequest(const Incoming& in) {
    const NetMessage& m = in.m;
    const uint32_t sender = in.sender;
    if (!LocalIsHost()) return 1;
    if (in.from >= 0 || m.playerId != sender) return Drop(in, "join request from a seated player");
    int slot = -1;
    for (int s = 0; s < kMaxNetPlayers && slot < 0; ++s)
        if (!gNetSlots[s].present) slot = s;
    if (!gNetAcceptingPlayers || gNetPlayerCount >= gNetMaxPlayers || slot < 0) {
        int refused = kNetRefusedSlot;
        NetSendMessage(sender, kNetJoinReply, &refused);
        return 1;
    }
    ++gNetPlayerCount;
    RedLine(Format("%s: %s has joined the game!", "Host", m.name));
    char rating[16];
    std::snprintf(rating, sizeof rating, "%d", int(m.rating));
    RedLine(Format("%s: %s has a ", "Host", m.name) + rating + " performance rating.");
    NetPlayerSlot& s = gNetSlots[slot];
    s = NetPlayerSlot{};
    s.playerId = sender;
    std::memcpy(s.name, m.name, sizeof s.name);
    s.riderType = m.riderType < 9 ? int16_t(m.riderType) : 0;
    s.cycleType = m.cycleType < 10 && m.cycleType != 4 ? int16_t(m.cycleType) : 0;
    gPlayerTeams[slot] = NetTeamForJoiner(slot);
    s.present = 1;
    NetQueueRefreshLists();
    NetSendMessage(sender, kNetJoinReply, &slot);
    for (int o = 0; o < kMaxNetPlayers; ++o) {
        if (o == slot || !gNetSlots[o].present) continue;
        NetSendMessage(sender, kNetPlayerJoined, &o);
        if (o != 0) NetSendMessage(gNetSlots[o].playerId, kNetPlayerJoined, &slot);
    }
    return 1;
}

// The host's answer to the local join: the local slot and team, or a refusal.
int HandleJoinReply(const Incoming& in) {
    const NetMessage& m = in.m;
    if (!FromHost(in.sender)) return Drop(in, "join reply not from the host");
    if (LocalSlotValid()) return Drop(in, "join reply after joining");
    if (m.slot == kNetRefusedSlot) {
        gNetJoinRefused = 1;
        gJoinAckEvent.Set();
        std::fprintf(stderr, "network: the host is full or no longer takes players\n");
        return 0;
    }
    if (m.slot >= kMaxNetPlayers || m.slot == 0) return Drop(in, "join reply with a bad slot");
    if (m.team != 1 && m.team != 2) return Drop(in, "join reply with a bad team");
    ++gNetPlayerCount;
    gLocalPlayerIndex = m.slot;
    gPlayerTeams[m.slot] = m.team;
    NetSeatLocalPlayer(m.slot, gLocalPlayerId);
    NetQueueRefreshLists();
    gNetMaxPlayers =
        m.maxPlayers >= 1 && m.maxPlayers <= kMaxNetPlayers ? m.maxPlayers : kMaxNetPlayers;
    gJoinAckEvent.Set();
    return 1;
}

// A player announced by the host (joined) or describing itself (info).
int HandlePlayerData(const Incoming& in) {
    const NetMessage& m = in.m;
    const uint32_t sender = in.sender;
    if (m.slot >= kMaxNetPlayers) return Drop(in, "player data for a bad slot");
    if (m.team != 1 && m.team != 2) return Drop(in, "player data with a bad team");
    if (m.riderType >= 9 || m.cycleType >= 10) return Drop(in, "player data with a bad type");
    if (int(m.slot) == gLocalPlayerIndex) return Drop(in, "player data for the local slot");
    NetPlayerSlot& s = gNetSlots[m.slot];
    if (m.kind == kNetPlayerJoined) {
        if (!FromHost(sender)) return Drop(in, "player joined not from the host");
        if (m.slot == 0 && m.playerId != sender) return Drop(in, "host slot for another player");
        if (!s.present) ++gNetPlayerCount;
        RedLine(Format("%s: %s has joined the game!", "Host", m.name));
    } else {
        if (m.playerId != sender || !s.present || s.playerId != sender)
            return Drop(in, "player info not from its own player");
    }
    s.playerId = m.playerId;
    std::memcpy(s.name, m.name, sizeof s.name);
    s.riderType = int16_t(m.riderType);
    s.cycleType = int16_t(m.cycleType);
    gPlayerTeams[m.slot] = m.team;
    s.present = 1;
    NetQueueRefreshLists();
    if (m.kind == kNetPlayerInfo && LocalIsHost()) NetSendMessage(sender, kNetSettings, nullptr);
    return 1;
}

int HandleSettings(const Incoming& in) {
    const NetMessage& m = in.m;
    if (!FromHost(in.sender)) return Drop(in, "settings not from the host");
    if (m.lobbyMode > 5) return Drop(in, "settings with a bad lobby mode");
    if (m.level < 1 || m.level > 999) return Drop(in, "settings with a bad level");
    gNetLobbyMode = m.lobbyMode;
    gNetLevelIndex = m.level;
    if (kNetLobbyModes[m.lobbyMode].laps)
        gNetLaps = m.value;
    else
        gNetTimeLimit = m.value;
    if (LobbyOpen()) NetQueueSettingsArrived();
    return 1;
}

// A player's frame goes into its row of the ring, when it is its own and near the current one.
int HandleFrame(const Incoming& in) {
    const NetFrameRecord& r = in.m.frame;
    const int from = in.from;
    if (r.slot >= kMaxNetPlayers) return Drop(in, "frame for a bad slot");
    if (r.count == 0 || r.count > kNetFrameWords) return Drop(in, "frame with a bad word count");
    if (from < 0 || from != int(r.slot) || from == gLocalPlayerIndex)
        return Drop(in, "frame not from the owner of its slot");
    if (r.frameNumber + kFrameWindow < gNetFrameNumber ||
        r.frameNumber > gNetFrameNumber + kFrameWindow)
        return Drop(in, "frame far from the current one");
    if (r.slot != 0 && r.leftSlots) return Drop(in, "leave notice not from the host");
    gNetFrameRing[r.slot][r.frameNumber % kNetRingLength] = r;
    gFrameArrivedEvent.Set();
    return 1;
}

int HandleReady(const Incoming& in) {
    const NetMessage& m = in.m;
    const int from = in.from;
    if (from < 0 || m.slot != from) return Drop(in, "ready state for another player's slot");
    gNetSlots[from].ready = m.kind == kNetReady ? 1 : 0;
    if (LobbyOpen()) {
        RedLine(Format(m.kind == kNetReady ? "%s: I'm Ready!" : "%s: I'm NOT Ready!",
                       gNetSlots[from].name));
        if (m.kind == kNetReady)
            NetApplyAllReady();
        else
            NetQueueRefreshLists();
    }
    return 1;
}

int HandleStart(const Incoming& in) {
    if (!FromHost(in.sender)) return Drop(in, "start not from the host");
    gRandomSeed = in.m.seed;
    NetQueueLobbyClose();
    return 1;
}

int HandleQuit(const Incoming& in) {
    if (in.from < 0) return Drop(in, "quit from a player not in the session");
    gNetMatchOver = 1;
    gFrameArrivedEvent.Set();
    return 1;
}

int HandleResend(const Incoming& in) {
    if (in.from < 0) return Drop(in, "resend request from a player not in the session");
    if (in.m.frameNumber <= gNetLastSentFrame) SendFrame(in.sender, in.m.frameNumber);
    return 1;
}

// Another player's ping is sent back to it; the local one's echo shows the round trip.
int HandlePing(const Incoming& in) {
    const NetMessage& m = in.m;
    const uint32_t sender = in.sender;
    if (m.playerId != gLocalPlayerId) {
        if (m.playerId != sender || in.from < 0) return Drop(in, "ping for another player");
        NetSendMessage(sender, kNetPing, &m);
        return 1;
    }
    if (LobbyOpen()) {
        const int s = SlotOfPlayer(sender);
        char text[128];
        std::snprintf(text, sizeof text, "%s: My Ping is %ld ms",
                      s >= 0 ? gNetSlots[s].name : "Unknown", long(NetSystemTicks() - m.pingTick));
        NetQueueChatLine(text, kChatBlue);
    }
    return 1;
}

struct MessageHandler {
    uint8_t kind;
    int (*handle)(const Incoming&);
};

constexpr MessageHandler kMessageHandlers[] = {
    {kNetChat, HandleChat},
    {kNetJoinRequest, HandleJoinRequest},
    {kNetJoinReply, HandleJoinReply},
    {kNetPlayerJoined, HandlePlayerData},
    {kNetPlayerInfo, HandlePlayerData},
    {kNetSettings, HandleSettings},
    {kNetFrame, HandleFrame},
    {kNetReady, HandleReady},
    {kNetNotReady, HandleReady},
    {kNetStart, HandleStart},
    {kNetQuit, HandleQuit},
    {kNetResend, HandleResend},
    {kNetPing, HandlePing},
};

} // namespace

int NetDispatchMessage(uint32_t sender, const uint8_t* data, uint32_t size) {
    Lock hold(gNetLock);
    NetMessage m;
    const char* why = nullptr;
    if (!NetDecodeMessage(data, size, &m, &why)) {
        Drop(sender, data, size, why);
        return 0;
    }
    const Incoming in{sender, SlotOfPlayer(sender), m, data, size};
    for (const MessageHandler& h : kMessageHandlers)
        if (h.kind == m.kind) return h.handle(in);
    return Drop(in, "unknown message kind");
}
