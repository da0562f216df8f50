// The network-play stand-in's session: providers, the session object's calls (open, close,
// players, sends, receives) and system messages. Its transport, packet handlers and session
// searches are in transport.cpp, packets.cpp and sessionSearch.cpp.
#include "port/dplay/dplay.h"

#include "port/dplay/dplayInternal.h"

#include "port/win32/kernelObject.h"
#include "port/win32/messageBox.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <random>

namespace port::dplay {
namespace {

constexpr GUID kLocalNetworkProvider = {{0x6b, 0x2f, 0x41, 0x10, 0x5c, 0x11, 0x4e, 0x8a, 0x9d, 0x01,
                                         0x7a, 0x53, 0x00, 0x00, 0x00, 0x01}};
constexpr GUID kAddressProvider = {{0x6b, 0x2f, 0x41, 0x10, 0x5c, 0x11, 0x4e, 0x8a, 0x9d, 0x01,
                                    0x7a, 0x53, 0x00, 0x00, 0x00, 0x02}};
// Used twice by a joiner: for the connection in Open and again for the host's answer in
// CreatePlayer, so joining can block for up to about ten seconds in two calls.
constexpr DWORD kConnectWaitMs = 5000;

// Compares the full 16 bytes; the two provider ids above differ only in the last one, so a shorter
// comparison would confuse them.
bool SameGuid(const GUID& a, const GUID& b) {
    return std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0;
}

} // namespace

// Takes no lock itself: lock_ is a plain mutex that the public calls already hold. The pointer
// points into players_, so use it before that list is changed. Id 0 finds nobody, since no player
// is given it.
Player* DirectPlay::FindPlayer(DPID id) {
    for (Player& p : players_)
        if (p.id == id) return &p;
    return nullptr;
}

bool DirectPlay::IsLocal(DPID id) {
    Player* p = FindPlayer(id);
    // A null peer marks a player made on this machine. An unknown id also gives false, so callers
    // need no separate check.
    return p && !p->peer;
}

// Puts a message in the inbox of each addressed local player (to 0: every local player
// but the sender) and sets their events.
void DirectPlay::Deliver(DPID from, DPID to, const std::uint8_t* data, std::size_t size) {
    for (Player& p : players_) {
        // Sending to 0 skips the sender, but a message a player addresses to its own id does reach
        // it. Players with a peer live on another machine and get nothing here.
        if (p.peer || (to != 0 && p.id != to) || (to == 0 && p.id == from)) continue;
        // Each receiver gets its own copy of the bytes, so the caller's buffer may be reused at
        // once and one player's Receive leaves the others' messages in place.
        inbox_.push_back({from, p.id, std::vector<std::uint8_t>(data, data + size)});
        if (p.event) win32::SetEvent(p.event);
    }
}

// Builds the 8-byte message by shifts, low byte first, so the layout doesn't depend on the
// machine. DPSYS_DELETEPLAYER (5) for player 0x12340100 becomes 05 00 00 00 00 01 34 12.
void DirectPlay::QueueSystem(DWORD type, DPID player) {
    std::uint8_t bytes[8];
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<std::uint8_t>(type >> (8 * i));
        bytes[4 + i] = static_cast<std::uint8_t>(player >> (8 * i));
    }
    // Sender 0 matches no player's id, so the sender exclusion in Deliver skips nobody and every
    // local player hears of the change.
    Deliver(0, 0, bytes, sizeof bytes);
}

