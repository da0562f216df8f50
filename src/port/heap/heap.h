// The allocator kit: memory pools over malloc.
//
// A pool hands out blocks from pages it takes from the system. A fixed-size pool serves
// blocks of one size; a variable-size pool (the default pool is one) serves any size,
// small sizes from pages split into power-of-two blocks, large ones straight from the
// system. Pages are taken ahead of need by preallocation; a pool gives wholly free pages
// back only when asked to shrink, and never below its floor. Free finds a block's pool by
// itself, and also takes blocks of the general allocation. Every pool has its own lock,
// so any thread may allocate and free.
//
// Under AddressSanitizer free pooled blocks, unused page space and the padding behind a
// block are poisoned, so a use after free or an overrun in a pooled object is reported.
#pragma once

#include <cstddef>
#include <cstdint>

namespace port::heap {

struct Pool;

// Pages are sized in multiples of this.
inline constexpr std::size_t kPageGranule = 4096;
// The largest value of a pool's spare count.
inline constexpr unsigned kMaxSpareCount = 1000;

// Starts the kit for this program: marks it started, makes the default pool when it does
// not exist yet and sets the emergency reserve aside. Returns the default pool (null when
// it could not be made). Calling it again returns the same pool.
Pool* Startup();
bool IsStarted();
// The default pool; null before Startup.
Pool* DefaultPool();

// A new variable-size pool with 4096-byte pages; null when out of memory.
Pool* CreatePool();
// Page size in bytes, rounded up to a multiple of kPageGranule. Only while the pool holds
// no pages; false otherwise.
bool SetPageSize(Pool* pool, std::size_t bytes);
// Makes the pool a fixed-size pool of blocks of this size (at least 1); the page size
// grows when a page could not hold one block. Only while the pool holds no pages.
bool SetFixedBlockSize(Pool* pool, std::size_t bytes);
// How many wholly free pages a shrink leaves in the pool beyond its floor (0 to
// kMaxSpareCount); false for a larger count.
bool SetSpareCount(Pool* pool, unsigned count);
// Takes enough pages for `bytes` more bytes now; returns the bytes of pages taken.
std::size_t PreAllocate(Pool* pool, std::size_t bytes);
// Shrinking keeps at least this many bytes of pages in the pool.
bool SetFloor(Pool* pool, std::size_t bytes);

// A block of a fixed-size pool's size; null from a variable-size pool or when the system
// has no more memory.
void* AllocFixed(Pool* pool);
// A block of at least `bytes` bytes from the pool (at most the block size of a fixed-size
// pool); null when it cannot be had.
void* AllocSized(Pool* pool, std::size_t bytes);
// Requests above this many bytes fail.
inline constexpr std::size_t kMaxRequest = std::size_t{1} << 40;

// General allocation, outside every pool; null when the system has no more memory.
void* Alloc(std::size_t bytes);
// Frees a block of any pool or of the general allocation; null is ignored. A pointer that
// is not a live block ends the program with a report on stderr.
void Free(void* block);

// Walks the pools in creation order: NextPool(nullptr) is the first, null after the last.
Pool* NextPool(const Pool* previous);
// Gives the pool's wholly free pages back to the system, keeping its floor and spare
// count; returns the bytes released.
std::size_t ShrinkPool(Pool* pool);

// The pool a block came from (null for general allocation) and its usable size.
Pool* PoolOfBlock(const void* block);
std::size_t BlockSize(const void* block);
// A fixed-size pool's block size; 0 for a variable-size pool.
std::size_t FixedBlockSize(const Pool* pool);

struct PoolStats {
    std::size_t pageSize;
    std::size_t fixedBlockSize;
    std::size_t floor;
    unsigned spareCount;
    std::size_t pages;       // pages held, in use or free
    std::size_t freePages;   // wholly free pages
    std::size_t blocksInUse; // paged and large blocks not freed
};
PoolStats GetPoolStats(const Pool* pool);

// Frees the emergency reserve set aside at start-up, so that reporting an exhausted heap
// still has memory to work with. True when there was a reserve to free.
bool ReleaseReserve();

// Test hook: limits the system memory the kit may take from now on to `bytes` more
// (memory given back raises it again); ClearMemoryLimit lifts the limit.
void SetMemoryLimit(std::size_t bytes);
void ClearMemoryLimit();

} // namespace port::heap
