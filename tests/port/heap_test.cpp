#include "port/heap/heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define HEAP_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HEAP_TEST_ASAN 1
#endif
#endif
#if defined(HEAP_TEST_ASAN)
#include <sanitizer/asan_interface.h>
#endif

using namespace port::heap;

namespace {

Pool* FixedPool(std::size_t blockSize, std::size_t pageSize = 4096) {
    Pool* pool = CreatePool();
    EXPECT_TRUE(SetPageSize(pool, pageSize));
    EXPECT_TRUE(SetFixedBlockSize(pool, blockSize));
    return pool;
}

} // namespace

TEST(Heap, FixedPoolCarvesReusesAndFreesWholePages) {
    Pool* pool = FixedPool(24);
    EXPECT_EQ(PreAllocate(pool, 5000), 8192u); // rounded up to whole pages
    EXPECT_FALSE(SetPageSize(pool, 8192));     // layout is fixed once pages exist
    EXPECT_FALSE(SetFixedBlockSize(pool, 32));

    std::vector<void*> blocks;
    while (GetPoolStats(pool).pages < 3) blocks.push_back(AllocFixed(pool));
    for (void* b : blocks) {
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % 16, 0u);
        EXPECT_EQ(PoolOfBlock(b), pool);
        EXPECT_EQ(BlockSize(b), 24u);
        std::memset(b, 0xAB, 24);
    }
    std::sort(blocks.begin(), blocks.end());
    EXPECT_EQ(std::adjacent_find(blocks.begin(), blocks.end()), blocks.end());
    PoolStats stats = GetPoolStats(pool);
    EXPECT_EQ(stats.blocksInUse, blocks.size());
    EXPECT_EQ(stats.freePages, 0u);

    void* last = blocks.back();
    Free(last);
    EXPECT_EQ(AllocFixed(pool), last); // the freed block is handed out again
    for (void* b : blocks) Free(b);
    stats = GetPoolStats(pool);
    EXPECT_EQ(stats.blocksInUse, 0u);
    EXPECT_EQ(stats.freePages, 3u);
    EXPECT_EQ(AllocSized(pool, 25), nullptr); // larger than the fixed size
}

TEST(Heap, BlockSizeGrowsPageToHoldOneBlock) {
    Pool* pool = FixedPool(10000, 4096);
    EXPECT_EQ(GetPoolStats(pool).pageSize, 12288u);
    void* block = AllocFixed(pool);
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, 10000);
    Free(block);
}

TEST(Heap, ShrinkKeepsFloorAndSpares) {
    struct Case {
        std::size_t floor;
        unsigned spares;
        std::size_t pagesLeft;
    } cases[] = {{0, 0, 1}, {4096, 0, 1}, {4097, 0, 2}, {3 * 4096, 0, 3}, {0, 2, 3}, {8192, 4, 5}};
    for (const Case& c : cases) {
        Pool* pool = FixedPool(64);
        PreAllocate(pool, 6 * 4096);
        void* held = AllocFixed(pool); // pins one page
        SetFloor(pool, c.floor);
        SetSpareCount(pool, c.spares);
        std::size_t released = ShrinkPool(pool);
        PoolStats stats = GetPoolStats(pool);
        EXPECT_EQ(stats.pages, c.pagesLeft) << "floor " << c.floor << " spares " << c.spares;
        EXPECT_EQ(released, (6 - c.pagesLeft) * 4096);
        EXPECT_EQ(PoolOfBlock(held), pool);
        Free(held);
    }
    EXPECT_FALSE(SetSpareCount(CreatePool(), kMaxSpareCount + 1));
}

TEST(Heap, VariablePoolServesSmallFromPagesAndLargeFromSystem) {
    Pool* pool = CreatePool();
    ASSERT_TRUE(SetPageSize(pool, 32768));
    void* small = AllocSized(pool, 300);
    void* large = AllocSized(pool, 100000);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(PoolOfBlock(small), pool);
    EXPECT_EQ(PoolOfBlock(large), pool);
    EXPECT_GE(BlockSize(small), 300u);
    EXPECT_EQ(BlockSize(large), 100000u);
    EXPECT_EQ(GetPoolStats(pool).pages, 1u); // the large block took no page
    EXPECT_EQ(GetPoolStats(pool).blocksInUse, 2u);
    std::memset(small, 2, 300);
    std::memset(large, 3, 100000);
    Free(small);
    Free(large);
    EXPECT_EQ(GetPoolStats(pool).blocksInUse, 0u);
    EXPECT_EQ(AllocFixed(pool), nullptr); // no fixed size
    EXPECT_EQ(AllocSized(pool, kMaxRequest + 1), nullptr);
}

