// The transport of the network-play stand-in: ENet connections (admitted, timed out, dropped
// when they do not join in time, taken as gone when their port closes), datagrams sent and
// lost on purpose, and the service thread that runs them.
#include "port/dplay/dplayInternal.h"

#include <linux/errqueue.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace port::dplay {
namespace {

constexpr std::uint16_t kDefaultPort = 47624;
constexpr enet_uint32 kPeerTimeoutMinMs = 2000;
constexpr enet_uint32 kPeerTimeoutMaxMs = 4000;
// A connection that has not asked for its player within this time is dropped, so that
// connections which never join cannot keep real players out.
constexpr auto kJoinWithin = std::chrono::seconds(5);

double DropRate() {
    const char* text = std::getenv("VESKER_DPLAY_DROP");
    double v = text ? std::strtod(text, nullptr) : 0.0;
    return v > 0.0 && v <= 1.0 ? v : 0.0;
}

// The drop setting stands for a lossy line: that share of the datagrams arriving at either end
// is lost (the transport's acknowledgements too). It starts once the machine has its player,
// and touches only connections that completed their join (marked in the peer's data), so that
// finding and joining a session is not left to chance.
std::atomic<double> gDropRate{0.0};
char gJoinedMark;

int DropArrivingDatagram(ENetHost* host, ENetEvent*) {
    const ENetAddress& from = host->receivedAddress;
    bool joined = false;
    for (std::size_t i = 0; i < host->peerCount; ++i) {
        const ENetPeer& p = host->peers[i];
        if (p.state != ENET_PEER_STATE_DISCONNECTED && p.address.host == from.host &&
            p.address.port == from.port) {
            joined = p.data == &gJoinedMark;
            break;
        }
    }
    if (!joined) return 0;
    thread_local std::mt19937 random{std::random_device{}()};
    return std::uniform_real_distribution<double>(0.0, 1.0)(random) < gDropRate.load() ? 1 : 0;
}

} // namespace

char gRefusedMark;

std::uint16_t BasePort() {
    const char* text = std::getenv("VESKER_DPLAY_PORT");
    long v = text ? std::strtol(text, nullptr, 10) : 0;
    return v > 0 && v < 65500 - 2 * kHostSlots ? static_cast<std::uint16_t>(v) : kDefaultPort;
}

void MarkJoined(ENetPeer* peer, bool joined) {
    if (peer) peer->data = joined ? &gJoinedMark : nullptr;
}

void WatchForLoss(ENetHost* host) {
    const double rate = DropRate();
    if (!host || rate <= 0.0) return;
    gDropRate.store(rate);
    host->intercept = DropArrivingDatagram;
}

// A machine that stops answering is dropped within seconds; on a line that loses datagrams
// on purpose the wait is longer, so that a run of losses is not taken for a machine gone.
void SetPeerTimeout(ENetPeer* peer) {
    const enet_uint32 scale = DropRate() > 0.0 ? 4 : 1;
    enet_peer_timeout(peer, 0, kPeerTimeoutMinMs * scale, kPeerTimeoutMaxMs * scale);
}

bool StartEnet() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = enet_initialize() == 0; });
    return ready;
}

void ReportClosedPorts(ENetHost* host) {
    if (!host) return;
    int on = 1;
    setsockopt(host->socket, IPPROTO_IP, IP_RECVERR, &on, sizeof on);
}

// Guaranteed messages go on channel 0; plain ones on channel 1. Both are acknowledged and
// sent again by the transport (a lost datagram comes back after about one round trip), so the
// game's own request for a lost frame is a fallback; the channels keep a late plain message
// from holding up a guaranteed one.
void DirectPlay::SendPacket(ENetPeer* peer, const std::vector<std::uint8_t>& packet,
                            bool guaranteed) {
    if (!peer) return;
    ENetPacket* p = enet_packet_create(packet.data(), packet.size(), ENET_PACKET_FLAG_RELIABLE);
    if (p && enet_peer_send(peer, guaranteed ? kGuaranteedChannel : kPlainChannel, p) != 0)
        enet_packet_destroy(p);
}

void DirectPlay::Broadcast(const std::vector<std::uint8_t>& packet, ENetPeer* except,
                           bool guaranteed) {
    std::vector<ENetPeer*> sent;
    for (Player& p : players_) {
        if (!p.peer || p.peer == except) continue;
        if (std::find(sent.begin(), sent.end(), p.peer) != sent.end()) continue;
        sent.push_back(p.peer);
        SendPacket(p.peer, packet, guaranteed);
    }
}

