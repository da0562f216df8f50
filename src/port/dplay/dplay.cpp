#include "port/dplay/dplay.h"

#include "port/dplay/packetProbe.h"

#include "port/win32/dialog.h"
#include "port/win32/kernelObject.h"
#include "port/win32/messageBox.h"

#include <enet/enet.h>

#include <arpa/inet.h>
#include <linux/errqueue.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace port::dplay {
namespace {

constexpr GUID kLocalNetworkProvider = {{0x6b, 0x2f, 0x41, 0x10, 0x5c, 0x11, 0x4e, 0x8a, 0x9d, 0x01,
                                         0x7a, 0x53, 0x00, 0x00, 0x00, 0x01}};
constexpr GUID kAddressProvider = {{0x6b, 0x2f, 0x41, 0x10, 0x5c, 0x11, 0x4e, 0x8a, 0x9d, 0x01,
                                    0x7a, 0x53, 0x00, 0x00, 0x00, 0x02}};
constexpr int kHostSlots = 10; // sessions one machine can host at once (ports base + 2k)
constexpr std::uint16_t kDefaultPort = 47624;
constexpr DWORD kConnectWaitMs = 5000;
constexpr enet_uint32 kPeerTimeoutMinMs = 2000;
constexpr enet_uint32 kPeerTimeoutMaxMs = 4000;
constexpr char kQueryTag[4] = {'V', 'S', 'K', 'Q'};
constexpr enet_uint8 kGuaranteedChannel = 0;
constexpr enet_uint8 kPlainChannel = 1;
// The bytes before the game's message in a data packet: kind, from, to.
constexpr std::size_t kDataHeader = 9;
constexpr char kAnswerTag[4] = {'V', 'S', 'K', 'A'};

// Packets between the stand-ins.
enum PacketKind : std::uint8_t {
    kHello = 1,      // joiner -> host: a player asks for its id
    kHelloReply = 2, // host -> joiner: the id (0: refused) and the players already there
    kData = 3,       // from, to, the game's bytes
    kAdd = 4,        // a player came
    kDelete = 5,     // a player left (or a joiner destroys its own)
};

// Join answers (in the reply to kHello).
constexpr std::uint32_t kJoinAccepted = 0;
constexpr std::uint32_t kJoinFull = 1;
constexpr std::uint32_t kJoinClosed = 2;
constexpr std::uint32_t kJoinSecondPlayer = 3;
constexpr std::uint32_t kJoinWrongSession = 4;
constexpr std::size_t kHelloSize = 1 + 4 + 4 + 16;
constexpr std::size_t kIdPacketSize = 5;
constexpr std::uint32_t kMaxPlayersPerSession = 16;
// Connections a host keeps, and one more through which it tells a connection beyond them
// that the session is full (a transport with no free place would not answer at all).
constexpr std::size_t kHostConnections = 16;
// A connection that has not asked for its player within this time is dropped, so that
// connections which never join cannot keep real players out.
constexpr auto kJoinWithin = std::chrono::seconds(5);

const char* JoinRefusalText(std::uint32_t reason) {
    switch (reason) {
    case kJoinFull:
        return "a join (the session is full)";
    case kJoinClosed:
        return "a join (the session takes no new players)";
    case kJoinSecondPlayer:
        return "a join (the connection already has a player)";
    case kJoinWrongSession:
        return "a join (it names another session)";
    default:
        return "a join";
    }
}

std::atomic<int> gLiveObjects{0};
std::atomic<int> gRefusedPackets{0};

// Refusals are counted per machine and reason: the first is logged at once, later ones in one
// line at most once a second, so that a machine that floods cannot flood the log as well.
struct RefusalTally {
    std::uint32_t host;
    std::uint16_t port;
    const char* why;
    std::chrono::steady_clock::time_point lastReport;
    int unreported;
};
constexpr auto kRefusalReportEvery = std::chrono::seconds(1);
constexpr std::size_t kRefusalTallyLimit = 128;
std::mutex gRefusalLock;
std::vector<RefusalTally> gRefusalTallies;

std::string MachineName(std::uint32_t host, std::uint16_t port) {
    if (!host && !port) return "this machine";
    char text[32];
    const unsigned char* b = reinterpret_cast<const unsigned char*>(&host);
    std::snprintf(text, sizeof text, "%u.%u.%u.%u:%u", b[0], b[1], b[2], b[3], unsigned(port));
    return text;
}

void ReportRefusals(const RefusalTally& t, std::chrono::steady_clock::time_point now) {
    std::fprintf(stderr, "dplay: refused %d more from %s in %.1f s: %s\n", t.unreported,
                 MachineName(t.host, t.port).c_str(),
                 std::chrono::duration<double>(now - t.lastReport).count(), t.why);
}

// Logs one refusal (the text already says what was refused) through the tally.
void NoteRefusal(const ENetPeer* peer, const char* why) {
    const std::uint32_t host = peer ? peer->address.host : 0;
    const std::uint16_t port = peer ? peer->address.port : 0;
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> hold(gRefusalLock);
    for (RefusalTally& t : gRefusalTallies) {
        if (t.host != host || t.port != port || std::strcmp(t.why, why) != 0) continue;
        ++t.unreported;
        if (now - t.lastReport >= kRefusalReportEvery) {
            ReportRefusals(t, now);
            t.unreported = 0;
            t.lastReport = now;
        }
        return;
    }
    if (gRefusalTallies.size() >= kRefusalTallyLimit) {
        for (const RefusalTally& t : gRefusalTallies)
            if (t.unreported) ReportRefusals(t, now);
        gRefusalTallies.clear();
    }
    gRefusalTallies.push_back({host, port, why, now, 0});
    std::fprintf(stderr, "dplay: refused %s from %s (%d refused so far)\n", why,
                 MachineName(host, port).c_str(), gRefusedPackets.load());
}

// A packet that breaks the rules between stand-ins is dropped at the door and counted.
void Refuse(const ENetPeer* peer, const char* why) {
    ++gRefusedPackets;
    NoteRefusal(peer, why);
}

bool SameGuid(const GUID& a, const GUID& b) {
    return std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0;
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

bool GetU32(const std::uint8_t* data, std::size_t size, std::size_t at, std::uint32_t* v) {
    if (at + 4 > size) return false;
    *v = static_cast<std::uint32_t>(data[at]) | (static_cast<std::uint32_t>(data[at + 1]) << 8) |
         (static_cast<std::uint32_t>(data[at + 2]) << 16) |
         (static_cast<std::uint32_t>(data[at + 3]) << 24);
    return true;
}

std::uint16_t BasePort() {
    const char* text = std::getenv("VESKER_DPLAY_PORT");
    long v = text ? std::strtol(text, nullptr, 10) : 0;
    return v > 0 && v < 65500 - 2 * kHostSlots ? static_cast<std::uint16_t>(v) : kDefaultPort;
}

double DropRate() {
    const char* text = std::getenv("VESKER_DPLAY_DROP");
    double v = text ? std::strtod(text, nullptr) : 0.0;
    return v > 0.0 && v <= 1.0 ? v : 0.0;
}

DWORD SearchLimit(DWORD timeOut) {
    const char* text = std::getenv("VESKER_DPLAY_ENUM_MS");
    long v = text ? std::strtol(text, nullptr, 10) : -1;
    return v >= 0 && static_cast<DWORD>(v) < timeOut ? static_cast<DWORD>(v) : timeOut;
}

// Where the address provider searches: a host ("name" or "name:port", the port a session was
// hosted on), or the local network when the address is empty. Headless runs stay on loopback.
struct SearchTarget {
    bool localNetwork = false;
    in_addr host{};
    std::uint16_t port = 0; // 0: every hosting port from the base on
};

bool ParseSearchAddress(const std::string& typed, SearchTarget* target) {
    std::string text = typed;
    while (!text.empty() && text.front() == ' ') text.erase(text.begin());
    while (!text.empty() && text.back() == ' ') text.pop_back();
    *target = SearchTarget{};
    if (text.empty()) {
        target->localNetwork = true;
        return true;
    }
    if (auto colon = text.find(':'); colon != std::string::npos) {
        const std::string digits = text.substr(colon + 1);
        char* end = nullptr;
        const long port = std::strtol(digits.c_str(), &end, 10);
        if (digits.empty() || *end != '\0' || port <= 0 || port >= 65535) return false;
        target->port = static_cast<std::uint16_t>(port);
        text.erase(colon);
    }
    if (win32::IsHeadless()) text = "127.0.0.1";
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(text.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
    target->host = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return true;
}

// The address provider asks for the host when it first searches, as the platform's address
// provider does: a small dialog of its own, its edit filled from VESKER_DPLAY_ADDRESS.
constexpr int kAddressDialog = 7300;
constexpr int kIdAddress = 1001;
constexpr int kAddressLength = 63;
const win32::DialogControlTemplate kAddressControls[] = {
    {0, win32::kDialogCaption, "Enter the address of the computer hosting the game", 10, 10, 320,
     14, false, false},
    {0, win32::kDialogCaption, "(name or name:port; empty searches the local network):", 10, 26,
     320, 14, false, false},
    {kIdAddress, win32::kDialogEdit, "", 10, 46, 320, 18, false, false},
    {win32::IDOK, win32::kDialogDefaultButton, "OK", 180, 76, 70, 22, false, false},
    {win32::IDCANCEL, win32::kDialogButton, "Cancel", 260, 76, 70, 22, false, false},
};
const win32::DialogTemplate kAddressTemplate = {
    kAddressDialog,
    "Internet TCP/IP Connection",
    340,
    108,
    kAddressControls,
    static_cast<int>(sizeof kAddressControls / sizeof kAddressControls[0])};

win32::INT_PTR AddressDialogProc(win32::HDLG d, win32::UINT message, win32::WPARAM wParam,
                                 win32::LPARAM) {
    if (message == win32::WM_INITDIALOG) {
        win32::SendDlgItemMessage(d, kIdAddress, win32::EM_LIMITTEXT, kAddressLength, 0);
        const char* setting = std::getenv("VESKER_DPLAY_ADDRESS");
        win32::SetDlgItemText(d, kIdAddress, setting ? setting : "");
        win32::SetDlgItemFocus(d, kIdAddress);
    } else if (message == win32::WM_COMMAND_DIALOG && (wParam >> 16) == win32::BN_CLICKED) {
        const int id = static_cast<int>(wParam & 0xFFFF);
        if (id == win32::IDOK || id == win32::IDCANCEL) {
            auto* typed = reinterpret_cast<std::string*>(win32::GetDialogParameter(d));
            char text[kAddressLength + 1];
            win32::GetDlgItemText(d, kIdAddress, text, sizeof text);
            *typed = text;
            win32::EndDialog(d, id == win32::IDOK ? 1 : 0);
        }
    }
    return 0;
}

// The address to search: asked once per object (headless runs ask only when their dialog
// script answers the dialog, else take the setting or this machine); false when cancelled.
bool AskSearchAddress(std::string* address) {
    if (win32::IsHeadless() && !win32::DialogScriptAnswers(kAddressDialog)) {
        const char* setting = std::getenv("VESKER_DPLAY_ADDRESS");
        *address = setting && *setting ? setting : "127.0.0.1";
        return true;
    }
    std::string typed;
    if (win32::DialogBoxIndirectParam(&kAddressTemplate, nullptr, AddressDialogProc,
                                      reinterpret_cast<win32::LPARAM>(&typed)) != 1)
        return false;
    *address = typed;
    return true;
}

// The drop setting stands for a lossy line: that share of the datagrams arriving at either end
// is lost (the transport's acknowledgements too). It starts once the machine has its player,
// and touches only connections that completed their join (marked in the peer's data), so that
// finding and joining a session is not left to chance.
std::atomic<double> gDropRate{0.0};
char gJoinedMark;
// A connection the host is letting go of without a player: a join through it is refused.
char gRefusedMark;

void MarkJoined(ENetPeer* peer, bool joined) {
    if (peer) peer->data = joined ? &gJoinedMark : nullptr;
}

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

struct Message {
    DPID from;
    DPID to;
    std::vector<std::uint8_t> data;
};

struct Player {
    DPID id;
    ENetPeer* peer; // null: a player of this process
    HANDLE event;   // local players only
};

struct FoundSession {
    std::uint32_t number;
    std::string name;
    std::uint32_t maxPlayers;
    std::uint32_t currentPlayers;
    in_addr address;
    std::uint16_t port;
};

class DirectPlay final : public IDirectPlay {
public:
    explicit DirectPlay(bool addressProvider) : addressProvider_(addressProvider) {
        ++gLiveObjects;
    }
    ~DirectPlay() override {
        Close();
        --gLiveObjects;
    }

    HRESULT Close() override;
    HRESULT CreatePlayer(DPID* player, const char* shortName, const char* formalName,
                         HANDLE* receiveEvent) override;
    HRESULT DestroyPlayer(DPID player) override;
    HRESULT EnableNewPlayers(BOOL enable) override;
    HRESULT EnumSessions(DPSESSIONDESC* application, DWORD timeOut, EnumSessionsCallback callback,
                         void* context, DWORD flags) override;
    HRESULT Open(DPSESSIONDESC* session) override;
    HRESULT Receive(DPID* from, DPID* to, DWORD flags, void* data, DWORD* size) override;
    HRESULT Send(DPID from, DPID to, DWORD flags, const void* data, DWORD size) override;
    BOOL IsSessionHost(DPID player) override;

private:
    friend class port::dplay::PacketProbe;

    void ServiceLoop();
    void HandleHostPacket(ENetPeer* peer, const std::uint8_t* data, std::size_t size,
                          bool guaranteed);
    void HandleJoinerPacket(const std::uint8_t* data, std::size_t size);
    void AnswerSearches();
    void PeerGone(ENetPeer* peer);
    void AdmitConnection(ENetPeer* peer);
    void DropUnjoined();
    void NoticeClosedPorts();
    void Deliver(DPID from, DPID to, const std::uint8_t* data, std::size_t size);
    void QueueSystem(DWORD type, DPID player);
    void SendPacket(ENetPeer* peer, const std::vector<std::uint8_t>& packet, bool guaranteed);
    void Broadcast(const std::vector<std::uint8_t>& packet, ENetPeer* except, bool guaranteed);
    Player* FindPlayer(DPID id);
    bool IsLocal(DPID id);
    void StopService();

    const bool addressProvider_;
    // The address provider's search address, once the player gave it.
    bool addressKnown_ = false;
    std::string address_;
    std::mutex lock_;
    std::condition_variable changed_;
    ENetHost* host_ = nullptr;
    ENetPeer* hostPeer_ = nullptr; // a joiner's connection to the host
    bool isHost_ = false;
    bool open_ = false;
    bool hostLost_ = false;
    // Why the host let this joiner's connection go (a join answer; 0: no reason given).
    enet_uint32 hostFarewell_ = 0;
    bool accepting_ = true;
    std::uint32_t sessionNumber_ = 0;
    std::string sessionName_;
    GUID application_{};
    DWORD maxPlayers_ = 0;
    std::uint16_t port_ = 0;
    std::vector<Player> players_;
    std::deque<Message> inbox_;
    DPID nextId_ = 1;
    DPID hostPlayer_ = 0; // the first player made on the hosting machine
    std::uint32_t nextRequest_ = 1;
    struct HelloReply {
        DPID id;
        std::uint32_t reason;
    };
    std::map<std::uint32_t, HelloReply> helloReplies_;
    // The host's connections that have not joined yet, with the time each one came.
    std::map<ENetPeer*, std::chrono::steady_clock::time_point> unjoined_;
    int searchSocket_ = -1;
    std::vector<FoundSession> found_;
    std::thread service_;
    std::atomic<bool> stop_{false};
};

Player* DirectPlay::FindPlayer(DPID id) {
    for (Player& p : players_)
        if (p.id == id) return &p;
    return nullptr;
}

bool DirectPlay::IsLocal(DPID id) {
    Player* p = FindPlayer(id);
    return p && !p->peer;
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

// Puts a message in the inbox of each addressed local player (to 0: every local player
// but the sender) and sets their events.
void DirectPlay::Deliver(DPID from, DPID to, const std::uint8_t* data, std::size_t size) {
    for (Player& p : players_) {
        if (p.peer || (to != 0 && p.id != to) || (to == 0 && p.id == from)) continue;
        inbox_.push_back({from, p.id, std::vector<std::uint8_t>(data, data + size)});
        if (p.event) win32::SetEvent(p.event);
    }
}

void DirectPlay::QueueSystem(DWORD type, DPID player) {
    std::uint8_t bytes[8];
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<std::uint8_t>(type >> (8 * i));
        bytes[4 + i] = static_cast<std::uint8_t>(player >> (8 * i));
    }
    Deliver(0, 0, bytes, sizeof bytes);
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

void DirectPlay::HandleHostPacket(ENetPeer* peer, const std::uint8_t* data, std::size_t size,
                                  bool guaranteed) {
    std::uint32_t a = 0, b = 0;
    switch (size ? data[0] : 0) {
    case kHello: {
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
        return;
    }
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
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint32_t id = 0;
            GetU32(data, size, 17 + 4 * i, &id);
            if (id && !FindPlayer(id)) players_.push_back({id, hostPeer_, nullptr});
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

// The host answers session searches: tag, application, then the session's facts.
void DirectPlay::AnswerSearches() {
    if (searchSocket_ < 0) return;
    for (;;) {
        std::uint8_t query[64];
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        ssize_t got = recvfrom(searchSocket_, query, sizeof query, MSG_DONTWAIT,
                               reinterpret_cast<sockaddr*>(&from), &fromSize);
        if (got < 0) return;
        if (got != 4 + 16 || std::memcmp(query, kQueryTag, 4) != 0 ||
            std::memcmp(query + 4, application_.bytes, 16) != 0 || !accepting_)
            continue;
        std::vector<std::uint8_t> answer(kAnswerTag, kAnswerTag + 4);
        PutU32(answer, sessionNumber_);
        PutU32(answer, maxPlayers_);
        PutU32(answer, static_cast<std::uint32_t>(players_.size()));
        answer.push_back(static_cast<std::uint8_t>(port_ & 0xFF));
        answer.push_back(static_cast<std::uint8_t>(port_ >> 8));
        const std::size_t nameLength =
            std::min<std::size_t>(sessionName_.size(), kSessionNameLength - 1);
        answer.push_back(static_cast<std::uint8_t>(nameLength));
        answer.insert(answer.end(), sessionName_.begin(),
                      sessionName_.begin() + static_cast<long>(nameLength));
        sendto(searchSocket_, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from),
               fromSize);
    }
}

// A machine whose program has ended answers our datagrams with "port unreachable" at once;
// the socket reports those (IP_RECVERR), so such a peer is taken as gone at once instead of
// after the transport's time-out. Errors from elsewhere are ignored.
void ReportClosedPorts(ENetHost* host) {
    if (!host) return;
    int on = 1;
    setsockopt(host->socket, IPPROTO_IP, IP_RECVERR, &on, sizeof on);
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
                enet_peer_disconnect_later(hostPeer_, 0);
            } else {
                for (std::size_t i = 0; i < host_->peerCount; ++i)
                    if (host_->peers[i].state == ENET_PEER_STATE_CONNECTED)
                        enet_peer_disconnect_later(&host_->peers[i], 0);
            }
            enet_host_flush(host_);
        }
    }
    StopService();
    std::lock_guard<std::mutex> hold(lock_);
    if (host_) {
        // A short grace so the leave notices reach the others.
        ENetEvent event;
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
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
    for (Player& p : players_)
        if (p.event) win32::CloseHandle(p.event);
    players_.clear();
    inbox_.clear();
    hostPeer_ = nullptr;
    open_ = isHost_ = hostLost_ = false;
    hostPlayer_ = 0;
    return DP_OK;
}

HRESULT DirectPlay::Open(DPSESSIONDESC* session) {
    if (!session || session->dwSize < sizeof(DPSESSIONDESC)) return DPERR_INVALIDPARAMS;
    if (!StartEnet()) return DPERR_UNAVAILABLE;
    std::unique_lock<std::mutex> hold(lock_);
    if (open_) return DPERR_ALREADYINITIALIZED;
    application_ = session->guidSession;
    if (session->dwFlags & DPOPEN_CREATESESSION) {
        const std::uint16_t base = BasePort();
        for (int k = 0; k < kHostSlots && !host_; ++k) {
            ENetAddress address{};
            address.host = win32::IsHeadless() ? htonl(INADDR_LOOPBACK) : ENET_HOST_ANY;
            address.port = static_cast<enet_uint16>(base + 2 * k);
            host_ = enet_host_create(&address, kHostConnections + 1, 2, 0, 0);
            if (!host_) continue;
            ReportClosedPorts(host_);
            int s = socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in bindAt{};
            bindAt.sin_family = AF_INET;
            bindAt.sin_addr.s_addr = address.host;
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
        maxPlayers_ = session->dwMaxPlayers ? std::min<DWORD>(session->dwMaxPlayers, 16) : 16;
        sessionName_.assign(session->szSessionName,
                            strnlen(session->szSessionName, kSessionNameLength));
        sessionNumber_ = std::random_device{}() | 1u;
        nextId_ = (sessionNumber_ & 0xFFFF0000u) | 0x100u;
    } else {
        auto it = std::find_if(found_.begin(), found_.end(), [&](const FoundSession& f) {
            return f.number == session->dwSession;
        });
        if (it == found_.end()) return DPERR_NOSESSIONS;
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
        while (hostPeer_ && std::chrono::steady_clock::now() < until) {
            if (enet_host_service(host_, &event, 20) > 0) {
                if (event.type == ENET_EVENT_TYPE_CONNECT) {
                    SetPeerTimeout(event.peer);
                    connected = true;
                    break;
                }
                if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
                    refusal = event.data;
                    break;
                }
                if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
            }
        }
        if (!connected) {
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
    hostFarewell_ = 0;
    hold.unlock();
    service_ = std::thread([this] { ServiceLoop(); });
    return DP_OK;
}

HRESULT DirectPlay::EnumSessions(DPSESSIONDESC* application, DWORD timeOut,
                                 EnumSessionsCallback callback, void* context, DWORD) {
    if (!application || !callback) return DPERR_INVALIDPARAMS;
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0) return DPERR_UNAVAILABLE;
    int yes = 1;
    setsockopt(s, SOL_SOCKET, SO_BROADCAST, &yes, sizeof yes);
    std::vector<std::uint8_t> query(kQueryTag, kQueryTag + 4);
    query.insert(query.end(), application->guidSession.bytes, application->guidSession.bytes + 16);
    SearchTarget target;
    target.localNetwork = true;
    if (addressProvider_) {
        if (!addressKnown_ && AskSearchAddress(&address_)) addressKnown_ = true;
        if (!addressKnown_ || !ParseSearchAddress(address_, &target)) {
            // Cancelled, or no such host: nothing is found; the next search asks again.
            addressKnown_ = false;
            close(s);
            DWORD wait = timeOut;
            callback(nullptr, context, &wait, DPESC_TIMEDOUT);
            return DP_OK;
        }
    }
    std::vector<in_addr> targets;
    if (target.localNetwork) {
        in_addr loopback{};
        loopback.s_addr = htonl(INADDR_LOOPBACK);
        targets.push_back(loopback);
        if (!win32::IsHeadless()) {
            in_addr everyone{};
            everyone.s_addr = htonl(INADDR_BROADCAST);
            targets.push_back(everyone);
        }
    } else {
        targets.push_back(target.host);
    }
    const std::uint16_t base = BasePort();
    for (const in_addr& host : targets) {
        for (int k = 0; k < kHostSlots; ++k) {
            // A port given with the address names the one session port to ask.
            const int port = target.port ? target.port + 1 : base + 2 * k + 1;
            if (target.port && k > 0) break;
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_addr = host;
            to.sin_port = htons(static_cast<std::uint16_t>(port));
            sendto(s, query.data(), query.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        }
    }
    std::vector<FoundSession> found;
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(SearchLimit(timeOut));
    bool go = true;
    while (go) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        until - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) break;
        pollfd p{s, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        std::uint8_t answer[128];
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        ssize_t got =
            recvfrom(s, answer, sizeof answer, 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
        if (got < 4 + 12 + 3 || std::memcmp(answer, kAnswerTag, 4) != 0) continue;
        FoundSession f{};
        GetU32(answer, static_cast<std::size_t>(got), 4, &f.number);
        GetU32(answer, static_cast<std::size_t>(got), 8, &f.maxPlayers);
        GetU32(answer, static_cast<std::size_t>(got), 12, &f.currentPlayers);
        f.port = static_cast<std::uint16_t>(answer[16] | (answer[17] << 8));
        const std::size_t nameLength = answer[18];
        if (nameLength >= kSessionNameLength || 19 + nameLength > static_cast<std::size_t>(got))
            continue;
        f.name.assign(reinterpret_cast<const char*>(answer + 19), nameLength);
        f.address = from.sin_addr;
        if (std::any_of(found.begin(), found.end(),
                        [&](const FoundSession& o) { return o.number == f.number; }))
            continue;
        found.push_back(f);
        DPSESSIONDESC desc{};
        desc.dwSize = sizeof desc;
        desc.guidSession = application->guidSession;
        desc.dwSession = f.number;
        desc.dwMaxPlayers = f.maxPlayers;
        desc.dwCurrentPlayers = f.currentPlayers;
        std::snprintf(desc.szSessionName, sizeof desc.szSessionName, "%s", f.name.c_str());
        DWORD wait = timeOut;
        {
            std::lock_guard<std::mutex> hold(lock_);
            found_ = found;
        }
        go = callback(&desc, context, &wait, 0) != 0;
    }
    close(s);
    {
        std::lock_guard<std::mutex> hold(lock_);
        found_ = found;
    }
    DWORD wait = timeOut;
    callback(nullptr, context, &wait, DPESC_TIMEDOUT);
    return DP_OK;
}

HRESULT DirectPlay::CreatePlayer(DPID* player, const char* shortName, const char*,
                                 HANDLE* receiveEvent) {
    if (!player) return DPERR_INVALIDPARAMS;
    std::unique_lock<std::mutex> hold(lock_);
    if (!open_) return DPERR_NOCONNECTION;
    (void)shortName;
    DPID id = 0;
    if (isHost_) {
        if (players_.size() >= maxPlayers_) return DPERR_CANTCREATEPLAYER;
        id = nextId_++;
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
        const std::uint32_t request = nextRequest_++;
        std::vector<std::uint8_t> hello{kHello};
        PutU32(hello, request);
        PutU32(hello, sessionNumber_);
        hello.insert(hello.end(), application_.bytes, application_.bytes + 16);
        SendPacket(hostPeer_, hello, true);
        enet_host_flush(host_);
        changed_.wait_for(hold, std::chrono::milliseconds(kConnectWaitMs),
                          [&] { return helloReplies_.count(request) || hostLost_; });
        auto it = helloReplies_.find(request);
        if (it == helloReplies_.end())
            return hostLost_ && farewell() != DPERR_NOCONNECTION ? farewell() : DPERR_TIMEOUT;
        const HelloReply reply = it->second;
        helloReplies_.erase(it);
        if (reply.reason == kJoinFull) return DPERR_SESSIONFULL;
        if (reply.reason == kJoinClosed) return DPERR_NONEWPLAYERS;
        if (!reply.id) return DPERR_CANTCREATEPLAYER;
        id = reply.id;
    }
    HANDLE event = win32::CreateEvent(nullptr, 1, 0, nullptr);
    players_.push_back({id, nullptr, event});
    if (!isHost_) MarkJoined(hostPeer_, true);
    WatchForLoss(host_);
    *player = id;
    if (receiveEvent) *receiveEvent = event;
    return DP_OK;
}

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
    inbox_.erase(std::remove_if(inbox_.begin(), inbox_.end(),
                                [&](const Message& m) { return m.to == player; }),
                 inbox_.end());
    return DP_OK;
}

HRESULT DirectPlay::EnableNewPlayers(BOOL enable) {
    std::lock_guard<std::mutex> hold(lock_);
    accepting_ = enable != 0;
    return DP_OK;
}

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
    if (Player* p = FindPlayer(receiver); p && p->event && !more) win32::ResetEvent(p->event);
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
    if (to != 0 && IsLocal(to)) return DP_OK;
    std::vector<std::uint8_t> packet{kData};
    PutU32(packet, from);
    PutU32(packet, to);
    packet.insert(packet.end(), bytes, bytes + size);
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
    return open_ && player != 0 && player == hostPlayer_ && FindPlayer(player) ? 1 : 0;
}

} // namespace

BOOL WaitForReceiveEvent(HANDLE event, DWORD milliseconds) {
    if (!event || event->kind != win32::KernelObject::kEvent) return 0;
    std::unique_lock<std::mutex> hold(event->mutex);
    if (!event->changed.wait_for(hold, std::chrono::milliseconds(milliseconds),
                                 [event] { return event->signalled; }))
        return 0;
    if (!event->manualReset) event->signalled = false;
    return 1;
}

HRESULT EnumerateDirectPlayProviders(EnumProvidersCallback callback, void* context) {
    if (!callback) return DPERR_INVALIDPARAMS;
    GUID local = kLocalNetworkProvider;
    if (!callback(&local, "Local Network (UDP)", 1, 0, context)) return DP_OK;
    GUID address = kAddressProvider;
    callback(&address, "Internet TCP/IP Connection", 1, 0, context);
    return DP_OK;
}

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

// ---- the packet probe

namespace port::dplay {
namespace {

// Connections of one ENet host that never services them: a send to one fails quietly.
struct ProbeConnections {
    ENetHost* host = nullptr;
    ENetPeer* peers[2] = {};

    ProbeConnections() {
        if (!StartEnet()) return;
        host = enet_host_create(nullptr, 2, 2, 0, 0);
        if (!host) return;
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = 9; // never reached: the host is not serviced
        for (ENetPeer*& peer : peers) peer = enet_host_connect(host, &address, 2, 0);
    }
};

ENetPeer* ProbePeer(int from) {
    static ProbeConnections connections;
    return connections.peers[from == 1 ? 1 : 0];
}

} // namespace

struct PacketProbe::Session {
    DirectPlay play{false};
};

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
        d.nextId_ = 3;
    } else {
        d.hostPeer_ = first;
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
    std::lock_guard<std::mutex> hold(d.lock_);
    if (d.isHost_)
        d.HandleHostPacket(ProbePeer(from), data, size, guaranteed);
    else
        d.HandleJoinerPacket(data, size);
}

int PacketProbe::Drain() {
    DirectPlay& d = session_->play;
    int taken = 0;
    std::uint8_t small[4];
    DWORD size = sizeof small;
    DPID from = 0, to = 0;
    d.Receive(&from, &to, 0, small, &size);
    for (int guard = 0; guard < 4096; ++guard) {
        std::vector<std::uint8_t> buffer(kMaxMessageBytes);
        size = static_cast<DWORD>(buffer.size());
        HRESULT result = d.Receive(&from, &to, 0, buffer.data(), &size);
        if (result == DPERR_BUFFERTOOSMALL) {
            buffer.resize(size);
            result = d.Receive(&from, &to, 0, buffer.data(), &size);
        }
        if (result != DP_OK) break;
        ++taken;
    }
    return taken;
}

std::vector<std::vector<std::uint8_t>> PacketProbe::SamplePackets(bool toHost) {
    std::vector<std::vector<std::uint8_t>> packets;
    const std::uint8_t game[] = {119, 0, 0, 1, 0, 2, 0, 0, 0};
    std::vector<std::uint8_t> data{kData};
    PutU32(data, toHost ? 2 : 1);
    PutU32(data, 0);
    data.insert(data.end(), game, game + sizeof game);
    packets.push_back(data);
    if (toHost) {
        std::vector<std::uint8_t> hello{kHello};
        PutU32(hello, 7);
        packets.push_back(hello);
        std::vector<std::uint8_t> leave{kDelete};
        PutU32(leave, 2);
        packets.push_back(leave);
    } else {
        std::vector<std::uint8_t> reply{kHelloReply};
        PutU32(reply, 7);
        PutU32(reply, 3);
        PutU32(reply, 2);
        PutU32(reply, 1);
        PutU32(reply, 2);
        PutU32(reply, 1);
        packets.push_back(reply);
        std::vector<std::uint8_t> added{kAdd};
        PutU32(added, 4);
        packets.push_back(added);
        std::vector<std::uint8_t> gone{kDelete};
        PutU32(gone, 4);
        packets.push_back(gone);
    }
    return packets;
}

} // namespace port::dplay
