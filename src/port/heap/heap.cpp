#include "port/heap/heap.h"

#include <atomic>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include <pthread.h>

#if defined(VESKER_HEAP_ASAN)
#include <sanitizer/asan_interface.h>
#define HEAP_POISON(address, size) ASAN_POISON_MEMORY_REGION((address), (size))
#define HEAP_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION((address), (size))
#else
#define HEAP_POISON(address, size) ((void)(address), (void)(size))
#define HEAP_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace port::heap {

namespace detail {
thread_local constinit CacheBin tCacheBins[kCacheBins] = {};
} // namespace detail

namespace {

using detail::BlockHeader;
using detail::CacheBin;
using detail::CachedLink;
using detail::kBinCount;
using detail::kFreeMagic;
using detail::kLiveMagic;
using detail::tCacheBins;

// While a paged block is free on its page its header's owner holds the free-list link.

enum BlockKind : std::uint16_t {
    kGeneralBlock = 1, // system block outside every pool
    kLargeBlock = 2,   // system block on behalf of a variable-size pool
    kPagedBlock = 3,   // block carved from a pool's page
};

// System blocks (general and large) carry their size in front of the header.
struct alignas(16) SystemPrefix {
    std::size_t size; // usable bytes
};
static_assert(sizeof(SystemPrefix) == 16);
constexpr std::size_t kSystemOverhead = sizeof(SystemPrefix) + sizeof(BlockHeader);

constexpr std::uint32_t kNoBin = 0xFFFFFFFFu;
constexpr std::size_t kSmallestStride = 32;
constexpr std::size_t kReserveBytes = 64 * 1024;

struct Page {
    Pool* pool;
    Page* prev;
    Page* next;
    unsigned char* carve; // first block never handed out
    unsigned char* end;
    BlockHeader* freeList;
    std::size_t stride;
    std::size_t usable; // bytes a block of this page offers
    std::uint32_t used;
    std::uint32_t bin;
    bool listed; // on the bin's list of pages with room
};
constexpr std::size_t kPageHeader = (sizeof(Page) + 63) & ~std::size_t{63};

std::size_t RoundUp(std::size_t value, std::size_t step) {
    return (value + step - 1) / step * step;
}

} // namespace

struct Pool {
    // Read by the inline fast paths: first, and the same for every pool.
    detail::PoolFront front = {};
    std::mutex lock;
    Pool* nextPool = nullptr;
    std::size_t pageSize = kPageGranule;
    std::size_t fixedBlockSize = 0; // front.fixedBlockSize mirrors it
    unsigned spareCount = 0;
    std::size_t floor = 0;
    std::size_t pages = 0;
    Page* freePages = nullptr;
    std::size_t freePageCount = 0;
    Page* withRoom[kBinCount] = {};
    std::size_t blocksInUse = 0;
};

