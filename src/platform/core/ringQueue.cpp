/*
 * Keeps a first-in, first-out queue of 32-bit words in one fixed buffer: insertion advances write,
 * removal advances read, and both wrap to 0 at size. Equal indices mean empty, which is why a full
 * ring must keep a slot unused. CopyIn and CopyOut move byte blocks through ForEachRun, which
 * splits them at the buffer's end; they change no index, so their callers check the room and
 * advance. Save writes the indices and the queued words, and Load puts the words back at the same
 * positions.
 */
#include "platform/core/ringQueue.h"

#include "platform/core/gameAssert.h"
#include "platform/core/stream.h"
#include "platform/shell/main.h"

#include <algorithm>
#include <bit>
#include <cstring>

// Byte blocks and the stream form copy the words' memory as it is.
static_assert(std::endian::native == std::endian::little, "the stream form is little-endian");

namespace {

uint32_t WordsFor(int32_t bytes) {
    // Widening to 64 bits keeps the + 3 from overflowing near the largest int32_t. Example: 5
    // bytes take 2 words.
    return bytes > 0 ? static_cast<uint32_t>((static_cast<int64_t>(bytes) + 3) / 4) : 0;
}

// Calls visit(byte offset in the buffer, bytes done, run length) for each run of a block of
// bytes that starts at a word index, split where the buffer wraps.
template <typename Visit>
void ForEachRun(uint32_t start, int32_t sizeWords, uint64_t bytes, Visit visit) {
    const uint64_t total = static_cast<uint64_t>(sizeWords) * 4;
    uint64_t at = static_cast<uint64_t>(start % static_cast<uint32_t>(sizeWords)) * 4;
    // The first run may start mid-buffer; later runs start at offset 0. Example: 12 bytes from
    // word 3 of a 5-word buffer give at = 12 and total = 20, so 8 bytes go at offset 12 and the
    // last 4 at offset 0.
    for (uint64_t done = 0; done < bytes; at = 0) {
        uint64_t run = std::min(bytes - done, total - at);
        visit(at, done, run);
        done += run;
    }
}

} // namespace

// size is declared before buffer, so it is already set when the allocation uses it. A capacity of
// 0 or less gives a single slot: such a queue is always empty and refuses every push.
RingQueue::RingQueue(int32_t capacity)
    : size(capacity > 0 ? capacity + 1 : 1), buffer(new uint32_t[size]()) {}

RingQueue::~RingQueue() {
    delete[] buffer;
}

int32_t RingQueue::Count() const {
    int64_t count = static_cast<int64_t>(write) - static_cast<int64_t>(read);
    // A negative difference means the queued words wrap: with size 5, read 4 and write 1 the
    // result is -3 + 5 = 2.
    return static_cast<int32_t>(count < 0 ? count + size : count);
}

int32_t RingQueue::FreeCount() const {
    return size - Count() - 1;
}

int RingQueue::Push(uint32_t word) {
    uint32_t next = write + 1 == static_cast<uint32_t>(size) ? 0 : write + 1;
    // Storing here would make write equal to read, and a full ring would then look empty.
    if (next == read) return 0;
    buffer[write] = word;
    write = next;
    return 1;
}

uint32_t RingQueue::Pop() {
    // A queued 0 gives the same result as an empty queue; Count tells them apart.
    if (read == write) return 0;
    uint32_t word = buffer[read];
    read = read + 1 == static_cast<uint32_t>(size) ? 0 : read + 1;
    return word;
}

uint32_t RingQueue::IndexAt(uint32_t offset) const {
    // Offsets may come from replay data: wrap as often as needed, never leave the buffer.
    return static_cast<uint32_t>((static_cast<uint64_t>(read) + offset) %
                                 static_cast<uint64_t>(size));
}

uint32_t RingQueue::PeekAt(uint32_t offset) const {
    return buffer[IndexAt(offset)];
}

uint32_t RingQueue::ReplaceAt(uint32_t offset, uint32_t word) {
    uint32_t& slot = buffer[IndexAt(offset)];
    uint32_t old = slot;
    slot = word;
    return old;
}

void RingQueue::CopyOut(uint32_t start, uint8_t* block, uint64_t bytes) const {
    const auto* memory = reinterpret_cast<const uint8_t*>(buffer);
    ForEachRun(start, size, bytes, [&](uint64_t at, uint64_t done, uint64_t run) {
        std::memcpy(block + done, memory + at, run);
    });
}

void RingQueue::CopyIn(uint32_t start, const uint8_t* block, uint64_t bytes) {
    auto* memory = reinterpret_cast<uint8_t*>(buffer);
    ForEachRun(start, size, bytes, [&](uint64_t at, uint64_t done, uint64_t run) {
        std::memcpy(memory + at, block + done, run);
    });
}