TEST(Heap, GeneralAllocationAndWalk) {
    void* block = Alloc(10);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(PoolOfBlock(block), nullptr);
    EXPECT_EQ(BlockSize(block), 10u);
    Free(block);
    Free(nullptr);
    EXPECT_EQ(Alloc(static_cast<std::size_t>(-1)), nullptr);

    Pool* pool = CreatePool();
    bool found = false;
    for (Pool* p = NextPool(nullptr); p; p = NextPool(p)) found |= p == pool;
    EXPECT_TRUE(found);
}

TEST(Heap, MemoryLimitFailsSystemRequestsButNotPreallocatedPages) {
    Pool* ready = FixedPool(32);
    PreAllocate(ready, 4096);
    Pool* empty = FixedPool(32);
    void* before = Alloc(1000);
    SetMemoryLimit(0);
    EXPECT_EQ(Alloc(1), nullptr);
    EXPECT_EQ(AllocFixed(empty), nullptr);
    void* fromPage = AllocFixed(ready);
    EXPECT_NE(fromPage, nullptr);
    Free(before); // gives its memory back under the limit
    void* again = Alloc(500);
    EXPECT_NE(again, nullptr);
    ClearMemoryLimit();
    Free(again);
    Free(fromPage);
}

TEST(Heap, ConcurrentAllocationFromSharedPools) {
    Pool* fixed = FixedPool(48);
    Pool* variable = CreatePool();
    constexpr int kThreads = 8;
    constexpr int kRounds = 4000;
    std::vector<std::thread> threads;
    std::vector<int> faults(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::vector<unsigned char*> mine;
            for (int i = 0; i < kRounds; ++i) {
                std::size_t size = 1 + static_cast<std::size_t>((i * 37 + t) % 900);
                auto* block = static_cast<unsigned char*>(i % 2 ? AllocFixed(fixed)
                                                                : AllocSized(variable, size));
                std::size_t used = i % 2 ? 48 : size;
                std::memset(block, t, used);
                mine.push_back(block);
                if (mine.size() > 50) {
                    unsigned char* old = mine[static_cast<std::size_t>(i) % mine.size()];
                    if (old[0] != static_cast<unsigned char>(t)) ++faults[t];
                    Free(old);
                    mine.erase(mine.begin() +
                               static_cast<long>(static_cast<std::size_t>(i) % mine.size()));
                }
            }
            for (unsigned char* b : mine) {
                if (b[0] != static_cast<unsigned char>(t)) ++faults[t];
                Free(b);
            }
        });
    }
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(faults[t], 0) << "thread " << t;
    EXPECT_EQ(GetPoolStats(fixed).blocksInUse, 0u);
    EXPECT_EQ(GetPoolStats(variable).blocksInUse, 0u);
}

TEST(HeapDeathTest, FreeOfSomethingElseIsReported) {
    alignas(16) unsigned char buffer[64] = {};
    EXPECT_DEATH(Free(buffer + 32), "not a block");
}

#if defined(HEAP_TEST_ASAN)
TEST(Heap, FreeBlocksAndPaddingArePoisoned) {
    Pool* pool = FixedPool(20);
    auto* block = static_cast<unsigned char*>(AllocFixed(pool));
    EXPECT_FALSE(__asan_address_is_poisoned(block + 19));
    EXPECT_TRUE(__asan_address_is_poisoned(block + 20)); // padding behind the block
    Free(block);
    EXPECT_TRUE(__asan_address_is_poisoned(block));
}

// A program that ends while pages' blocks wait in its thread's cache reports no leak: the
// cache goes back to the pages at exit (the leak check does not follow freed blocks' links).
TEST(Heap, BlocksCachedWhenTheProgramEndsAreNoLeak) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Pool* pool = FixedPool(64);
        std::vector<void*> blocks;
        while (GetPoolStats(pool).pages < 3) blocks.push_back(AllocFixed(pool));
        blocks.pop_back(); // the third page stays listed; the first two are full
        for (void* b : blocks) Free(b);
        blocks.clear();
        blocks.shrink_to_fit();
        std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the leak check found the cached pages";
}

TEST(HeapDeathTest, UseAfterFreeInPoolIsCaught) {
    Pool* pool = FixedPool(40);
    auto* block = static_cast<volatile unsigned char*>(AllocFixed(pool));
    Free(const_cast<unsigned char*>(block));
    EXPECT_DEATH(block[3] = 7, "use-after-poison");
}