namespace {

std::mutex gRegistryLock;
Pool* gFirstPool = nullptr;
Pool* gLastPool = nullptr;
std::atomic<Pool*> gDefaultPool{nullptr};
std::atomic<bool> gStarted{false};
void* gReserve = nullptr;

std::atomic<bool> gLimited{false};
std::atomic<std::int64_t> gAvailable{0};

// --- per-thread block caches
//
// Freed paged blocks go to a bin of the freeing thread's cache (one bin per pool and
// stride, tCacheBins), from which that thread's next allocations of the same pool and
// stride are served without a lock. A cached block stays counted as used by its page (so
// the page keeps its bin) but not as in use by the pool's user. A bin that grows past its
// limit gives half back under the pool's lock; after a miss the thread takes a run of
// blocks at once, carved next to each other where a page has room, so that threads mostly
// work in pages of their own. A thread's caches go back when it ends, and a thread's own
// caches for a pool go back before that pool is shrunk or measured.
constexpr std::uint32_t kCachedPools = detail::kCacheRows - 1; // row 0 is never used
constexpr std::size_t kCacheBytesPerBin = 32768;
constexpr std::uint32_t kMinCacheLimit = 64;
constexpr std::uint32_t kMaxCacheLimit = 512;
constexpr std::uint32_t kMaxRefill = 32;
static_assert(detail::kCacheBins <= 0xFFFF);

// Blocks a bin of this stride may keep.
std::uint32_t CacheLimitFor(std::size_t stride) {
    const std::size_t blocks = kCacheBytesPerBin / stride;
    return static_cast<std::uint32_t>(blocks < kMinCacheLimit   ? kMinCacheLimit
                                      : blocks > kMaxCacheLimit ? kMaxCacheLimit
                                                                : blocks);
}

std::uint32_t CacheCount(const CacheBin& bin) {
    return std::atomic_ref<std::uint32_t>(const_cast<std::uint32_t&>(bin.count))
        .load(std::memory_order_relaxed);
}

void SetCacheCount(CacheBin& bin, std::uint32_t count) {
    std::atomic_ref<std::uint32_t>(bin.count).store(count, std::memory_order_relaxed);
}

// A thread's entry in the registry of caches, which statistics walk.
struct ThreadCache {
    CacheBin* bins;
    ThreadCache* prev;
    ThreadCache* next;
    bool registered;
    bool ended; // the thread is ending: its frees go straight back to their pages
};

thread_local constinit ThreadCache tCache = {};

std::mutex gCacheRegistryLock;
ThreadCache* gCaches = nullptr;
std::atomic<std::uint32_t> gNextCacheIndex{0};
std::atomic<Pool*> gCachedPools[detail::kCacheRows] = {};
pthread_key_t gCacheKey;
std::once_flag gCacheKeyOnce;

void FlushThreadCache(ThreadCache* cache);

void ThreadEnded(void* cache) {
    ThreadCache* c = static_cast<ThreadCache*>(cache);
    c->ended = true;
    FlushThreadCache(c);
    for (std::uint32_t i = 0; i < detail::kCacheBins; ++i) c->bins[i].limit = 0;
    std::lock_guard<std::mutex> hold(gCacheRegistryLock);
    if (c->prev)
        c->prev->next = c->next;
    else
        gCaches = c->next;
    if (c->next) c->next->prev = c->prev;
    c->prev = c->next = nullptr;
    c->registered = false;
}

// The thread that ends the program runs no thread-exit handler: its cached blocks go back
// to their pages here. Otherwise a page whose blocks all wait in that cache is reachable only
// through the links of freed (poisoned) blocks, which the sanitizers' leak check does not
// follow, and is reported as leaked.
void FlushExitingThreadsCache() {
    ThreadCache* cache = &tCache;
    if (cache->registered && !cache->ended) FlushThreadCache(cache);
}

// Registers this thread's cache the first time it keeps a block; false once the thread
// is ending.
bool RegisterThreadCache() {
    ThreadCache* cache = &tCache;
    if (cache->registered) return true;
    if (cache->ended) return false;
    std::call_once(gCacheKeyOnce, [] {
        pthread_key_create(&gCacheKey, ThreadEnded);
        std::atexit(FlushExitingThreadsCache);
    });
    std::lock_guard<std::mutex> hold(gCacheRegistryLock);
    cache->bins = tCacheBins;
    cache->prev = nullptr;
    cache->next = gCaches;
    if (gCaches) gCaches->prev = cache;
    gCaches = cache;
    cache->registered = true;
    pthread_setspecific(gCacheKey, cache);
    return true;
}

// The bin of this thread's cache that may keep blocks of the slot, registering the
// thread and opening the bin on first use; null when blocks of this slot are not cached.
CacheBin* OpenCacheBin(std::uint32_t slot, std::size_t stride) {
    if (slot < kBinCount || slot >= detail::kCacheBins) return nullptr;
    if (!RegisterThreadCache()) return nullptr;
    CacheBin& bin = tCacheBins[slot];
    if (bin.limit == 0) bin.limit = CacheLimitFor(stride);
    return &bin;
}

[[noreturn]] void BadFree(const void* block, const char* why) {
    std::fprintf(stderr, "heap: free of %p: %s\n", block, why);
    std::abort();
}

// System memory, counted against the test limit when one is set.
// Requests above kMaxRequest fail here: under the sanitizers the system allocator would
// end the program on such sizes instead of failing.
void* SystemAlloc(std::size_t bytes) {
    if (bytes > kMaxRequest) return nullptr;
    bool limited = gLimited.load();
    if (limited) {
        auto want = static_cast<std::int64_t>(bytes);
        if (gAvailable.fetch_sub(want) < want) {
            gAvailable.fetch_add(want);
            return nullptr;
        }
    }
    void* memory = std::malloc(bytes);
    if (!memory && limited) gAvailable.fetch_add(static_cast<std::int64_t>(bytes));
    return memory;
}

void SystemFree(void* memory, std::size_t bytes) {
    std::free(memory);
    if (gLimited.load()) gAvailable.fetch_add(static_cast<std::int64_t>(bytes));
}

// Adds a pool to the walk; gRegistryLock is held.
void LinkPool(Pool* pool) {
    if (gLastPool)
        gLastPool->nextPool = pool;
    else
        gFirstPool = pool;
    gLastPool = pool;
}

// --- page lists (the pool's lock is held)

void PushPage(Page*& head, Page* page) {
    page->prev = nullptr;
    page->next = head;
    if (head) head->prev = page;
    head = page;
}

void UnlinkPage(Page*& head, Page* page) {
    if (page->prev)
        page->prev->next = page->next;
    else
        head = page->next;
    if (page->next) page->next->prev = page->prev;
    page->prev = page->next = nullptr;
}

unsigned char* PageBody(Page* page) {
    return reinterpret_cast<unsigned char*>(page) + kPageHeader;
}

Page* NewPage(Pool* pool) {
    void* memory = SystemAlloc(pool->pageSize);
    if (!memory) return nullptr;
    Page* page = new (memory) Page{};
    page->pool = pool;
    page->bin = kNoBin;
    page->end = reinterpret_cast<unsigned char*>(memory) + pool->pageSize;
    HEAP_POISON(PageBody(page), pool->pageSize - kPageHeader);
    ++pool->pages;
    return page;
}

void AddFreePage(Pool* pool, Page* page) {
    page->bin = kNoBin;
    page->freeList = nullptr;
    page->carve = PageBody(page);
    page->listed = false;
    HEAP_POISON(PageBody(page), pool->pageSize - kPageHeader);
    PushPage(pool->freePages, page);
    ++pool->freePageCount;
}

std::size_t MaxBinStride(const Pool* pool) {
    return (pool->pageSize - kPageHeader) / 2;
}

// Bin of a variable-size pool for a request, or kNoBin when it is a large block.
std::uint32_t BinFor(const Pool* pool, std::size_t bytes, std::size_t* stride) {
    // The smallest power-of-two stride from 32 up that holds the block and its header.
    const std::uint32_t bin = detail::BinOfRequest(bytes);
    if (bin >= kBinCount) return kNoBin;
    const std::size_t size = kSmallestStride << bin;
    if (size > MaxBinStride(pool) || bin >= kBinCount) return kNoBin;
    *stride = size;
    return bin;
}

// Takes a block from the bin's pages; `usable` is what the block offers its user.
void* TakeFromBin(Pool* pool, std::uint32_t bin, std::size_t stride, std::size_t usable,
                  std::size_t unpoisoned) {
    Page* page = pool->withRoom[bin];
    if (!page) {
        page = pool->freePages;
        if (page) {
            UnlinkPage(pool->freePages, page);
            --pool->freePageCount;
        } else {
            page = NewPage(pool);
            if (!page) return nullptr;
        }
        page->bin = bin;
        page->stride = stride;
        page->usable = usable;
        page->carve = PageBody(page);
        page->freeList = nullptr;
        page->used = 0;
        page->listed = true;
        PushPage(pool->withRoom[bin], page);
    }
    BlockHeader* header;
    if (page->freeList) {
        header = page->freeList;
        HEAP_UNPOISON(header, sizeof(BlockHeader));
        page->freeList = static_cast<BlockHeader*>(header->owner);
    } else {
        header = reinterpret_cast<BlockHeader*>(page->carve);
        page->carve += stride;
        HEAP_UNPOISON(header, sizeof(BlockHeader));
    }
    ++page->used;
    if (!page->freeList && page->carve + stride > page->end) {
        UnlinkPage(pool->withRoom[bin], page);
        page->listed = false;
    }
    header->owner = page;
    header->magic = kLiveMagic;
    header->kind = kPagedBlock;
    header->cacheSlot = static_cast<std::uint16_t>(pool->front.cacheBase + bin);
    ++pool->blocksInUse;
    HEAP_UNPOISON(header + 1, unpoisoned);
    return header + 1;
}

// Gives a free block back to its page; the pool's lock is held and the magic is set.
void ReturnToPageLocked(Pool* pool, BlockHeader* header) {
    Page* page = static_cast<Page*>(header->owner);
    header->owner = page->freeList;
    page->freeList = header;
    HEAP_POISON(header, page->stride);
    --page->used;
    --pool->blocksInUse;
    if (page->used == 0) {
        if (page->listed) UnlinkPage(pool->withRoom[page->bin], page);
        AddFreePage(pool, page);
    } else if (!page->listed) {
        page->listed = true;
        PushPage(pool->withRoom[page->bin], page);
    }
}

// Gives a cache bin's blocks back to their pages until `keep` remain.
void FlushBin(Pool* pool, CacheBin& bin, std::uint32_t keep) {
    std::lock_guard<std::mutex> hold(pool->lock);
    std::uint32_t count = bin.count;
    while (count > keep && bin.head) {
        BlockHeader* header = bin.head;
        HEAP_UNPOISON(header, sizeof(BlockHeader) + sizeof(void*));
        bin.head = CachedLink(header);
        ReturnToPageLocked(pool, header);
        --count;
    }
    SetCacheCount(bin, count);
}

void FlushPoolOfCache(ThreadCache* cache, Pool* pool) {
    const std::uint32_t base = pool->front.cacheBase;
    if (base == 0 || !cache->bins) return;
    for (std::uint32_t i = 0; i < kBinCount; ++i) {
        if (cache->bins[base + i].count) FlushBin(pool, cache->bins[base + i], 0);
    }
}

void FlushThreadCache(ThreadCache* cache) {
    for (std::uint32_t row = 1; row < detail::kCacheRows; ++row) {
        if (Pool* pool = gCachedPools[row].load()) FlushPoolOfCache(cache, pool);
    }
}

// Blocks of the pool kept in all threads' caches.
std::size_t CachedBlocks(const Pool* pool) {
    const std::uint32_t base = pool->front.cacheBase;
    if (base == 0) return 0;
    std::lock_guard<std::mutex> hold(gCacheRegistryLock);
    std::size_t total = 0;
    for (ThreadCache* c = gCaches; c; c = c->next) {
        for (std::uint32_t i = 0; i < kBinCount; ++i) total += CacheCount(c->bins[base + i]);
    }
    return total;
}

// A block from this thread's cache bin; null when it is empty.
void* TakeCached(std::uint32_t slot, std::size_t stride, std::size_t unpoisoned) {
    CacheBin& bin = tCacheBins[slot];
    BlockHeader* header = bin.head;
    if (!header) return nullptr;
    HEAP_UNPOISON(header, sizeof(BlockHeader) + sizeof(void*));
    bin.head = CachedLink(header);
    SetCacheCount(bin, bin.count - 1);
    header->magic = kLiveMagic;
    HEAP_POISON(header + 1, stride - sizeof(BlockHeader));
    HEAP_UNPOISON(header + 1, unpoisoned);
    (void)stride;
    (void)unpoisoned;
    return header + 1;
}

// Puts a freed block (magic already set free) in a cache bin.
void PushCached(CacheBin& bin, BlockHeader* header, std::size_t stride) {
    HEAP_UNPOISON(header + 1, sizeof(void*));
    CachedLink(header) = bin.head;
    bin.head = header;
    HEAP_POISON(header, stride);
    (void)stride;
    SetCacheCount(bin, bin.count + 1);
}

// Fills this thread's cache bin after a miss with a run of blocks from the pages that
// already have room (no new page is taken); the pool's lock is held.
void RefillCacheLocked(Pool* pool, std::uint32_t bin, std::size_t stride, std::size_t usable) {
    CacheBin* cache = OpenCacheBin(pool->front.cacheBase + bin, stride);
    if (!cache) return;
    std::uint32_t want = cache->limit / 2;
    if (want > kMaxRefill) want = kMaxRefill;
    for (std::uint32_t i = 1; i < want && cache->count < cache->limit && pool->withRoom[bin]; ++i) {
        auto* block = static_cast<BlockHeader*>(TakeFromBin(pool, bin, stride, usable, 0));
        BlockHeader* header = block - 1;
        header->magic = kFreeMagic;
        PushCached(*cache, header, stride);
    }
}

void* SystemBlock(std::size_t bytes, Pool* owner, BlockKind kind) {
    if (bytes > kMaxRequest) return nullptr;
    void* memory = SystemAlloc(bytes + kSystemOverhead);
    if (!memory) return nullptr;
    auto* prefix = static_cast<SystemPrefix*>(memory);
    prefix->size = bytes;
    auto* header = reinterpret_cast<BlockHeader*>(prefix + 1);
    header->owner = owner;
    header->magic = kLiveMagic;
    header->kind = kind;
    header->cacheSlot = 0; // never cached
    return header + 1;
}

BlockHeader* HeaderOf(const void* block) {
    return const_cast<BlockHeader*>(static_cast<const BlockHeader*>(block) - 1);
}

// The largest request a variable-size pool serves from its bins, for the fast path.
void UpdateBinnedBytes(Pool* pool) {
    std::size_t largest = 0;
    if (!pool->fixedBlockSize) {
        for (std::size_t stride = kSmallestStride << (kBinCount - 1); stride >= kSmallestStride;
             stride >>= 1) {
            if (stride <= MaxBinStride(pool)) {
                largest = stride - sizeof(BlockHeader);
                break;
            }
        }
    }
    pool->front.binnedBytes.store(largest, std::memory_order_relaxed);
}

// A child of fork() must not inherit a pool lock held by a thread it does not have:
// every lock is taken around the fork and let go on both sides.
void LockAllForFork() {
    gRegistryLock.lock();
    gCacheRegistryLock.lock();
    for (Pool* pool = gFirstPool; pool; pool = pool->nextPool) pool->lock.lock();
}

void UnlockAllAfterFork() {
    for (Pool* pool = gFirstPool; pool; pool = pool->nextPool) pool->lock.unlock();
    gCacheRegistryLock.unlock();
    gRegistryLock.unlock();
}

// Pools live until the process ends; gRegistryLock is held.
Pool* MakePoolLocked() {
    static bool forkHandlers = false;
    if (!forkHandlers) {
        forkHandlers = pthread_atfork(LockAllForFork, UnlockAllAfterFork, UnlockAllAfterFork) == 0;
    }
    void* memory = std::malloc(sizeof(Pool));
    if (!memory) return nullptr;
    Pool* pool = new (memory) Pool();
    const std::uint32_t index = gNextCacheIndex.fetch_add(1);
    if (index < kCachedPools) {
        pool->front.cacheBase = (index + 1) * kBinCount;
        gCachedPools[index + 1].store(pool);
    }
    UpdateBinnedBytes(pool);
    LinkPool(pool);
    return pool;
}

} // namespace

