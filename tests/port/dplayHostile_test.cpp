// The network-play stand-in against a hostile machine on loopback: a raw transport client of
// the test's own that speaks the stand-ins' packets and breaks their rules (empty, short,
// oversized, unknown and spoofed packets, a second player on one connection, a join naming
// another session). Every wait is bounded.
#include "port/dplay/dplay.h"
#include "port/dplay/packetProbe.h"
#include "support/portBlock.h"

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace port::dplay;

namespace {

constexpr GUID kApplication = {{0x7a, 0x3c, 0x4b, 0x40, 0xd7, 0x24, 0x11, 0xcf, 0xbf, 0x12, 0x00,
                                0x00, 0xc0, 0x98, 0x09, 0x9f}};

// The stand-ins' packet kinds.
constexpr std::uint8_t kHello = 1;
constexpr std::uint8_t kHelloReply = 2;
constexpr std::uint8_t kData = 3;
constexpr std::uint8_t kAdd = 4;

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

std::uint32_t GetU32(const std::vector<std::uint8_t>& in, std::size_t at) {
    if (at + 4 > in.size()) return 0xFFFFFFFFu;
    return std::uint32_t(in[at]) | std::uint32_t(in[at + 1]) << 8 |
           std::uint32_t(in[at + 2]) << 16 | std::uint32_t(in[at + 3]) << 24;
}

// One raw connection to a hosting stand-in.
class HostileClient {
public:
    ~HostileClient() {
        if (peer_) enet_peer_reset(peer_);
        if (host_) enet_host_destroy(host_);
    }
    bool Connect(int port) {
        if (enet_initialize() != 0) return false;
        host_ = enet_host_create(nullptr, 1, 2, 0, 0);
        if (!host_) return false;
        ENetAddress address{};
        address.host = htonl(INADDR_LOOPBACK);
        address.port = enet_uint16(port);
        peer_ = enet_host_connect(host_, &address, 2, 0);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        ENetEvent event;
        while (peer_ && std::chrono::steady_clock::now() < until)
            if (enet_host_service(host_, &event, 20) > 0 && event.type == ENET_EVENT_TYPE_CONNECT)
                return true;
        return false;
    }
    void Send(const std::vector<std::uint8_t>& bytes, bool reliable = true) {
        ENetPacket* p = enet_packet_create(bytes.empty() ? nullptr : bytes.data(), bytes.size(),
                                           reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
        enet_peer_send(peer_, reliable ? 0 : 1, p);
        enet_host_flush(host_);
    }
    // The next packet of that kind within the time; empty when none came.
    std::vector<std::uint8_t> Await(std::uint8_t kind, int ms = 3000) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        ENetEvent event;
        while (std::chrono::steady_clock::now() < until) {
            if (enet_host_service(host_, &event, 10) <= 0) continue;
            if (event.type != ENET_EVENT_TYPE_RECEIVE) continue;
            std::vector<std::uint8_t> got(event.packet->data,
                                          event.packet->data + event.packet->dataLength);
            enet_packet_destroy(event.packet);
            if (!got.empty() && got[0] == kind) return got;
        }
        return {};
    }
    // Asks for a player id as a joining stand-in does; the id (0: refused) and the reason.
    std::uint32_t AskForPlayer(std::uint32_t session, std::uint32_t* reason = nullptr) {
        std::vector<std::uint8_t> hello{kHello};
        PutU32(hello, ++request_);
        PutU32(hello, session);
        hello.insert(hello.end(), kApplication.bytes, kApplication.bytes + 16);
        Send(hello);
        const std::vector<std::uint8_t> reply = Await(kHelloReply);
        if (reason) *reason = GetU32(reply, 9);
        return reply.empty() || GetU32(reply, 1) != request_ ? 0 : GetU32(reply, 5);
    }
    void SendData(std::uint32_t from, std::uint32_t to, std::size_t bytes, bool reliable = true) {
        std::vector<std::uint8_t> packet{kData};
        PutU32(packet, from);
        PutU32(packet, to);
        packet.resize(packet.size() + bytes, 0x77);
        Send(packet, reliable);
    }
    // Keeps the connection served (acknowledgements) for a while.
    void Serve(int ms) { Await(0xEE, ms); }
    // Ends without a word, as a killed program does: its port closes.
    void Vanish() {
        if (peer_) enet_peer_reset(peer_);
        peer_ = nullptr;
        if (host_) enet_host_destroy(host_);
        host_ = nullptr;
    }

private:
    ENetHost* host_ = nullptr;
    ENetPeer* peer_ = nullptr;
    std::uint32_t request_ = 0;
};

BOOL TakeSession(DPSESSIONDESC* session, void* context, DWORD*, DWORD flags) {
    if ((flags & DPESC_TIMEDOUT) || !session) return 0;
    *static_cast<DWORD*>(context) = session->dwSession;
    return 0;
}

BOOL TakeProvider(GUID* guid, const char*, DWORD, DWORD, void* context) {
    *static_cast<GUID*>(context) = *guid;
    return 0;
}

class HostileMachine : public ::testing::Test {
protected:
    void SetUp() override {
        port = testsupport::UseOwnPortBlock();
        ASSERT_NE(port, 0) << "no free block of test ports";
        setenv("VESKER_DPLAY_ENUM_MS", "400", 1);
        EnumerateDirectPlayProviders(TakeProvider, &provider);
        host = Make();
        DPSESSIONDESC d = Description(DPOPEN_CREATESESSION, 0, 3);
        ASSERT_EQ(host->Open(&d), DP_OK);
        ASSERT_EQ(host->CreatePlayer(&hostId, "Ann", "Tarnwick", &hostEvent), DP_OK);
        // The session's number, as any machine on the network can learn it.
        IDirectPlay* finder = Make();
        DPSESSIONDESC app = Description(DPOPEN_OPENSESSION);
        ASSERT_EQ(finder->EnumSessions(&app, 5000, TakeSession, &session, 0), DP_OK);
        ASSERT_NE(session, 0u);
    }
    void TearDown() override {
        for (IDirectPlay* o : objects) o->Release();
        EXPECT_EQ(LiveDirectPlayObjects(), 0);
    }
    IDirectPlay* Make() {
        IDirectPlay* o = nullptr;
        EXPECT_EQ(CreateDirectPlayObject(&provider, &o, nullptr), DP_OK);
        objects.push_back(o);
        return o;
    }
    DPSESSIONDESC Description(DWORD flags, DWORD number = 0, DWORD players = 6) {
        DPSESSIONDESC d{};
        d.dwSize = sizeof d;
        d.guidSession = kApplication;
        d.dwSession = number;
        d.dwMaxPlayers = players;
        d.dwFlags = flags;
        std::snprintf(d.szSessionName, sizeof d.szSessionName, "Ann's Game");
        return d;
    }
    // A real joiner: Open and CreatePlayer's result.
    HRESULT RealJoin(DPID* id, HANDLE* event) {
        IDirectPlay* joiner = Make();
        DWORD found = 0;
        DPSESSIONDESC app = Description(DPOPEN_OPENSESSION);
        joiner->EnumSessions(&app, 5000, TakeSession, &found, 0);
        DPSESSIONDESC d = Description(DPOPEN_OPENSESSION, found);
        if (joiner->Open(&d) != DP_OK) return DPERR_NOCONNECTION;
        joiner_ = joiner;
        return joiner->CreatePlayer(id, "Bob", "Tarnwick", event);
    }
    // The next data message for the host's player within the time; empty when none.
    std::string NextForHost(int ms = 3000) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) {
            char buffer[256];
            DWORD size = sizeof buffer;
            DPID from = 0, to = 0;
            const HRESULT r = host->Receive(&from, &to, DPRECEIVE_ALL, buffer, &size);
            if (r == DP_OK && from != 0) return std::string(buffer, size);
            if (r == DPERR_NOMESSAGES) WaitForReceiveEvent(hostEvent, 50);
        }
        return "";
    }

    int port = 0;
    GUID provider{};
    std::vector<IDirectPlay*> objects;
    IDirectPlay* host = nullptr;
    IDirectPlay* joiner_ = nullptr;
    DPID hostId = 0;
    HANDLE hostEvent = nullptr;
    DWORD session = 0;
};

