// Shared set-up of the fuzz targets: headless backends, no frame pacing and a private registry
// file, as the test programs have, before the first input runs.
#pragma once

#include "port/byteOrder.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace fuzzsupport {

inline void HeadlessProcess() {
    setenv("VESKER_HEADLESS", "1", 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Unpaced unless asked: every error box of an input would otherwise wait for a 60 Hz frame.
    setenv("VESKER_FRAME_PACING", "0", 0);
    if (!std::getenv("VESKER_REGISTRY")) {
        static const std::string registry = "/tmp/vesker-fuzz-" + std::to_string(getpid()) + ".reg";
        setenv("VESKER_REGISTRY", registry.c_str(), 1);
    }
}

// Reads bounded little-endian values from the front of an input.
struct InputBytes {
    const uint8_t* data;
    size_t size;

    bool Byte(uint8_t* out) {
        if (size == 0) return false;
        *out = *data++;
        --size;
        return true;
    }
    bool U16(uint16_t* out) {
        if (size < 2) return false;
        *out = port::ReadLe16(data);
        data += 2;
        size -= 2;
        return true;
    }
};

} // namespace fuzzsupport
