/*
 * Tests the short-lived effect objects, namely explosions, debris and smoke puffs, from making to
 * removal. Explosions and puffs run on a count of ticks, while debris ends by coming to rest or by
 * expiry. Much of the debris is made only when the main camera is near, so the debris tests call
 * View before they expect any. The recorder tests put a local recorder in the global slot, clear
 * what creation wrote, record a frame and read the words back in order. Globals for the camera,
 * scenery, network play and frame counts are saved before a test and put back after it.
 */
#include "world/objectsFixture.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/core/deterministicRandom.h"
#include "platform/network/netSession.h"
#include "support/savedGlobals.h"
#include "world/bomb.h"
#include "world/cableSegment.h"
#include "world/debris.h"
#include "world/explosion.h"
#include "world/frameLoop.h"
#include "world/frontServices.h"
#include "world/matchServices.h"
#include "world/modelHandle.h"
#include "world/replayRecorder.h"
#include "world/smoke.h"
#include "world/vecOps.h"

namespace {
int32_t Listed(const IntrusiveList<ListNode>& list) {
    int32_t n = 0;
    for (ListNode* node = list.head; node; node = node->next) ++n;
    return n;
}

// Every test starts with no main camera, no network play and extra scenery on, whatever an earlier
// test left. Without a camera no object counts as near the viewer.
class EffectsTest : public ObjectsTest {
protected:
    void SetUp() override {
        ObjectsTest::SetUp();
        savedCounts[0] = gExplosionFrameCounts[0];
        savedCounts[1] = gExplosionFrameCounts[1];
        savedCamera = gChaseCamera;
        savedScenery = gExtraScenery;
        savedNetwork = gNetworkPlay;
        gChaseCamera = nullptr;
        gNetworkPlay = 0;
        gExtraScenery = 1;
    }
    void TearDown() override {
        gExplosionFrameCounts[0] = savedCounts[0];
        gExplosionFrameCounts[1] = savedCounts[1];
        // The target may be an object the test made, so the pointer is dropped before the base
        // teardown runs.
        camera.target = nullptr;
        gChaseCamera = savedCamera;
        gExtraScenery = savedScenery;
        gNetworkPlay = savedNetwork;
        ObjectsTest::TearDown();
    }
    // The main camera follows the object: effects at it are near the viewer.
    void View(GameObject* object) {
        camera.target = object;
        gChaseCamera = &camera;
    }

