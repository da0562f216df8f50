// The network stand-in's packet handlers, as a host and as a joiner. Input: one byte (bit 0:
// the hosting session), then packets, each a byte (bit 0: from the second connection, bit 1:
// guaranteed), a 16-bit length and its bytes; every waiting message is then taken.
#include "fuzzSupport.h"
#include "port/dplay/packetProbe.h"

#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::HeadlessProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::InputBytes in{data, size};
    uint8_t mode = 0;
    if (!in.Byte(&mode)) return 0;
    port::dplay::PacketProbe probe((mode & 1) != 0);
    uint8_t flags = 0;
    uint16_t length = 0;
    while (in.Byte(&flags) && in.U16(&length)) {
        size_t n = length < in.size ? length : in.size;
        // A copy of its own, as a received packet is, so that reads past it are caught.
        std::vector<uint8_t> packet(in.data, in.data + n);
        in.data += n;
        in.size -= n;
        probe.Handle(flags & 1, packet.data(), packet.size(), (flags & 2) != 0);
        if (flags & 4) probe.Drain();
    }
    probe.Drain();
    return 0;
}
