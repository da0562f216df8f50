#include "match/rocketFixture.h"

#include "match/rider.h"
#include "platform/core/vector.h"
#include "port/rwl/image.h"
#include "port/rwl/rwl.h"
#include "port/win32/messageBox.h"
#include "support/golden.h"
#include "support/savedGlobals.h"
#include "support/viewTree.h"
#include "world/frameLoop.h"
#include "world/level.h"

#include <cmath>
#include <string>

namespace {

using HandlingTest = RocketTest;

float Along(const Vec3& v, const Vec3& axis) {
    return v.x * axis.x + v.y * axis.y + v.z * axis.z;
}

// Sets the cycle moving at that speed along its forward axis (momentum kept consistent).
void SetSpeed(Rocket* rocket, float speed) {
    Vec3 f = Forward(*rocket);
    rocket->velocity = {f.x * speed, f.y * speed, f.z * speed};
    rocket->linearMomentum = {rocket->velocity.x * rocket->mass, rocket->velocity.y * rocket->mass,
                              rocket->velocity.z * rocket->mass};
}

void ClearSums(Rocket* rocket) {
    rocket->forceSum = {0, 0, 0};
    rocket->torqueSum = {0, 0, 0};
}

// The program's model environment keeps the 3D library open over the generated models and
// textures; a test that changes the library's search paths puts them back, so that the tests
// after it in the same process still find their models.
void RestoreModelSearchPaths() {
    const std::string& tree = testsupport::ViewDataTree(false);
    port::rwl::RwlAddSearchPath((tree + "/data/models").c_str(), port::rwl::kRwlSearchReplace);
    port::rwl::RwlAddSearchPath((tree + "/data/textures").c_str(), port::rwl::kRwlSearchAppend);
}

// Whether a texture of that name is loaded (the search's own reference is given back).
bool TextureLoaded(const char* name) {
    port::rwl::RwlTexture* texture = port::rwl::RwlFindNamedTexture(name);
    if (texture) port::rwl::RwlDestroyTexture(texture);
    return texture != nullptr;
}

} // namespace

// Drive and drag balance at the scaled top speed of every speed grade, for two difficulties;
// slower the cycle still speeds up, faster it slows down.
TEST_F(HandlingTest, FullThrustBalancesAtTheScaledTopSpeedOfEachGrade) {
    struct Case {
        int32_t type;
        float base; // full-thrust top speed of its speed grade
    };
    const Case cases[] = {{7, 28.0f}, {0, 30.0f}, {1, 32.0f}, {3, 34.0f}, {4, 36.0f}};
    for (int32_t difficulty : {0, 2}) {
        gDifficulty = difficulty;
        for (const Case& c : cases) {
            SCOPED_TRACE("type " + std::to_string(c.type) + " difficulty " +
                         std::to_string(difficulty));
            Rocket* rocket = MakeRocket(c.type);
            float idle, cruise, full;
            rocket->GetTopSpeeds(&idle, &cruise, &full);
            EXPECT_FLOAT_EQ(full, c.base * (1.0f + 0.2f * static_cast<float>(difficulty)));
            EXPECT_LT(idle, cruise);
            rocket->engineState = kEngineFullThrust;
            rocket->resting = 0;
            const float drive = rocket->handling.drive.fullThrust;
            EXPECT_FLOAT_EQ(drive / rocket->mass,
                            kDriveForces[kCycleHandlingRows[c.type].drive - 1].fullThrust);
            for (float factor : {0.9f, 1.0f, 1.1f}) {
                ClearSums(rocket);
                SetSpeed(rocket, full * factor);
                rocket->ApplyDriveForces();
                float net = Along(rocket->forceSum, Forward(*rocket));
                if (factor < 1.0f) {
                    EXPECT_GT(net, 0.01f * drive);
                } else if (factor == 1.0f) {
                    EXPECT_NEAR(net, 0.0f, 1e-4f * drive);
                } else {
                    EXPECT_LT(net, -0.01f * drive);
                }
            }
            delete rocket;
        }
    }
}

