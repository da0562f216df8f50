// A Stream over bytes in memory, for feeding containers and readers exact (also broken) input.
#pragma once

#include "platform/core/stream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

class MemoryStream : public Stream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<uint8_t> bytes) : bytes(std::move(bytes)) {}

    int32_t GetLength() override { return static_cast<int32_t>(bytes.size()); }
    // The position stays where it is, so after shrinking it can lie past the end, where Read
    // returns 0. Bytes gained by growing are zero.
    int SetLength(int32_t length) override {
        bytes.resize(static_cast<size_t>(length));
        return 1;
    }
    int32_t Tell() override { return static_cast<int32_t>(position); }
    // Origin 0 counts from the start, 1 from the position, and any other value from the end: with
    // 10 bytes, Seek(-4, 2) goes to 6. A target before the start returns -1 and moves nothing; one
    // past the end is allowed.
    int Seek(int32_t offset, int origin) override {
        int64_t base = origin == 0   ? 0
                       : origin == 1 ? position
                                     : static_cast<int64_t>(bytes.size());
        if (base + offset < 0) return -1;
        position = static_cast<size_t>(base + offset);
        return 0;
    }
    int32_t Write(const void* buffer, int32_t size) override {
        // Cut short as on a full disk: with a limit of 8 and the position at 6, writing 4 bytes
        // stores 2 and returns 2.
        if (position + size > writeLimit)
            size = position < writeLimit ? static_cast<int32_t>(writeLimit - position) : 0;
        // Grows only when the write passes the end; a gap left by seeking beyond it is filled with
        // zeros.
        if (position + size > bytes.size()) bytes.resize(position + size);
        std::memcpy(bytes.data() + position, buffer, static_cast<size_t>(size));
        position += static_cast<size_t>(size);
        return size;
    }
    int32_t Read(void* buffer, int32_t size) override {
        // Near the end the read is short, and at or past it the count is 0 instead of an underflow
        // of the unsigned difference.
        size_t available = position < bytes.size() ? bytes.size() - position : 0;
        size_t count = std::min(available, static_cast<size_t>(size));
        std::memcpy(buffer, bytes.data() + position, count);
        position += count;
        return static_cast<int32_t>(count);
    }

    std::vector<uint8_t> bytes;
    size_t position = 0;
    size_t writeLimit = SIZE_MAX; // a full disk: writes stop here
};

// Little-endian bytes of 32-bit words.
inline std::vector<uint8_t> WordBytes(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> bytes;
    for (uint32_t word : words)
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(word >> (8 * i)));
    return bytes;
}