// Oversized, empty, short, unknown and spoofed packets from a joined machine are refused at
// the door and counted; the honest message after them still arrives, and the host's receive
// event is never left set with nothing to read (a receive thread would spin on it).
TEST_F(HostileMachine, BrokenPacketsAreRefusedAndCountedAndTheNextMessageArrives) {
    HostileClient bad;
    ASSERT_TRUE(bad.Connect(port));
    const std::uint32_t mine = bad.AskForPlayer(session);
    ASSERT_NE(mine, 0u);
    DPID bobId = 0;
    HANDLE bobEvent = nullptr;
    ASSERT_EQ(RealJoin(&bobId, &bobEvent), DP_OK);
    const int before = RefusedPackets();
    bad.SendData(mine, 0, 2000); // larger than any message of the game
    bad.SendData(mine, hostId, kMaxMessageBytes + 1, false);
    bad.SendData(mine, 0, 0);        // empty
    bad.Send({kData, 1, 2});         // shorter than its header
    bad.Send({});                    // nothing at all
    bad.Send({0x42, 1, 2, 3, 4, 5}); // a kind no stand-in sends
    bad.SendData(bobId, 0, 8);       // in another machine's name
    bad.SendData(mine, hostId, 5);   // and one honest message
    EXPECT_EQ(NextForHost(), std::string(5, '\x77'));
    bad.Serve(300);
    EXPECT_EQ(RefusedPackets() - before, 7);
    // Nothing else reached the host's player, and its event is clear.
    char buffer[256];
    DWORD size = sizeof buffer;
    DPID from = 0, to = 0;
    HRESULT r;
    while ((r = host->Receive(&from, &to, DPRECEIVE_ALL, buffer, &size)) == DP_OK) {
        EXPECT_EQ(from, 0u) << "only system messages (players coming) may wait";
        size = sizeof buffer;
    }
    EXPECT_EQ(r, DPERR_NOMESSAGES);
    EXPECT_FALSE(WaitForReceiveEvent(hostEvent, 0));
}