// On the floor with Accel held, a ridden cycle speeds up along its heading and settles at its
// full-thrust top speed.
TEST_F(HandlingTest, HeldAccelReachesTheTopSpeedAlongTheHeading) {
    Rocket* rocket = MakeRocket(0, {500, 500, 0}, 30.0f);
    Mount(rocket, 0);
    float full;
    rocket->GetTopSpeeds(nullptr, nullptr, &full);
    const Vec3 start = rocket->position;
    for (int tick = 0; tick < 600; ++tick) {
        rocket->controlWord = kControlAccel;
        Tick();
    }
    EXPECT_EQ(rocket->engineState, kEngineFullThrust);
    Vec3 moved = {rocket->position.x - start.x, rocket->position.y - start.y, 0.0f};
    Vec3 heading = {-0.5f, 0.8660254f, 0.0f}; // 30 degrees left of +y
    EXPECT_GT(Along(moved, heading), 0.99f * Vec3Length(moved));
    EXPECT_NEAR(Vec3Length(rocket->velocity), full, 0.02f * full);
    EXPECT_GT(rocket->position.z, 0.0f);
    EXPECT_LT(rocket->position.z, rocket->hoverCeiling);
}

TEST_F(HandlingTest, MovingBackwardsDoublesTheForwardDrag) {
    Rocket* rocket = MakeRocket(0);
    rocket->engineState = kEngineCruise;
    rocket->resting = 0;
    const float drive = rocket->handling.drive.cruise;
    float drag[2];
    for (int i = 0; i < 2; ++i) {
        ClearSums(rocket);
        SetSpeed(rocket, i == 0 ? 10.0f : -10.0f);
        rocket->ApplyDriveForces();
        drag[i] = Along(rocket->forceSum, Forward(*rocket)) - drive;
    }
    EXPECT_LT(drag[0], 0.0f);
    EXPECT_FLOAT_EQ(drag[1], -2.0f * drag[0]);
}

TEST_F(HandlingTest, LeanAndPitchInputsRampAndDropAtOnce) {
    Rocket* rocket = MakeRocket(7); // grade 1: lean rate 0.833333, pitch rate 0.1
    struct Step {
        uint32_t word;
        float lean, pitch;
    };
    const Step steps[] = {
        {kControlLeanLeft | kControlPitchUp, -0.833333f, 0.1f},
        {kControlLeanLeft | kControlLeanRight | kControlPitchUp, -1.0f, 0.2f}, // both: Left
        {kControlLeanRight, -0.166667f, 0.0f},
        {kControlLeanRight | kControlPitchDown, 0.666666f, -0.1f},
        {kControlLeanRight | kControlPitchDown, 1.0f, -0.2f},
        {0, 0.0f, 0.0f},
    };
    for (const Step& step : steps) {
        rocket->controlWord = step.word;
        rocket->ApplyControls();
        EXPECT_NEAR(rocket->leanInput, step.lean, 1e-5f);
        EXPECT_NEAR(rocket->pitchInput, step.pitch, 1e-5f);
    }
}

// Above the hover ceiling there is no lift and no nose-up command; below it the lift cancels
// the gravity and the nose comes up.
TEST_F(HandlingTest, AboveTheHoverCeilingNoLiftAndNoNoseUp) {
    Rocket* rocket = MakeRocket(0);
    rocket->engineState = kEngineIdle;
    rocket->resting = 0;
    rocket->pitchInput = 1.0f;
    for (float height : {1.0f, 3.0f}) {
        rocket->position.z = height;
        ClearSums(rocket);
        SetSpeed(rocket, 0.0f);
        rocket->ApplyDriveForces();
        const float noseUp = Along(rocket->torqueSum, Right(*rocket));
        if (height < rocket->hoverCeiling) {
            EXPECT_FLOAT_EQ(rocket->forceSum.z, 0.0f);
            EXPECT_GT(noseUp, 0.0f);
        } else {
            EXPECT_FLOAT_EQ(rocket->forceSum.z, -39.24f * rocket->mass);
            EXPECT_FLOAT_EQ(noseUp, 0.0f);
        }
    }
}

