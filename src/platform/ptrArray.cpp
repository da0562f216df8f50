/*
 * Keeps a fixed-capacity array of pointers it does not own, and stores it in a stream as a count
 * followed by one 32-bit word per item. Entries 0 to count - 1 are in use and stay contiguous; the
 * capacity never grows. Read builds a new array, which the caller must delete.
 */
#include "platform/ptrArray.h"

#include "platform/main.h"
#include "platform/stream.h"

#include <cstring>
#include <new>
#include <vector>

PtrArray::PtrArray(int32_t capacity) : capacity(capacity > 0 ? capacity : 0) {
    // A failed allocation gives null instead of throwing; the capacity then drops to 0, so
    // additions are ignored.
    if (this->capacity > 0) items = new (std::nothrow) void*[this->capacity]();
    if (!items) this->capacity = 0;
}

PtrArray::~PtrArray() { delete[] items; }

void PtrArray::Append(void* item) {
    // An item that does not fit is dropped without a sign to the caller.
    if (items && count < capacity) items[count++] = item;
}

void PtrArray::InsertAt(void* item, int32_t index) {
    // An index equal to count is allowed and appends.
    if (!items || index < 0 || index > count || count >= capacity) return;
    std::memmove(items + index + 1, items + index, sizeof(void*) * (count - index));
    items[index] = item;
    ++count;
}

void PtrArray::Remove(void* item) {
    for (int32_t i = 0; i < count; ++i) {
        if (items[i] != item) continue;
        std::memmove(items + i, items + i + 1, sizeof(void*) * (count - i - 1));
        // Removes the first match only and clears the slot freed at the end.
        items[--count] = nullptr;
        return;
    }
}

int PtrArray::IndexOf(const void* item) const {
    if (!items) return -1;
    // Searches from the end, so a duplicate yields its highest index.
    for (int32_t i = count - 1; i >= 0; --i)
        if (items[i] == item) return i;
    return -1;
}

int PtrArray::Write(Stream* stream) const {
    int ok = Stream::WriteInt32(stream, &count) == 4;
    if (count <= 0) return ok;
    std::vector<uint8_t> bytes(4 * static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        // A real pointer does not fit a 32-bit word; only handles may be written.
        GAME_ASSERT(reinterpret_cast<uintptr_t>(items[i]) <= 0xFFFFFFFFu);
        EncodeWord32(ToWord(items[i]), bytes.data() + 4 * i);
    }
    return ok && stream->Write(bytes.data(), static_cast<int32_t>(bytes.size())) ==
                     static_cast<int32_t>(bytes.size());
}

PtrArray* PtrArray::Read(Stream* stream) {
    int32_t stored = 0;
    int32_t got = Stream::ReadInt32(stream, &stored);
    // Checked before allocating, so a damaged count cannot ask for a huge array.
    if (got != 4 || stored < 0 || stored > kMaxStoredCount) {
        ReportError(0, "Internal error", "Replay file is corrupt. %x\n",
                    got != 4 ? static_cast<unsigned>(got) : static_cast<unsigned>(stored));
        return new PtrArray(0);
    }
    auto* array = new PtrArray(stored);
    if (stored == 0 || !array->items) return array;
    std::vector<uint8_t> bytes(4 * static_cast<size_t>(stored));
    int32_t bytesGot = stream->Read(bytes.data(), static_cast<int32_t>(bytes.size()));
    if (bytesGot < 0) bytesGot = 0;
    // A short read keeps the whole words only: 10 bytes of an expected 16 give 2 items, and the
    // byte count is reported.
    int32_t whole = bytesGot / 4;
    for (int32_t i = 0; i < whole; ++i) array->items[i] = ToItem(DecodeWord32(bytes.data() + 4 * i));
    array->count = whole;
    if (whole != stored)
        ReportError(0, "Internal error", "Replay file is corrupt. %x\n",
                    static_cast<unsigned>(bytesGot));
    return array;
}
