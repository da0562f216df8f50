// Model kinds: the kind table's entries, lists and pools, the NIL Clump reports, variants
// checked against the kind's row, and the level preload.
#include "front/models/modelFixture.h"

#include "front/models/modelKinds.h"
#include "match/rocket.h"
#include "platform/core/ptrArray.h"
#include "port/rwl/image.h"
#include "port/rwl/rwl.h"
#include "port/win32/messageBox.h"
#include "port/win32/messages.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Looks at the newest box only, for the text anywhere in it. With no box shown the answer is
// false, and index -1 is never asked for.
bool LastBoxSays(const std::string& text) {
    int n = port::win32::ShownBoxCount();
    return n > 0 && port::win32::GetShownBox(n - 1).text.find(text) != std::string::npos;
}

} // namespace

// Needs no fixture, since rows are read without loading a model. Where triple is 1 a variant can
// span three entries: kind 4 has entry 479 for variant 1 and 500 for variant 8, seven variants and
// 21 entries on. Kind 23 gives both its variants the one entry 592.
TEST(ModelKindTable, KindsMapToTheirEntriesListsAndPools) {
    const struct {
        int32_t kind, variant, entry, triple, pool, list, drawFar;
    } cases[] = {
        {2, 0, 406, 1, 8, kListPanel, 0},   {4, 1, 479, 1, 0, kListScene, 1},
        {4, 8, 500, 1, 0, kListScene, 1},   {5, 9, 30, 1, 0, kListScene, 1},
        {8, 3, 222, 1, 0, kListNone, 1},    {14, 9, 300, 1, 0, kListNone, 1},
        {18, 9, 342, 0, 0, kListPanel, 0},  {21, 2, 590, 0, 40, kListPanel, 0},
        {23, 0, 592, 0, 40, kListScene, 0}, {23, 1, 592, 0, 40, kListScene, 0},
        {27, 0, 343, 0, 4, kListPanel, 0},  {53, 0, 369, 0, 2, kListScene, 0},
        {55, 2, 623, 1, 4, kListNone, 1},   {66, 0, 403, 1, 8, kListScene, 1},
        {72, 0, 521, 1, 4, kListScene, 0},  {73, 0, 643, 1, 2, kListWall, 1},
        {84, 0, 676, 1, 2, kListWall, 1},   {87, 0, 505, 0, 0, kListPanel, 0},
        {99, 0, 442, 1, 4, kListWall, 0},   {100, 0, 692, 0, 4, kListScene, 1},
        {106, 0, 463, 1, 0, kListScene, 1}, {112, 0, 475, 0, 0, kListPanel, 1},
        {119, 0, 542, 1, 0, kListScene, 1}, {126, 2, 578, 1, 8, kListScene, 1},
        {128, 1, 634, 1, 0, kListWall, 1},  {129, 0, 637, 1, 0, kListPanel, 0},
    };
    for (const auto& c : cases) {
        ModelKindRow row;
        ASSERT_TRUE(GetModelKindRow(c.kind, c.variant, &row)) << c.kind;
        EXPECT_EQ(row.entry, c.entry) << c.kind;
        EXPECT_EQ(row.triple, c.triple) << c.kind;
        EXPECT_EQ(row.pool, c.pool) << c.kind;
        EXPECT_EQ(row.list, c.list) << c.kind;
        EXPECT_EQ(row.drawFar, c.drawFar) << c.kind;
    }
    // Kinds outside 2..129 and variants outside their row are refused.
    ModelKindRow row;
    // The pairs sit at the edges: kinds 1 and 130 are just outside the range, and variant 9 of
    // kind 4 is one past the 8 accepted above.
    for (auto [kind, variant] : {std::pair{1, 0}, {130, 0}, {4, 9}, {5, -1}, {20, 2}, {54, 3}})
        EXPECT_FALSE(GetModelKindRow(kind, variant, &row)) << kind << " " << variant;
}

