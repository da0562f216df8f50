// The model file table and the cache: the table's rules, the "Model detail" loading rule,
// files read at most once, and the shut-down report of lists still holding instances.
#include "front/models/modelFixture.h"

#include "platform/core/ptrArray.h"
#include "platform/core/settings.h"
#include "port/rwl/rwl.h"
#include "port/win32/messageBox.h"

#include <set>
#include <string>

using namespace port::rwl;

TEST(ModelFileTable, FollowsTheFamilyRules) {
    const struct {
        int index;
        const char* name;
    } cases[] = {
        {0, "wall.rwx"},       {3, "rkt1cuH.rwx"},    {4, "rkt1cuM.rwx"},   {33, "rkt1ruH.rwx"},
        {183, "rkt1eruH.rwx"}, {210, "rk10eruH.rwx"}, {30, "rkt10cuH.rwx"}, {90, "rkt10luH.rwx"},
        {302, "rk10eldL.rwx"}, {303, "rkt1sh.rwx"},   {352, "rkt10s.rwx"},  {353, "battery.rwx"},
        {375, ".rwx"},         {376, "BNormlH.rwx"},  {403, "BDynoH.rwx"},  {417, "cabthnlr.rwx"},
        {445, "cablShad.rwx"}, {469, "pylmklH.rwx"},  {476, "rider1H.rwx"}, {479, "rider3H.rwx"},
        {482, "rider2H.rwx"},  {506, "hook.rwx"},     {509, "HSpike.rwx"},  {511, "HSpikeL.rwx"},
        {547, ".rwx"},         {554, "sbhooph.rwx"},  {599, "flame1H.rwx"}, {601, ".rwx"},
        {608, "flamebH.rwx"},  {617, "flamerH.rwx"},  {640, "pop1h.rwx"},   {643, ".rwx"},
        {646, "pop2h.rwx"},    {670, "fast2h.rwx"},   {682, "smoke.rwx"},   {692, "first.rwx"},
    };
    for (const auto& c : cases) EXPECT_STREQ(kModelFileTable[c.index], c.name) << c.index;
    // Every entry is named; the names the kinds use are 641 distinct files.
    std::set<std::string> used;
    for (int i = 0; i < kModelFileCount; ++i) {
        std::string name = kModelFileTable[i];
        EXPECT_GE(name.size(), 4u) << i;
        bool unused =
            i < 3 || (i >= 584 && i <= 587) || (i >= 679 && i <= 681) || (i >= 683 && i <= 691);
        if (name != ".rwx" && !unused) used.insert(name);
    }
    EXPECT_EQ(used.size(), 641u);
}

TEST_F(ModelTest, TriplesLoadUnderTheDetailRuleOnce) {
    // Bombs 376-378: at model detail 0 the high model duplicates the medium one.
    WriteText("BNormlH.rwx", 1);
    WriteText("BNormlM.rwx", 2);
    WriteText("BNormlL.rwx", 3);
    gModelDetail = 0;
    int reads = ModelFileReadCount();
    LoadCachedModelTriple(376);
    LoadCachedModelTriple(376);
    EXPECT_EQ(ModelFileReadCount() - reads, 2);
    EXPECT_EQ(RwlGetClumpPolygonCount(gModelCache[376].clump), 2);
    EXPECT_EQ(RwlGetClumpPolygonCount(gModelCache[378].clump), 3);
    // Raising the detail later does not reload the cached triple.
    gModelDetail = 2;
    LoadCachedModelTriple(376);
    EXPECT_EQ(RwlGetClumpPolygonCount(gModelCache[376].clump), 2);

    // A missing medium model: the high one is read from its own file.
    WriteText("BWreckH.rwx", 4);
    gModelDetail = 0;
    LoadCachedModelTriple(379);
    EXPECT_EQ(RwlGetClumpPolygonCount(gModelCache[379].clump), 4);
    EXPECT_EQ(gModelCache[380].clump, nullptr);
    EXPECT_EQ(gModelCache[380].loaded, 1);

    // A triple whose low name is the bare ".rwx" (the flames) has no low clump.
    WriteText("flame1H.rwx", 1);
    WriteText("flame1M.rwx", 1);
    gModelDetail = 2;
    LoadCachedModelTriple(599);
    EXPECT_NE(gModelCache[599].clump, nullptr);
    EXPECT_EQ(gModelCache[601].clump, nullptr);
    // A missing model is not retried.
    reads = ModelFileReadCount();
    LoadCachedModel(353);
    LoadCachedModel(353);
    EXPECT_EQ(ModelFileReadCount() - reads, 1);
    LoadCachedModel(-1);
    LoadCachedModel(kModelFileCount);
    LoadCachedModelTriple(kModelFileCount - 2);
}

TEST_F(ModelTest, ShutDownReportsEachListStillHoldingInstances) {
    auto* a = new ModelInstance(gModelScene, nullptr, nullptr, nullptr);
    auto* b = new ModelInstance(gModelScene, nullptr, nullptr, nullptr);
    AddToDrawList(a, gWallModels);
    AddToDrawList(b, gSceneModels);
    const int boxes = port::win32::ShownBoxCount();
    testing::internal::CaptureStderr();
    ShutdownModelManager();
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_EQ(port::win32::ShownBoxCount() - boxes, 2) << "one assertion box per list";
    EXPECT_NE(report.find("1 model instances still listed"), std::string::npos) << report;
    EXPECT_EQ(gWallModels, nullptr);
    // The instances outlive the lists without pointing at them.
    EXPECT_EQ(a->drawList, nullptr);
    delete a;
    delete b;
    InitModelManager();
    gModelScene = scene;
}
