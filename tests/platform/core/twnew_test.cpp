/*
 * Tests the program's own global new and delete, which draw their blocks from pools. A request of
 * a registered size goes to the pool of its class, other sizes up to 256 bytes go to a size class,
 * and larger ones to the default pool. Blocks made before InitMemory come from general allocation,
 * and delete has to cope with them too. InitMemory runs once for the suite and no test undoes a
 * registration, so the tests that register sizes use separate pooled classes.
 */
#include "platform/core/twnew.h"
#include "port/heap/heap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

using port::heap::BlockSize;
using port::heap::GetPoolStats;
using port::heap::PoolOfBlock;

namespace {

// Made during static initialisation, before any test has called InitMemory.
void* gEarlyBlock = ::operator new(100);

class TwnewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitMemory(); }
};

} // namespace

// The block is freed in a child process, so the test sees it again when it is repeated.
TEST_F(TwnewTest, BlocksMadeBeforeInitMemoryAreFreed) {
    ASSERT_NE(gEarlyBlock, nullptr);
    EXPECT_EQ(PoolOfBlock(gEarlyBlock), nullptr); // general allocation
    EXPECT_EQ(BlockSize(gEarlyBlock), 112u);      // the rounded size of its class
    // _Exit skips exit handlers and static destructors, so the exit code 0 tells about the delete
    // alone.
    EXPECT_EXIT(
        {
            ::operator delete(gEarlyBlock);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// Sizes that are not multiples of 8, so that no pooled class (all have pointers) can
// claim them.
TEST_F(TwnewTest, SmallSizesComeFromTheirSizeClassPools) {
    // A request is rounded up to the block size of its class: 33 becomes 40, and 129 becomes 160.
    // Even zero bytes get a block of 4.
    struct Case {
        std::size_t size;
        int index;
        std::size_t blockBytes;
    } cases[] = {{0, 0, 4},      {1, 0, 4},      {3, 0, 4},      {5, 1, 8},
                 {28, 6, 28},    {33, 8, 40},    {39, 8, 40},    {65, 12, 80},
                 {127, 15, 128}, {129, 16, 160}, {225, 19, 256}, {255, 19, 256}};
    for (const Case& c : cases) {
        EXPECT_EQ(SizeClassIndex(c.size), c.index) << c.size;
        void* block = ::operator new(c.size);
        ASSERT_NE(GetSizeClassPool(c.index), nullptr);
        EXPECT_EQ(PoolOfBlock(block), GetSizeClassPool(c.index)) << c.size;
        EXPECT_EQ(BlockSize(block), c.blockBytes) << c.size;
        std::memset(block, 0x5A, c.size);
        ::operator delete(block);
    }
    EXPECT_EQ(SizeClassIndex(257), -1);
    void* big = ::operator new(257);
    EXPECT_EQ(PoolOfBlock(big), port::heap::DefaultPool());
    EXPECT_GE(BlockSize(big), 257u);
    ::operator delete(big);
    void* array = ::operator new[](33);
    EXPECT_EQ(PoolOfBlock(array), GetSizeClassPool(8));
    ::operator delete[](array);
}

TEST_F(TwnewTest, RegisteredSizesOfOnePoolShareItsBlocks) {
    ASSERT_TRUE(RegisterPooledClassSize(kPoolRiderRocket, 1004));
    ASSERT_TRUE(RegisterPooledClassSize(kPoolRiderRocket, 1012));
    ASSERT_TRUE(RegisterPooledClassSize(kPoolRiderRocket, 1012)); // twice is once
    port::heap::Pool* pool = GetPooledClassPool(kPoolRiderRocket);
    ASSERT_NE(pool, nullptr);
    void* rider = ::operator new(1004);
    void* rocket = ::operator new(1012);
    EXPECT_EQ(PoolOfBlock(rider), pool);
    EXPECT_EQ(PoolOfBlock(rocket), pool);
    EXPECT_EQ(BlockSize(rider), BlockSize(rocket));
    EXPECT_GE(BlockSize(rider), 1012u);
    // 1008 would fit the blocks of that pool, but the match is on the exact registered size.
    void* other = ::operator new(1008); // not registered: the default pool
    EXPECT_EQ(PoolOfBlock(other), port::heap::DefaultPool());
    ::operator delete(rider);
    ::operator delete(rocket);
    ::operator delete(other);

    // A size of zero, one that is too large and a class number past the end are refused. The 44 in
    // the last call is an ordinary size, so the class number alone decides there.
    EXPECT_FALSE(RegisterPooledClassSize(kPoolBomb, 0));
    EXPECT_FALSE(RegisterPooledClassSize(kPoolBomb, 65537));
    EXPECT_FALSE(RegisterPooledClassSize(static_cast<PooledClass>(kPooledClassCount), 44));
}

TEST_F(TwnewTest, LaterLargerRegistrationMakesALargerPool) {
    ASSERT_TRUE(RegisterPooledClassSize(kPoolDebris, 500));
    void* small = ::operator new(500);
    port::heap::Pool* first = PoolOfBlock(small);
    EXPECT_EQ(first, GetPooledClassPool(kPoolDebris));
    // The blocks of the first pool are too small for 3004 bytes. This registration therefore makes
    // a new pool, and later requests of either size go there.
    ASSERT_TRUE(RegisterPooledClassSize(kPoolDebris, 3004));
    port::heap::Pool* second = GetPooledClassPool(kPoolDebris);
    EXPECT_GE(port::heap::FixedBlockSize(second), 3004u);
    void* large = ::operator new(3004);
    void* smallAgain = ::operator new(500);
    EXPECT_EQ(PoolOfBlock(large), second);
    EXPECT_EQ(PoolOfBlock(smallAgain), second);
    ::operator delete(small); // from the first pool, still freed there
    ::operator delete(large);
    ::operator delete(smallAgain);
}

TEST_F(TwnewTest, PoolsAreMadeWithTheirPreallocationAndShrinkKeepsFloors) {
    port::heap::PoolStats defaults = GetPoolStats(port::heap::DefaultPool());
    // A floor is a number of bytes, not of pages. The 614400 here are 18.75 pages of 32768, so 19
    // are needed to cover them, while the 835584 below are exactly 204 pages of 4096.
    EXPECT_EQ(defaults.pageSize, 32768u);
    EXPECT_EQ(defaults.floor, 614400u);
    port::heap::PoolStats twentyFour = GetPoolStats(GetSizeClassPool(5));
    EXPECT_EQ(twentyFour.fixedBlockSize, 24u);
    EXPECT_EQ(twentyFour.pageSize, 4096u);
    EXPECT_EQ(twentyFour.floor, 835584u);

    // Grow the 40-byte pool well past its one preallocated page, then free it all.
    std::vector<void*> blocks;
    for (int i = 0; i < 2000; ++i) blocks.push_back(::operator new(37));
    EXPECT_GT(GetPoolStats(GetSizeClassPool(8)).pages, 10u);
    for (void* b : blocks) ::operator delete(b);

    ShrinkMemoryPools();
    int pools = 0;
    for (port::heap::Pool* p = port::heap::NextPool(nullptr); p; p = port::heap::NextPool(p)) {
        port::heap::PoolStats s = GetPoolStats(p);
        ++pools;
        EXPECT_GE(s.pages * s.pageSize, s.floor);
        if (s.freePages) {
            // A free page may stay only if the pool would drop below its floor without it. For the
            // 24-byte pool 203 pages give 831488 bytes, less than 835584.
            EXPECT_LT((s.pages - 1) * s.pageSize, s.floor);
        }
    }
    EXPECT_GE(pools, 1 + kSizeClassCount);
    EXPECT_LE(GetPoolStats(GetSizeClassPool(8)).pages, 3u); // only pages still in use stay
    EXPECT_GE(GetPoolStats(GetSizeClassPool(5)).pages * 4096, 835584u);
}

TEST_F(TwnewTest, ConcurrentNewAndDeleteFromSeveralThreads) {
    constexpr int kThreads = 8;
    // Each thread changes just its own element, and the main thread reads them after the joins, so
    // no lock is needed.
    std::vector<int> faults(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&faults, t] {
            std::vector<std::vector<unsigned char>> held(64);
            for (int i = 0; i < 20000; ++i) {
                // With the one added below, blocks run from 1 to 700 bytes and reach both the size
                // classes and the default pool.
                std::size_t size = static_cast<std::size_t>((i * 131 + t * 17) % 700);
                auto& slot = held[static_cast<std::size_t>(i) % held.size()];
                // The bytes of a slot carry the thread's number. Another number means that two
                // threads held the same memory at once.
                if (!slot.empty() && slot.front() != static_cast<unsigned char>(t)) ++faults[t];
                slot.assign(size + 1, static_cast<unsigned char>(t));
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(faults[t], 0);
}

TEST_F(TwnewTest, NothrowNewReturnsNullWhenMemoryIsGone) {
    port::heap::SetMemoryLimit(0);
    void* block = ::operator new(1 << 20, std::nothrow);
    // Lifted before the check, because reporting a failure allocates memory itself.
    port::heap::ClearMemoryLimit();
    EXPECT_EQ(block, nullptr);
}

TEST_F(TwnewTest, OutOfMemoryEndsTheProgram) {
    EXPECT_EXIT(
        {
            port::heap::SetMemoryLimit(0);
            void* block = ::operator new(1 << 20);
            ::operator delete(block);
        },
        ::testing::ExitedWithCode(255), "Out of memory!.*Fatal error in file Twnew");
    // No limit is needed for this size. Adding anything to it would wrap round to a small number,
    // so it must be refused before such a sum is used.
    EXPECT_EXIT(::operator delete(::operator new(SIZE_MAX)), ::testing::ExitedWithCode(255),
                "Out of memory!");
}