// No model file is written here, so what differs is how each kind takes the failure: a box and
// null, null alone, or an empty instance.
TEST_F(ModelTest, MissingModelsAreReportedExceptAbsentCycleParts) {
    EXPECT_EQ(CreateModelInstance(gModelScene, 73, 0), nullptr);
    EXPECT_TRUE(LastBoxSays("ERROR!  NIL Clump: 73 0"));
    // Cleared so that the zero count below speaks for the cycle part alone.
    port::win32::ResetShownBoxes();
    EXPECT_EQ(CreateModelInstance(gModelScene, 8, 3), nullptr);
    EXPECT_EQ(port::win32::ShownBoxCount(), 0);
    // A variant outside its kind's row never indexes the table.
    EXPECT_EQ(CreateModelInstance(gModelScene, 4, 200), nullptr);
    EXPECT_TRUE(LastBoxSays("ERROR!  NIL Clump: 4 200"));
    EXPECT_EQ(CreateModelInstance(nullptr, 57, 0), nullptr);
    // Sparks hand out an instance that draws nothing when their model is missing.
    ModelInstance* spark = CreateModelInstance(gModelScene, 22, 0);
    ASSERT_NE(spark, nullptr);
    // The instance is listed like others although it has no clump, so code walking the list must
    // allow for a null high.
    EXPECT_EQ(spark->high, nullptr);
    EXPECT_EQ(gSceneModels->IndexOf(spark), 0);
}

TEST_F(ModelTest, InstancesGoToTheirListsWithTheirSettings) {
    // Entry 479 belongs to a triple, but one file is enough for the rider to be made.
    WriteText("rider3H.rwx", 1);
    WriteText("pntcool.rwx", 2);
    WriteText("pylbase.rwx", 1);
    WriteText("goalflH.rwx", 1);
    ModelInstance* rider = CreateModelInstance(gModelScene, 4, 1);
    ASSERT_NE(rider, nullptr);
    EXPECT_EQ(rider->modelIndex, 479);
    EXPECT_EQ(rider->kind, 4);
    EXPECT_EQ(rider->variant, 1);
    ModelInstance* coat0 = CreateModelInstance(gModelScene, 23, 0);
    ModelInstance* coat1 = CreateModelInstance(gModelScene, 23, 1);
    ASSERT_NE(coat0, nullptr);
    ASSERT_NE(coat1, nullptr);
    EXPECT_EQ(coat0->modelIndex, coat1->modelIndex);
    EXPECT_EQ(coat0->drawFar, 0);
    ModelInstance* base = CreateModelInstance(gModelScene, 109, 0);
    ModelInstance* frame = CreateModelInstance(gModelScene, 129, 0);
    ASSERT_NE(base, nullptr);
    ASSERT_NE(frame, nullptr);
    // The frame was made after the base yet stands before it: each new one goes in at index 0 and
    // pushes the earlier one back.
    EXPECT_EQ(gPanelModels->IndexOf(frame), 0); // both at the front of the panel list
    EXPECT_EQ(gPanelModels->IndexOf(base), 1);
    ModelInstance* named = CreateListedModelInstanceFromFile(gModelScene, "pntcool.rwx");
    ASSERT_NE(named, nullptr);
    // 130 is one past the last kind in the table, and -1 means no cache entry, so there is no pool
    // for this instance to return to.
    EXPECT_EQ(named->kind, 130);
    EXPECT_EQ(named->modelIndex, -1);
    EXPECT_EQ(gSceneModels->IndexOf(named), gSceneModels->count - 1);
    ModelInstance* loose = CreateModelInstanceFromFile(gModelScene, "pntcool.rwx");
    EXPECT_EQ(loose->drawList, nullptr);
    // TearDown deletes only what the draw lists hold, so an unlisted instance must be deleted
    // here.
    delete loose;
}