Pool* Startup() {
    std::lock_guard<std::mutex> hold(gRegistryLock);
    if (!gDefaultPool.load()) gDefaultPool.store(MakePoolLocked());
    if (!gStarted.exchange(true)) gReserve = SystemAlloc(kReserveBytes);
    return gDefaultPool.load();
}

bool IsStarted() {
    return gStarted.load();
}

Pool* DefaultPool() {
    return gDefaultPool.load();
}

Pool* CreatePool() {
    std::lock_guard<std::mutex> hold(gRegistryLock);
    return MakePoolLocked();
}

bool SetPageSize(Pool* pool, std::size_t bytes) {
    if (!pool || bytes == 0 || bytes > (std::size_t{1} << 30)) return false;
    std::lock_guard<std::mutex> hold(pool->lock);
    if (pool->pages) return false;
    std::size_t size = RoundUp(bytes, kPageGranule);
    if (pool->fixedBlockSize) {
        std::size_t stride = RoundUp(pool->fixedBlockSize + sizeof(BlockHeader), 16);
        if (size < kPageHeader + stride) size = RoundUp(kPageHeader + stride, kPageGranule);
    }
    pool->pageSize = size;
    UpdateBinnedBytes(pool);
    return true;
}

bool SetFixedBlockSize(Pool* pool, std::size_t bytes) {
    if (!pool || bytes == 0 || bytes > (std::size_t{1} << 28)) return false;
    std::lock_guard<std::mutex> hold(pool->lock);
    if (pool->pages) return false;
    pool->fixedBlockSize = bytes;
    std::size_t stride = RoundUp(bytes + sizeof(BlockHeader), 16);
    if (pool->pageSize < kPageHeader + stride)
        pool->pageSize = RoundUp(kPageHeader + stride, kPageGranule);
    pool->front.fixedBlockSize.store(bytes, std::memory_order_relaxed);
    UpdateBinnedBytes(pool);
    return true;
}

