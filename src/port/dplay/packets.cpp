// The packets between stand-ins as a session receives them: the host's handler (joins, data
// it relays, leave notices) and a joiner's (the join reply, data, players coming and going).
// Every packet that breaks the rules is refused at the door.
#include "port/dplay/dplayInternal.h"

#include <algorithm>
#include <cstring>

namespace port::dplay {
namespace {

// The bytes before the game's message in a data packet: kind, from, to.
constexpr std::size_t kDataHeader = 9;
constexpr std::size_t kHelloSize = 1 + 4 + 4 + 16;
constexpr std::size_t kIdPacketSize = 5;
constexpr std::uint32_t kMaxPlayersPerSession = 16;

} // namespace

// A connection asks for its player: the host gives it an id and tells the others, or refuses
// it with the reason, and answers with the players already there.
void DirectPlay::AnswerJoin(ENetPeer* peer, const std::uint8_t* data, std::size_t size) {
    std::uint32_t a = 0, b = 0;
    // Request number, the session's number and the application: a connection that did not
    // join this session gets no id, and one connection owns at most one player.
    if (size != kHelloSize) return Refuse(peer, "a join of the wrong size");
    GetU32(data, size, 1, &a);
    GetU32(data, size, 5, &b);
    std::uint32_t reason = kJoinAccepted;
    if (b != sessionNumber_ || std::memcmp(data + 9, application_.bytes, 16) != 0)
        reason = kJoinWrongSession;
    else if (peer->data == &gRefusedMark)
        reason = kJoinFull;
    else if (std::any_of(players_.begin(), players_.end(),
                         [&](const Player& p) { return p.peer == peer; }))
        reason = kJoinSecondPlayer;
    else if (!accepting_)
        reason = kJoinClosed;
    else if (players_.size() >= maxPlayers_)
        reason = kJoinFull;
    DPID id = 0;
    if (reason == kJoinAccepted) {
        id = nextId_++;
        std::vector<std::uint8_t> added{kAdd};
        PutU32(added, id);
        Broadcast(added, peer, true);
        QueueSystem(DPSYS_ADDPLAYER, id);
        players_.push_back({id, peer, nullptr});
        MarkJoined(peer, true);
        unjoined_.erase(peer);
    } else {
        NoteRefusal(peer, JoinRefusalText(reason));
    }
    std::vector<std::uint8_t> reply{kHelloReply};
    PutU32(reply, a);
    PutU32(reply, id);
    PutU32(reply, reason);
    std::vector<DPID> others;
    if (id)
        for (const Player& p : players_)
            if (p.id != id) others.push_back(p.id);
    PutU32(reply, static_cast<std::uint32_t>(others.size()));
    for (DPID o : others) PutU32(reply, o);
    PutU32(reply, id ? hostPlayer_ : 0);
    SendPacket(peer, reply, true);
}

void DirectPlay::HandleHostPacket(ENetPeer* peer, const std::uint8_t* data, std::size_t size,
                                  bool guaranteed) {
    std::uint32_t a = 0, b = 0;
    switch (size ? data[0] : 0) {
    case kHello:
        return AnswerJoin(peer, data, size);
    case kData: {
        if (size <= kDataHeader) return Refuse(peer, "an empty or short data packet");
        if (size - kDataHeader > static_cast<std::size_t>(kMaxMessageBytes))
            return Refuse(peer, "a data packet larger than any message");
        GetU32(data, size, 1, &a);
        GetU32(data, size, 5, &b);
        // A sender names only its own players.
        Player* sender = FindPlayer(a);
        if (!sender || sender->peer != peer)
            return Refuse(peer, "data from a player of another machine");
        std::vector<std::uint8_t> packet(data, data + size);
        if (b == 0) {
            Deliver(a, 0, data + kDataHeader, size - kDataHeader);
            Broadcast(packet, peer, guaranteed);
        } else if (Player* target = FindPlayer(b)) {
            if (target->peer)
                SendPacket(target->peer, packet, guaranteed);
            else
                Deliver(a, b, data + kDataHeader, size - kDataHeader);
        }
        return;
    }
    case kDelete: {
        if (size != kIdPacketSize) return Refuse(peer, "a leave notice of the wrong size");
        GetU32(data, size, 1, &a);
        Player* p = FindPlayer(a);
        if (!p || p->peer != peer)
            return Refuse(peer, "a leave notice for another machine's player");
        players_.erase(std::remove_if(players_.begin(), players_.end(),
                                      [&](const Player& q) { return q.id == a; }),
                       players_.end());
        std::vector<std::uint8_t> packet{kDelete};
        PutU32(packet, a);
        Broadcast(packet, peer, true);
        QueueSystem(DPSYS_DELETEPLAYER, a);
        return;
    }
    default:
        return Refuse(peer, size ? "a packet of an unknown kind" : "an empty packet");
    }
}

void DirectPlay::HandleJoinerPacket(const std::uint8_t* data, std::size_t size) {
    std::uint32_t a = 0, b = 0, reason = 0, count = 0;
    switch (size ? data[0] : 0) {
    case kHelloReply: {
        if (!GetU32(data, size, 1, &a) || !GetU32(data, size, 5, &b) ||
            !GetU32(data, size, 9, &reason) || !GetU32(data, size, 13, &count) ||
            count > kMaxPlayersPerSession || size != 17 + 4 * std::size_t(count) + 4)
            return Refuse(hostPeer_, "a join reply of the wrong size");
        // Only a reply to a request of ours is kept, so that a host cannot fill the table.
        if (a >= nextRequest_) return Refuse(hostPeer_, "a join reply to no request");
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint32_t id = 0;
            GetU32(data, size, 17 + 4 * i, &id);
            if (id && !FindPlayer(id) && players_.size() < kMaxPlayersPerSession)
                players_.push_back({id, hostPeer_, nullptr});
        }
        std::uint32_t hostPlayer = 0;
        GetU32(data, size, 17 + 4 * count, &hostPlayer);
        if (hostPlayer && !hostPlayer_) hostPlayer_ = hostPlayer;
        helloReplies_[a] = {b, b ? kJoinAccepted : reason};
        changed_.notify_all();
        return;
    }
    case kData:
        if (size <= kDataHeader) return Refuse(hostPeer_, "an empty or short data packet");
        if (size - kDataHeader > static_cast<std::size_t>(kMaxMessageBytes))
            return Refuse(hostPeer_, "a data packet larger than any message");
        GetU32(data, size, 1, &a);
        GetU32(data, size, 5, &b);
        // The host relays only the players it has announced.
        if (Player* sender = FindPlayer(a); !sender || !sender->peer)
            return Refuse(hostPeer_, "data from a player that has not joined");
        Deliver(a, b, data + kDataHeader, size - kDataHeader);
        return;
    case kAdd:
        if (size != kIdPacketSize) return Refuse(hostPeer_, "a player notice of the wrong size");
        GetU32(data, size, 1, &a);
        if (a && !FindPlayer(a) && players_.size() >= kMaxPlayersPerSession)
            return Refuse(hostPeer_, "a player beyond the most a session holds");
        if (a && !FindPlayer(a)) {
            players_.push_back({a, hostPeer_, nullptr});
            QueueSystem(DPSYS_ADDPLAYER, a);
        }
        return;
    case kDelete:
        if (size != kIdPacketSize) return Refuse(hostPeer_, "a leave notice of the wrong size");
        GetU32(data, size, 1, &a);
        if (Player* p = FindPlayer(a); p && p->peer) {
            players_.erase(std::remove_if(players_.begin(), players_.end(),
                                          [&](const Player& q) { return q.id == a; }),
                           players_.end());
            QueueSystem(DPSYS_DELETEPLAYER, a);
        }
        return;
    default:
        return Refuse(hostPeer_, size ? "a packet of an unknown kind" : "an empty packet");
    }
}

} // namespace port::dplay
