// The chase and observation cameras: traces of their steps over ticks.
#include "front/view/chaseCamera.h"

#include "front/view/observationCamera.h"
#include "match/rider.h"
#include "match/rocket.h"
#include "platform/network/netSession.h"
#include "support/savedGlobals.h"
#include "world/explosion.h"
#include "world/replayRecorder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Puts a rider on a rocket at a known place and aims a chase camera at him. The tests set speeds,
// states and key words and count calls of Update, so each result depends on the number of ticks
// alone.
class CameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        rider = new Rider(0, {500, 500, 1}, 0.0f, 0);
        rocket = new Rocket(0, nullptr);
        rider->PlaceOnRocket(rocket);
        rider->state = 0;
        rocket->position = {500, 500, 1};
        camera.SetTarget(rider);
        camera.Update(0); // the first word counts nothing as pressed
    }
    void TearDown() override {
        // Takes the rider off first, so that neither object is deleted while the other still
        // refers to it.
        rider->PlaceOnRocket(nullptr);
        delete rider;
        delete rocket;
        gNetworkPlay = 0;
        // A test may have pointed this at a recorder on its own stack, which is gone by now.
        gReplayRecorder = nullptr;
    }
    // Keys act when they go down. The empty word afterwards releases them, so that the next Press
    // counts as a new one.
    void Press(uint32_t bits) {
        camera.Update(bits);
        camera.Update(0);
    }
    Rider* rider = nullptr;
    Rocket* rocket = nullptr;
    ChaseCamera camera;
};

} // namespace

TEST_F(CameraTest, TheRidingDistanceGrowsWithSpeedAndZoom) {
    rocket->velocity = {0, 10, 0};
    camera.Update(0);
    // Ten units of speed give 7.83 and a hundred give 27.83, so the goal grows by 20 over 90 units
    // of speed.
    EXPECT_FLOAT_EQ(camera.distanceGoal, 7.8333335f);
    rocket->velocity = {0, 100, 0};
    camera.Update(0);
    EXPECT_FLOAT_EQ(camera.distanceGoal, 27.8333335f);
    // More presses than there are presets: the preset stops at 4 and multiplies the distance by 4.
    // Five presses down likewise stop at 1 and do not go on to -1.
    for (int i = 0; i < 5; ++i) Press(kCtlCameraPresetUp);
    EXPECT_EQ(camera.zoomPreset, 4);
    EXPECT_FLOAT_EQ(camera.distanceGoal, 27.8333335f * 4.0f);
    for (int i = 0; i < 5; ++i) Press(kCtlCameraPresetDown);
    EXPECT_EQ(camera.zoomPreset, 1);
    // The eye trails behind the direction of travel.
    for (int i = 0; i < 200; ++i) camera.Update(0);
    // The rocket travels towards +y, so an eye behind it has the smaller y.
    EXPECT_LT(camera.eye.y, rocket->position.y);
}

TEST_F(CameraTest, LookKeysDriftUntilBothAreHeld) {
    rocket->velocity = {0, 30, 0};
    // One short press is enough: the angle keeps drifting with no key held and has come to rest
    // between 30 and 37 after 300 ticks.
    Press(kCtlLookLeft);
    for (int i = 0; i < 300; ++i) camera.Update(0);
    EXPECT_GT(camera.lookAroundAngle, 30.0f);
    EXPECT_LT(camera.lookAroundAngle, 37.0f);
    // Holding both keys in the same word is what stops the drift, setting its rate to 0.
    camera.Update(kCtlLookLeft | kCtlLookRight);
    EXPECT_FLOAT_EQ(camera.lookAroundRate, 0.0f);
}

TEST_F(CameraTest, MountingAgainDoesNotMoveTheCameraWithAJump) {
    rocket->velocity = {0, 0, 0};
    rider->state = 4; // on foot beside the cycle: trailing
    // The rider stands exactly where the rocket is, so the point to follow does not move when he
    // mounts; a jump could come from the change of state alone.
    rider->position = rocket->position;
    for (int i = 0; i < 100; ++i) camera.Update(0);
    Vec3 before = camera.eye;
    rider->state = 0;
    camera.Update(0);
    float dx = camera.eye.x - before.x, dy = camera.eye.y - before.y, dz = camera.eye.z - before.z;
    EXPECT_LT(std::sqrt(dx * dx + dy * dy + dz * dz), 1.0f);
}

