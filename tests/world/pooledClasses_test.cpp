/*
 * Asks the global operator new for blocks of exactly each class's size and checks which pool they
 * come from. No object is constructed, so the size alone must lead to the pool; InitMemory runs
 * first to have the pools ready.
 */
#include "platform/core/twnew.h"
#include "platform/sound/devAudio.h"
#include "port/heap/heap.h"
#include "world/bomb.h"
#include "world/bombDispenser.h"
#include "world/gate.h"
#include "world/pillar.h"
#include "world/wall.h"

#include <gtest/gtest.h>

// Classes made and killed often come from their own exact-size pools.
TEST(PooledClasses, ArenaPiecesBombsAndSoundSamplesComeFromTheirPools) {
    InitMemory();
    struct Case {
        std::size_t size;
        PooledClass pool;
    } cases[] = {{sizeof(Wall), kPoolArenaPiece},          {sizeof(SoundSample), kPoolSoundSample},
                 {sizeof(Pillar), kPoolArenaPiece},        {sizeof(Gate), kPoolArenaPiece},
                 {sizeof(BombDispenser), kPoolArenaPiece}, {sizeof(Bomb), kPoolBomb}};
    for (const Case& c : cases) {
        // Stops here if a pool is missing, as a null on both sides of the comparison below would
        // pass.
        ASSERT_NE(GetPooledClassPool(c.pool), nullptr);
        void* block = ::operator new(c.size);
        EXPECT_EQ(port::heap::PoolOfBlock(block), GetPooledClassPool(c.pool)) << c.size;
        ::operator delete(block);
    }
}
