// A table of 32-bit handles for objects named in replay words: a handle names an object
// without its address and resolves to null once the object is forgotten, even when its slot
// went to a newer object. Handles are given in the order objects are first named.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class HandleTable {
public:
    // 0 for null or a full table; an object named for the first time gets the next free slot.
    uint32_t HandleOf(const void* object);
    // Null for 0, a stale handle or a word that names no slot.
    void* Resolve(uint32_t handle) const;
    // The object is going away: its handle stops resolving.
    void Forget(const void* object);

private:
    struct Slot {
        const void* object = nullptr;
        uint32_t generation = 1;
    };
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_; // reused oldest first
    std::size_t freeHead_ = 0;
    std::unordered_map<const void*, uint32_t> handles_;
};