TEST_F(HandlingTest, StandstillTriplesTheRollTargetUnderAFixedLimit) {
    Rocket* rocket = MakeRocket(0); // roll 10 degrees per input, gain 0.6 x mass
    rocket->leanInput = 1.0f;
    float roll[2];
    for (int moving = 0; moving < 2; ++moving) {
        ClearSums(rocket);
        SetSpeed(rocket, moving ? 5.0f : 0.0f);
        rocket->ApplySteeringTorques();
        roll[moving] = Along(rocket->torqueSum, Forward(*rocket));
    }
    EXPECT_FLOAT_EQ(roll[0], 300.0f); // 3 x 10 x 0.6 x 300 = 5400, limited to 300
    EXPECT_FLOAT_EQ(roll[1], 10.0f * 0.6f * rocket->mass);
}

// A nose pointing straight up has no ground heading: the controllers stay finite and a cycle
// with no roll gets no roll torque.
TEST_F(HandlingTest, VerticalNoseKeepsTheControllersFinite) {
    Rocket* rocket = MakeRocket(0);
    rocket->RotateBy({1, 0, 0}, 90.0f);
    ASSERT_NEAR(Forward(*rocket).z, 1.0f, 1e-5f);
    rocket->leanInput = 0.0f;
    ClearSums(rocket);
    rocket->ApplySteeringTorques();
    EXPECT_TRUE(std::isfinite(rocket->torqueSum.x));
    EXPECT_TRUE(std::isfinite(rocket->torqueSum.y));
    EXPECT_TRUE(std::isfinite(rocket->torqueSum.z));
    // A faked half-turn roll would ask 180 x 0.6 x mass; what is left is rounding of the
    // pitch torque.
    EXPECT_LT(std::fabs(Along(rocket->torqueSum, Forward(*rocket))),
              0.001f * 180.0f * 0.6f * rocket->mass);
}

TEST_F(HandlingTest, RedBoosterFiresOnFreshPressesThirtyTicksApart) {
    Rocket* rocket = MakeRocket(0);
    rocket->ApplyCoat(kCoatRedBooster);
    const float kick = rocket->handling.drive.fullThrust * 0.25f / rocket->mass;
    struct Step {
        int32_t tick;
        uint32_t word;
        uint32_t pressed;
        bool boost;
    };
    const Step steps[] = {
        {0, kControlAccel, kControlAccel, true},   {1, kControlAccel, 0, false}, // held
        {10, kControlAccel, kControlAccel, false},                               // too soon
        {30, kControlAccel, kControlAccel, true},  {45, kControlAccel, kControlAccel, false},
    };
    for (const Step& step : steps) {
        gTickCount = step.tick;
        SetSpeed(rocket, 0.0f);
        rocket->controlWord = step.word;
        rocket->newlyPressedBits = step.pressed;
        rocket->ApplyControls();
        EXPECT_NEAR(Along(rocket->velocity, Forward(*rocket)), step.boost ? kick : 0.0f, 1e-4f)
            << "tick " << step.tick;
    }
}

TEST_F(HandlingTest, ComputerRidersGetNoBrakeYawBonusAndNoBrakeHeat) {
    float yaw[2];
    float heat[2];
    for (int32_t kind : {0, 1}) {
        Rocket* rocket = MakeRocket(0);
        Mount(rocket, kind);
        rocket->engineState = kEngineIdle;
        rocket->controlWord = kControlBrake;
        rocket->leanInput = 1.0f;
        ClearSums(rocket);
        rocket->ApplySteeringTorques();
        yaw[kind] = rocket->torqueSum.z;
        for (int i = 0; i < 10; ++i) rocket->UpdateEngineHeat();
        heat[kind] = rocket->engineHeat;
    }
    EXPECT_FLOAT_EQ(yaw[1], yaw[0] * 1.07f);
    EXPECT_FLOAT_EQ(heat[0], 0.0f);
    EXPECT_NEAR(heat[1], 10 * 0.00055555557f, 1e-6f);
}