// Works in three steps: queue the leave notices under lock_, stop the service thread with the lock
// released, then take the lock again to finish the traffic and clear the state. Closing an object
// that isn't open succeeds and does nothing.
HRESULT DirectPlay::Close() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (!open_) return DP_OK;
        if (host_) {
            if (!isHost_ && hostPeer_) {
                for (const Player& p : players_) {
                    if (p.peer) continue;
                    std::vector<std::uint8_t> packet{kDelete};
                    PutU32(packet, p.id);
                    SendPacket(hostPeer_, packet, true);
                }
                enet_host_flush(host_);
                // The delayed form of disconnect lets packets already queued go out first; an
                // immediate one would discard the delete notices.
                enet_peer_disconnect_later(hostPeer_, 0);
            } else {
                for (std::size_t i = 0; i < host_->peerCount; ++i)
                    if (host_->peers[i].state == ENET_PEER_STATE_CONNECTED)
                        enet_peer_disconnect_later(&host_->peers[i], 0);
            }
            enet_host_flush(host_);
        }
    }
    // lock_ must be free here, or a service thread waiting for it could never come to its end.
    // Once it has stopped, this thread alone drives host_, which ENet requires since a host isn't
    // safe for use from two threads.
    StopService();
    std::lock_guard<std::mutex> hold(lock_);
    if (host_) {
        // A short grace so the leave notices reach the others.
        ENetEvent event;
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        // Ends at the first of three: 200 ms gone, a service error, or every peer disconnected.
        // Received packets belong to the caller of enet_host_service, so they are destroyed even
        // though nobody reads them.
        while (std::chrono::steady_clock::now() < until &&
               enet_host_service(host_, &event, 10) >= 0) {
            if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
            bool anyone = false;
            for (std::size_t i = 0; i < host_->peerCount; ++i)
                anyone |= host_->peers[i].state != ENET_PEER_STATE_DISCONNECTED;
            if (!anyone) break;
        }
        enet_host_destroy(host_);
        host_ = nullptr;
    }
    if (searchSocket_ >= 0) close(searchSocket_);
    searchSocket_ = -1;
    // The handles given out by CreatePlayer are closed here, so a receiver must not go on waiting
    // on one after Close.
    for (Player& p : players_)
        if (p.event) win32::CloseHandle(p.event);
    players_.clear();
    inbox_.clear();
    hostPeer_ = nullptr;
    open_ = isHost_ = hostLost_ = false;
    hostPlayer_ = 0;
    return DP_OK;
}

// Sets up a hosted session or connects to a listed one, and starts the service thread only after
// that has succeeded. The failure returns come before open_ is set, so a failed Open can be tried
// again.
HRESULT DirectPlay::Open(DPSESSIONDESC* session) {
    if (!session || session->dwSize < sizeof(DPSESSIONDESC)) return DPERR_INVALIDPARAMS;
    if (!StartEnet()) return DPERR_UNAVAILABLE;
    std::unique_lock<std::mutex> hold(lock_);
    if (open_) return DPERR_ALREADYINITIALIZED;
    application_ = session->guidSession;
    if (session->dwFlags & DPOPEN_CREATESESSION) {
        const std::uint16_t base = BasePort();
        // Each slot is a pair of ports: the session's and, one above it, the search socket's. With
        // a base of 47624 the tries are 47624/47625, then 47626/47627, so several hosts can share
        // one machine. A slot counts only if both ports bind; otherwise the ENet host is given
        // back and the next pair is tried.
        for (int k = 0; k < kHostSlots && !host_; ++k) {
            ENetAddress address{};
            address.host = win32::IsHeadless() ? htonl(INADDR_LOOPBACK) : ENET_HOST_ANY;
            address.port = static_cast<enet_uint16>(base + 2 * k);
            // The one connection beyond kHostConnections leaves room for a surplus joiner to
            // connect and be told that the session is full, instead of getting no answer.
            host_ = enet_host_create(&address, kHostConnections + 1, 2, 0, 0);
            if (!host_) continue;
            ReportClosedPorts(host_);
            int s = socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in bindAt{};
            bindAt.sin_family = AF_INET;
            bindAt.sin_addr.s_addr = address.host;
            // The socket call wants the port in network byte order, while ENet takes address.port
            // in host order and converts it itself.
            bindAt.sin_port = htons(static_cast<std::uint16_t>(base + 2 * k + 1));
            if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&bindAt), sizeof bindAt) != 0) {
                if (s >= 0) close(s);
                enet_host_destroy(host_);
                host_ = nullptr;
                continue;
            }
            searchSocket_ = s;
            port_ = address.port;
        }
        if (!host_) return DPERR_UNAVAILABLE;
        isHost_ = true;
        accepting_ = true;
        // A limit of 0 means the full 16, and larger requests are cut to that: 4 stays 4, 0 and 40
        // both give 16.
        maxPlayers_ = session->dwMaxPlayers ? std::min<DWORD>(session->dwMaxPlayers, 16) : 16;
        // The name field may fill all 32 characters with no terminating zero, so the length is
        // bounded by the field.
        sessionName_.assign(session->szSessionName,
                            strnlen(session->szSessionName, kSessionNameLength));
        // Setting the lowest bit keeps the session number from ever being 0.
        sessionNumber_ = std::random_device{}() | 1u;
        // Player ids take the upper half of the session number and count up from 0x100: session
        // 0x12345679 starts at 0x12340100. They are therefore never 0, the value that stands for
        // everyone or the system.
        nextId_ = (sessionNumber_ & 0xFFFF0000u) | 0x100u;
    } else {
        // A join needs a session already in found_; the caller's description supplies only the
        // number to look up.
        auto it = std::find_if(found_.begin(), found_.end(), [&](const FoundSession& f) {
            return f.number == session->dwSession;
        });
        if (it == found_.end()) return DPERR_NOSESSIONS;
        // No address means no fixed local port, and one peer is enough because a joiner talks only
        // to the host. The two channels match the host's.
        host_ = enet_host_create(nullptr, 1, 2, 0, 0);
        if (!host_) return DPERR_UNAVAILABLE;
        ReportClosedPorts(host_);
        ENetAddress address{};
        address.host = it->address.s_addr;
        address.port = it->port;
        hostPeer_ = enet_host_connect(host_, &address, 2, 0);
        ENetEvent event;
        bool connected = false;
        enet_uint32 refusal = 0;
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kConnectWaitMs);
        // The service thread doesn't run yet, so this loop drives ENet itself in steps of up to 20
        // ms. lock_ stays held throughout, so other calls on the object wait until the attempt
        // ends.
        while (hostPeer_ && std::chrono::steady_clock::now() < until) {
            if (enet_host_service(host_, &event, 20) > 0) {
                if (event.type == ENET_EVENT_TYPE_CONNECT) {
                    SetPeerTimeout(event.peer);
                    connected = true;
                    break;
                }
                if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
                    // A host that turns the connection away puts its reason in the disconnect
                    // data, which is translated into the result below. Plain silence leaves 0
                    // here.
                    refusal = event.data;
                    break;
                }
                if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
            }
        }
        if (!connected) {
            // Destroying the host also frees its peers, so hostPeer_ must be cleared with it.
            enet_host_destroy(host_);
            host_ = nullptr;
            hostPeer_ = nullptr;
            return refusal == kJoinFull     ? DPERR_SESSIONFULL
                   : refusal == kJoinClosed ? DPERR_NONEWPLAYERS
                                            : DPERR_NOCONNECTION;
        }
        isHost_ = false;
        sessionNumber_ = it->number;
        maxPlayers_ = it->maxPlayers;
    }
    open_ = true;
    hostLost_ = false;
    // Clears the reason left by an earlier session, which CreatePlayer would otherwise report as
    // this one's.
    hostFarewell_ = 0;
    hold.unlock();
    service_ = std::thread([this] { ServiceLoop(); });
    return DP_OK;
}

