// Ring of 32-bit words with word and byte-block access and a stream form; the replay
// recorder's queues. One slot always stays free: a queue made for capacity c holds c words.
#pragma once

#include <cstdint>

class Stream;

class RingQueue {
public:
    explicit RingQueue(int32_t capacity);
    ~RingQueue();
    RingQueue(const RingQueue&) = delete;
    RingQueue& operator=(const RingQueue&) = delete;

    int32_t Count() const;
    int32_t FreeCount() const;
    int Push(uint32_t word); // 0 when full (nothing changes), else 1
    uint32_t Pop();          // the oldest word; 0 when empty

    // The word offset places after the oldest (may reach past Count), without removing it.
    uint32_t PeekAt(uint32_t offset) const;
    uint32_t ReplaceAt(uint32_t offset, uint32_t word); // returns the old word

    // Byte blocks take (bytes + 3) / 4 words; the rest of a last partial word is untouched.
    int PushBytes(const void* block, int32_t bytes); // 0 without room (nothing changes)
    void PopBytes(void* block, int32_t bytes);       // nothing when fewer words are queued
    void ReadBytesAt(uint32_t offset, void* block, int32_t bytes) const;
    void WriteBytesAt(uint32_t offset, const void* block, int32_t bytes);

    // Takes the other queue's indices and whole buffer; both must be the same size.
    void CopyFrom(const RingQueue* other);

    // Stream form: read index, write index, then the queued words oldest first.
    int Save(Stream* stream) const; // 1 when everything was written
    // Loads into a queue of the size that was saved. Short reads and indices beyond the size
    // are reported; bad indices leave the queue empty, a short word block keeps the words
    // that came. 1 when everything was read and valid, else 0.
    int Load(Stream* stream);

    uint32_t read = 0;  // the oldest word
    uint32_t write = 0; // where the next word goes
    int32_t size = 0;   // capacity + 1
    uint32_t* buffer = nullptr;

private:
    uint32_t IndexAt(uint32_t offset) const;
    void CopyOut(uint32_t start, uint8_t* block, uint64_t bytes) const;
    void CopyIn(uint32_t start, const uint8_t* block, uint64_t bytes);
};