TEST_F(CameraTest, ReplayKeysAreIgnoredInNetworkPlayAndStillnessIsKept) {
    ReplayRecorder recorder;
    // Points at a local object, so TearDown has to clear it before another test runs a camera.
    gReplayRecorder = &recorder;
    gNetworkPlay = 1;
    Press(kCtlReplay);
    EXPECT_EQ(recorder.playing, 0);
    gNetworkPlay = 0;
    Press(kCtlReplay);
    EXPECT_EQ(recorder.playing, 1);
    EXPECT_EQ(recorder.playbackStartPending, 1);
    // A camera left alone settles and then stays exactly where it is.
    rider->state = 3;
    // Long enough for the movement to die out. The comparison that follows is exact, so the camera
    // must really stop and not creep by tiny amounts.
    for (int i = 0; i < 3000; ++i) camera.Update(0);
    Vec3 settled = camera.eye;
    camera.Update(0);
    EXPECT_EQ(camera.eye.x, settled.x);
    EXPECT_EQ(camera.eye.y, settled.y);
}

TEST_F(CameraTest, TheObservationCameraKeepsItsLimitsAndWrapsTheRiders) {
    ObservationCamera observer(&camera);
    EXPECT_EQ(observer.target, rider);
    ModelInstance body;
    ModelInstance cycle;
    cycle.position = {520, 520, 0.4f};
    // As a child with position zero the body has no place of its own worth following; the cycle's
    // 520 is what must appear in lookAt, with its height of 0.4 raised to 1.5.
    cycle.AttachChild(&body);
    body.position = {0, 0, 0};
    observer.viewedRiderModel = &body;
    observer.snapFlag = 1;
    observer.Update(0);
    // The model on a cycle is followed at the cycle, and never below 1.5.
    EXPECT_FLOAT_EQ(observer.lookAt.x, 520.0f);
    EXPECT_FLOAT_EQ(observer.lookAt.z, 1.5f);
    // Slow motion is already at one end of its range, so key 0x2 must leave it at 1. The same is
    // tried at the other end, with key 0x1 at 4.
    observer.slowMotion = 1.0f;
    observer.Update(0x2);
    EXPECT_FLOAT_EQ(observer.slowMotion, 1.0f);
    observer.Update(0);
    observer.slowMotion = 4.0f;
    observer.Update(0x1);
    EXPECT_FLOAT_EQ(observer.slowMotion, 4.0f);
    observer.eye.z = 7.5f;
    observer.Update(0x40);
    EXPECT_GT(observer.eye.z, 6.5f); // no higher than it was, only the drift moves it
    EXPECT_LE(observer.eye.z, 7.5f);
    // The next rider after the last is the first again.
    Rider* second = new Rider(1, {0, 0, 0}, 0.0f, 0);
    observer.target = second;
    // An empty word first, so that the key after it counts as newly pressed. With two riders, the
    // one after the second is the first.
    observer.Update(0);
    observer.Update(kCtlNextRider);
    EXPECT_EQ(observer.target, rider);
    // Parts the two local models before they are destroyed. By now the observer follows the first
    // rider again, so the second can be deleted.
    cycle.DetachChild(&body);
    delete second;
}

TEST_F(CameraTest, AFollowingExplosionStepsOneUnitTowardsTheMainCamerasEye) {
    // Puts both globals back when the test ends; otherwise gChaseCamera would go on pointing at a
    // camera that no longer exists.
    testsupport::SavedGlobals globals(gChaseCamera, gExplosionFrameCounts);
    Vec3 eye{};
    gChaseCamera = nullptr;
    EXPECT_EQ(GetChaseCameraEye(&eye), 0);
    ChaseCamera idle;
    gChaseCamera = &idle;
    EXPECT_EQ(GetChaseCameraEye(&eye), 0) << "a camera that follows nothing has no eye yet";

    gChaseCamera = &camera;
    // The eye is 20 units from the rocket, straight along -y. One unit towards it takes the
    // explosion from y 500 to 499 and leaves x and z as they were.
    camera.eye = Vec3{500.0f, 480.0f, 1.0f};
    ASSERT_EQ(GetChaseCameraEye(&eye), 1);
    EXPECT_EQ(eye.y, 480.0f);
    gExplosionFrameCounts[0] = 8;
    Explosion* explosion = Explosion::Create(rocket, 0);
    ASSERT_NE(explosion, nullptr);
    explosion->PlaceModel();
    EXPECT_FLOAT_EQ(explosion->position.x, 500.0f);
    EXPECT_FLOAT_EQ(explosion->position.y, 499.0f);
    EXPECT_FLOAT_EQ(explosion->position.z, 1.0f);
    delete explosion;
}
