// Twnew, the game's unit of memory: operator new and delete over the allocator kit, the
// size-class and pooled-class pools, and the out-of-memory end.
#include "platform/core/twnew.h"

#include "platform/shell/main.h"
#include "port/heap/heap.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>

using port::heap::Pool;

namespace {

constexpr std::size_t kDefaultPageSize = 32768;
constexpr std::size_t kDefaultPoolBytes = 614400;
constexpr std::size_t kMaxPooledClassSize = 65536;

constexpr std::size_t kSizeClassBytes[kSizeClassCount] = {
    4, 8, 12, 16, 20, 24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256};

// Further preallocation (and floor) of the busiest size classes.
constexpr struct {
    int index;
    std::size_t bytes;
} kClassPreallocation[] = {{2, 94208},  {3, 438272}, {5, 835584},
                           {12, 57344}, {14, 12288}, {16, 57344}};

constexpr int kPooledClassPages[kPooledClassCount] = {10, 6, 2, 5, 2, 2, 3, 2};

// All of this is constant-initialised, so static initialisers in other files may
// allocate and register sizes before this file's own initialisation has run.
std::atomic<Pool*> gDefaultPool{nullptr};
std::atomic<Pool*> gSizeClassPools[kSizeClassCount] = {};
std::atomic<Pool*> gPooledClassPools[kPooledClassCount] = {};
std::atomic<std::size_t> gPooledSizes[kPooledClassCount][kMaxPooledSizes] = {};
std::atomic<int> gPooledSizeCount[kPooledClassCount] = {};
std::atomic<bool> gMemoryStarted{false};
std::atomic<bool> gReportingOutOfMemory{false};
// Serialises registration against the making of the exact-size pools.
std::mutex gRegistrationLock;

// The pool of every small request size, found in one look: the registered pooled class of
// that exact size, else its size class, else the default pool. Null before the pools exist.
constexpr std::size_t kSizeTableEntries = 4097;
std::atomic<Pool*> gSizeTable[kSizeTableEntries] = {};

std::size_t LargestPooledSize(int kind) {
    std::size_t largest = 0;
    int count = gPooledSizeCount[kind].load();
    for (int i = 0; i < count; ++i) {
        std::size_t size = gPooledSizes[kind][i].load();
        if (size > largest) largest = size;
    }
    return largest;
}

// Makes (or remakes, larger) the pool of one pooled class; gRegistrationLock is held.
void MakePooledClassPool(int kind) {
    std::size_t largest = LargestPooledSize(kind);
    if (largest == 0) return;
    Pool* current = gPooledClassPools[kind].load();
    if (current && port::heap::FixedBlockSize(current) >= largest) return;
    if (Pool* pool = CreateFixedPool(largest, kPooledClassPages[kind]))
        gPooledClassPools[kind].store(pool);
}

// The exact-size pool that serves this size, if any.
Pool* FindPooledClassPool(std::size_t size) {
    for (int kind = 0; kind < kPooledClassCount; ++kind) {
        int count = gPooledSizeCount[kind].load();
        for (int i = 0; i < count; ++i) {
            if (gPooledSizes[kind][i].load() != size) continue;
            Pool* pool = gPooledClassPools[kind].load();
            if (pool && size <= port::heap::FixedBlockSize(pool)) return pool;
        }
    }
    return nullptr;
}

// Fills the size table from the pools made so far; gRegistrationLock is held.
void RebuildSizeTable() {
    for (std::size_t size = 0; size < kSizeTableEntries; ++size) {
        Pool* pool = FindPooledClassPool(size);
        if (!pool) {
            int index = SizeClassIndex(size);
            pool = index >= 0 ? gSizeClassPools[index].load() : gDefaultPool.load();
        }
        gSizeTable[size].store(pool, std::memory_order_relaxed);
    }
}

[[noreturn]] void OutOfMemory() {
    // The box itself may need memory; a failure while it is up (on this or any other
    // thread) ends the program at once, with the same exit code.
    if (gReportingOutOfMemory.exchange(true)) {
        std::fputs("Out of memory!\n", stderr);
        std::_Exit(-1);
    }
    port::heap::ReleaseReserve();
    ReportError(0, "Internal error", "Out of memory!\n");
    FatalErrorExit("Twnew");
}

inline void* AllocateBlock(std::size_t size) {
    if (size < kSizeTableEntries) {
        if (Pool* pool = gSizeTable[size].load(std::memory_order_relaxed)) {
            if (void* block = port::heap::AllocSized(pool, size)) return block;
        }
    }
    if (Pool* pool = FindPooledClassPool(size)) {
        if (void* block = port::heap::AllocFixed(pool)) return block;
        return port::heap::Alloc(size);
    }
    std::size_t rounded = size;
    if (int index = SizeClassIndex(size); index >= 0) {
        rounded = kSizeClassBytes[index];
        if (Pool* pool = gSizeClassPools[index].load()) {
            if (void* block = port::heap::AllocFixed(pool)) return block;
        }
    } else if (Pool* pool = gDefaultPool.load()) {
        if (void* block = port::heap::AllocSized(pool, size)) return block;
    }
    return port::heap::Alloc(rounded);
}

void* AllocateOrDie(std::size_t size) {
    if (void* block = AllocateBlock(size)) return block;
    OutOfMemory();
}

} // namespace

