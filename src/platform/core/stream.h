// Data streams: bytes with readers and writers for the game's file encoding (little-endian
// 32-bit integers, reals as signed 16.16 fixed point). Level and replay files go through them.
#pragma once

#include <cstdint>
#include <cstdio>

struct Vec2;
struct Vec3;

class Stream {
public:
    virtual ~Stream();
    virtual std::FILE* GetHandle(); // null for streams that are not over a file
    virtual int32_t GetLength() = 0;
    virtual int SetLength(int32_t length) = 0;
    virtual int32_t Tell() = 0;
    virtual int Seek(int32_t offset, int origin) = 0; // origins 0 set, 1 current, 2 end
    virtual int32_t GetRemaining();
    virtual int HasMore();
    virtual int32_t Write(const void* buffer, int32_t size) = 0; // bytes written
    virtual int32_t Read(void* buffer, int32_t size) = 0;        // bytes read
    virtual void Flush();

    // Each returns the byte count that the underlying Read or Write returned (4 on success).
    // A short integer read replaces only the low bytes it got; the others keep their value.
    static int32_t ReadInt32(Stream* stream, int32_t* value);
    static int32_t ReadInt32(Stream* stream, uint32_t* value);
    static int32_t WriteInt32(Stream* stream, const int32_t* value);
    static int32_t WriteInt32(Stream* stream, const uint32_t* value);

    // Fixed-point reals in one read of 4, 8 or 12 bytes. The outputs are converted even after
    // a short read, with the bytes that did not come taken as zero; the short count is returned.
    static int32_t ReadFixed(Stream* stream, float* value);
    static int32_t ReadFixedPair(Stream* stream, float* values); // two floats
    static int32_t ReadFixedPair(Stream* stream, Vec2* value);
    static int32_t ReadFixedVector(Stream* stream, Vec3* value);
};

// The value of a signed 16.16 fixed-point word.
float FixedToFloat(uint32_t word);

// A Stream over a file that its creator opened and closes: the stream never closes it.
class FileStream : public Stream {
public:
    explicit FileStream(std::FILE* file);
    ~FileStream() override;
    std::FILE* GetHandle() override;
    int32_t GetLength() override;
    int SetLength(int32_t length) override; // not supported: says so on stdout
    int32_t Tell() override;
    int Seek(int32_t offset, int origin) override;
    int32_t Write(const void* buffer, int32_t size) override;
    int32_t Read(void* buffer, int32_t size) override;
    void Flush() override;

private:
    std::FILE* file;
};