    ChaseCamera camera;
    ChaseCamera* savedCamera = nullptr;
    int32_t savedCounts[2] = {};
    int32_t savedScenery = 0;
    int32_t savedNetwork = 0;
};

TEST_F(EffectsTest, ExplosionShowsEachFrameTenTicksAndEndsAfterTheLast) {
    gExplosionFrameCounts[1] = 8;
    Explosion* explosion = Explosion::Create(nullptr, 1);
    ASSERT_NE(explosion, nullptr);
    // 8 frames of 10 ticks each. By whole-number division ticks 1 to 9 show frame 0, and tick 79
    // shows frame 7, the last.
    EXPECT_EQ(explosion->life, 80);
    EXPECT_EQ(explosion->model->kind, 20);
    EXPECT_EQ(explosion->model->variant, 1);
    for (int32_t tick = 1; tick < 80; ++tick) {
        Ticks(1);
        ASSERT_EQ(Listed(gExplosions), 1) << tick;
        EXPECT_EQ(explosion->frame, tick / 10) << tick;
    }
    // Tick 80 uses up the life. The explosion leaves the list, so its pointer must not be used
    // from here on.
    Ticks(1);
    EXPECT_EQ(Listed(gExplosions), 0);

    // A set without frames loaded ends in its first tick.
    gExplosionFrameCounts[0] = 0;
    ASSERT_NE(Explosion::Create(nullptr, 0), nullptr);
    Ticks(1);
    EXPECT_EQ(Listed(gExplosions), 0);

    // Sets that do not exist make nothing.
    EXPECT_EQ(Explosion::Create(nullptr, 2), nullptr);
    EXPECT_EQ(Explosion::Create(nullptr, -1), nullptr);
    EXPECT_EQ(Listed(gExplosions), 0);
}

TEST_F(EffectsTest, CycleExplosionFollowsItsSourceAndABombsStaysPut) {
    gExplosionFrameCounts[0] = 8;
    gExplosionFrameCounts[1] = 8;
    Bomb* source = Bomb::Create(0, Vec3{100, 100, 0});
    Explosion* following = Explosion::Create(source, 0);
    Explosion* staying = Explosion::Create(source, 1);
    // Only set 0 keeps its source; set 1 just takes the place where the source stood.
    EXPECT_EQ(following->followed, source);
    EXPECT_EQ(staying->followed, nullptr);
    source->position = Vec3{110, 100, 0.5f};
    following->PlaceModel();
    staying->PlaceModel();
    EXPECT_FLOAT_EQ(following->model->position.x, 110.0f);
    EXPECT_FLOAT_EQ(staying->model->position.x, 100.0f);
}

TEST_F(EffectsTest, ExplosionFrameRecordWordOrder) {
    gExplosionFrameCounts[1] = 8;
    ReplayRecorder recorder;
    ReplayRecorder* saved = gReplayRecorder;
    gReplayRecorder = &recorder;
    recorder.recording = 1;
    Explosion* explosion = Explosion::Create(nullptr, 1);
    explosion->position = Vec3{1, 2, 3};
    // Making the explosion may already have written words; without this clear the first word read
    // might not be the frame record's.
    recorder.words.clear();
    recorder.recordParity = 1; // a record tick
    explosion->RecordFrame();
    recorder.RewindForPlayback();
    EXPECT_EQ(recorder.ReadWord(), 5u);
    EXPECT_EQ(ResolveModelInstanceHandle(recorder.ReadWord()), explosion->model);
    Vec3 at = recorder.ReadVector();
    EXPECT_EQ(at.x, 1.0f);
    EXPECT_EQ(at.z, 3.0f);
    EXPECT_EQ(recorder.ReadWord(), 1u); // set
    EXPECT_EQ(recorder.ReadWord(), 0u); // frame
    // Deleted while the global still points to a live recorder. That recorder is a local, so the
    // old pointer has to be back before the test returns.
    delete explosion;
    recorder.Clear();
    gReplayRecorder = saved;
}

TEST_F(EffectsTest, DebrisCapStopsWreckageButNotBrokenOffParts) {
    Bomb* bomb = Bomb::Create(0, Vec3{100, 100, 0});
    EXPECT_EQ(Debris::SpawnWreckage(bomb, 499.0f, 4), nullptr) << "far from the viewer";
    View(bomb);
    // Five calls of 4 pieces make 20, which fills the cap exactly; the next call is refused.
    for (int i = 0; i < 5; ++i) ASSERT_NE(Debris::SpawnWreckage(bomb, 499.0f, 4), nullptr);
    EXPECT_EQ(gDebrisCount, Debris::kMaxDebris);
    EXPECT_EQ(Debris::SpawnWreckage(bomb, 499.0f, 4), nullptr);
    EXPECT_EQ(Debris::SpawnPiece(bomb, 1.0f, 43), nullptr);
    ModelInstance* part = CreateModelInstance(gModelScene, 5, 0);
    // A broken-off part goes past the cap, giving 21, and uses the model it is handed instead of
    // making one.
    Debris* side = Debris::SpawnFromPart(part, bomb, 0.0f);
    ASSERT_NE(side, nullptr);
    EXPECT_EQ(side->model, part);
    EXPECT_EQ(gDebrisCount, Debris::kMaxDebris + 1);
    EXPECT_EQ(Listed(gDebris), gDebrisCount);
    for (ListNode* node = gDebris.head; node; node = node->next) {
        auto* piece = static_cast<Debris*>(node);
        if (piece == side) continue;
        EXPECT_EQ(piece->shape, 27);
        EXPECT_EQ(piece->model->kind, 53);
    }
}

TEST_F(EffectsTest, ScrapNeedsTheDetailFlagAndPiecesTheirKinds) {
    Bomb* bomb = Bomb::Create(0, Vec3{100, 100, 0});
    View(bomb);
    gExtraScenery = 0;
    EXPECT_EQ(Debris::SpawnScrap(bomb, 0.0f, 3), nullptr);
    EXPECT_NE(Debris::SpawnWreckage(bomb, 0.0f, 1), nullptr);
    gExtraScenery = 1;
    Debris* scrap = Debris::SpawnScrap(bomb, 0.0f, 3);
    ASSERT_NE(scrap, nullptr);
    EXPECT_EQ(scrap->model->kind, 27);
    EXPECT_EQ(scrap->shape, 10);
    EXPECT_EQ(gDebrisCount, 4);

    // In each row the shape is the kind less 26, as in 43 - 26 = 17.
    const struct { int32_t kind, shape; } pieces[] = {{43, 17}, {44, 18}, {45, 19}, {52, 26}};
    for (const auto& c : pieces) {
        Debris* piece = Debris::SpawnPiece(bomb, 1.0f, c.kind);
        ASSERT_NE(piece, nullptr) << c.kind;
        EXPECT_EQ(piece->shape, c.shape);
        EXPECT_EQ(piece->model->kind, c.kind);
    }
    // 42 and 53 lie just outside the range 43 to 52. With 8 pieces alive the cap of 20 is far off,
    // so the kind alone causes the refusal.
    for (int32_t bad : {0, 42, 53, 1000}) EXPECT_EQ(Debris::SpawnPiece(bomb, 1.0f, bad), nullptr);
}

TEST_F(EffectsTest, HeavyPiecesAreMadeFarAwayInNetworkPlayAndNeverAtRandom) {
    Bomb* bomb = Bomb::Create(0, Vec3{100, 100, 0});
    // No camera is set yet, so this is refused as too far away. Network play lifts that rule for
    // 44 and 45 but not for 46.
    EXPECT_EQ(Debris::SpawnPiece(bomb, 1.0f, 44), nullptr);
    gNetworkPlay = 1;
    EXPECT_NE(Debris::SpawnPiece(bomb, 1.0f, 44), nullptr);
    EXPECT_NE(Debris::SpawnPiece(bomb, 1.0f, 45), nullptr);
    EXPECT_EQ(Debris::SpawnPiece(bomb, 1.0f, 46), nullptr);
    gNetworkPlay = 0;
    View(bomb);
    std::set<int32_t> kinds;
    testsupport::SavedGlobals globals(gRandomSeed);
    for (uint32_t seed = 0; seed < 200; ++seed) {
        gRandomSeed = seed * 7919u;
        Debris* piece = Debris::SpawnPiece(bomb, 1.0f, -1);
        ASSERT_NE(piece, nullptr);
        kinds.insert(piece->model->kind);
        // Without the delete the cap of 20 would stop the loop long before 200 pieces.
        delete piece;
    }
    globals.Restore();
    // 43 to 52 without 44, 45 and 51 leaves seven kinds, of which the 200 seeds must bring up at
    // least five.
    EXPECT_EQ(kinds.count(44) + kinds.count(45) + kinds.count(51), 0u);
    EXPECT_GE(kinds.size(), 5u);
}

TEST_F(EffectsTest, DebrisRestsOnTheFloorOrLivesOutItsLifetime) {
    Bomb* bomb = Bomb::Create(0, Vec3{100, 100, 0});
    View(bomb);
    // A piece at z 0.3 counts as at rest while its vertical speed is small in either direction:
    // 0.039 passes, 0.05 does not. At z 1 even a piece without speed stays.
    const struct {
        float z, vz;
        int killed;
    } cases[] = {
        {0.3f, 0.0f, 1}, {0.3f, 0.039f, 1}, {0.3f, -0.039f, 1}, {0.3f, 0.05f, 0}, {1.0f, 0.0f, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.z);
        Debris* scrap = Debris::SpawnScrap(bomb, 0.0f, 1);
        ASSERT_NE(scrap, nullptr);
        EXPECT_EQ(scrap->expiry, gTickCount + 480);
        scrap->position.z = c.z;
        scrap->velocity = Vec3{0, 0, c.vz};
        scrap->CollideWithWorld();
        EXPECT_EQ(scrap->killed, c.killed);
        if (!c.killed) {
            // Above the floor it stays until its eight seconds are over.
            const int32_t now = gTickCount;
            // Reaching the expiry tick is enough; it need not be passed. The clock is set back
            // below so that the next case starts from the same tick.
            gTickCount = scrap->expiry;
            scrap->CollideWithWorld();
            EXPECT_EQ(scrap->killed, 1);
            gTickCount = now;
        }
        // CollideWithWorld only marks a piece as killed; the purge takes it away and lowers
        // gDebrisCount, which the last check relies on.
        PurgeKilledObjects();
    }
    EXPECT_EQ(gDebrisCount, 0);
}

TEST_F(EffectsTest, EqualSaltsLaunchEqualPieces) {
    Bomb* bomb = Bomb::Create(0, Vec3{100, 100, 0});
    View(bomb);
    Debris* a = Debris::SpawnPiece(bomb, 0.0f, 43);
    Debris* b = Debris::SpawnPiece(bomb, 0.0f, 43);
    Debris* c = Debris::SpawnPiece(bomb, 0.0f, 43);
    // Tick and seed do not change between these calls and the pieces are of one kind, so the salt
    // is the only input that differs.
    a->Launch(13);
    b->Launch(13);
    c->Launch(26);
    EXPECT_EQ(a->linearMomentum.x, b->linearMomentum.x);
    EXPECT_EQ(a->linearMomentum.z, b->linearMomentum.z);
    EXPECT_EQ(a->angularMomentum.y, b->angularMomentum.y);
    EXPECT_NE(a->linearMomentum.x, c->linearMomentum.x);
    // Always upwards, within the launch factor's band: 10 x 4 x (0.9 to 1.1).
    const float length = Vec3Length(a->linearMomentum);
    EXPECT_GT(a->linearMomentum.z, 0.0f);
    EXPECT_GE(length, 36.0f - 0.01f);
    EXPECT_LE(length, 44.0f + 0.01f);
}

TEST_F(EffectsTest, DebrisRecordsPartsAndOwnPiecesApart) {
    Bomb* bomb = Bomb::Create(0, Vec3{100, 100, 0});
    View(bomb);
    ReplayRecorder recorder;
    ReplayRecorder* saved = gReplayRecorder;
    gReplayRecorder = &recorder;
    recorder.recording = 1;
    recorder.recordParity = 1; // a record tick
    Debris* part = Debris::SpawnFromPart(CreateModelInstance(gModelScene, 5, 0), bomb, 0.0f);
    Debris* piece = Debris::SpawnPiece(bomb, 0.0f, 43);
    piece->position = Vec3{7, 8, 9};
    // The piece's own model writes no event when made: records 4 and 14 make it again in a
    // playback, and a shown event would name a model no saved window lists once it is gone.
    const uint32_t made = ModelInstanceHandle(piece->model);
    // Each event takes six words, with the handle third. Writing the bound as at + 6 <= count
    // keeps a read from running past the end and lets an empty queue through.
    for (uint32_t at = 0; at + 6 <= uint32_t(recorder.eventQueue.Count()); at += 6)
        EXPECT_NE(recorder.eventQueue.PeekAt(at + 2), made) << "event " << at / 6;
    recorder.words.clear();
    part->RecordFrame();
    piece->RecordFrame();
    recorder.RewindForPlayback();
    EXPECT_EQ(recorder.ReadWord(), 3u);
    EXPECT_EQ(ResolveModelInstanceHandle(recorder.ReadWord()), part->model);
    recorder.ReadQuat();
    recorder.ReadVector();
    EXPECT_EQ(recorder.ReadWord(), 4u);
    EXPECT_EQ(ResolveModelInstanceHandle(recorder.ReadWord()), piece->model);
    recorder.ReadQuat();
    EXPECT_EQ(recorder.ReadVector().y, 8.0f);

    // The piece's own model goes as record 14 and an event with its kind and variant.
    const uint32_t handle = ModelInstanceHandle(piece->model);
    recorder.words.clear();
    // Deleting the piece is what writes record 14; the handle was read beforehand because the
    // model goes with it.
    delete piece;
    recorder.RewindForPlayback();
    EXPECT_EQ(recorder.ReadWord(), 14u);
    EXPECT_EQ(recorder.ReadWord(), handle);
    EXPECT_EQ(recorder.words.size(), 2u);
    // One event of six words: record number in word 1, handle in 2, kind in 4 and variant in 5.
    ASSERT_EQ(recorder.eventQueue.Count(), 6);
    EXPECT_EQ(recorder.eventQueue.PeekAt(1), 14u);
    EXPECT_EQ(recorder.eventQueue.PeekAt(2), handle);
    EXPECT_EQ(recorder.eventQueue.PeekAt(4), 43u);
    EXPECT_EQ(recorder.eventQueue.PeekAt(5), 0u);
    delete part;
    recorder.Clear();
    gReplayRecorder = saved;
}
} // namespace