// The host hands out an id directly; a joiner asks the host for one and waits for the reply. Both
// ways end by adding a local player with its event. The names are not used.
HRESULT DirectPlay::CreatePlayer(DPID* player, const char* shortName, const char*,
                                 HANDLE* receiveEvent) {
    if (!player) return DPERR_INVALIDPARAMS;
    std::unique_lock<std::mutex> hold(lock_);
    if (!open_) return DPERR_NOCONNECTION;
    (void)shortName;
    DPID id = 0;
    if (isHost_) {
        // players_ holds the remote players too, so the limit covers the whole session.
        if (players_.size() >= maxPlayers_) return DPERR_CANTCREATEPLAYER;
        id = nextId_++;
        // Only the first player made on the host is remembered, and IsSessionHost compares against
        // it.
        if (!hostPlayer_) hostPlayer_ = id;
        std::vector<std::uint8_t> added{kAdd};
        PutU32(added, id);
        Broadcast(added, nullptr, true);
    } else {
        // A host that let the connection go said why.
        auto farewell = [this] {
            return hostFarewell_ == kJoinFull     ? DPERR_SESSIONFULL
                   : hostFarewell_ == kJoinClosed ? DPERR_NONEWPLAYERS
                                                  : DPERR_NOCONNECTION;
        };
        if (!hostPeer_) return farewell();
        // The reply is looked up by this number, so a late answer to an earlier request can't be
        // taken for this one.
        const std::uint32_t request = nextRequest_++;
        helloReplies_.clear(); // replies that came after their request timed out
        std::vector<std::uint8_t> hello{kHello};
        PutU32(hello, request);
        PutU32(hello, sessionNumber_);
        hello.insert(hello.end(), application_.bytes, application_.bytes + 16);
        SendPacket(hostPeer_, hello, true);
        enet_host_flush(host_);
        // The wait releases lock_, which lets the reply be stored meanwhile. It ends early when
        // the reply is there or the host is lost.
        changed_.wait_for(hold, std::chrono::milliseconds(kConnectWaitMs),
                          [&] { return helloReplies_.count(request) || hostLost_; });
        auto it = helloReplies_.find(request);
        // A lost host gives its own reason if it left one, full or closed to new players; without
        // one the result is the same timeout as for silence.
        if (it == helloReplies_.end())
            return hostLost_ && farewell() != DPERR_NOCONNECTION ? farewell() : DPERR_TIMEOUT;
        const HelloReply reply = it->second;
        helloReplies_.erase(it);
        if (reply.reason == kJoinFull) return DPERR_SESSIONFULL;
        if (reply.reason == kJoinClosed) return DPERR_NONEWPLAYERS;
        if (!reply.id) return DPERR_CANTCREATEPLAYER;
        id = reply.id;
    }
    // A manual-reset event, initially unset: waiting on it doesn't clear it, so it can stay set
    // until Receive finds no more messages for the player. It is made after the last failure
    // return, so no refused join leaves a handle behind.
    HANDLE event = win32::CreateEvent(nullptr, 1, 0, nullptr);
    players_.push_back({id, nullptr, event});
    if (!isHost_) MarkJoined(hostPeer_, true);
    WatchForLoss(host_);
    *player = id;
    if (receiveEvent) *receiveEvent = event;
    return DP_OK;
}

