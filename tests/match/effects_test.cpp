// Smoke of a cycle and the particle pools, with real cycles as their owners.
#include "match/particlePool.h"
#include "match/rocketFixture.h"
#include "platform/core/deterministicRandom.h"
#include "platform/worldServices.h"
#include "world/base.h"
#include "world/frontServices.h"
#include "world/matchServices.h"
#include "world/smoke.h"

#include <gtest/gtest.h>

namespace {

// A puff in use has nonzero phaseFlags; they return to 0 when it goes back to its emitter.
int32_t Puffing(const SmokeEmitter& emitter) {
    int32_t n = 0;
    for (Smoke* puff : emitter.puffs) n += puff->phaseFlags != 0 ? 1 : 0;
    return n;
}

class SmokeTest : public RocketTest {
protected:
    void SetUp() override {
        RocketTest::SetUp();
        savedCamera = gChaseCamera;
        gChaseCamera = &camera;
    }
    void TearDown() override {
        // The target is a cycle made by the test, so it is cleared before the base teardown runs
        // and the camera is left with no pointer to it.
        camera.target = nullptr;
        gChaseCamera = savedCamera;
        RocketTest::TearDown();
    }
    ChaseCamera camera;
    ChaseCamera* savedCamera = nullptr;
};

TEST_F(SmokeTest, LevelsTakeZeroToFourAndFirstPuffComesOnTheSixtyFirstUpdate) {
    Rocket* cycle = MakeRocket(0);
    SmokeEmitter& emitter = *cycle->smokeEmitter;
    // A level outside 0 to 4 becomes 0 instead of the nearest bound: 5 gives 0, not 4. Each call
    // also sets the countdown back to 60, even when the level is refused.
    for (auto [asked, taken] : {std::pair{0, 0}, {3, 3}, {4, 4}, {5, 0}, {7, 0}, {-1, 0}}) {
        emitter.SetLevel(asked);
        EXPECT_EQ(emitter.level, taken) << asked;
        EXPECT_EQ(emitter.countdown, 60);
    }
    camera.target = cycle;
    cycle->engineState = kEngineCruise;
    cycle->velocity = Vec3{30.0f, 0.0f, 0.0f};
    emitter.SetLevel(2);
    // The countdown of 60 is used up by these updates without a puff; the next one starts the
    // first. At level 2 the wait drawn after it is at most 1.
    for (int i = 0; i < 60; ++i) emitter.Update();
    EXPECT_EQ(Puffing(emitter), 0);
    emitter.Update();
    EXPECT_EQ(Puffing(emitter), 1);
    EXPECT_LE(emitter.countdown, 1);
}

TEST_F(SmokeTest, NoPuffStandingStillEngineOffOrFarAwayButTheTimingRuns) {
    Rocket* cycle = MakeRocket(0);
    Rocket* viewed = MakeRocket(0, Vec3{900.0f, 900.0f, 0.0f});
    SmokeEmitter& emitter = *cycle->smokeEmitter;
    // Each case breaks one condition and keeps the other two: too slow at 0.9, engine off, then a
    // camera following a cycle far away.
    const struct {
        GameObject* target;
        RocketEngineState engine;
        float speed;
    } cases[] = {
        {cycle, kEngineCruise, 0.9f}, {cycle, kEngineOff, 30.0f}, {viewed, kEngineCruise, 30.0f}};
    for (const auto& c : cases) {
        camera.target = c.target;
        cycle->engineState = c.engine;
        cycle->velocity = Vec3{c.speed, 0.0f, 0.0f};
        emitter.SetLevel(1);
        // The 61st update is the one that would puff. It still draws the next wait, 120 to 299 at
        // level 1, so the timing does not depend on a puff being shown.
        for (int i = 0; i < 61; ++i) emitter.Update();
        EXPECT_EQ(Puffing(emitter), 0);
        EXPECT_GE(emitter.countdown, 120) << "the level-1 wait was drawn";
        EXPECT_LT(emitter.countdown, 300);
    }
}

TEST_F(SmokeTest, PuffDriftsFadesAndGoesBackToItsEmitter) {
    Rocket* cycle = MakeRocket(0);
    SmokeEmitter& emitter = *cycle->smokeEmitter;
    cycle->velocity = Vec3{30.0f, 0.0f, 0.0f};
    // The index is popped from the free queue as a real start needs, so the puff can hand it back
    // at its end and the count below rises by one.
    Smoke* puff = emitter.puffs[emitter.freeQueue.Pop()];
    puff->Start(cycle);
    Vec3 forward = Forward(*cycle);
    EXPECT_NEAR(puff->position.x, cycle->position.x - 3.0f * forward.x, 1e-4f);
    const float startX = puff->position.x;
    puff->RecordFrame();
    // The puff drifts at 20 units per second, slower than its cycle's 30, and one frame is a
    // sixtieth of a second.
    EXPECT_NEAR(puff->position.x - startX, 20.0f / 60.0f, 1e-4f);
    EXPECT_NEAR(puff->opacity, 0.45f, 1e-6f);
    // Each frame takes 0.05 off the opacity: 0.45 after the first, 0.05 after eight more. The
    // tenth uses up the rest and frees the puff.
    for (int i = 0; i < 8; ++i) puff->RecordFrame();
    EXPECT_NEAR(puff->opacity, 0.05f, 1e-5f);
    EXPECT_NE(puff->phaseFlags, 0u);
    const int32_t freeBefore = emitter.freeQueue.Count();
    puff->RecordFrame();
    EXPECT_EQ(puff->phaseFlags, 0u);
    EXPECT_EQ(emitter.freeQueue.Count(), freeBefore + 1);
}

class ParticleTest : public RocketTest {
protected:
    void SetUp() override {
        RocketTest::SetUp();
        savedScenery = gExtraScenery;
        gExtraScenery = 1;
    }
    void TearDown() override {
        gExtraScenery = savedScenery;
        RocketTest::TearDown();
    }
    int32_t savedScenery = 0;
};

TEST_F(ParticleTest, FullPoolCutsTheRequestShortAndDustNeedsTheDetailFlag) {
    ParticlePool pool(4);
    pool.EmitSpray(nullptr, Vec3{1, 1, 1}, Vec3{10, 0, 0}, 10);
    EXPECT_EQ(pool.liveCount, 4);
    ParticlePool dust(40);
    gExtraScenery = 0;
    dust.EmitDust(nullptr, Vec3{1, 1, 0}, Vec3{10, 0, 0}, 8);
    EXPECT_EQ(dust.liveCount, 0);
    gExtraScenery = 1;
    dust.EmitDust(nullptr, Vec3{1, 1, 0}, Vec3{10, 0, 0}, 8);
    EXPECT_EQ(dust.liveCount, 8);
    EXPECT_EQ(dust.particles[0].model->kind, 21);
}

TEST_F(ParticleTest, ParticleBornAtTickTGoesAtTPlusNineteenAndBouncesInSign) {
    ParticlePool pool(40);
    pool.InitSpray(40);
    pool.coat = 3;
    gTickCount = 100;
    pool.EmitSpray(nullptr, Vec3{5, 5, 2}, Vec3{60, 0, 0}, 1);
    Particle& p = pool.particles[0];
    EXPECT_EQ(p.model->variant, 3);
    EXPECT_EQ(p.expiry, 119);
    float previous = p.velocity.z;
    for (gTickCount = 101; gTickCount < 119; ++gTickCount) {
        pool.Update();
        ASSERT_EQ(pool.liveCount, 1) << gTickCount;
        // A zero speed has no sign to alternate and cannot be divided by, so such a tick is left
        // out of the check.
        if (previous != 0.0f) {
            EXPECT_LT(p.velocity.z * previous, 0.0f) << "alternates";
            EXPECT_NEAR(p.velocity.z / previous, -0.1635f * 0.98583335f, 1e-4f);
        }
        previous = p.velocity.z;
    }
    // The loop ended with the tick count at 119, the expiry itself. The particle lived through 118
    // and goes in this update.
    pool.Update();
    EXPECT_EQ(pool.liveCount, 0);
    EXPECT_EQ(p.inUse, 0);
}

TEST_F(ParticleTest, AnEarlyDeathDoesNotMakeALaterParticleMissItsTick) {
    ParticlePool pool(3);
    gTickCount = 10;
    pool.EmitSpray(nullptr, Vec3{0, 0, 1}, Vec3{60, 0, 0}, 3);
    pool.particles[0].expiry = 11; // dies in the next update
    // The last slot is the one at risk: once slot 0 dies the live count is 2, and a walk that
    // stopped at the falling count would never reach slot 2.
    const Vec3 last = pool.particles[2].position;
    gTickCount = 11;
    pool.Update();
    EXPECT_EQ(pool.liveCount, 2);
    EXPECT_NE(pool.particles[2].position.x, last.x);
}

} // namespace
