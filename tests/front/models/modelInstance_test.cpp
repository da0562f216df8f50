// Model instances: the detail rules, the view tests, recycling through pools with the
// identity kept, and parents and children that never dangle.
#include "front/models/modelFixture.h"

#include "front/models/modelKinds.h"
#include "front/view/viewCamera.h"
#include "platform/core/ptrArray.h"
#include "platform/core/twnew.h"
#include "port/heap/heap.h"
#include "port/rwl/rwl.h"
#include "world/modelHandle.h"
#include "world/replayRecorder.h"
#include "world/segmentDistance.h"

using namespace port::rwl;

namespace {

RwlClump* Clump() {
    return RwlReadClumpFile("unit.rwx");
}

struct Detail {
    RwlClump* high;
    RwlClump* medium;
    RwlClump* low;
    ModelInstance* instance;
};

} // namespace

class ModelInstanceTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        WriteText("unit.rwx", 1);
        view = new ViewCamera(gModelScene, 64, 48, nullptr, nullptr);
    }
    void TearDown() override {
        gActiveView = nullptr;
        delete view;
        ModelTest::TearDown();
    }
    Detail Make(bool withMedium, bool withLow) {
        Detail d{Clump(), withMedium ? Clump() : nullptr, withLow ? Clump() : nullptr, nullptr};
        d.instance = new ModelInstance(gModelScene, d.high, d.medium, d.low);
        return d;
    }
    ViewCamera* view = nullptr;
};

TEST_F(ModelInstanceTest, DetailRulesByFlagsDistanceAndKind) {
    Detail full = Make(true, true);
    Detail single = Make(false, false);
    enum Pick { kHigh, kMedium, kLow, kNone };
    auto pick = [](const Detail& d) {
        RwlClump* c = d.instance->ChooseDetailClump();
        if (!c) return kNone;
        return c == d.high ? kHigh : c == d.medium ? kMedium : c == d.low ? kLow : kNone;
    };
    const struct {
        bool active;
        int32_t flags;
        float distance;
        int32_t kind;
        int32_t drawFar;
        Pick full, single;
    } cases[] = {
        {false, 8, 100.0f, 130, 1, kHigh, kHigh}, // no view: near rule
        {true, 0, 1599.0f, 130, 1, kHigh, kHigh}, // model detail 2
        {true, 0, 1600.0f, 130, 1, kMedium, kHigh},
        {true, 0, 10000.0f, 130, 1, kLow, kHigh},
        {true, 0, 10000.0f, 130, 0, kNone, kNone}, // not drawn far
        {true, 4, 0.0f, 130, 1, kMedium, kHigh},   // model detail 0: never the high clump
        {true, 4, 20000.0f, 130, 1, kLow, kHigh},
        {true, 8, 900.0f, 4, 1, kMedium, kHigh}, // a rider at 30 units: medium
        {true, 8, 900.0f, 5, 1, kHigh, kHigh},   // a cycle body without a rider: high
        {true, 8, 5000.0f, 10, 1, kMedium, kHigh},
        {true, 8, 900.0f, 130, 1, kHigh, kHigh},
    };
    for (const auto& c : cases) {
        gActiveView = c.active ? view : nullptr;
        view->renderFlags = c.flags;
        for (const Detail* d : {&full, &single}) {
            d->instance->detailDistance = c.distance;
            d->instance->kind = c.kind;
            d->instance->drawFar = c.drawFar;
        }
        EXPECT_EQ(pick(full), c.full) << c.flags << " " << c.distance << " " << c.kind;
        EXPECT_EQ(pick(single), c.single) << c.flags << " " << c.distance << " " << c.kind;
    }
    // A replay plays: the near, middle and far rules whatever the flags.
    ReplayRecorder recorder;
    recorder.playing = 1;
    gReplayRecorder = &recorder;
    gActiveView = view;
    view->renderFlags = 4;
    full.instance->detailDistance = 10.0f;
    EXPECT_EQ(pick(full), kHigh);
    gReplayRecorder = nullptr;
    // A cycle carrying a rider uses the middle rule near by, and its children use its distance.
    view->renderFlags = 8;
    Detail rider = Make(true, true);
    rider.instance->kind = 4;
    full.instance->kind = 5;
    full.instance->detailDistance = 100.0f;
    full.instance->AttachChild(rider.instance);
    rider.instance->detailDistance = 50000.0f;
    EXPECT_EQ(pick(full), kMedium);
    EXPECT_EQ(pick(rider), kMedium);
    delete rider.instance;
    delete full.instance;
    delete single.instance;
}

