// Built models: repeat counts, billboards, fences, ground lines and strips, and the floor.
#include "front/models/modelFixture.h"

#include "front/models/builtModels.h"
#include "front/models/modelKinds.h"
#include "platform/core/ptrArray.h"
#include "platform/core/settings.h"
#include "port/rwl/rwl.h"
#include "support/savedGlobals.h"
#include "world/arena.h"

#include <cmath>
#include <limits>

using namespace port::rwl;

namespace {

// The largest u of a clump's vertices, and its vertex count.
float MaxU(RwlClump* clump) {
    float most = 0.0f;
    for (int v = 1; v <= RwlGetClumpVertexCount(clump); ++v) {
        float u = 0, w = 0;
        RwlGetClumpVertexUv(clump, v, &u, &w);
        most = std::max(most, u);
    }
    return most;
}

} // namespace

TEST(RepeatCounts, RoundHalvesToEvenAndStayWithin1To32) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float length, height, wall;
    } walls[] = {{40, 5, 4},    {45, 5, 5}, {3, 5, 1},   {15, 5, 2},
                 {1e6f, 1, 32}, {40, 0, 1}, {nan, 5, 1}, {inf, 5, 1}};
    for (const auto& w : walls) EXPECT_EQ(WallRepeatCount(w.length, w.height), w.wall) << w.length;
    EXPECT_EQ(FenceRepeatCount(20), 2);
    EXPECT_EQ(FenceRepeatCount(1), 1);
    EXPECT_EQ(LineRepeatCount(0.5f), 1);
    EXPECT_EQ(LineRepeatCount(100), 32);
    EXPECT_EQ(LineRepeatCount(7.5f), 7.5f);
}

TEST_F(ModelTest, WallsBillboardsFencesAndLines) {
    for (const char* name : {"wall1", "billbd5", "billbd1", "fenceh", "fencem", "genline",
                             "genlinem", "cement", "banner"})
        WriteTexture(name);
    gDisplayRealism = 7;
    ModelInstance* wall = BuildWallModel(0, 0, 0, 0, 40, 0, 5);
    EXPECT_EQ(wall->kind, 1);
    EXPECT_EQ(wall->variant, 0);
    EXPECT_EQ(RwlGetClumpPolygonCount(wall->high), 1);
    EXPECT_EQ(MaxU(wall->high), 4.0f);
    EXPECT_EQ(gWallModels->IndexOf(wall), 0);
    gDisplayRealism = 8; // back faces from realism 8
    ModelInstance* backed = BuildWallModel(0, 0, 0, 0, 45, 0, 5);
    EXPECT_EQ(RwlGetClumpPolygonCount(backed->high), 2);
    EXPECT_EQ(MaxU(backed->high), 5.0f);
    gDisplayRealism = 7;
    // A billboard too short for its picture is a plain wall.
    EXPECT_EQ(BuildWallModel(105, 0, 0, 0, 20, 0, 6)->variant, 0);
    ModelInstance* board = BuildWallModel(105, 0, 0, 0, 40, 0, 5);
    EXPECT_EQ(board->variant, 105);
    EXPECT_EQ(RwlGetClumpPolygonCount(board->high), 3);
    EXPECT_EQ(MaxU(board->high), 2.0f); // side pieces of 15 repeat twice, the picture once
    // A fence stands from 0 to its height and keeps the range it was given.
    ModelInstance* fence = BuildWallModel(1, 0, 0, 2, 16, 0, 7);
    EXPECT_EQ(fence->variant, 1);
    EXPECT_EQ(fence->bottom, 2.0f);
    EXPECT_EQ(fence->top, 7.0f);
    ASSERT_NE(fence->medium, nullptr);
    RwlV3d lowest{0, 0, 100}, highest{0, 0, -100};
    RwlGetClumpBoundingBox(fence->high, &lowest, &highest);
    EXPECT_FLOAT_EQ(lowest.z, 0.0f);
    EXPECT_FLOAT_EQ(highest.z, 5.0f);
    // A ground line goes to the front of the panel list with three clumps.
    ModelInstance* line = BuildWallModel(4, 0, 0, 0, 100, 0, 0.5f);
    EXPECT_EQ(gPanelModels->IndexOf(line), 0);
    ASSERT_NE(line->low, nullptr);
    EXPECT_EQ(MaxU(line->high), 32.0f);
    EXPECT_FLOAT_EQ(line->sortPoints[1].x, 100.0f);
    // A ground strip lies flat and moves its ends sideways by its width.
    ModelInstance* strip = BuildWallModel(3, 0, 0, 0, 10, 0, 2);
    EXPECT_EQ(strip->bottom, 0.0f);
    EXPECT_EQ(strip->top, 0.0f);
    EXPECT_FLOAT_EQ(strip->sortPoints[0].y, 2.0f);
    EXPECT_FLOAT_EQ(strip->sortPoints[1].y, -2.0f);
}

TEST_F(ModelTest, TheFloorCoversTheArenaGrid) {
    for (const char* name : {"grass", "cement", "dirt"}) WriteTexture(name);
    testsupport::SavedGlobals saved(gArenaGridWidth, gArenaGridHeight, gArenaGrid);
    gArenaGridWidth = 4;
    gArenaGridHeight = 4;
    for (int i = 0; i < 16; ++i) gArenaGrid[i] = i % 3;
    RwlClump* floor = BuildFloorModel(gModelScene);
    EXPECT_EQ(RwlGetClumpPolygonCount(floor), 16);
    RwlV3d a{}, b{};
    RwlGetClumpVertex(floor, 1, &a);
    RwlGetClumpVertex(floor, 3, &b);
    EXPECT_FLOAT_EQ(b.x - a.x, 250.0f);
    EXPECT_FLOAT_EQ(b.y - a.y, 250.0f);
    RwlDestroyClump(floor);
    // A second arena's floor replaces the plain floor: the earlier one is destroyed, not
    // leaked, so only the new textured floor adds to the live clumps.
    gArenaGridWidth = gArenaGridHeight = 1;
    ASSERT_NE(gPlainFloorClump, nullptr);
    const int live = RwlGetLiveClumpCount();
    floor = BuildFloorModel(gModelScene);
    EXPECT_EQ(RwlGetClumpPolygonCount(floor), 1);
    ASSERT_NE(gPlainFloorClump, nullptr);
    EXPECT_EQ(RwlGetClumpPolygonCount(gPlainFloorClump), 1);
    EXPECT_EQ(RwlGetLiveClumpCount(), live + 1);
    RwlDestroyClump(floor);
    EXPECT_EQ(RwlGetLiveClumpCount(), live);
    // The floor kind makes its instance in the floor list.
    ModelInstance* instance = CreateModelInstance(gModelScene, 19, 0);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(gFloorModels->IndexOf(instance), 0);
}