// One connection owns one player at most, a join must name this session, and a real joiner
// still gets in; once the session is full the next joiner hears so.
TEST_F(HostileMachine, OneConnectionGetsOnePlayerAndAFullSessionSaysSo) {
    HostileClient bad;
    ASSERT_TRUE(bad.Connect(port));
    std::uint32_t reason = 0;
    EXPECT_EQ(bad.AskForPlayer(session ^ 0x10000u, &reason), 0u) << "another session's number";
    const std::uint32_t first = bad.AskForPlayer(session);
    EXPECT_NE(first, 0u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(bad.AskForPlayer(session), 0u) << "ask " << i;
    // Host, the hostile machine's one player and a real joiner fill the three places.
    DPID bobId = 0;
    HANDLE bobEvent = nullptr;
    EXPECT_EQ(RealJoin(&bobId, &bobEvent), DP_OK);
    EXPECT_NE(bobId, 0u);
    DPID cyId = 0;
    HANDLE cyEvent = nullptr;
    EXPECT_EQ(RealJoin(&cyId, &cyEvent), DPERR_SESSIONFULL);
    EXPECT_EQ(cyId, 0u);
}

// A machine whose program ended without a word is known gone by its closed port, not only
// after the transport's time-out: the others get "player deleted" for its player.
TEST_F(HostileMachine, AMachineWhoseProgramEndedIsGoneAtItsClosedPort) {
    HostileClient gone;
    ASSERT_TRUE(gone.Connect(port));
    const std::uint32_t id = gone.AskForPlayer(session);
    ASSERT_NE(id, 0u);
    gone.Serve(100);
    testing::internal::CaptureStderr();
    gone.Vanish();
    bool deleted = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!deleted && std::chrono::steady_clock::now() < until) {
        host->Send(hostId, id, 0, "ping", 4);
        char buffer[256];
        DWORD size = sizeof buffer;
        DPID from = 0, to = 0;
        if (host->Receive(&from, &to, DPRECEIVE_ALL, buffer, &size) == DP_OK && from == 0 &&
            size == 8) {
            DWORD type = 0, who = 0;
            std::memcpy(&type, buffer, 4);
            std::memcpy(&who, buffer + 4, 4);
            deleted = type == DPSYS_DELETEPLAYER && who == id;
        } else {
            WaitForReceiveEvent(hostEvent, 20);
        }
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(deleted);
    EXPECT_NE(log.find("its port is closed"), std::string::npos) << log;
}

} // namespace

