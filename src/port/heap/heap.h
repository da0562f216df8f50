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

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#define VESKER_HEAP_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VESKER_HEAP_ASAN 1
#endif
#endif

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
inline void* AllocFixed(Pool* pool);
// A block of at least `bytes` bytes from the pool (at most the block size of a fixed-size
// pool); null when it cannot be had.
inline void* AllocSized(Pool* pool, std::size_t bytes);
// Requests above this many bytes fail.
inline constexpr std::size_t kMaxRequest = std::size_t{1} << 40;

// General allocation, outside every pool; null when the system has no more memory.
void* Alloc(std::size_t bytes);
// Frees a block of any pool or of the general allocation; null is ignored. A pointer that
// is not a live block ends the program with a report on stderr.
inline void Free(void* block);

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

// --- the fast paths, inline so that operator new and delete reach a thread's cached
// blocks without a call. Anything they cannot do at once (an empty or full cache, a
// block outside the caches, a bad pointer) goes to the out-of-line functions, which do
// the whole work; under AddressSanitizer every call goes there, so the poisoning is kept.
namespace detail {

// The first fields of every pool.
struct PoolFront {
    // First thread-cache bin of the pool; the pool's bins follow, one per block stride.
    // Pools past the caches' width use row 0, whose bins never hold a block.
    std::uint32_t cacheBase;
    std::uint32_t unused;
    // A fixed-size pool's block size; 0 for a variable-size pool.
    std::atomic<std::size_t> fixedBlockSize;
    // The largest request a variable-size pool serves from its pages' bins.
    std::atomic<std::size_t> binnedBytes;
};

// Every block is preceded by this header, which tells Free where the block came from.
struct alignas(16) BlockHeader {
    void* owner; // Page* (paged), Pool* (large), null (general); next free block while free
    std::uint32_t magic;
    std::uint16_t kind;
    std::uint16_t cacheSlot; // paged blocks: the thread-cache bin of its pool and stride
};
static_assert(sizeof(BlockHeader) == 16);

inline constexpr std::uint32_t kLiveMagic = 0x5653424Bu;
inline constexpr std::uint32_t kFreeMagic = 0x56534246u;
inline constexpr std::uint32_t kBinCount = 32;
inline constexpr std::uint32_t kCacheRows = 49; // row 0 plus 48 pools
inline constexpr std::uint32_t kCacheBins = kCacheRows * kBinCount;

// One bin of a thread's cache: freed blocks of one pool and stride, linked through their
// first body bytes. Frees go to the slow path once `count` reaches `limit`; the limit is
// 0 until the thread's cache is registered, and always in row 0.
struct CacheBin {
    BlockHeader* head;
    std::uint32_t count; // read by other threads' statistics (through atomic_ref)
    std::uint32_t limit;
};
extern thread_local constinit CacheBin tCacheBins[kCacheBins];

inline BlockHeader*& CachedLink(BlockHeader* header) {
    return *reinterpret_cast<BlockHeader**>(header + 1);
}

// Bin of a request in a variable-size pool: strides of 32 << bin bytes hold it and its header.
inline std::uint32_t BinOfRequest(std::size_t bytes) {
    const std::size_t need = bytes + sizeof(BlockHeader);
    return need <= 32 ? 0u : static_cast<std::uint32_t>(std::bit_width((need - 1) >> 5));
}

inline void* TakeFromCache(std::uint32_t bin) {
    CacheBin& cache = tCacheBins[bin];
    BlockHeader* header = cache.head;
    if (!header) return nullptr;
    cache.head = CachedLink(header);
    std::atomic_ref<std::uint32_t>(cache.count).store(cache.count - 1, std::memory_order_relaxed);
    header->magic = kLiveMagic;
    return header + 1;
}

void* AllocFixedSlow(Pool* pool);
void* AllocSizedSlow(Pool* pool, std::size_t bytes);
void FreeSlow(void* block);

} // namespace detail

inline void* AllocFixed(Pool* pool) {
#if !defined(VESKER_HEAP_ASAN)
    if (pool) {
        const auto* front = reinterpret_cast<const detail::PoolFront*>(pool);
        if (front->fixedBlockSize.load(std::memory_order_relaxed)) {
            if (void* block = detail::TakeFromCache(front->cacheBase)) return block;
        }
    }
#endif
    return detail::AllocFixedSlow(pool);
}

inline void* AllocSized(Pool* pool, std::size_t bytes) {
#if !defined(VESKER_HEAP_ASAN)
    if (pool) {
        const auto* front = reinterpret_cast<const detail::PoolFront*>(pool);
        const std::size_t fixed = front->fixedBlockSize.load(std::memory_order_relaxed);
        if (fixed) {
            if (bytes <= fixed) {
                if (void* block = detail::TakeFromCache(front->cacheBase)) return block;
            }
        } else if (bytes <= front->binnedBytes.load(std::memory_order_relaxed)) {
            if (void* block = detail::TakeFromCache(front->cacheBase + detail::BinOfRequest(bytes)))
                return block;
        }
    }
#endif
    return detail::AllocSizedSlow(pool, bytes);
}

inline void Free(void* block) {
#if !defined(VESKER_HEAP_ASAN)
    if (block && reinterpret_cast<std::uintptr_t>(block) % 16 == 0) {
        auto* header = static_cast<detail::BlockHeader*>(block) - 1;
        if (header->magic == detail::kLiveMagic && header->cacheSlot < detail::kCacheBins) {
            detail::CacheBin& cache = detail::tCacheBins[header->cacheSlot];
            if (cache.count < cache.limit) {
                header->magic = detail::kFreeMagic;
                detail::CachedLink(header) = cache.head;
                cache.head = header;
                std::atomic_ref<std::uint32_t>(cache.count)
                    .store(cache.count + 1, std::memory_order_relaxed);
                return;
            }
        }
    }
#endif
    detail::FreeSlow(block);
}

} // namespace port::heap
