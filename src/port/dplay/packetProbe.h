// The stand-in's packet handlers without a network, for fuzzing: a hosting session (local
// player 1, player 2 joined on connection 0) or a joined one (local player 2, the host's
// player 1 behind connection 0), each over connections that are never serviced, so that
// whatever a handler sends goes nowhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace port::dplay {

class PacketProbe {
public:
    explicit PacketProbe(bool host);
    ~PacketProbe();
    PacketProbe(const PacketProbe&) = delete;
    PacketProbe& operator=(const PacketProbe&) = delete;

    // Runs one packet through the session's handler as if connection `from` (0 or 1) sent it.
    void Handle(int from, const std::uint8_t* data, std::size_t size, bool guaranteed);
    // Takes every waiting message (a too-small buffer first); the number taken.
    int Drain();
    // The players the session knows, and the join replies it holds for its requests.
    std::size_t Players() const;
    std::size_t HeldReplies() const;

    // One packet of each kind the stand-in sends to a host (toHost) or to a joiner.
    static std::vector<std::vector<std::uint8_t>> SamplePackets(bool toHost);

private:
    struct Session;
    Session* session_;
};

} // namespace port::dplay