TEST_F(HandlingTest, EngineHeatFollowsTheDamageWithLimitedRates) {
    struct Case {
        RocketEngineState state;
        float heat, damage, expected;
    };
    const Case cases[] = {
        {kEngineOff, 0.5f, 0.9f, 0.5f - 0.00066666666f},    // cools, damage ignored
        {kEngineOff, 0.0003f, 0.0f, 0.0f},                  // not below 0
        {kEngineCruise, 0.0f, 0.3f, 0.0016666667f},         // rise limited
        {kEngineCruise, 0.5f, 0.1f, 0.5f - 0.00066666666f}, // fall limited
        {kEngineFullThrust, 0.2f, 0.2001f, 0.2001f},        // follows a small step
    };
    for (const Case& c : cases) {
        Rocket* rocket = MakeRocket(0);
        rocket->engineState = c.state;
        rocket->engineHeat = c.heat;
        rocket->damageLevel = c.damage;
        rocket->UpdateEngineHeat();
        EXPECT_NEAR(rocket->engineHeat, c.expected, 1e-7f);
        delete rocket;
    }
}

TEST_F(HandlingTest, FullHeatDamagesEveryZone) {
    Rocket* rocket = MakeRocket(0);
    rocket->engineState = kEngineCruise;
    rocket->engineHeat = 0.9995f;
    rocket->damageLevel = 0.9995f;
    rocket->UpdateEngineHeat();
    EXPECT_GT(rocket->zoneDamage[4], 0.0f); // only all-zone damage reaches zone 4
}

TEST_F(HandlingTest, FlameLengthMovesTheTipVertex) {
    using namespace port::rwl;
    const bool wasOpen = RwlIsLibraryOpen() != 0;
    if (!wasOpen) RwlOpenLibrary("MSWindows", 0);
    RwlBeginModelling();
    RwlBeginClump();
    for (int i = 0; i < 7; ++i) RwlAddBuildVertex(0.1f * static_cast<float>(i), 0.0f, 0.0f);
    RwlAddBuildTriangle(1, 2, 6);
    RwlClump* clump = RwlEndClump();
    RwlEndModelling();
    ASSERT_NE(clump, nullptr);

    gFlameJitterCounter = 0;
    struct Case {
        float length;
        int32_t size;
        float y;
        uint32_t counter;
    };
    const Case cases[] = {
        {1.0f, 1, -(0.12f + 1.0f + 0.5f) * 3.5f, 1},
        {0.0f, 0, -(0.4f + 0.0f + 0.5f) * 4.0f, 2},
        {0.5f, 2, -(0.22f + 0.5f + 0.5f) * 3.0f, 3},
        {2.5f, 1, -3.0f, 3}, // out of range: fixed tip, the jitter does not advance
    };
    for (const Case& c : cases) {
        SetFlameLength(clump, c.length, c.size);
        RwlV3d tip{};
        ASSERT_NE(RwlGetClumpVertex(clump, kFlameTipVertex, &tip), nullptr);
        EXPECT_FLOAT_EQ(tip.y, c.y);
        EXPECT_FLOAT_EQ(tip.x, 0.5f); // only y moves
        EXPECT_EQ(gFlameJitterCounter, c.counter);
    }
    port::win32::ResetShownBoxes();
    SetFlameLength(nullptr, 1.0f, 1);
    ASSERT_EQ(port::win32::ShownBoxCount(), 1);
    EXPECT_NE(std::string(port::win32::GetShownBox(0).text).find("RwDebug.h"), std::string::npos);
    RwlDestroyClump(clump);
    if (!wasOpen) {
        RwlCloseLibrary();
        RestoreModelSearchPaths();
    }
}