namespace {
// Puffs that end leave phase list 8 during its own walk: the walk goes on with the next object.
TEST_F(EffectsTest, APuffEndingInTheWalkSkipsAndRepeatsNothing) {
    gExplosionFrameCounts[1] = 8;
    RingQueue pool(16);
    GameObject source;
    source.position = Vec3{10, 10, 0};
    Smoke* puffs[3] = {};
    for (uint32_t i = 0; i < 3; ++i) {
        puffs[i] = new Smoke(&pool, i, 0);
        puffs[i]->Start(&source);
    }
    // Made between puffs, so that different types share the walk: two puffs that end, then a puff,
    // an explosion and a last puff that go on. Two neighbours ending in a row is the harder case,
    // as the next object to visit leaves too.
    Explosion* between = Explosion::Create(nullptr, 1);
    Smoke* last = new Smoke(&pool, 3, 0);
    last->Start(&source);
    puffs[0]->life = 1; // the first and the middle one end in this tick
    puffs[1]->life = 1;
    Ticks(1);
    EXPECT_EQ(puffs[0]->phaseFlags, 0u);
    EXPECT_EQ(puffs[1]->phaseFlags, 0u);
    // Each survivor must lose exactly 1: a skipped one would still show 10 or 80, one visited
    // twice 8 or 78.
    EXPECT_EQ(puffs[2]->life, 9);
    EXPECT_EQ(last->life, 9);
    EXPECT_EQ(between->life, 79);
    EXPECT_EQ(pool.Count(), 2);
    // An ended puff leaves its phase lists and returns to the pool but is not destroyed, so the
    // test deletes all four.
    for (Smoke* puff : puffs) delete puff;
    delete last;
}
} // namespace