// Tells the others first, then drops the player with its event and its unread messages. Only local
// players can be destroyed; a remote id gets DPERR_INVALIDPLAYER.
HRESULT DirectPlay::DestroyPlayer(DPID player) {
    std::lock_guard<std::mutex> hold(lock_);
    Player* p = FindPlayer(player);
    if (!p || p->peer) return DPERR_INVALIDPLAYER;
    std::vector<std::uint8_t> packet{kDelete};
    PutU32(packet, player);
    if (isHost_)
        Broadcast(packet, nullptr, true);
    else
        SendPacket(hostPeer_, packet, true);
    if (p->event) win32::CloseHandle(p->event);
    players_.erase(std::remove_if(players_.begin(), players_.end(),
                                  [&](const Player& q) { return q.id == player; }),
                   players_.end());
    // Without this, Receive would still hand out messages for a player that no longer exists.
    inbox_.erase(std::remove_if(inbox_.begin(), inbox_.end(),
                                [&](const Message& m) { return m.to == player; }),
                 inbox_.end());
    return DP_OK;
}

HRESULT DirectPlay::EnableNewPlayers(BOOL enable) {
    std::lock_guard<std::mutex> hold(lock_);
    // Opening a session as host sets this back to true, so call it after Open for it to count.
    accepting_ = enable != 0;
    return DP_OK;
}

// One inbox serves all local players: the oldest message is taken whoever it is for, and the
// caller learns the receiver from to. The flags are ignored.
HRESULT DirectPlay::Receive(DPID* from, DPID* to, DWORD, void* data, DWORD* size) {
    if (!size) return DPERR_INVALIDPARAMS;
    std::lock_guard<std::mutex> hold(lock_);
    if (inbox_.empty()) {
        // Nothing waits: no event stays set, so a waiting receiver sleeps.
        for (Player& p : players_)
            if (p.event) win32::ResetEvent(p.event);
        return DPERR_NOMESSAGES;
    }
    Message m = std::move(inbox_.front());
    inbox_.pop_front();
    const DPID receiver = m.to;
    // The event stays set while a message for that player waits.
    const bool more = std::any_of(inbox_.begin(), inbox_.end(),
                                  [&](const Message& q) { return q.to == receiver; });
    // With two messages waiting for a player, the first call leaves its event set and the second
    // resets it. Other players' messages don't count.
    if (Player* p = FindPlayer(receiver); p && p->event && !more) win32::ResetEvent(p->event);
    // Filled in before the size check, so the caller also learns whose message was dropped when
    // its buffer is too small.
    if (from) *from = m.from;
    if (to) *to = m.to;
    const DWORD needed = static_cast<DWORD>(m.data.size());
    if (!data || *size < needed) {
        // The message is dropped, never left at the head where it would stop every later one.
        *size = needed;
        Refuse(nullptr, "a message larger than the receive buffer");
        return DPERR_BUFFERTOOSMALL;
    }
    std::memcpy(data, m.data.data(), needed);
    *size = needed;
    return DP_OK;
}

