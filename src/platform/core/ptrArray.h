// Pointer array of fixed capacity: items 0..count-1 in insertion order; a full array refuses
// further items quietly.
#pragma once

#include <cstdint>

class Stream;

class PtrArray {
public:
    explicit PtrArray(int32_t capacity);
    ~PtrArray();
    PtrArray(const PtrArray&) = delete;
    PtrArray& operator=(const PtrArray&) = delete;

    void Append(void* item);
    void InsertAt(void* item, int32_t index); // index 0..count; others do nothing
    void Remove(void* item);                  // the first equal item
    int IndexOf(const void* item) const;      // the last equal item, or -1

    // Stream form: count, then count 32-bit item words. Items that reach a file are 32-bit
    // values (handles, numbers) kept in the pointers; see ToItem and ToWord.
    int Write(Stream* stream) const; // 1 when everything was written
    // A new array with capacity = the stored count. A count that is negative or beyond
    // kMaxStoredCount is refused, and a short item block keeps only the whole items that
    // came; both are reported. Never null.
    static PtrArray* Read(Stream* stream);

    static void* ToItem(uint32_t word) {
        return reinterpret_cast<void*>(static_cast<uintptr_t>(word));
    }
    static uint32_t ToWord(const void* item) {
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(item));
    }

    static constexpr int32_t kMaxStoredCount = 0x10000;

    int32_t count = 0;
    int32_t capacity = 0;
    void** items = nullptr;
};
