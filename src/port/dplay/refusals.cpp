// The refusal log of the network-play stand-in: packets refused at the door are counted, and
// logged per machine and reason at most once a second.
#include "port/dplay/dplayInternal.h"

#include "port/refusalTally.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>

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

// A machine by its address; host and port 0 for this one.
struct Machine {
    std::uint32_t host;
    std::uint16_t port;
    bool operator==(const Machine&) const = default;
};

// Refusals are counted per machine and reason: the first is logged at once, later ones in one
// line at most once a second, so that a machine that floods cannot flood the log as well.
using Tally = RefusalTally<Machine, std::chrono::steady_clock::time_point>;
std::mutex gRefusalLock;
Tally gRefusals(std::chrono::seconds(1), 128);

std::string MachineName(const Machine& machine) {
    if (!machine.host && !machine.port) return "this machine";
    char text[32];
    const unsigned char* b = reinterpret_cast<const unsigned char*>(&machine.host);
    std::snprintf(text, sizeof text, "%u.%u.%u.%u:%u", b[0], b[1], b[2], b[3],
                  unsigned(machine.port));
    return text;
}

void ReportRefusals(const Tally::Pending& c, std::chrono::steady_clock::time_point now) {
    std::fprintf(stderr, "dplay: refused %d more from %s in %.1f s: %s\n", int(c.unreported),
                 MachineName(c.source).c_str(),
                 std::chrono::duration<double>(now - c.lastReport).count(), c.why);
}

} // namespace

// Logs one refusal (the text already says what was refused) through the tally.
void NoteRefusal(const ENetPeer* peer, const char* why) {
    const Machine machine{peer ? peer->address.host : 0u,
                          std::uint16_t(peer ? peer->address.port : 0)};
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> hold(gRefusalLock);
    if (gRefusals.Note(machine, why, now, ReportRefusals))
        std::fprintf(stderr, "dplay: refused %s from %s (%d refused so far)\n", why,
                     MachineName(machine).c_str(), gRefusedPackets.load());
}

// A packet that breaks the rules between stand-ins is dropped at the door and counted.
void Refuse(const ENetPeer* peer, const char* why) {
    ++gRefusedPackets;
    NoteRefusal(peer, why);
}

} // namespace port::dplay
