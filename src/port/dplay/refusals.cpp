// The refusal log of the network-play stand-in: packets refused at the door are counted, and
// logged per machine and reason at most once a second.
#include "port/dplay/dplayInternal.h"

#include <cstdio>
#include <cstring>

namespace port::dplay {

std::atomic<int> gLiveObjects{0};
std::atomic<int> gRefusedPackets{0};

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

namespace {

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

} // namespace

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

} // namespace port::dplay