namespace {

// Transport connections that answer everything the transport asks (so they never time out)
// but never ask for a player, served by a thread of their own.
class IdleCrowd {
public:
    IdleCrowd(int count, int port) {
        if (enet_initialize() != 0) return;
        ENetAddress address{};
        address.host = htonl(INADDR_LOOPBACK);
        address.port = enet_uint16(port);
        for (int i = 0; i < count; ++i) {
            ENetHost* h = enet_host_create(nullptr, 1, 2, 0, 0);
            if (!h) continue;
            enet_host_connect(h, &address, 2, 0);
            hosts_.push_back(h);
        }
        thread_ = std::thread([this] { Serve(); });
    }
    ~IdleCrowd() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        for (ENetHost* h : hosts_) enet_host_destroy(h);
    }
    int Connected() const { return connected_.load(); }
    int Dropped() const { return dropped_.load(); }
    int Size() const { return int(hosts_.size()); }

private:
    void Serve() {
        while (!stop_) {
            for (ENetHost* h : hosts_) {
                ENetEvent event;
                while (enet_host_service(h, &event, 0) > 0) {
                    if (event.type == ENET_EVENT_TYPE_CONNECT) ++connected_;
                    if (event.type == ENET_EVENT_TYPE_DISCONNECT) ++dropped_;
                    if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    std::vector<ENetHost*> hosts_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> connected_{0};
    std::atomic<int> dropped_{0};
};

// Waits (bounded) until the condition holds.
template <typename Condition> bool WaitUntil(Condition condition, int seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return condition();
}

// Connections that never ask for a player cannot keep the door shut: while every transport
// place is taken a joiner hears that the session is full (not silence), and once the idle
// connections have been dropped for not joining in time a real joiner gets in.
TEST_F(HostileMachine, IdleConnectionsAreDroppedAndAFullHostSaysSo) {
    IdleCrowd crowd(16, port);
    ASSERT_EQ(crowd.Size(), 16);
    ASSERT_TRUE(WaitUntil([&] { return crowd.Connected() == 16; }, 30)) << crowd.Connected();
    DPID bobId = 0;
    HANDLE bobEvent = nullptr;
    const HRESULT crowded = RealJoin(&bobId, &bobEvent);
    // Full, unless the idle ones were already dropped (a slow machine took long to get here).
    EXPECT_TRUE(crowded == DPERR_SESSIONFULL || (crowded == DP_OK && crowd.Dropped() > 0))
        << std::hex << crowded;
    if (crowded != DP_OK) {
        EXPECT_TRUE(WaitUntil([&] { return crowd.Dropped() == 16; }, 60))
            << "idle connections kept: " << 16 - crowd.Dropped();
        EXPECT_EQ(RealJoin(&bobId, &bobEvent), DP_OK);
    }
    EXPECT_NE(bobId, 0u);
}

} // namespace

namespace {

// A machine that floods the host with packets it refuses costs a line at most once a second
// per machine and reason; every refusal is still counted. A connection that never joined
// cannot get data through, not even in a joined player's name.
TEST_F(HostileMachine, AFloodOfRefusedPacketsIsCountedNotLoggedOneByOne) {
    DPID bobId = 0;
    HANDLE bobEvent = nullptr;
    ASSERT_EQ(RealJoin(&bobId, &bobEvent), DP_OK);
    HostileClient unjoined;
    ASSERT_TRUE(unjoined.Connect(port));
    HostileClient flood;
    ASSERT_TRUE(flood.Connect(port));
    const std::uint32_t mine = flood.AskForPlayer(session);
    ASSERT_NE(mine, 0u);
    const int before = RefusedPackets();
    constexpr int kFlood = 5000;
    testing::internal::CaptureStderr();
    const auto start = std::chrono::steady_clock::now();
    unjoined.SendData(bobId, 0, 8);
    unjoined.SendData(12345, hostId, 8);
    // Datagrams sent without resend may be lost on a loaded machine: the flood goes on until
    // the host has refused kFlood of them (or four times as many have been sent).
    int sent = 0;
    const auto floodEnd = start + std::chrono::seconds(120);
    while (RefusedPackets() - before < kFlood + 2 && sent < 4 * kFlood &&
           std::chrono::steady_clock::now() < floodEnd) {
        if (sent < kFlood || sent % 100 != 0) {
            flood.SendData(bobId, 0, 8, false);
            ++sent;
        } else {
            flood.Serve(20); // let the host catch up before sending more
            if (RefusedPackets() - before < kFlood + 2) {
                flood.SendData(bobId, 0, 8, false);
                ++sent;
            }
        }
    }
    flood.SendData(mine, hostId, 5); // the honest message after the flood
    const std::string honest = NextForHost(60000);
    unjoined.Serve(200);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(honest, std::string(5, '\x77'));
    EXPECT_GE(RefusedPackets() - before, kFlood + 2);
    EXPECT_LE(RefusedPackets() - before, sent + 2);
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = log.find("dplay: refused", at)) != std::string::npos; ++at)
        ++lines;
    // Two reasons from the flooding machine at most (the first line and the counts), one per
    // second each, and the unjoined machine's two.
    EXPECT_LE(lines, 2u + 2u * std::size_t(2 + seconds)) << log.substr(0, 600);
    EXPECT_LT(log.size(), 20000u);
}

// A hostile host cannot grow what a joined machine keeps: a flood of player notices and of
// join replies (to requests never made, each naming new players) leaves the player table
// within a session's size and no reply held but those to the requests the machine made.
TEST(HostileHost, CannotGrowWhatAJoinedMachineKeeps) {
    PacketProbe joined(false); // it has made requests 1 to 7
    for (std::uint32_t id = 100; id < 2100; ++id) {
        std::vector<std::uint8_t> added{kAdd};
        PutU32(added, id);
        joined.Handle(0, added.data(), added.size(), true);
    }
    for (std::uint32_t request = 1; request < 3000; ++request) {
        std::vector<std::uint8_t> reply{kHelloReply};
        PutU32(reply, request);
        PutU32(reply, 5000 + request);
        PutU32(reply, 0);
        PutU32(reply, 2);
        PutU32(reply, 10000 + 2 * request);
        PutU32(reply, 10001 + 2 * request);
        PutU32(reply, 1);
        joined.Handle(0, reply.data(), reply.size(), true);
    }
    EXPECT_EQ(joined.Players(), 16u);
    EXPECT_EQ(joined.HeldReplies(), 7u);
    EXPECT_LE(joined.Drain(), 16);
}

} // namespace
