// The game's memory: operator new and delete over the allocator kit, and its pools.
//
// operator new serves, in this order: the exact sizes of the pooled classes below from
// their pools, other sizes up to 256 bytes from twenty size-class pools (4..32 in steps
// of 4, 40..64 by 8, 80..128 by 16, 160..256 by 32), larger sizes from the kit's default
// pool and, when a pool is missing or exhausted, the kit's general allocation. It never
// returns null: when even that fails, "Out of memory!" ends the program with exit code -1.
// operator delete takes every block, from any pool, including blocks made during static
// initialisation before InitMemory.
#pragma once

#include <cstddef>

namespace port::heap {
struct Pool;
}

// The eight exact-size pools for the game's most common object classes.
enum PooledClass : int {
    kPoolModelInstance,  // model instance
    kPoolSoundSample,    // sound sample
    kPoolExplosionSmoke, // explosion, smoke
    kPoolArenaPiece,     // wall, bomb dispenser, pillar, spool, gate
    kPoolCableHook,      // cable, hook
    kPoolDebris,         // debris
    kPoolBomb,           // bomb
    kPoolRiderRocket,    // rider, rocket
    kPooledClassCount
};

// Distinct sizes one pool serves at most.
inline constexpr int kMaxPooledSizes = 8;

// Makes allocations of exactly `size` bytes come from the pool `kind`. Each pooled class
// registers its size once from its own source file, e.g.
//     static const PooledClassRegistration kRiderPool(kPoolRiderRocket, sizeof(Rider));
// A pool's block size is the largest size registered for it. Registering before
// InitMemory (static initialisation) or after it are both fine; a size registered later
// that is larger than the pool's blocks gets a new pool of the larger block size (blocks
// of the old pool are still freed correctly). Returns false for size 0, a size above
// 65536, an unknown kind or a pool that already serves kMaxPooledSizes sizes.
bool RegisterPooledClassSize(PooledClass kind, std::size_t size);

struct PooledClassRegistration {
    PooledClassRegistration(PooledClass kind, std::size_t size) {
        RegisterPooledClassSize(kind, size);
    }
};

// Before anything else is allocated: starts the kit, sets up the default pool (32768-byte
// pages, 614400 bytes preallocated and kept as its floor), then CreateAllocatorPools.
// Later calls do nothing; so do later calls of CreateAllocatorPools.
void InitMemory();
// The twenty size-class pools with their preallocations, then the eight exact-size pools.
void CreateAllocatorPools();
// A fixed-size pool: pages of blockSize x 8 rounded up to 4096, `pages` x 4096 bytes
// preallocated and kept as its floor. Null when the kit cannot make it.
port::heap::Pool* CreateFixedPool(std::size_t blockSize, int pages);
// Gives every pool's free pages back, down to each floor (once per match, after loading).
void ShrinkMemoryPools();
// Pools live until the process ends; nothing to do.
void ShutdownMemory();

inline constexpr int kSizeClassCount = 20;
// Size-class index of a request of up to 256 bytes (0 counts as 1); -1 above.
int SizeClassIndex(std::size_t size);
std::size_t SizeClassBytes(int index);

// The pools as made by InitMemory (null before, or when the kit could not make one).
port::heap::Pool* GetSizeClassPool(int index);
port::heap::Pool* GetPooledClassPool(PooledClass kind);
