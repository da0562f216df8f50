#include "world/objectsFixture.h"

#include <algorithm>
#include <cstdint>

#include "world/arena.h"
#include "world/bomb.h"
#include "world/bombDispenser.h"
#include "world/cableSegment.h"
#include "world/collision.h"
#include "world/frameLoop.h"
#include "world/frontServices.h"
#include "world/matchServices.h"
#include "world/replayRecorder.h"

using BombTest = ObjectsTest;

TEST_F(BombTest, KindsSetSizeWeightAndSpheres) {
    const struct {
        int32_t kind;
        float radius, weight;
        int32_t spheres;
    } cases[] = {{0, 0.5f, 30 * 9.81f, 1},
                 {1, 0.5f, 65 * 9.81f, 1},
                 {3, 0.4f, 30 * 9.81f, 3},
                 {4, 0.75f, 25 * 9.81f, 1},
                 {6, 0.5f, 20 * 6.4746f, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        Bomb* bomb = Bomb::Create(c.kind, Vec3{100, 100, 0});
        ASSERT_NE(bomb, nullptr);
        EXPECT_FLOAT_EQ(bomb->radius, c.radius);
        EXPECT_FLOAT_EQ(bomb->weight, c.weight);
        EXPECT_EQ(bomb->sphereCount, c.spheres);
        EXPECT_FLOAT_EQ(bomb->position.z, c.radius); // lifted onto the floor
        EXPECT_EQ(bomb->phaseFlags, 0x34eu);
        EXPECT_EQ(bomb->model->kind, 57 + c.kind);
        EXPECT_EQ(gBombCount, 1);
        delete bomb;
        EXPECT_EQ(gBombCount, 0);
    }
    EXPECT_EQ(Bomb::Create(10, Vec3{100, 100, 0}), nullptr);
    EXPECT_EQ(Bomb::Create(-1, Vec3{100, 100, 0}), nullptr);
}

TEST_F(BombTest, TimedBombsExplodeOnTheirFuseAndBlastFifteenTicksLater) {
    const struct {
        int32_t kind, fuse, expected;
    } cases[] = {{7, 0, 300}, {9, -1, 600}, {7, 40, 40}, {8, 25, 25}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        Bomb* bomb = Bomb::Create(c.kind, Vec3{100, 100, 0});
        int32_t armedAt = gTickCount;
        bomb->Arm(c.fuse);
        EXPECT_EQ(bomb->armed, 1);
        EXPECT_EQ(bomb->fuseDeadline, armedAt + c.expected);
        // The tick numbered with the deadline sets it off.
        Ticks(c.expected);
        EXPECT_EQ(bomb->triggered, 0);
        Ticks(1);
        EXPECT_EQ(bomb->triggered, 1);
        Ticks(1); // the first explosion step
        EXPECT_EQ(bomb->blastTick, bomb->explosionTick + 15);
        Ticks(14);
        EXPECT_EQ(gBombCount, 1);
        Ticks(1);
        EXPECT_EQ(gBombCount, 0);
    }
}

TEST_F(BombTest, BallsAndUnhookedMinesAreNeverArmed) {
    Bomb* ball = Bomb::Create(0, Vec3{100, 100, 0});
    ball->Arm(10);
    EXPECT_EQ(ball->armed, 0);
    // A fuse too long for the tick counter (a dispenser record) waits to its end.
    Bomb* patient = Bomb::Create(7, Vec3{300, 300, 0});
    patient->Arm(INT32_MAX);
    EXPECT_EQ(patient->fuseDeadline, INT32_MAX);
    delete patient;
    // A mine from the level file waits, however near something comes.
    Bomb* mine = Bomb::Create(8, Vec3{200, 100, 0});
    Bomb::Create(0, Vec3{201, 100, 0});
    Ticks(10);
    EXPECT_EQ(mine->triggered, 0);
    // Armed without a fuse, it goes off when a bomb comes within 3 units.
    mine->Arm(0);
    EXPECT_EQ(mine->fuseDeadline, 0);
    Ticks(1);
    EXPECT_EQ(mine->triggered, 1);
}

TEST_F(BombTest, BlastSetsOffNearbyBombsInTheSameTick) {
    Bomb* first = Bomb::Create(9, Vec3{100, 100, 0});
    Bomb* near = Bomb::Create(9, Vec3{108, 100, 0});
    Bomb* far = Bomb::Create(9, Vec3{150, 100, 0});
    Bomb* ball = Bomb::Create(0, Vec3{100, 105, 0});
    first->Trigger();
    Ticks(15);
    EXPECT_EQ(near->triggered, 0);
    Ticks(1); // first blasts: near is triggered in the same tick
    EXPECT_EQ(near->triggered, 1);
    EXPECT_EQ(far->triggered, 0);
    EXPECT_EQ(ball->triggered, 0);
    // The blast pushed the ball away.
    EXPECT_GT(ball->velocity.y, 0.0f);
    Ticks(15);
    EXPECT_EQ(gBombCount, 3);
    Ticks(1);
    EXPECT_EQ(gBombCount, 2);
}

TEST_F(BombTest, FloatingBallSinksToItsHoverHeightAndStaysLevel) {
    Bomb* ball = Bomb::Create(4, Vec3{100, 100, 5});
    float lowest = 5.0f;
    for (int i = 0; i < 600; ++i) {
        Ticks(1);
        lowest = std::min(lowest, ball->position.z);
    }
    // It sinks under its hover height (never through the floor), then rises back slowly.
    EXPECT_LT(lowest, 1.5f);
    EXPECT_GE(lowest, 0.75f);
    float before = ball->position.z;
    Ticks(6000);
    EXPECT_GT(ball->position.z, before);
    EXPECT_NEAR(ball->position.z, 1.5f, 0.1f);
    Vec3 up;
    ball->GetUpAxis(&up);
    EXPECT_GT(up.z, 0.999f);
}

TEST_F(BombTest, LightBallLosesMomentumEveryTick) {
    Bomb* ball = Bomb::Create(6, Vec3{100, 100, 0});
    ball->ApplyImpulse(Vec3{10, 0, 0}, Vec3{0, 0, 0});
    ball->movedFlag = 0;
    ball->CollideWithWorld();
    EXPECT_FLOAT_EQ(ball->linearMomentum.x, 10.0f * 0.9916667f);
}

TEST_F(BombTest, TouchSetsOffExplosivesButTheirOwnDispenserDoesNot) {
    Bomb* bomb = Bomb::Create(7, Vec3{100, 100, 0});
    GameObject fixed; // a fixed object that is no rigid body
    ContactRecord soft;
    soft.other = &fixed;
    soft.impulseMagnitude = 10.0f * bomb->mass;
    bomb->HandleContact(&soft);
    EXPECT_EQ(bomb->triggered, 0);
    bomb->owner = &fixed;
    ContactRecord hard = soft;
    hard.impulseMagnitude = 30.0f * bomb->mass;
    hard.firstLinear = Vec3{5, 0, 0};
    bomb->HandleContact(&hard);
    EXPECT_EQ(bomb->triggered, 0);
    EXPECT_FLOAT_EQ(bomb->linearMomentum.x, 0.0f); // no impulse from its own holder
    bomb->owner = nullptr;
    bomb->HandleContact(&hard);
    EXPECT_EQ(bomb->triggered, 1);

    Bomb* struck = Bomb::Create(8, Vec3{200, 100, 0});
    ContactRecord touch;
    struck->OnHitBy(bomb, &touch);
    EXPECT_EQ(struck->triggered, 1);
}

TEST_F(BombTest, CableRayHitsLandOnTheSurface) {
    Bomb* ball = Bomb::Create(0, Vec3{100, 100, 0});
    CableSegment record;
    record.ray.Set(Vec3{90, 100, 0.5f}, Vec3{1, 0, 0});
    record.bounds.SetFromPoints(Vec3{90, 100, 0.5f}, Vec3{120, 100, 0.5f});
    record.nearestDistance = 30.0f;
    CableSegment copy = record;
    ASSERT_EQ(ball->IntersectCableSegment(&copy), 1);
    EXPECT_EQ(copy.hitObject, ball);
    EXPECT_NEAR(copy.hitPoint.x, 99.5f, 1e-3f);
    EXPECT_LT(copy.nearestDistance, 30.0f);
    // Nearer hits win; a triggered bomb is not hit.
    copy = record;
    copy.nearestDistance = 5.0f;
    EXPECT_EQ(ball->IntersectCableSegment(&copy), 0);
    ball->Trigger();
    copy = record;
    EXPECT_EQ(ball->IntersectCableSegment(&copy), 0);
}

TEST_F(BombTest, FrameRecordPlaysBackOntoTheModels) {
    ReplayRecorder recorder;
    ReplayRecorder* saved = gReplayRecorder;
    gReplayRecorder = &recorder;
    recorder.recording = 1;
    recorder.recordParity = 1; // frame records go on record ticks
    Bomb* bomb = Bomb::Create(0, Vec3{100, 120, 3});
    bomb->RotateBy(Vec3{1, 0, 0}, 30.0f);
    recorder.words.clear();
    bomb->RecordFrame();
    recorder.recordParity = 0;
    bomb->RecordFrame();
    // Somewhere else meanwhile; the playback puts the models back.
    bomb->model->position = Vec3{0, 0, 0};
    bomb->shadow->position = Vec3{0, 0, 0};
    recorder.RewindForPlayback();
    ASSERT_EQ(recorder.ReadWord(), uint32_t(kBombFrameRecord));
    Bomb::PlayFrame();
    EXPECT_EQ(recorder.readIndex, recorder.words.size()); // one record only
    EXPECT_EQ(bomb->model->transformMode, 1);
    EXPECT_FLOAT_EQ(bomb->model->position.y, 120.0f);
    EXPECT_FLOAT_EQ(bomb->model->orientation.x, bomb->orientation.x);
    EXPECT_FLOAT_EQ(bomb->shadow->position.x, 100.0f);
    EXPECT_FLOAT_EQ(bomb->shadow->position.z, 0.0f);
    // Words that name no model place nothing and read no further than the record.
    recorder.words = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    recorder.RewindForPlayback();
    Bomb::PlayFrame();
    EXPECT_EQ(recorder.readIndex, 9u);
    delete bomb;
    recorder.Clear();
    gReplayRecorder = saved;
}