// Only what every machine makes can hold a cable: parts broken off a cycle and the two heavy
// pieces (kinds 44 and 45); scrap, wreckage and the other pieces made near one viewer cannot.
TEST_F(EffectsTest, OnlyBrokenPartsAndHeavyPiecesCatchACable) {
    Bomb* bomb = Bomb::Create(0, Vec3{100, 100, 0});
    View(bomb);
    struct Case {
        const char* what;
        Debris* piece;
        int hooked;
    };
    std::vector<Case> cases = {{"part", Debris::SpawnFromPart(nullptr, bomb, 0.0f), 1},
                               {"scrap", Debris::SpawnScrap(bomb, 0.0f, 1), 0},
                               {"wreck", Debris::SpawnWreckage(bomb, 0.0f, 1), 0}};
    for (int32_t kind = 43; kind <= 52; ++kind)
        cases.push_back({"piece", Debris::SpawnPiece(bomb, 0.0f, kind), kind == 44 || kind == 45});
    for (const Case& c : cases) {
        ASSERT_NE(c.piece, nullptr) << c.what;
        SCOPED_TRACE(std::string(c.what) + " shape " + std::to_string(c.piece->shape));
        c.piece->position = Vec3{100.0f, 100.0f, 3.0f};
        c.piece->UpdateBounds();
        // Along the piece's long axis through its middle: every sphere of it lies on the line.
        const Mat3& r = c.piece->rotation;
        Vec3 along{r.m[3], r.m[4], r.m[5]};
        // A rotation left at zero gives no usable direction, so +y stands in.
        if (Vec3Length(along) < 0.5f) along = Vec3{0.0f, 1.0f, 0.0f};
        CableSegment segment;
        // The ray starts 10 before the middle, and the limit of 20 ends 10 beyond it, so the
        // middle lies well inside the tested stretch.
        segment.ray.Set(Sub(c.piece->position, Scale(along, 10.0f)), along);
        segment.nearestDistance = 20.0f;
        EXPECT_EQ(c.piece->IntersectCableSegment(&segment), c.hooked);
        if (c.hooked) {
            EXPECT_FLOAT_EQ(segment.hitPoint.z, 3.0f);
        }
    }
}