TEST_F(ModelInstanceTest, ViewTestsOnTheConeAndBehind) {
    ModelInstance* m = Make(false, false).instance;
    EXPECT_EQ(m->IsOutsideView({0, -1, 0}), 1); // behind
    EXPECT_EQ(m->IsOutsideView({5, 5, 0}), 0);  // on the edge |x| = y
    EXPECT_EQ(m->IsOutsideView({5, 5, -5}), 0);
    EXPECT_EQ(m->IsOutsideView({5.01f, 5, 0}), 1);
    const struct {
        Vec3 a, b;
        int outside;
    } segments[] = {
        {{0, 10, 0}, {100, 10, 0}, 0},    // one end inside
        {{-50, 10, 0}, {50, 10, 0}, 0},   // crosses the view with both ends outside
        {{-5, -1, 0}, {5, -2, 0}, 1},     // behind
        {{20, 10, 0}, {30, 5, 0}, 1},     // beyond the right plane
        {{20, 5, 0}, {-1, -30, 0}, 1},    // passes beside the apex
        {{-50, 10, 20}, {50, 10, 20}, 1}, // above the view
    };
    for (const auto& s : segments)
        EXPECT_EQ(m->IsSegmentOutsideView(s.a, s.b), s.outside)
            << s.a.x << "," << s.a.y << " " << s.b.x << "," << s.b.y;
    ModelInstance* parent = Make(false, false).instance;
    parent->AttachChild(m);
    EXPECT_EQ(m->IsOutsideView({0, 10, 0}), 1); // drawn with its parent
    delete parent;
    EXPECT_EQ(m->parent, nullptr);
    delete m;
}

TEST_F(ModelInstanceTest, SegmentAndPointDistances) {
    const struct {
        float ax, ay, bx, by, px, py, d;
    } cases[] = {
        {0, 0, 10, 0, 5, 3, 9},   // beside the segment
        {0, 0, 10, 0, -3, 4, 25}, // beyond the start
        {0, 0, 10, 0, 13, 4, 25}, // beyond the end
        {2, 2, 2, 2, 5, 6, 25},   // a segment of length zero: the end distance
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(DistanceSquaredToSegment2D(c.ax, c.ay, c.bx, c.by, c.px, c.py), c.d);
        ModelInstance m;
        m.SetDistanceToSegment(c.ax, c.ay, c.bx, c.by, c.px, c.py);
        EXPECT_FLOAT_EQ(m.detailDistance, c.d);
    }
    // Far beside the segment but nearer to neither end than the segment is long: the detail
    // distance takes an end, the general one the perpendicular.
    ModelInstance m;
    m.SetDistanceToSegment(0, 0, 10, 0, 5, 20);
    EXPECT_FLOAT_EQ(m.detailDistance, 425.0f);
    EXPECT_FLOAT_EQ(DistanceSquaredToSegment2D(0, 0, 10, 0, 5, 20), 400.0f);
}

TEST_F(ModelInstanceTest, PoolsRecycleWithDefaultsAndIdentity) {
    WriteText("BNormlH.rwx", 1);
    ModelInstance* bomb = CreateModelInstance(gModelScene, 57, 0);
    ASSERT_NE(bomb, nullptr);
    EXPECT_EQ(bomb->modelIndex, 376);
    EXPECT_EQ(gSceneModels->IndexOf(bomb), 0);
    bomb->position = {1, 2, 3};
    bomb->angles = {10, 20, 30};
    bomb->scale = {2, 2, 2};
    ReleaseModelInstance(bomb);
    EXPECT_EQ(gSceneModels->count, 0);
    ReleaseModelInstance(bomb); // a second release of a pooled instance changes nothing
    EXPECT_EQ(gModelCache[376].pool->count, 1);
    ModelInstance* again = CreateModelInstance(gModelScene, 57, 0);
    EXPECT_EQ(again, bomb);
    EXPECT_FLOAT_EQ(again->position.x, 0.0f);
    EXPECT_FLOAT_EQ(again->angles.z, 0.0f);
    EXPECT_FLOAT_EQ(again->scale.y, 1.0f);
    EXPECT_EQ(again->modelIndex, 376);
    EXPECT_EQ(again->kind, 57);
    // Instances whose pool is full, or which have no entry, are deleted on release.
    int live = LiveModelInstanceCount();
    ModelInstance* loose = new ModelInstance(gModelScene, nullptr, nullptr, nullptr);
    ReleaseModelInstance(loose);
    EXPECT_EQ(LiveModelInstanceCount(), live);
    ModelInstance* bombs[9];
    for (auto& b : bombs) b = CreateModelInstance(gModelScene, 57, 0);
    for (auto& b : bombs) ReleaseModelInstance(b);
    EXPECT_EQ(gModelCache[376].pool->count, 8);
    ReleaseModelInstance(again);
    EXPECT_EQ(gModelCache[376].pool->count, 8);
}

