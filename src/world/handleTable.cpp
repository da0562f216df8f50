/*
 * Gives objects handles made of a slot number and a generation. HandleOf assigns a slot on first
 * use and remembers it in the map, Forget raises the slot's generation and queues it for reuse,
 * and Resolve rejects a handle whose generation no longer matches.
 */
#include "world/handleTable.h"

namespace {

// Low 20 bits: slot index + 1; high 12 bits: the slot's generation (never 0).
constexpr uint32_t kSlotBits = 20;
constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1u;
constexpr uint32_t kGenerationMask = 0xFFFu;

} // namespace

uint32_t HandleTable::HandleOf(const void* object) {
    if (!object) return 0;
    auto found = handles_.find(object);
    if (found != handles_.end()) return found->second;
    uint32_t index;
    if (freeHead_ < free_.size()) {
        index = free_[freeHead_++];
        if (freeHead_ == free_.size()) {
            free_.clear();
            freeHead_ = 0;
        }
    } else {
        // The index + 1 must fit in 20 bits, so 1048575 slots is the limit.
        if (slots_.size() >= kSlotMask) return 0;
        index = uint32_t(slots_.size());
        slots_.emplace_back();
    }
    Slot& slot = slots_[index];
    slot.object = object;
    // Slot 0 in generation 1 gives 0x00100001.
    const uint32_t handle = (slot.generation << kSlotBits) | (index + 1u);
    handles_.emplace(object, handle);
    return handle;
}

void* HandleTable::Resolve(uint32_t handle) const {
    const uint32_t slotField = handle & kSlotMask;
    if (slotField == 0 || slotField > slots_.size()) return nullptr;
    const Slot& slot = slots_[slotField - 1u];
    if (slot.generation != (handle >> kSlotBits)) return nullptr;
    return const_cast<void*>(slot.object);
}

void HandleTable::Forget(const void* object) {
    auto found = handles_.find(object);
    if (found == handles_.end()) return;
    const uint32_t index = (found->second & kSlotMask) - 1u;
    handles_.erase(found);
    Slot& slot = slots_[index];
    slot.object = nullptr;
    slot.generation = (slot.generation + 1u) & kGenerationMask;
    // After generation 4095 the mask yields 0, which is skipped.
    if (slot.generation == 0) slot.generation = 1;
    free_.push_back(index);
}