TEST(HeapDeathTest, DoubleFreeIsCaught) {
    Pool* pool = FixedPool(40);
    void* block = AllocFixed(pool);
    void* other = AllocFixed(pool); // keeps the page in use
    Free(block);
    EXPECT_DEATH(Free(block), "use-after-poison");
    Free(other);
}
#else
TEST(HeapDeathTest, DoubleFreeIsCaught) {
    Pool* pool = FixedPool(40);
    void* block = AllocFixed(pool);
    void* other = AllocFixed(pool);
    Free(block);
    EXPECT_DEATH(Free(block), "already free");
    Free(other);
}
#endif

// A fork while another thread is inside the kit leaves the child with working pools.
// The pool's page is taken and the other thread is running before the first fork, so that
// neither side needs the system allocator, whose own locks are not the kit's business.
// A child that stuck on an inherited lock is ended by its alarm and counted as failed.
TEST(Heap, ForkWhileAnotherThreadAllocates) {
    Pool* pool = FixedPool(64);
    ASSERT_EQ(PreAllocate(pool, 4096), 4096u);
    std::atomic<bool> stop{false};
    std::atomic<unsigned> rounds{0};
    std::thread churn([&] {
        while (!stop.load()) {
            Free(AllocFixed(pool));
            rounds.fetch_add(1);
        }
    });
    while (rounds.load() < 1000) std::this_thread::yield();
    int failed = 0;
    for (int i = 0; i < 20; ++i) {
        pid_t child = fork();
        if (child == 0) {
            alarm(120);
            void* block = AllocFixed(pool);
            Free(block);
            _exit(block ? 0 : 1);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0)
            ++failed;
    }
    stop.store(true);
    churn.join();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(GetPoolStats(pool).pages, 1u); // nothing beyond the preallocated page
}

// Blocks freed by a thread are kept for that thread's next allocations; they count as free
// in the statistics while kept, and go back to their pages when the thread ends.
TEST(Heap, FreedBlocksServeTheFreeingThreadAndGoBackWhenItEnds) {
    Pool* pool = FixedPool(32);
    std::vector<void*> blocks;
    for (int i = 0; i < 40; ++i) blocks.push_back(AllocFixed(pool));
    std::atomic<int> step{0};
    void* reused = nullptr;
    std::thread other([&] {
        for (int i = 20; i < 40; ++i) Free(blocks[static_cast<std::size_t>(i)]);
        reused = AllocFixed(pool); // the last block this thread freed comes back first
        Free(reused);
        step.store(1);
        while (step.load() != 2) std::this_thread::yield();
    });
    while (step.load() != 1) std::this_thread::yield();
    EXPECT_EQ(reused, blocks[19 + 20]);
    // Twenty blocks sit in the other thread's cache: not in use, their pages not yet free.
    EXPECT_EQ(GetPoolStats(pool).blocksInUse, 20u);
    step.store(2);
    other.join();
    EXPECT_EQ(GetPoolStats(pool).blocksInUse, 20u);
    for (int i = 0; i < 20; ++i) Free(blocks[static_cast<std::size_t>(i)]);
    PoolStats stats = GetPoolStats(pool);
    EXPECT_EQ(stats.blocksInUse, 0u);
    EXPECT_EQ(stats.freePages, stats.pages); // every page wholly free again
    EXPECT_EQ(ShrinkPool(pool), stats.pages * stats.pageSize);
}

// A thread that frees far more blocks than its cache keeps gives the rest back to their pages
// at once, while it still runs: wholly free pages show up without a shrink or its ending.
TEST(Heap, AThreadsCacheKeepsABoundedShareOfWhatItFrees) {
    Pool* pool = FixedPool(64);
    std::vector<void*> blocks;
    for (int i = 0; i < 2000; ++i) blocks.push_back(AllocFixed(pool));
    const std::size_t pages = GetPoolStats(pool).pages;
    std::atomic<int> step{0};
    std::thread other([&] {
        for (void* b : blocks) Free(b);
        step.store(1);
        while (step.load() != 2) std::this_thread::yield();
    });
    while (step.load() != 1) std::this_thread::yield();
    PoolStats stats = GetPoolStats(pool);
    EXPECT_EQ(stats.blocksInUse, 0u);
    EXPECT_EQ(stats.pages, pages);
    // 50 blocks to a page; the cache keeps at most a few hundred of the 2000.
    EXPECT_GE(stats.freePages, pages / 2);
    EXPECT_LT(stats.freePages, pages);
    step.store(2);
    other.join();
    EXPECT_EQ(GetPoolStats(pool).freePages, pages); // the rest came back as it ended
}
