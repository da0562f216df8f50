/*
 * Stores pointers in a block allocated once by the constructor; changes keep items 0..count-1
 * contiguous. Write and Read carry the array through a stream as a count and then little-endian
 * 32-bit words, moved in chunks through a stack buffer. Read sizes a new array to the stored count
 * and raises count as words arrive, so a stream that ends early leaves a shorter but consistent
 * array.
 */
#include "platform/core/ptrArray.h"

#include "platform/core/gameAssert.h"
#include "platform/core/stream.h"
#include "platform/shell/main.h"
#include "port/byteOrder.h"

#include <algorithm>
#include <cstring>
#include <new>

PtrArray::PtrArray(int32_t capacity) : capacity(capacity > 0 ? capacity : 0) {
    if (this->capacity > 0) items = new (std::nothrow) void*[this->capacity]();
    // A failed allocation ends as capacity 0 with null items, the same state as an array made
    // without room.
    if (!items) this->capacity = 0;
}

PtrArray::~PtrArray() {
    delete[] items;
}

void PtrArray::Append(void* item) {
    if (items && count < capacity) items[count++] = item;
}

void PtrArray::InsertAt(void* item, int32_t index) {
    // An index equal to count is an append: the move below then covers zero bytes.
    if (!items || index < 0 || index > count || count >= capacity) return;
    std::memmove(items + index + 1, items + index, sizeof(void*) * (count - index));
    items[index] = item;
    ++count;
}

void PtrArray::Remove(void* item) {
    for (int32_t i = 0; i < count; ++i) {
        if (items[i] != item) continue;
        // Removing B from A B C moves one pointer down, then clears the vacated slot 2.
        std::memmove(items + i, items + i + 1, sizeof(void*) * (count - i - 1));
        items[--count] = nullptr;
        return;
    }
}

int PtrArray::IndexOf(const void* item) const {
    if (!items) return -1;
    // Searching from the end means that, with duplicates, this finds a different entry from the
    // one Remove takes.
    for (int32_t i = count - 1; i >= 0; --i)
        if (items[i] == item) return i;
    return -1;
}

namespace {

constexpr int32_t kChunkWords = 256; // words moved per stream call; the arrays never grow

} // namespace

int PtrArray::Write(Stream* stream) const {
    if (!stream) return 0;
    int ok = Stream::WriteInt32(stream, &count) == 4;
    uint8_t chunk[4 * kChunkWords];
    for (int32_t first = 0; first < count; first += kChunkWords) {
        int32_t words = std::min(kChunkWords, count - first);
        for (int32_t i = 0; i < words; ++i) {
            // A real pointer does not fit a 32-bit word; only handles may be written.
            GAME_ASSERT(reinterpret_cast<uintptr_t>(items[first + i]) <= 0xFFFFFFFFu);
            port::WriteLe32(chunk + 4 * i, ToWord(items[first + i]));
        }
        // A failed chunk only clears the result; the later chunks are still written.
        if (stream->Write(chunk, 4 * words) != 4 * words) ok = 0;
    }
    return ok;
}

PtrArray* PtrArray::Read(Stream* stream) {
    int32_t stored = 0;
    int32_t got = Stream::ReadInt32(stream, &stored);
    // The limit is checked before the allocation, so a corrupt count cannot request a huge block.
    if (got != 4 || stored < 0 || stored > kMaxStoredCount) {
        ReportError(0, "Internal error", "Replay file is corrupt. %x\n",
                    got != 4 ? static_cast<unsigned>(got) : static_cast<unsigned>(stored));
        return new PtrArray(0);
    }
    auto* array = new PtrArray(stored);
    if (!array->items) return array;
    uint8_t chunk[4 * kChunkWords];
    int32_t bytesGot = 0;
    while (array->count < stored) {
        int32_t words = std::min(kChunkWords, stored - array->count);
        int32_t chunkGot = std::max(stream->Read(chunk, 4 * words), 0);
        bytesGot += chunkGot;
        // The division drops a partial word: 10 bytes give 2 items.
        for (int32_t i = 0; i < chunkGot / 4; ++i)
            array->items[array->count++] = ToItem(port::ReadLe32(chunk + 4 * i));
        if (chunkGot != 4 * words) {
            // Only the whole items that came are kept.
            ReportError(0, "Internal error", "Replay file is corrupt. %x\n",
                        static_cast<unsigned>(bytesGot));
            break;
        }
    }
    return array;
}
