#include "platform/core/twnew.h"
#include "platform/sound/devAudio.h"
#include "port/heap/heap.h"
#include "world/wall.h"

#include <gtest/gtest.h>

// Classes made and killed often come from their own exact-size pools.
TEST(PooledClasses, WallsAndSoundSamplesComeFromTheirPools) {
    InitMemory();
    struct Case {
        std::size_t size;
        PooledClass pool;
    } cases[] = {{sizeof(Wall), kPoolArenaPiece}, {sizeof(SoundSample), kPoolSoundSample}};
    for (const Case& c : cases) {
        ASSERT_NE(GetPooledClassPool(c.pool), nullptr);
        void* block = ::operator new(c.size);
        EXPECT_EQ(port::heap::PoolOfBlock(block), GetPooledClassPool(c.pool)) << c.size;
        ::operator delete(block);
    }
}