TEST_F(HandlingTest, EngineOffCoastsUnderLinearDragAndSpinsDown) {
    Rocket* rocket = MakeRocket(0);
    rocket->resting = 0;
    rocket->angularMomentum = {0, 0, 100.0f};
    // Never started: only the linear drag acts along the heading.
    ClearSums(rocket);
    SetSpeed(rocket, 8.0f);
    rocket->ApplyDragForces();
    EXPECT_FLOAT_EQ(Along(rocket->forceSum, Forward(*rocket)), -0.75f * rocket->mass * 8.0f);
    EXPECT_FLOAT_EQ(rocket->angularMomentum.z, 100.0f * 0.9916667f);
    // After running, the forward drag keeps the coefficient of the last running state.
    rocket->engineState = kEngineFullThrust;
    rocket->ApplyDragForces();
    const float k = rocket->dragCoefficient;
    EXPECT_GT(k, 0.0f);
    rocket->engineState = kEngineOff;
    ClearSums(rocket);
    rocket->ApplyDragForces();
    EXPECT_FLOAT_EQ(Along(rocket->forceSum, Forward(*rocket)),
                    -0.75f * rocket->mass * 8.0f - k * 64.0f);
}

// The fast textures step on every call, the pillar markers on every sixth; the textures that
// are found are handed back, so stepping holds no reference.
TEST_F(HandlingTest, AnimatedTexturesStepFastAndPillarMarkersEverySixth) {
    using namespace port::rwl;
    // Models made by earlier tests in this process may hold these textures already: the
    // cycle steps whichever texture is loaded under the name.
    const bool flameHeld = TextureLoaded("flame") || TextureLoaded("flame.bmp");
    const bool wasOpen = RwlIsLibraryOpen() != 0;
    if (!wasOpen) RwlOpenLibrary("MSWindows", 0);
    std::string dir = testsupport::MakeTempDir("rocket-textures");
    RwlAddSearchPath(dir.c_str(), kRwlSearchReplace);
    Image frames;
    frames.width = 4;
    frames.height = 4 * 8; // eight frames of 4 x 4
    frames.palette = {{0, 0, 0}, {255, 255, 255}};
    frames.pixels.assign(std::size_t(frames.width * frames.height), 1);
    for (const char* name : {"flame", "pylmkra0"}) {
        ASSERT_TRUE(WriteBmp(dir + "/" + name + ".bmp", frames, nullptr));
    }
    RwlTexture* flame = RwlReadTexture("flame.bmp");
    RwlTexture* marker = RwlReadTexture("pylmkra0.bmp");
    ASSERT_NE(flame, nullptr);
    ASSERT_NE(marker, nullptr);
    const int flameFrames = RwlGetTextureFrameCount(flame);
    const int markerFrames = RwlGetTextureFrameCount(marker);
    if (!flameHeld) {
        EXPECT_EQ(flameFrames, 8);
    }
    ASSERT_GT(flameFrames, 1);
    ASSERT_GT(markerFrames, 1);
    const int flameStart = RwlGetTextureFrame(flame);
    const int markerStart = RwlGetTextureFrame(marker);
    testsupport::SavedGlobals savedCalls(gAnimatedTextureCalls); // the markers' call count
    gAnimatedTextureCalls = 0;
    for (int call = 1; call <= 7; ++call) {
        StepAnimatedTextures();
        EXPECT_EQ(RwlGetTextureFrame(flame), (flameStart + call) % flameFrames);
        EXPECT_EQ(RwlGetTextureFrame(marker), (markerStart + (call >= 6 ? 1 : 0)) % markerFrames);
    }
    RwlDestroyTexture(flame);
    RwlDestroyTexture(marker);
    if (!flameHeld) {
        EXPECT_EQ(RwlFindNamedTexture("flame.bmp"), nullptr); // no reference was kept
    }
    if (!wasOpen) RwlCloseLibrary();
    RestoreModelSearchPaths();
}
