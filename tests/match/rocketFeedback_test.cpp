/*
 * Checks what a cycle sends to a force feedback stick, using a fake stick that records its calls.
 * The fixture opens that stick, creates gForceFeedback and mounts the local rider. Tests of a
 * single effect then set the cycle's state by hand, call its update and compare. Lasting effects
 * are read from the values held in gForceFeedback, jolts from the recorded calls, which reading
 * empties. The ride test steps the world instead and compares two whole runs.
 */
#include "match/rocketFixture.h"

#include "match/cable.h"
#include "match/rider.h"
#include "platform/core/clock.h"
#include "platform/input/forceFeedback.h"
#include "port/iforce/iforce.h"
#include "port/winmm/time.h"
#include "world/cableEnd.h"
#include "world/collision.h"
#include "world/frameLoop.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The local player's cycle with a recording stick.
class FeedbackTest : public RocketTest {
protected:
    void SetUp() override {
        RocketTest::SetUp();
        port::iforce::UseFakeStick(1);
        ASSERT_EQ(OpenForceFeedback(), 1);
        port::winmm::UseTestClock(true);
        port::winmm::SetTestClock(5000);
        StartClock();
        // Must exist before Mount, since mounting already sends the first springs.
        gForceFeedback = ForceFeedback::Create();
        ASSERT_NE(gForceFeedback, nullptr);
        rocket = MakeRocket(0); // lean and pitch grade 3, drive 3, idle 2
        rider = Mount(rocket, 1);
        // Drops the calls made during set-up, so a test's first reading holds only its own.
        port::iforce::TakeStickCalls();
    }
    void TearDown() override {
        delete gForceFeedback;
        // The base TearDown deletes riders and cycles after this, so the global must not keep
        // pointing at the deleted object.
        gForceFeedback = nullptr;
        CloseForceFeedback();
        port::iforce::UseFakeStick(0);
        port::winmm::UseTestClock(false);
        RocketTest::TearDown();
    }
    // The X and Y springs last sent, x 100.
    std::vector<int32_t> XSpring() const {
        // X and Y values alternate in springs: even indexes are X, odd ones Y.
        const int32_t* s = gForceFeedback->springs;
        return {s[0], s[2], s[4]};
    }
    std::vector<int32_t> YSpring() const {
        const int32_t* s = gForceFeedback->springs;
        return {s[1], s[3], s[5]};
    }
    std::vector<port::iforce::StickCall> Jolts() {
        std::vector<port::iforce::StickCall> jolts;
        // Calls with other names are taken and dropped too, so a second reading straight after
        // finds nothing.
        for (auto& call : port::iforce::TakeStickCalls()) {
            if (call.name == "_Jolt") jolts.push_back(call);
        }
        return jolts;
    }

    Rocket* rocket = nullptr;
    Rider* rider = nullptr;
};

CableEnd EndAt(GameObject* object, const Vec3& world) {
    CableEnd end;
    end.worldPoint = world;
    end.AttachAtWorldPoint(object);
    return end;
}

} // namespace