bool SetSpareCount(Pool* pool, unsigned count) {
    if (!pool || count > kMaxSpareCount) return false;
    std::lock_guard<std::mutex> hold(pool->lock);
    pool->spareCount = count;
    return true;
}

std::size_t PreAllocate(Pool* pool, std::size_t bytes) {
    if (!pool) return 0;
    std::lock_guard<std::mutex> hold(pool->lock);
    std::size_t count = (bytes + pool->pageSize - 1) / pool->pageSize;
    std::size_t taken = 0;
    for (; taken < count; ++taken) {
        Page* page = NewPage(pool);
        if (!page) break;
        AddFreePage(pool, page);
    }
    return taken * pool->pageSize;
}

bool SetFloor(Pool* pool, std::size_t bytes) {
    if (!pool) return false;
    std::lock_guard<std::mutex> hold(pool->lock);
    pool->floor = bytes;
    return true;
}

namespace detail {

void* AllocFixedSlow(Pool* pool) {
    if (!pool || !pool->fixedBlockSize) return nullptr;
    const std::size_t size = pool->fixedBlockSize;
    const std::size_t stride = RoundUp(size + sizeof(BlockHeader), 16);
    if (void* block = TakeCached(pool->front.cacheBase, stride, size)) return block;
    std::lock_guard<std::mutex> hold(pool->lock);
    void* block = TakeFromBin(pool, 0, stride, stride - sizeof(BlockHeader), size);
    if (block) RefillCacheLocked(pool, 0, stride, stride - sizeof(BlockHeader));
    return block;
}

void* AllocSizedSlow(Pool* pool, std::size_t bytes) {
    if (!pool) return nullptr;
    if (const std::size_t size = pool->fixedBlockSize) {
        if (bytes > size) return nullptr;
        return AllocFixedSlow(pool);
    }
    if (bytes > kMaxRequest) return nullptr;
    std::size_t stride = 0;
    // The page size is fixed once the pool holds pages, and a block only comes from a cache
    // after pages were taken, so the bin may be found before the lock.
    std::uint32_t bin = BinFor(pool, bytes, &stride);
    if (bin != kNoBin) {
        if (void* block = TakeCached(pool->front.cacheBase + bin, stride, bytes)) return block;
        std::lock_guard<std::mutex> hold(pool->lock);
        bin = BinFor(pool, bytes, &stride);
        if (bin != kNoBin) {
            void* block = TakeFromBin(pool, bin, stride, stride - sizeof(BlockHeader), bytes);
            if (block) RefillCacheLocked(pool, bin, stride, stride - sizeof(BlockHeader));
            return block;
        }
    }
    void* block = SystemBlock(bytes, pool, kLargeBlock);
    if (block) {
        std::lock_guard<std::mutex> hold(pool->lock);
        ++pool->blocksInUse;
    }
    return block;
}

void FreeSlow(void* block) {
    if (!block) return;
    if (reinterpret_cast<std::uintptr_t>(block) % 16 != 0) BadFree(block, "not a block");
    BlockHeader* header = HeaderOf(block);
    if (header->magic != kLiveMagic) {
        BadFree(block, header->magic == kFreeMagic ? "already free" : "not a block");
    }
    switch (header->kind) {
    case kGeneralBlock:
    case kLargeBlock: {
        auto* prefix = reinterpret_cast<SystemPrefix*>(header) - 1;
        std::size_t size = prefix->size;
        if (header->kind == kLargeBlock) {
            Pool* pool = static_cast<Pool*>(header->owner);
            std::lock_guard<std::mutex> hold(pool->lock);
            --pool->blocksInUse;
        }
        header->magic = 0;
        SystemFree(prefix, size + kSystemOverhead);
        return;
    }
    case kPagedBlock: {
        Page* page = static_cast<Page*>(header->owner);
        if (CacheBin* bin = OpenCacheBin(header->cacheSlot, page->stride)) {
            header->magic = kFreeMagic;
            PushCached(*bin, header, page->stride);
            if (bin->count > bin->limit) FlushBin(page->pool, *bin, bin->limit / 2);
            return;
        }
        Pool* pool = page->pool;
        std::lock_guard<std::mutex> hold(pool->lock);
        header->magic = kFreeMagic;
        ReturnToPageLocked(pool, header);
        return;
    }
    default:
        BadFree(block, "not a block");
    }
}

} // namespace detail

