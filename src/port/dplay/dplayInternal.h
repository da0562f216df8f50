// What the parts of the network-play stand-in share: the packets between stand-ins, the
// session object (its session calls, transport and packet handlers live in files of their
// own) and the refusal log.
#pragma once

#include "port/byteOrder.h"
#include "port/dplay/dplay.h"

#include <enet/enet.h>

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace port::dplay {

class PacketProbe;

inline constexpr int kHostSlots = 10; // sessions one machine can host at once (ports base + 2k)
inline constexpr enet_uint8 kGuaranteedChannel = 0;
inline constexpr enet_uint8 kPlainChannel = 1;

// Packets between the stand-ins.
enum PacketKind : std::uint8_t {
    kHello = 1,      // joiner -> host: a player asks for its id
    kHelloReply = 2, // host -> joiner: the id (0: refused) and the players already there
    kData = 3,       // from, to, the game's bytes
    kAdd = 4,        // a player came
    kDelete = 5,     // a player left (or a joiner destroys its own)
};

// Join answers (in the reply to kHello).
inline constexpr std::uint32_t kJoinAccepted = 0;
inline constexpr std::uint32_t kJoinFull = 1;
inline constexpr std::uint32_t kJoinClosed = 2;
inline constexpr std::uint32_t kJoinSecondPlayer = 3;
inline constexpr std::uint32_t kJoinWrongSession = 4;
// Connections a host keeps, and one more through which it tells a connection beyond them
// that the session is full (a transport with no free place would not answer at all).
inline constexpr std::size_t kHostConnections = 16;

extern std::atomic<int> gLiveObjects;
extern std::atomic<int> gRefusedPackets;
// A connection the host is letting go of without a player: a join through it is refused.
extern char gRefusedMark;

// What a join answer refuses, for the log.
const char* JoinRefusalText(std::uint32_t reason);
// Logs one refusal (the text already says what was refused) through the tally.
void NoteRefusal(const ENetPeer* peer, const char* why);
// A packet that breaks the rules between stand-ins is dropped at the door and counted.
void Refuse(const ENetPeer* peer, const char* why);

inline void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    AppendLe32(out, v);
}

inline bool GetU32(const std::uint8_t* data, std::size_t size, std::size_t at, std::uint32_t* v) {
    if (at + 4 > size) return false;
    *v = ReadLe32(data + at);
    return true;
}

// The first port sessions listen on (VESKER_DPLAY_PORT).
std::uint16_t BasePort();
bool StartEnet();
// Marks a connection that completed its join (only those lose datagrams on purpose).
void MarkJoined(ENetPeer* peer, bool joined);
// Starts losing the share of arriving datagrams the drop setting asks for.
void WatchForLoss(ENetHost* host);
// A machine that stops answering is dropped within seconds; on a line that loses datagrams
// on purpose the wait is longer, so that a run of losses is not taken for a machine gone.
void SetPeerTimeout(ENetPeer* peer);
// A machine whose program has ended answers our datagrams with "port unreachable" at once;
// the socket reports those (IP_RECVERR), so such a peer is taken as gone at once instead of
// after the transport's time-out. Errors from elsewhere are ignored.
void ReportClosedPorts(ENetHost* host);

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
    void AnswerJoin(ENetPeer* peer, const std::uint8_t* data, std::size_t size);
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

} // namespace port::dplay