int SizeClassIndex(std::size_t size) {
    if (size == 0) size = 1;
    if (size <= 32) return static_cast<int>((size + 3) / 4) - 1;
    if (size <= 64) return 8 + static_cast<int>((size - 33) / 8);
    if (size <= 128) return 12 + static_cast<int>((size - 65) / 16);
    if (size <= 256) return 16 + static_cast<int>((size - 129) / 32);
    return -1;
}

std::size_t SizeClassBytes(int index) {
    return index >= 0 && index < kSizeClassCount ? kSizeClassBytes[index] : 0;
}

Pool* GetSizeClassPool(int index) {
    return index >= 0 && index < kSizeClassCount ? gSizeClassPools[index].load() : nullptr;
}

Pool* GetPooledClassPool(PooledClass kind) {
    return kind >= 0 && kind < kPooledClassCount ? gPooledClassPools[kind].load() : nullptr;
}

bool RegisterPooledClassSize(PooledClass kind, std::size_t size) {
    if (kind < 0 || kind >= kPooledClassCount || size == 0 || size > kMaxPooledClassSize)
        return false;
    std::lock_guard<std::mutex> hold(gRegistrationLock);
    int count = gPooledSizeCount[kind].load();
    bool known = false;
    for (int i = 0; i < count; ++i) known |= gPooledSizes[kind][i].load() == size;
    if (!known) {
        if (count == kMaxPooledSizes) return false;
        // The size is in place before the count that makes readers look at it.
        gPooledSizes[kind][count].store(size);
        gPooledSizeCount[kind].store(count + 1);
    }
    if (gMemoryStarted.load()) {
        MakePooledClassPool(kind);
        RebuildSizeTable();
    }
    return true;
}

void InitMemory() {
    static std::atomic<bool> called{false};
    if (called.exchange(true)) return;
    Pool* pool = port::heap::Startup();
    if (pool) {
        port::heap::SetPageSize(pool, kDefaultPageSize);
        port::heap::PreAllocate(pool, kDefaultPoolBytes);
        port::heap::SetFloor(pool, kDefaultPoolBytes);
        port::heap::SetSpareCount(pool, 0);
        gDefaultPool.store(pool);
    }
    CreateAllocatorPools();
}

void CreateAllocatorPools() {
    if (gMemoryStarted.load()) return;
    for (int i = 0; i < kSizeClassCount; ++i) {
        if (!gSizeClassPools[i].load())
            gSizeClassPools[i].store(CreateFixedPool(kSizeClassBytes[i], 1));
    }
    for (const auto& extra : kClassPreallocation) {
        Pool* pool = gSizeClassPools[extra.index].load();
        port::heap::PreAllocate(pool, extra.bytes);
        port::heap::SetFloor(pool, extra.bytes);
    }
    std::lock_guard<std::mutex> hold(gRegistrationLock);
    for (int kind = 0; kind < kPooledClassCount; ++kind) MakePooledClassPool(kind);
    RebuildSizeTable();
    gMemoryStarted.store(true);
}

Pool* CreateFixedPool(std::size_t blockSize, int pages) {
    if (blockSize == 0 || blockSize > kMaxPooledClassSize * 16 || pages < 0) return nullptr;
    Pool* pool = port::heap::CreatePool();
    if (!pool) return nullptr;
    std::size_t pageSize = (blockSize * 8 + 4095) / 4096 * 4096;
    std::size_t preallocate = static_cast<std::size_t>(pages) * 4096;
    if (!port::heap::SetPageSize(pool, pageSize) || !port::heap::SetFixedBlockSize(pool, blockSize))
        return nullptr;
    port::heap::SetSpareCount(pool, 0);
    port::heap::PreAllocate(pool, preallocate);
    port::heap::SetFloor(pool, preallocate);
    return pool;
}

void ShrinkMemoryPools() {
    for (Pool* pool = port::heap::NextPool(nullptr); pool; pool = port::heap::NextPool(pool))
        port::heap::ShrinkPool(pool);
}

void ShutdownMemory() {}

// --- the replaceable global allocation operators

void* operator new(std::size_t size) {
    return AllocateOrDie(size);
}
void* operator new[](std::size_t size) {
    return AllocateOrDie(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return AllocateBlock(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return AllocateBlock(size);
}
void operator delete(void* block) noexcept {
    port::heap::Free(block);
}
void operator delete[](void* block) noexcept {
    port::heap::Free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    port::heap::Free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    port::heap::Free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    port::heap::Free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    port::heap::Free(block);
}