void* Alloc(std::size_t bytes) {
    return SystemBlock(bytes, nullptr, kGeneralBlock);
}

Pool* NextPool(const Pool* previous) {
    std::lock_guard<std::mutex> hold(gRegistryLock);
    return previous ? previous->nextPool : gFirstPool;
}

std::size_t ShrinkPool(Pool* pool) {
    if (!pool) return 0;
    FlushPoolOfCache(&tCache, pool);
    std::lock_guard<std::mutex> hold(pool->lock);
    std::size_t released = 0;
    while (pool->freePages && pool->freePageCount > pool->spareCount &&
           (pool->pages - 1) * pool->pageSize >= pool->floor) {
        Page* page = pool->freePages;
        UnlinkPage(pool->freePages, page);
        --pool->freePageCount;
        --pool->pages;
        HEAP_UNPOISON(page, pool->pageSize);
        SystemFree(page, pool->pageSize);
        released += pool->pageSize;
    }
    return released;
}

Pool* PoolOfBlock(const void* block) {
    if (!block) return nullptr;
    const BlockHeader* header = HeaderOf(block);
    switch (header->kind) {
    case kPagedBlock:
        return static_cast<Page*>(header->owner)->pool;
    case kLargeBlock:
        return static_cast<Pool*>(header->owner);
    default:
        return nullptr;
    }
}

