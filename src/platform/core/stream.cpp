/*
 * Converts 32-bit little-endian integers and 16.16 fixed-point reals to and from a byte stream,
 * and implements that stream over a C FILE. The static helpers check their pointers, then go
 * through ReadWord, WriteWord or ReadFixedWords to the virtual Read or Write, so they work on any
 * Stream subclass. The byte count they return is the caller's only sign of a short transfer.
 * FileStream keeps no position of its own, so it shares the FILE's position with other users of
 * the handle.
 */
#include "platform/core/stream.h"

#include "platform/core/vector.h"
#include "port/byteOrder.h"

#include <climits>
#include <cstring>

namespace {

constexpr float kFixedScale = 1.5258789e-5f; // 1/65536

int32_t ReadWord(Stream* stream, uint32_t* value) {
    if (!stream || !value) return 0;
    uint8_t bytes[4];
    // With 0x11223344 in *value and only the bytes AA BB read, the result is 0x1122BBAA.
    port::WriteLe32(bytes, *value); // bytes a short read does not reach keep the old value
    int32_t got = stream->Read(bytes, 4);
    *value = port::ReadLe32(bytes);
    return got;
}

int32_t WriteWord(Stream* stream, uint32_t value) {
    if (!stream) return 0;
    uint8_t bytes[4];
    port::WriteLe32(bytes, value);
    return stream->Write(bytes, 4);
}

// Reads count fixed-point words in one read; missing bytes count as zero.
int32_t ReadFixedWords(Stream* stream, float* out, int count) {
    // Room for three words, so count must not exceed 3. With a null stream the zeros stay and each
    // output becomes 0.0.
    uint8_t bytes[12] = {};
    int32_t got = stream ? stream->Read(bytes, 4 * count) : 0;
    for (int i = 0; i < count; ++i) out[i] = FixedToFloat(port::ReadLe32(bytes + 4 * i));
    return got;
}

} // namespace

float FixedToFloat(uint32_t word) {
    // The signed cast must come first: 0xFFFF8000 becomes -32768 and then -0.5, not a large
    // positive number.
    return static_cast<float>(static_cast<int32_t>(word)) * kFixedScale;
}

Stream::~Stream() = default;

std::FILE* Stream::GetHandle() {
    return nullptr;
}

int32_t Stream::GetRemaining() {
    // Negative when the position lies past the end; HasMore answers 0 there.
    return GetLength() - Tell();
}

int Stream::HasMore() {
    return GetLength() > Tell() ? 1 : 0;
}

void Stream::Flush() {}

int32_t Stream::ReadInt32(Stream* stream, int32_t* value) {
    if (!value) return 0;
    uint32_t word = static_cast<uint32_t>(*value);
    int32_t got = ReadWord(stream, &word);
    *value = static_cast<int32_t>(word);
    return got;
}

int32_t Stream::ReadInt32(Stream* stream, uint32_t* value) {
    return ReadWord(stream, value);
}

int32_t Stream::WriteInt32(Stream* stream, const int32_t* value) {
    return value ? WriteWord(stream, static_cast<uint32_t>(*value)) : 0;
}

int32_t Stream::WriteInt32(Stream* stream, const uint32_t* value) {
    return value ? WriteWord(stream, *value) : 0;
}

int32_t Stream::ReadFixed(Stream* stream, float* value) {
    if (!value) return 0;
    return ReadFixedWords(stream, value, 1);
}

int32_t Stream::ReadFixedPair(Stream* stream, float* values) {
    if (!values) return 0;
    return ReadFixedWords(stream, values, 2);
}

int32_t Stream::ReadFixedPair(Stream* stream, Vec2* value) {
    if (!value) return 0;
    float xy[2];
    int32_t got = ReadFixedWords(stream, xy, 2);
    *value = {xy[0], xy[1]};
    return got;
}

int32_t Stream::ReadFixedVector(Stream* stream, Vec3* value) {
    if (!value) return 0;
    float xyz[3];
    int32_t got = ReadFixedWords(stream, xyz, 3);
    *value = {xyz[0], xyz[1], xyz[2]};
    return got;
}

FileStream::FileStream(std::FILE* file) : file(file) {}

FileStream::~FileStream() = default;

std::FILE* FileStream::GetHandle() {
    return file;
}

int32_t FileStream::GetLength() {
    if (!file) return 0;
    long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return 0;
    long end = std::ftell(file);
    // Restored before end is checked, so a failed ftell does not leave the file at its end.
    std::fseek(file, here, SEEK_SET);
    if (end < 0) return 0;
    // Matters where long has 64 bits: longer files report INT32_MAX instead of a wrapped value.
    return end > INT32_MAX ? INT32_MAX : static_cast<int32_t>(end);
}

int FileStream::SetLength(int32_t) {
    std::fputs("*** SetLength does not work ***\n", stdout);
    return 0;
}

int32_t FileStream::Tell() {
    if (!file) return 0;
    long here = std::ftell(file);
    if (here < 0) return 0;
    return here > INT32_MAX ? INT32_MAX : static_cast<int32_t>(here);
}

int FileStream::Seek(int32_t offset, int origin) {
    if (!file || origin < 0 || origin > 2) return -1;
    // The C standard does not fix the values of the SEEK_ macros, so the origins are mapped
    // explicitly.
    int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
    return std::fseek(file, offset, whence);
}

int32_t FileStream::Write(const void* buffer, int32_t size) {
    // A negative size must stop here, since the cast to size_t would make it a huge count.
    if (!file || !buffer || size <= 0) return 0;
    return static_cast<int32_t>(std::fwrite(buffer, 1, static_cast<size_t>(size), file));
}

int32_t FileStream::Read(void* buffer, int32_t size) {
    if (!file || !buffer || size <= 0) return 0;
    return static_cast<int32_t>(std::fread(buffer, 1, static_cast<size_t>(size), file));
}

void FileStream::Flush() {
    if (file) std::fflush(file);
}