TEST_F(FeedbackTest, MountingCentresTheSpringsAndLeavingClearsThem) {
    EXPECT_EQ(XSpring(), (std::vector<int32_t>{0, 3, 3}));
    EXPECT_EQ(YSpring(), (std::vector<int32_t>{0, 3, 3}));
    // A null cycle takes the rider off, which has to send zeros rather than leave the last springs
    // in force.
    rider->PlaceOnRocket(nullptr);
    EXPECT_EQ(XSpring(), (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(YSpring(), (std::vector<int32_t>{0, 0, 0}));
}

TEST_F(FeedbackTest, EngineSpringsFollowTheMissingSideParts) {
    struct Case {
        int left, right;
        std::vector<int32_t> x, y;
    };
    // Grade 3 stiffness 0.05 on both axes.
    const std::vector<Case> cases = {
        {2, 2, {0, 5, 5}, {0, 5, 5}},
        {0, 2, {-50, 3, 10}, {0, 5, 5}}, // 0.5 x 0.05 = 0.025 rounds to 2 or 3
        {2, 0, {50, 10, 3}, {0, 5, 5}},
        {0, 0, {0, 6, 6}, {0, 6, 6}},
    };
    for (const Case& c : cases) {
        rocket->leftPartState = c.left;
        rocket->rightPartState = c.right;
        // With both parts at 2, the stiffness of 0.05 is sent as 5. With the left part at 0, the X
        // centre moves to -50 and the two stiffness values become half (2.5) and double (10); a
        // missing right part mirrors this. Y changes only when both are missing.
        rocket->UpdateEngineSprings();
        std::vector<int32_t> x = XSpring();
        EXPECT_EQ(x[0], c.x[0]);
        EXPECT_NEAR(x[1], c.x[1], 1);
        EXPECT_NEAR(x[2], c.x[2], 1);
        EXPECT_EQ(YSpring(), c.y);
    }
}

TEST_F(FeedbackTest, VibrationStartsAboveHalfHeatAndHalvesWithStealth) {
    struct Case {
        float heat;
        CoatKind coat;
        int32_t magnitude, frequency;
    };
    const Case cases[] = {
        {0.3f, kCoatNone, 0, 0},   {0.5f, kCoatNone, 0, 0},   {0.6f, kCoatNone, 4, 4},
        {0.8f, kCoatNone, 15, 12}, {1.0f, kCoatNone, 50, 25}, {0.6f, kCoatStealth, 2, 2},
    };
    // Heat of exactly 0.5 still gives nothing, so the limit is exclusive.
    for (const Case& c : cases) {
        rocket->engineHeat = c.heat;
        rocket->coat = c.coat;
        rocket->UpdateEngineVibration();
        const int32_t* v = gForceFeedback->vibrations; // Y third, Y first, Y second at 1, 3, 5
        EXPECT_EQ(v[3], c.magnitude) << c.heat;
        EXPECT_EQ(v[5], c.magnitude) << c.heat;
        EXPECT_EQ(v[1], c.frequency) << c.heat;
    }
}

TEST_F(FeedbackTest, ImpactJoltsAreFifteenTicksApartAcrossAllCycles) {
    GameObject wall;
    wall.tag = FourCharTag("wall");
    ContactRecord contact;
    contact.other = &wall;
    contact.point = rocket->position;
    contact.firstLinear = {0.0f, -10.0f, 0.0f};
    contact.impulseMagnitude = 0.5f * rocket->mass;
    const struct {
        int32_t tick;
        size_t jolts;
    } steps[] = {{20, 1}, {30, 0}, {35, 1}, {36, 0}};
    // SetUp left the stored tick at 0, so tick 20 jolts. Tick 30 is only 10 later and stays silent
    // without restarting the wait, which is why 35, exactly 15 after 20, jolts again. Tick 36 is
    // then 1 after 35.
    for (const auto& step : steps) {
        gTickCount = step.tick;
        rocket->PlayImpactJolt(&contact, 0);
        EXPECT_EQ(Jolts().size(), step.jolts) << step.tick;
    }
    // A new level starts the tick count again: the stored tick is taken back to now.
    gTickCount = 3;
    rocket->PlayImpactJolt(&contact, 0);
    EXPECT_EQ(Jolts().size(), 0u);
    // Left at 35, the stored tick would hold back jolts until tick 50; taken back to 3, it allows
    // one from tick 18.
    EXPECT_EQ(gLastImpactJoltTick, 3);
}

TEST_F(FeedbackTest, CablePullIsFourTimesHarderOnStaticAnchorsAndNoneOnItself) {
    struct Case {
        int far; // 0 static, 1 rigid body, 2 the cycle itself
        float tension;
        int32_t sent;
    };
    const Case cases[] = {
        {0, 10.0f, 20}, {1, 10.0f, 5}, {0, 1000.0f, 100}, {1, 1000.0f, 80}, {2, 1000.0f, 0}};
    GameObject post;
    post.position = {500, 520, 1};
    // A static anchor sends 2 per unit of tension and a rigid body 0.5, so 10 gives 20 and 5. At
    // 1000 these would be 2000 and 500, but the limits are 100 and 80. The last case also shows
    // that a zero is written over the previous 80.
    for (const Case& c : cases) {
        Rocket* body = MakeRocket(0, {520, 520, 0});
        GameObject* far = c.far == 0 ? &post : c.far == 1 ? static_cast<GameObject*>(body) : rocket;
        Cable* cable =
            Cable::Create(0, rocket, EndAt(rocket, rocket->position), EndAt(far, far->position));
        cable->taut = 1;
        cable->attached = 1;
        // Tension along the cycle's right axis puts the whole pull on vectorX.
        Vec3 right = Right(*rocket);
        cable->tensionForce = {right.x * c.tension, right.y * c.tension, right.z * c.tension};
        rocket->UpdateCablePullForce();
        EXPECT_EQ(gForceFeedback->vectorX, c.sent) << c.far << " " << c.tension;
        // The cable goes before the body its far end is attached to, and before the next case adds
        // another cable.
        cable->Remove();
        delete cable;
        delete body;
    }
}

TEST_F(FeedbackTest, EngineStartsJoltByTheDriveAndIdleGrades) {
    struct Step {
        uint32_t word;
        CoatKind coat;
        int32_t strength; // x 100; 0: no jolt
    };
    const Step steps[] = {
        {kControlAccel, kCoatNone, 40},        // drive grade 3: 0.4
        {kControlBrake, kCoatNone, 30},        // idle grade 2: 0.3
        {kControlAccel, kCoatRedBooster, 100}, // x 2.5
        {0, kCoatRedBooster, 0},
        {kControlAccel, kCoatBlueBooster, 60}, // x 1.5
    };
    // The steps share one cycle, so their order matters: each word differs from the one before,
    // and the step with no control held lets the following Accel count as a new engine start.
    for (const Step& step : steps) {
        rocket->coat = step.coat;
        rocket->coatTicksLeft = 100;
        rocket->controlWord = step.word;
        rocket->Update();
        std::vector<port::iforce::StickCall> jolts = Jolts();
        if (step.strength == 0) {
            EXPECT_TRUE(jolts.empty());
            continue;
        }
        ASSERT_EQ(jolts.size(), 1u);
        EXPECT_EQ(jolts[0].args[0], step.strength);
        EXPECT_EQ(jolts[0].args[2], 500);
    }
}

// Uses no fixture because the launch jolt needs neither cycle nor rider, so the stick is opened
// and closed here.
TEST(CableLaunchJolt, DirectionAndStrengthBySideAndHook) {
    port::iforce::UseFakeStick(1);
    ASSERT_EQ(OpenForceFeedback(), 1);
    gForceFeedback = ForceFeedback::Create();
    port::iforce::TakeStickCalls();
    PlayCableLaunchJolt(0, 1);
    PlayCableLaunchJolt(1, 3);
    std::vector<port::iforce::StickCall> calls = port::iforce::TakeStickCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].args[0], 100);
    EXPECT_EQ(calls[0].args[2], 330);
    EXPECT_EQ(calls[1].args[0], 66);
    EXPECT_EQ(calls[1].args[2], 100);
    EXPECT_EQ(calls[0].args[1] + calls[1].args[1], 360); // mirrored directions
    delete gForceFeedback;
    gForceFeedback = nullptr;
    CloseForceFeedback();
    port::iforce::UseFakeStick(0);
}

