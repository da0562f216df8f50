#include "world/objectHandle.h"

#include <vector>

namespace {

// Low 20 bits: slot index + 1; high 12 bits: the slot's generation (never 0).
constexpr uint32_t kSlotBits = 20;
constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1u;
constexpr uint32_t kGenerationMask = 0xFFFu;
constexpr uint32_t kMaxSlots = kSlotMask; // slot + 1 must fit the field
constexpr uint32_t kNoSlot = 0xFFFFFFFFu;

struct Slot {
    GameObject* object = nullptr;
    uint32_t generation = 1;
    uint32_t nextFree = kNoSlot;
};

// Freed slots are reused oldest first, so a handle stays unique for as long as possible;
// the order depends only on the order of creation and deletion, never on addresses.
struct HandleTable {
    std::vector<Slot> slots;
    uint32_t firstFree = kNoSlot;
    uint32_t lastFree = kNoSlot;
    int32_t live = 0;
};

HandleTable& Table() {
    static HandleTable table;
    return table;
}

} // namespace

ObjectHandle RegisterObjectHandle(GameObject* object) {
    HandleTable& table = Table();
    uint32_t index;
    if (table.firstFree != kNoSlot) {
        index = table.firstFree;
        table.firstFree = table.slots[index].nextFree;
        if (table.firstFree == kNoSlot) table.lastFree = kNoSlot;
    } else {
        if (table.slots.size() >= kMaxSlots) return kNullObjectHandle;
        index = static_cast<uint32_t>(table.slots.size());
        table.slots.emplace_back();
    }
    Slot& slot = table.slots[index];
    slot.object = object;
    slot.nextFree = kNoSlot;
    ++table.live;
    return (slot.generation << kSlotBits) | (index + 1u);
}

void ReleaseObjectHandle(ObjectHandle handle) {
    HandleTable& table = Table();
    GameObject* object = ResolveObjectHandle(handle);
    if (!object) return;
    uint32_t index = (handle & kSlotMask) - 1u;
    Slot& slot = table.slots[index];
    slot.object = nullptr;
    slot.generation = (slot.generation + 1u) & kGenerationMask;
    if (slot.generation == 0) slot.generation = 1;
    slot.nextFree = kNoSlot;
    if (table.lastFree == kNoSlot) {
        table.firstFree = index;
    } else {
        table.slots[table.lastFree].nextFree = index;
    }
    table.lastFree = index;
    --table.live;
}

GameObject* ResolveObjectHandle(ObjectHandle handle) {
    const HandleTable& table = Table();
    uint32_t slotField = handle & kSlotMask;
    if (slotField == 0 || slotField > table.slots.size()) return nullptr;
    const Slot& slot = table.slots[slotField - 1u];
    if (slot.generation != (handle >> kSlotBits)) return nullptr;
    return slot.object;
}

int32_t LiveObjectHandleCount() {
    return Table().live;
}