std::size_t BlockSize(const void* block) {
    if (!block) return 0;
    const BlockHeader* header = HeaderOf(block);
    if (header->kind == kPagedBlock) {
        const Page* page = static_cast<const Page*>(header->owner);
        return page->pool->fixedBlockSize ? page->pool->fixedBlockSize : page->usable;
    }
    return (reinterpret_cast<const SystemPrefix*>(header) - 1)->size;
}

std::size_t FixedBlockSize(const Pool* pool) {
    return pool ? pool->fixedBlockSize : 0;
}

PoolStats GetPoolStats(const Pool* pool) {
    if (!pool) return {};
    Pool* p = const_cast<Pool*>(pool);
    FlushPoolOfCache(&tCache, p);
    const std::size_t cached = CachedBlocks(p);
    std::lock_guard<std::mutex> hold(p->lock);
    return {p->pageSize,
            p->fixedBlockSize,
            p->floor,
            p->spareCount,
            p->pages,
            p->freePageCount,
            p->blocksInUse >= cached ? p->blocksInUse - cached : 0};
}

bool ReleaseReserve() {
    std::lock_guard<std::mutex> hold(gRegistryLock);
    if (!gReserve) return false;
    SystemFree(gReserve, kReserveBytes);
    gReserve = nullptr;
    return true;
}

void SetMemoryLimit(std::size_t bytes) {
    gAvailable.store(static_cast<std::int64_t>(bytes));
    gLimited.store(true);
}

void ClearMemoryLimit() {
    gLimited.store(false);
}

} // namespace port::heap