namespace {

// The pose of every cycle after a scripted ride.
std::vector<float> RideAndRecord(RocketTest* test, Rocket* rocket) {
    (void)test;
    std::vector<float> poses;
    for (int tick = 0; tick < 240; ++tick) {
        // The | binds tighter than ?:, so Accel is held throughout and the left lean joins it from
        // tick 120.
        uint32_t word = tick < 120 ? kControlAccel : kControlAccel | kControlLeanLeft;
        if (tick % 50 == 0) word |= kControlPitchUp;
        rocket->controlWord = word;
        StepWorld(1);
    }
    for (float v : {rocket->position.x, rocket->position.y, rocket->position.z,
                    rocket->orientation.w, rocket->orientation.x, rocket->orientation.y,
                    rocket->orientation.z, rocket->velocity.x, rocket->velocity.y}) {
        poses.push_back(v);
    }
    return poses;
}

} // namespace

// Force feedback is presentation only: the same ride with and without a stick ends bit for
// bit the same.
TEST_F(FeedbackTest, TheStickNeverChangesTheRide) {
    std::vector<float> with = RideAndRecord(this, rocket);
    const int32_t ticks = gTickCount;
    delete rider;
    delete rocket;
    // The second ride, mounting included, runs with no feedback object at all.
    delete gForceFeedback;
    gForceFeedback = nullptr;
    // Both tick globals go back to their SetUp values, so that the two rides differ only in the
    // stick.
    gTickCount = 0;
    gLastImpactJoltTick = 0;
    rocket = MakeRocket(0);
    rider = Mount(rocket, 1);
    std::vector<float> without = RideAndRecord(this, rocket);
    EXPECT_EQ(gTickCount, ticks);
    ASSERT_EQ(with.size(), without.size());
    // Compares bits rather than values, so even 0.0 against -0.0 would fail. The size check above
    // keeps the read within both vectors.
    EXPECT_EQ(std::memcmp(with.data(), without.data(), with.size() * sizeof(float)), 0);
}

// Kicked nose points jolt the stick by the turn they give the cycle (a strength of 1 per 66).
TEST_F(FeedbackTest, FloorScrapeJoltsByTheKicks) {
    struct Case {
        float left, right;
        int32_t strength; // x 100; 0: no jolt
    };
    const Case cases[] = {{100.0f, 100.0f, 229}, {5.0f, 5.0f, 0}, {100.0f, 0.0f, 247}};
    rocket->UpdateBounds();
    rocket->ComputeWorldPoints(&rocket->current);
    const Vec3 nose[2] = {rocket->current.points[0], rocket->current.points[1]};
    // The strength does not follow the sum of the kicks: 100 on the left alone gives 247, more
    // than the 229 of 100 on both sides. Kicks of 5 would scale to about 11, yet no jolt is sent
    // for so small a turn.
    for (const Case& c : cases) {
        const float kicks[2] = {c.left, c.right};
        rocket->PlayScrapeJolt(nose, kicks);
        std::vector<port::iforce::StickCall> jolts = Jolts();
        if (c.strength == 0) {
            EXPECT_TRUE(jolts.empty());
            continue;
        }
        ASSERT_EQ(jolts.size(), 1u);
        EXPECT_NEAR(jolts[0].args[0], c.strength, 1);
        EXPECT_EQ(jolts[0].args[2], 100);
    }
}