TEST_F(ModelInstanceTest, ReleasedAndDeletedParentsLeaveNoDanglingLinks) {
    Detail cycle = Make(true, false);
    Detail part = Make(true, false);
    cycle.instance->AttachChild(part.instance);
    EXPECT_EQ(RwlGetClumpParent(part.high), cycle.high);
    EXPECT_EQ(RwlGetClumpParent(part.medium), cycle.medium);
    EXPECT_EQ(cycle.instance->FindChildOfKind(part.instance->kind), part.instance);
    delete cycle.instance;
    EXPECT_EQ(part.instance->parent, nullptr);
    EXPECT_EQ(RwlGetClumpParent(part.high), nullptr);
    delete part.instance;

    // A pooled parent drops its children too.
    WriteText("BNormlH.rwx", 1);
    ModelInstance* bomb = CreateModelInstance(gModelScene, 57, 0);
    ModelInstance* fuse = Make(false, false).instance;
    bomb->AttachChild(fuse);
    ReleaseModelInstance(bomb);
    EXPECT_EQ(fuse->parent, nullptr);
    EXPECT_EQ(bomb->childCount, 0);
    delete fuse;
    // Swapping models re-hooks the children under the new clumps.
    Detail body = Make(true, false), spare = Make(true, false), launcher = Make(true, false);
    body.instance->AttachChild(launcher.instance);
    body.instance->SwapModels(spare.instance);
    EXPECT_EQ(RwlGetClumpParent(launcher.high), spare.high);
    delete body.instance;
    delete spare.instance;
    delete launcher.instance;
}

TEST_F(ModelInstanceTest, AFullDrawListLeavesTheInstanceUnlisted) {
    PtrArray small(1);
    ModelInstance* a = Make(false, false).instance;
    ModelInstance* b = Make(false, false).instance;
    AddToDrawList(a, &small);
    AddToDrawList(b, &small);
    EXPECT_EQ(a->drawList, &small);
    EXPECT_EQ(b->drawList, nullptr);
    delete a;
    EXPECT_EQ(small.count, 0);
    delete b;
}

// A replay word names a model only while it lives: released to its pool (and taken again as
// another model) or deleted, the old handle resolves to nothing.
TEST_F(ModelInstanceTest, ReleasedOrDeletedModelsNoLongerAnswerToTheirReplayHandles) {
    WriteText("BNormlH.rwx", 1);
    ModelInstance* bomb = CreateModelInstance(gModelScene, 57, 0);
    ASSERT_NE(bomb, nullptr);
    const uint32_t handle = ModelInstanceHandle(bomb);
    ASSERT_EQ(ResolveModelInstanceHandle(handle), bomb);
    ReleaseModelInstance(bomb);
    EXPECT_EQ(ResolveModelInstanceHandle(handle), nullptr);
    ModelInstance* again = CreateModelInstance(gModelScene, 57, 0);
    ASSERT_EQ(again, bomb);
    EXPECT_EQ(ResolveModelInstanceHandle(handle), nullptr);
    const uint32_t second = ModelInstanceHandle(again);
    EXPECT_NE(second, handle);
    EXPECT_EQ(ResolveModelInstanceHandle(second), again);

    auto* loose = new ModelInstance(gModelScene, nullptr, nullptr, nullptr);
    const uint32_t looseHandle = ModelInstanceHandle(loose);
    ASSERT_EQ(ResolveModelInstanceHandle(looseHandle), loose);
    delete loose;
    EXPECT_EQ(ResolveModelInstanceHandle(looseHandle), nullptr);
    ReleaseModelInstance(again);
}

// Model instances are made and released all through play: their blocks come from the
// model-instance pool, which starts with its ten preallocated pages.
TEST(ModelInstancePool, InstancesComeFromTheirOwnPool) {
    InitMemory();
    port::heap::Pool* pool = GetPooledClassPool(kPoolModelInstance);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(port::heap::FixedBlockSize(pool), sizeof(ModelInstance));
    EXPECT_EQ(port::heap::GetPoolStats(pool).floor, 10u * 4096u);
    auto* instance = new ModelInstance;
    EXPECT_EQ(port::heap::PoolOfBlock(instance), pool);
    delete instance;
    void* block = ::operator new(sizeof(ModelInstance));
    EXPECT_EQ(port::heap::PoolOfBlock(block), pool);
    ::operator delete(block);
}
