// Shared set-up of the level tests: a private data tree, level files written through the
// game's own record layouts, and a clean world after each test.
#pragma once

#include "platform/core/intrusiveList.h"
#include "platform/core/listNode.h"
#include "platform/memoryStream.h"
#include "world/level.h"

#include <gtest/gtest.h>

class Scene3D;

#include <string>
#include <vector>

class LevelTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The bytes of a level, which must encode.
    static std::vector<uint8_t> Encode(const LevelFile& file);
    // Writes a level into the tree's "levels" directory.
    void WriteLevelFile(const std::string& name, const std::vector<uint8_t>& bytes);
    // ParseLevelFile over bytes in memory.
    static int Parse(const std::vector<uint8_t>& bytes);
    // Deletes whatever a parse or a load made.
    static void ClearLevel();

    // A small ball level: arena, four walls, one start marker.
    static LevelFile SmallLevel(int mode = 0);

    std::string root;
    std::string savedRoot, savedCdRom;  // the directories before the test
    Scene3D* modelScene = nullptr;      // the scene model instances join
    Scene3D* savedModelScene = nullptr; // the program's, put back afterwards
};

// The number of objects in a list.
int ListLength(const IntrusiveList<ListNode>& list);

WallRecord WallFrom(float ax, float ay, float bx, float by, int kind = 0, float top = 8.0f);