int RingQueue::PushBytes(const void* block, int32_t bytes) {
    uint32_t words = WordsFor(bytes);
    if (static_cast<uint32_t>(FreeCount()) < words) return 0;
    // A zero or negative size succeeds without change, even on a full queue. Without this return a
    // negative size would turn into a huge unsigned length in CopyIn.
    if (words == 0) return 1;
    CopyIn(write, static_cast<const uint8_t*>(block), static_cast<uint64_t>(bytes));
    // A partial last word still advances by a whole one, so the next block starts on a word
    // boundary.
    write = (write + words) % static_cast<uint32_t>(size);
    return 1;
}

void RingQueue::PopBytes(void* block, int32_t bytes) {
    uint32_t words = WordsFor(bytes);
    // All or nothing: with too few words queued, neither the block nor the read index changes.
    if (static_cast<uint32_t>(Count()) < words || words == 0) return;
    CopyOut(read, static_cast<uint8_t*>(block), static_cast<uint64_t>(bytes));
    read = (read + words) % static_cast<uint32_t>(size);
}

void RingQueue::ReadBytesAt(uint32_t offset, void* block, int32_t bytes) const {
    // Indices stay as they are and Count is not consulted, so the caller must know that the range
    // holds useful words.
    if (bytes > 0)
        CopyOut(IndexAt(offset), static_cast<uint8_t*>(block), static_cast<uint64_t>(bytes));
}

void RingQueue::WriteBytesAt(uint32_t offset, const void* block, int32_t bytes) {
    if (bytes > 0)
        CopyIn(IndexAt(offset), static_cast<const uint8_t*>(block), static_cast<uint64_t>(bytes));
}

void RingQueue::CopyFrom(const RingQueue* other) {
    if (!other || other == this) return;
    GAME_ASSERT(other->size == size);
    if (other->size != size) return;
    read = other->read;
    write = other->write;
    // The free slots are copied too, so PeekAt beyond Count gives the same words in both queues.
    std::memcpy(buffer, other->buffer, sizeof(uint32_t) * static_cast<size_t>(size));
}

int RingQueue::Save(Stream* stream) const {
    if (!stream) return 0;
    int ok = Stream::WriteInt32(stream, &read) == 4;
    ok = (Stream::WriteInt32(stream, &write) == 4) && ok;
    auto writeRun = [&](uint32_t from, uint32_t to) {
        // The indices are unsigned word positions; an empty run gives 0 bytes and is skipped. A
        // failed run clears ok but does not stop the next one.
        int32_t bytes = static_cast<int32_t>((to - from) * 4);
        if (bytes > 0 && stream->Write(buffer + from, bytes) != bytes) ok = 0;
    };
    // Example with size 5, read 4 and write 1: slot 4 is written first, then slot 0, which keeps
    // the oldest word first.
    if (write >= read) {
        writeRun(read, write);
    } else {
        writeRun(read, static_cast<uint32_t>(size));
        writeRun(0, write);
    }
    return ok;
}

int RingQueue::Load(Stream* stream) {
    // The indices go into locals first, so unchecked values from the stream never reach the
    // members.
    uint32_t head = 0;
    uint32_t tail = 0;
    bool headOk = Stream::ReadInt32(stream, &head) == 4;
    if (!headOk || head >= static_cast<uint32_t>(size))
        ReportError(0, "Internal error", "Replay file error: Head not read!\n");
    bool tailOk = Stream::ReadInt32(stream, &tail) == 4;
    if (!tailOk || tail >= static_cast<uint32_t>(size))
        ReportError(0, "Internal error", "Replay file error: Tail not read!\n");
    if (!headOk || !tailOk || head >= static_cast<uint32_t>(size) ||
        tail >= static_cast<uint32_t>(size)) {
        read = write = 0;
        return 0;
    }
    read = head;
    // The queue starts empty at head, and write moves only as words arrive, so a short stream
    // never exposes slots that were not loaded.
    write = head;
    // Reads one run of words into buffer[from..to); a short run keeps the whole words it got.
    auto readRun = [&](uint32_t from, uint32_t to) {
        int32_t bytes = static_cast<int32_t>((to - from) * 4);
        if (bytes == 0) return true;
        int32_t got = stream->Read(buffer + from, bytes);
        if (got < 0) got = 0;
        // The modulo turns a run that ends exactly at size into index 0, where the second run
        // starts.
        write = (from + static_cast<uint32_t>(got) / 4) % static_cast<uint32_t>(size);
        if (got == bytes) return true;
        ReportError(0, "Internal error", "Replay file error: Buff data not read! Only got %d\n",
                    got);
        return false;
    };
    if (tail >= head) return readRun(head, tail) ? 1 : 0;
    // A short first run skips the second, because words placed at 0 would follow a gap.
    return readRun(head, static_cast<uint32_t>(size)) && readRun(0, tail) ? 1 : 0;
}
