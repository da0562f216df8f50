#include "world/mixerHandle.h"

#include <unordered_map>
#include <vector>

namespace {

// Low 20 bits: slot index + 1; high 12 bits: the slot's generation (never 0).
constexpr uint32_t kSlotBits = 20;
constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1u;
constexpr uint32_t kGenerationMask = 0xFFFu;

struct Slot {
    AnimationMixer* mixer = nullptr;
    uint32_t generation = 1;
};

struct Table {
    std::vector<Slot> slots;
    std::vector<uint32_t> free; // reused oldest first
    std::size_t freeHead = 0;
    std::unordered_map<const AnimationMixer*, uint32_t> handles;
};

Table& TheTable() {
    static Table table;
    return table;
}

} // namespace

uint32_t AnimationMixerHandle(AnimationMixer* mixer) {
    if (!mixer) return 0;
    Table& table = TheTable();
    auto found = table.handles.find(mixer);
    if (found != table.handles.end()) return found->second;
    uint32_t index;
    if (table.freeHead < table.free.size()) {
        index = table.free[table.freeHead++];
        if (table.freeHead == table.free.size()) {
            table.free.clear();
            table.freeHead = 0;
        }
    } else {
        if (table.slots.size() >= kSlotMask) return 0;
        index = uint32_t(table.slots.size());
        table.slots.emplace_back();
    }
    Slot& slot = table.slots[index];
    slot.mixer = mixer;
    uint32_t handle = (slot.generation << kSlotBits) | (index + 1u);
    table.handles.emplace(mixer, handle);
    return handle;
}

AnimationMixer* ResolveAnimationMixerHandle(uint32_t handle) {
    const Table& table = TheTable();
    uint32_t slotField = handle & kSlotMask;
    if (slotField == 0 || slotField > table.slots.size()) return nullptr;
    const Slot& slot = table.slots[slotField - 1u];
    if (slot.generation != (handle >> kSlotBits)) return nullptr;
    return slot.mixer;
}

void ForgetAnimationMixerHandle(AnimationMixer* mixer) {
    Table& table = TheTable();
    auto found = table.handles.find(mixer);
    if (found == table.handles.end()) return;
    uint32_t index = (found->second & kSlotMask) - 1u;
    table.handles.erase(found);
    Slot& slot = table.slots[index];
    slot.mixer = nullptr;
    slot.generation = (slot.generation + 1u) & kGenerationMask;
    if (slot.generation == 0) slot.generation = 1;
    table.free.push_back(index);
}
