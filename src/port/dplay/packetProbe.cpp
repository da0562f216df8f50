// The packet probe: the stand-in's packet handlers run without a network, for fuzzing.
#include "port/dplay/packetProbe.h"

#include "port/dplay/dplayInternal.h"

#include <initializer_list>
#include <vector>

namespace port::dplay {
namespace {

// Connections of one ENet host that never services them: a send to one fails quietly.
struct ProbeConnections {
    // Both stay null when ENet cannot start or the host cannot be made, and ProbePeer then hands
    // out null.
    ENetHost* host = nullptr;
    ENetPeer* peers[2] = {};

    ProbeConnections() {
        if (!StartEnet()) return;
        host = enet_host_create(nullptr, 2, 2, 0, 0);
        if (!host) return;
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = 9; // never reached: the host is not serviced
        // This only queues a connect request inside ENet. With no servicing the peers never reach
        // the connected state, which is why ENet turns down sends to them.
        for (ENetPeer*& peer : peers) peer = enet_host_connect(host, &address, 2, 0);
    }
};

ENetPeer* ProbePeer(int from) {
    // Built on the first call and shared by every probe in the process, so state kept on a peer
    // carries over from one probe to the next.
    static ProbeConnections connections;
    return connections.peers[from == 1 ? 1 : 0];
}

} // namespace

struct PacketProbe::Session {
    DirectPlay play{false};
};

// Sets the session's fields by hand instead of calling Open or CreatePlayer. The two starting
// players let packets from known senders get past the ownership checks.
PacketProbe::PacketProbe(bool host) : session_(new Session) {
    DirectPlay& d = session_->play;
    std::lock_guard<std::mutex> hold(d.lock_);
    d.open_ = true;
    d.isHost_ = host;
    d.maxPlayers_ = 6;
    d.sessionNumber_ = 1;
    ENetPeer* first = ProbePeer(0);
    if (host) {
        d.players_.push_back({1, nullptr, nullptr});
        d.players_.push_back({2, first, nullptr});
        d.hostPlayer_ = 1;
        // Ids 1 and 2 are taken above, so the next accepted join gets 3.
        d.nextId_ = 3;
    } else {
        d.hostPeer_ = first;
        // Replies to requests 0 to 7 are kept and 8 or more are refused, so helloReplies_ holds at
        // most eight entries here.
        d.nextRequest_ = 8; // as if it had asked seven times
        d.players_.push_back({1, first, nullptr});
        d.players_.push_back({2, nullptr, nullptr});
        d.hostPlayer_ = 1;
    }
}

PacketProbe::~PacketProbe() {
    delete session_;
}

void PacketProbe::Handle(int from, const std::uint8_t* data, std::size_t size, bool guaranteed) {
    DirectPlay& d = session_->play;
    // The packet handlers change players_ and helloReplies_ without locking, so the lock is taken
    // around them.
    std::lock_guard<std::mutex> hold(d.lock_);
    if (d.isHost_)
        d.HandleHostPacket(ProbePeer(from), data, size, guaranteed);
    else
        d.HandleJoinerPacket(data, size);
}

std::size_t PacketProbe::Players() const {
    DirectPlay& d = session_->play;
    std::lock_guard<std::mutex> hold(d.lock_);
    return d.players_.size();
}

std::size_t PacketProbe::HeldReplies() const {
    DirectPlay& d = session_->play;
    std::lock_guard<std::mutex> hold(d.lock_);
    return d.helloReplies_.size();
}

int PacketProbe::Drain() {
    DirectPlay& d = session_->play;
    int taken = 0;
    std::uint8_t small[4];
    DWORD size = sizeof small;
    DPID from = 0, to = 0;
    d.Receive(&from, &to, 0, small, &size);
    // The bound ends the loop after 4096 messages at the latest.
    for (int guard = 0; guard < 4096; ++guard) {
        std::vector<std::uint8_t> buffer(kMaxMessageBytes);
        size = static_cast<DWORD>(buffer.size());
        HRESULT result = d.Receive(&from, &to, 0, buffer.data(), &size);
        if (result == DPERR_BUFFERTOOSMALL) {
            // The size Receive left behind becomes the new buffer size for one more try.
            buffer.resize(size);
            result = d.Receive(&from, &to, 0, buffer.data(), &size);
        }
        if (result != DP_OK) break;
        ++taken;
    }
    return taken;
}

namespace {

// A packet of the kind followed by its 32-bit fields.
std::vector<std::uint8_t> SamplePacket(std::uint8_t kind,
                                       std::initializer_list<std::uint32_t> fields) {
    std::vector<std::uint8_t> packet{kind};
    for (std::uint32_t field : fields) PutU32(packet, field);
    return packet;
}

} // namespace

std::vector<std::vector<std::uint8_t>> PacketProbe::SamplePackets(bool toHost) {
    const std::uint8_t game[] = {119, 0, 0, 1, 0, 2, 0, 0, 0};
    std::vector<std::uint8_t> data = SamplePacket(kData, {toHost ? 2u : 1u, 0});
    data.insert(data.end(), game, game + sizeof game);
    // The leave notice comes last: once player 2 is erased, data from it is refused.
    if (toHost) return {data, SamplePacket(kHello, {7}), SamplePacket(kDelete, {2})};
    // The reply reads: request 7, new id 3, reason 2 (ignored because the id is not 0), one other
    // player, its id 2, host player 1. That is 25 bytes, the 17 + 4 * 1 + 4 the joiner checks for.
    // Player 4 is added before it is deleted, so both notices take effect.
    return {data, SamplePacket(kHelloReply, {7, 3, 2, 1, 2, 1}), SamplePacket(kAdd, {4}),
            SamplePacket(kDelete, {4})};
}

} // namespace port::dplay
