// The network message decoder: any bytes decode or are refused with a reason; a decoded
// message encodes to its kind's size and decodes again.
#include "fuzzSupport.h"
#include "platform/network/netMessages.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    NetMessage message;
    const char* why = nullptr;
    if (NetDecodeMessage(data, size, &message, &why)) {
        uint8_t out[kNetLargestMessage];
        const int written = NetEncodeMessage(message, out);
        if (written != NetMessageSize(message.kind)) std::abort();
        NetMessage again;
        if (!NetDecodeMessage(out, size_t(written), &again, &why)) std::abort();
    } else if (!why) {
        std::abort(); // a refusal always says why
    }
    if (size >= 72) {
        NetFrameRecord frame;
        NetDecodeFrame(data, &frame);
        uint8_t out[72];
        NetEncodeFrame(frame, out);
    }
    return 0;
}