TEST_F(ModelTest, ThePreloadReadsNoFileTheSecondTime) {
    WriteText("cable1.rwx", 1);
    WriteText("hook.rwx", 1);
    WriteText("explode1.rwx", 1);
    WriteText("first.rwx", 1);
    WriteText("battery.rwx", 1);
    PreloadLevelModels();
    // The preload itself switches this on; the fixture's TearDown puts the old value back.
    EXPECT_EQ(gUseBinaryModels, 1);
    ASSERT_NE(gModelCache[409].pool, nullptr);
    // The preloaded instance waits in its entry's pool, and the check below shows that none stays
    // in a draw list.
    EXPECT_EQ(gModelCache[409].pool->count, 1);
    EXPECT_EQ(gSceneModels->count + gWallModels->count + gPanelModels->count, 0);
    // The counter keeps running, so the second pass is measured against its value after the first.
    int reads = ModelFileReadCount();
    port::win32::ResetShownBoxes();
    PreloadLevelModels();
    EXPECT_EQ(ModelFileReadCount(), reads);
}

using ModelDeathTest = ModelTest;

// A quit posted while the level's models preload ends the program with the quit's code.
TEST_F(ModelDeathTest, AQuitDuringThePreloadEndsTheProgramWithItsCode) {
    // The block runs in a child process, so neither the posted quit nor the exit reaches the other
    // tests. If the preload returned, exit code 1 would fail the check for 9.
    EXPECT_EXIT(
        {
            port::win32::PostQuitMessage(9);
            PreloadLevelModels();
            std::fprintf(stderr, "the preload went on");
            std::exit(1);
        },
        ::testing::ExitedWithCode(9), "");
}

// The animated textures step once per frame whoever loaded them (a kind's own load or a
// model's material): the fast ones on every call, the pillar markers on every sixth.
TEST_F(ModelTest, AnimatedTexturesStepHoweverTheyWereLoaded) {
    // The bitmap is 4 wide and 32 high, 128 pixels in all: eight square 4 by 4 frames stacked in
    // one column, which the frame count below confirms.
    port::rwl::Image frames{
        4, 4 * 8, true, {{0, 0, 0}, {255, 255, 255}}, std::vector<uint8_t>(128, 1)};
    std::string error;
    for (const char* name : {"flame", "sprayer", "pylmkra0"})
        ASSERT_TRUE(port::rwl::WriteBmp(root + "/data/textures/" + name + ".bmp", frames, &error))
            << error;
    // The test writes plain bitmaps only and nothing into the binary texture folders, so binary
    // loading has to be off.
    gUseBinaryModels = 0;
    port::rwl::RwlTexture* flame = LoadTextureImage("flame");
    port::rwl::RwlTexture* sprayer = LoadTextureImage("sprayer");
    port::rwl::RwlTexture* marker = LoadTextureImage("pylmkra0");
    ASSERT_TRUE(flame && sprayer && marker);
    ASSERT_EQ(port::rwl::RwlGetTextureFrameCount(flame), 8);
    // The count is global and decides which calls move the marker, so it must start from zero for
    // the sixth call to be the sixth.
    gAnimatedTextureCalls = 0;
    // Seven calls go one past the marker's step: it shows frame 0 through call 5, then frame 1 on
    // calls 6 and 7. The fast textures show the call's own number, as the wrap at 8 is not
    // reached.
    for (int call = 1; call <= 7; ++call) {
        AnimateModelTextures();
        EXPECT_EQ(port::rwl::RwlGetTextureFrame(flame), call % 8) << call;
        EXPECT_EQ(port::rwl::RwlGetTextureFrame(sprayer), call % 8) << call;
        EXPECT_EQ(port::rwl::RwlGetTextureFrame(marker), call >= 6 ? 1 : 0) << call;
    }
    // The textures were loaded directly by the test, so it destroys them itself, while the library
    // is still open.
    for (port::rwl::RwlTexture* t : {flame, sprayer, marker}) port::rwl::RwlDestroyTexture(t);
}