// Delivers to local players straight through the inbox and to remote ones by packet. The sender
// must be local, and a receiver other than 0 must be a known player.
HRESULT DirectPlay::Send(DPID from, DPID to, DWORD flags, const void* data, DWORD size) {
    if (!data || size == 0) return DPERR_INVALIDPARAMS;
    if (size > kMaxMessageBytes) return DPERR_SENDTOOBIG;
    std::lock_guard<std::mutex> hold(lock_);
    if (!open_) return DPERR_NOCONNECTION;
    if (!IsLocal(from)) return DPERR_INVALIDPLAYER;
    if (to != 0 && !FindPlayer(to)) return DPERR_INVALIDPLAYER;
    const bool guaranteed = (flags & DPSEND_GUARANTEED) != 0;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // Local receivers get it at once; the drop setting never touches them.
    Deliver(from, to, bytes, size);
    // A message to one local player is finished here; one to 0 goes on, since remote players need
    // it too.
    if (to != 0 && IsLocal(to)) return DP_OK;
    // The packet is the kind, the sender, the receiver and then the message bytes.
    std::vector<std::uint8_t> packet{kData};
    PutU32(packet, from);
    PutU32(packet, to);
    packet.insert(packet.end(), bytes, bytes + size);
    // The host has a peer for each remote player and can send directly. A joiner has only the
    // host, so whatever the receiver, the packet goes there with the receiver's id inside for
    // relaying.
    if (isHost_) {
        if (to == 0)
            Broadcast(packet, nullptr, guaranteed);
        else if (Player* target = FindPlayer(to))
            SendPacket(target->peer, packet, guaranteed);
    } else {
        if (!hostPeer_) return DPERR_NOCONNECTION;
        SendPacket(hostPeer_, packet, guaranteed);
    }
    return DP_OK;
}

BOOL DirectPlay::IsSessionHost(DPID player) {
    std::lock_guard<std::mutex> hold(lock_);
    // The lookup makes the answer 0 once the host's first player is destroyed; a player made later
    // doesn't take over the role.
    return open_ && player != 0 && player == hostPlayer_ && FindPlayer(player) ? 1 : 0;
}

BOOL WaitForReceiveEvent(HANDLE event, DWORD milliseconds) {
    if (!event || event->kind != win32::KernelObject::kEvent) return 0;
    std::unique_lock<std::mutex> hold(event->mutex);
    // The condition is tested before sleeping, so an event already set returns at once and a wait
    // of 0 is a plain check.
    if (!event->changed.wait_for(hold, std::chrono::milliseconds(milliseconds),
                                 [event] { return event->signalled; }))
        return 0;
    // An auto-reset event is used up by the one wait that sees it; those from CreatePlayer are
    // manual-reset and stay set.
    if (!event->manualReset) event->signalled = false;
    return 1;
}

// Offers the local network first and then the address provider, stopping when the callback returns
// 0, which still counts as success. The callback gets a pointer to a local copy of the id, so it
// must copy the value to keep it.
HRESULT EnumerateDirectPlayProviders(EnumProvidersCallback callback, void* context) {
    if (!callback) return DPERR_INVALIDPARAMS;
    GUID local = kLocalNetworkProvider;
    if (!callback(&local, "Local Network (UDP)", 1, 0, context)) return DP_OK;
    GUID address = kAddressProvider;
    callback(&address, "Internet TCP/IP Connection", 1, 0, context);
    return DP_OK;
}

// Accepts just the two ids listed by EnumerateDirectPlayProviders. Once the arguments are checked,
// the result pointer is nulled, so an unknown provider or a failed ENet start leaves it null.
HRESULT CreateDirectPlayObject(const GUID* provider, IDirectPlay** object, void*) {
    if (!provider || !object) return DPERR_INVALIDPARAMS;
    *object = nullptr;
    bool address = SameGuid(*provider, kAddressProvider);
    if (!address && !SameGuid(*provider, kLocalNetworkProvider)) return DPERR_UNAVAILABLE;
    if (!StartEnet()) return DPERR_UNAVAILABLE;
    *object = new DirectPlay(address);
    return DP_OK;
}

int LiveDirectPlayObjects() {
    return gLiveObjects.load();
}

int RefusedPackets() {
    return gRefusedPackets.load();
}

} // namespace port::dplay