// A new connection to the host: refused with the reason in the transport's farewell when the
// host takes no players or every connection place is taken; else it has a few seconds to join.
void DirectPlay::AdmitConnection(ENetPeer* peer) {
    std::size_t others = 0;
    for (std::size_t i = 0; i < host_->peerCount; ++i) {
        const ENetPeer& p = host_->peers[i];
        others += &p != peer && p.state != ENET_PEER_STATE_DISCONNECTED;
    }
    const std::uint32_t reason = !accepting_                  ? kJoinClosed
                                 : others >= kHostConnections ? kJoinFull
                                                              : kJoinAccepted;
    if (reason != kJoinAccepted) {
        NoteRefusal(peer, JoinRefusalText(reason));
        peer->data = &gRefusedMark;
        enet_peer_disconnect(peer, reason);
        return;
    }
    unjoined_[peer] = std::chrono::steady_clock::now();
}

void DirectPlay::DropUnjoined() {
    const auto now = std::chrono::steady_clock::now();
    for (auto it = unjoined_.begin(); it != unjoined_.end();) {
        if (now - it->second < kJoinWithin) {
            ++it;
            continue;
        }
        NoteRefusal(it->first, "a connection that did not join in time");
        it->first->data = &gRefusedMark;
        enet_peer_disconnect(it->first, kJoinFull);
        it = unjoined_.erase(it);
    }
}

void DirectPlay::PeerGone(ENetPeer* peer) {
    unjoined_.erase(peer);
    MarkJoined(peer, false); // ENet hands the peer out again to a later connection
    std::vector<DPID> gone;
    for (const Player& p : players_)
        if (p.peer == peer) gone.push_back(p.id);
    players_.erase(std::remove_if(players_.begin(), players_.end(),
                                  [&](const Player& p) { return p.peer == peer; }),
                   players_.end());
    for (DPID id : gone) {
        if (isHost_) {
            std::vector<std::uint8_t> packet{kDelete};
            PutU32(packet, id);
            Broadcast(packet, nullptr, true);
        }
        QueueSystem(DPSYS_DELETEPLAYER, id);
    }
    if (peer == hostPeer_) {
        hostPeer_ = nullptr;
        hostLost_ = true;
    }
}

void DirectPlay::NoticeClosedPorts() {
    for (int n = 0; n < 64; ++n) {
        sockaddr_in to{};
        char control[512];
        std::uint8_t payload[64];
        iovec io{payload, sizeof payload};
        msghdr m{};
        m.msg_name = &to;
        m.msg_namelen = sizeof to;
        m.msg_iov = &io;
        m.msg_iovlen = 1;
        m.msg_control = control;
        m.msg_controllen = sizeof control;
        if (recvmsg(host_->socket, &m, MSG_ERRQUEUE | MSG_DONTWAIT) < 0) return;
        bool closed = false;
        for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c)) {
            if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_RECVERR) continue;
            sock_extended_err error{};
            std::memcpy(&error, CMSG_DATA(c), sizeof error);
            closed |=
                error.ee_origin == SO_EE_ORIGIN_ICMP && error.ee_type == 3 && error.ee_code == 3;
        }
        if (!closed || m.msg_namelen < sizeof to) continue;
        for (std::size_t i = 0; i < host_->peerCount; ++i) {
            ENetPeer* peer = &host_->peers[i];
            if (peer->state == ENET_PEER_STATE_DISCONNECTED ||
                peer->address.host != to.sin_addr.s_addr ||
                peer->address.port != ntohs(to.sin_port))
                continue;
            std::fprintf(stderr, "dplay: a machine's program has ended (its port is closed)\n");
            PeerGone(peer);
            enet_peer_reset(peer);
            changed_.notify_all();
        }
    }
}

void DirectPlay::ServiceLoop() {
    while (!stop_.load()) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (!host_) break;
            NoticeClosedPorts();
            ENetEvent event;
            while (enet_host_service(host_, &event, 0) > 0) {
                switch (event.type) {
                case ENET_EVENT_TYPE_CONNECT:
                    SetPeerTimeout(event.peer);
                    if (isHost_) AdmitConnection(event.peer);
                    break;
                case ENET_EVENT_TYPE_RECEIVE:
                    if (isHost_)
                        HandleHostPacket(event.peer, event.packet->data, event.packet->dataLength,
                                         event.channelID == kGuaranteedChannel);
                    else
                        HandleJoinerPacket(event.packet->data, event.packet->dataLength);
                    enet_packet_destroy(event.packet);
                    break;
                case ENET_EVENT_TYPE_DISCONNECT:
                    if (!isHost_ && event.peer == hostPeer_) hostFarewell_ = event.data;
                    PeerGone(event.peer);
                    changed_.notify_all();
                    break;
                default:
                    break;
                }
            }
            if (isHost_) {
                DropUnjoined();
                AnswerSearches();
            }
            enet_host_flush(host_);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void DirectPlay::StopService() {
    stop_.store(true);
    if (service_.joinable()) service_.join();
    stop_.store(false);
}

} // namespace port::dplay
