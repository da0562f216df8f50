#include "riderFixture.h"
#include "rocketFixture.h"

#include "match/rider.h"
#include "match/rocket.h"
#include "platform/sound/devAudio.h"
#include "platform/sound/rAudio.h"
#include "world/animationLibrary.h"
#include "world/animationScript.h"
#include "world/asAction.h"
#include "world/frameLoop.h"
#include "world/frontServices.h"
#include "world/mixerHandle.h"
#include "world/replayRecorder.h"

#include <gtest/gtest.h>

namespace {

class RiderAnimationTest : public RiderTest {};

TEST_F(RiderAnimationTest, PlaysOnTheMixerAndForgetsFreedScripts) {
    LoadRiderAnimationScript(kAnimDive, 3);
    Rider* rider = MakeRider({100, 100, 0});
    rider->PlayAnimation(kAnimDive, 1.0f);
    ASSERT_NE(rider->mixer, nullptr);
    EXPECT_EQ(rider->currentScript, gAnimationSlots[kAnimDive]);
    EXPECT_TRUE(rider->mixer->Contains(rider->currentScript));
    EXPECT_FLOAT_EQ(rider->GetAnimationFrame(), 0.0f);
    // The library frees its scripts under the playing rider: nothing freed is touched again.
    FreeAnimations();
    EXPECT_EQ(rider->IsAnimationPlaying(), 0);
    rider->AdvanceAnimation();
    rider->SeekAnimationFrame(0);
    EXPECT_EQ(rider->GetAnimationFrame(), -9999999.0f);
}

TEST_F(RiderAnimationTest, NegativeSpeedStartsAtTheLastFrameAndTheCurrentIdIsNotRestarted) {
    LoadRiderAnimationScript(kAnimGetUpFace, 5);
    LoadRiderAnimationScript(kAnimDive, 3);
    Rider* rider = MakeRider({100, 100, 0});
    rider->PlayAnimation(kAnimGetUpFace, -1.0f);
    EXPECT_FLOAT_EQ(rider->GetAnimationFrame(), 4.5f);
    rider->QueueAnimation(kAnimDive, 1.0f);
    EXPECT_EQ(rider->queuedAnimation, kAnimDive);
    rider->PlayAnimation(kAnimGetUpFace, 1.0f); // same id: keeps its place, the queue clears
    EXPECT_FLOAT_EQ(rider->GetAnimationFrame(), 4.5f);
    EXPECT_EQ(rider->queuedAnimation, kAnimNone);
}

TEST_F(RiderAnimationTest, MountedIdsComeFromTheRocketsPostureSetAndEveryStepIsRecorded) {
    constexpr int32_t kUpright = 2 * kMountedAnimationSetSize; // cycle type 2 rides upright
    LoadRiderAnimationScript(kFirstMountedAnimation + kUpright, 4);
    LoadRiderAnimationScript(kAnimRideMedium + kUpright, 6);
    LoadRiderAnimationScript(kAnimRideMedium, 6);
    LoadRiderAnimationScript(kAnimDive, 3);
    ReplayRecorder recorder;
    struct Installed {
        explicit Installed(ReplayRecorder* r) { gReplayRecorder = r; }
        ~Installed() { gReplayRecorder = nullptr; }
    } installed(&recorder);
    Rider* rider = MakeMountedRider({100, 100, 0}, 2);
    ASSERT_EQ(rider->rocket->posture, 2);
    recorder.recording = 1;
    gTickCount = 10;
    rider->PlayAnimation(kAnimRideMedium, 1.0f);
    EXPECT_EQ(rider->currentAnimation, kAnimRideMedium); // the id as asked
    EXPECT_EQ(rider->currentScript, gAnimationSlots[kAnimRideMedium + kUpright]);
    rider->AdvanceAnimation();
    rider->SeekAnimationFrame(3);
    const uint32_t mixer = AnimationMixerHandle(rider->mixer);
    EXPECT_NE(mixer, 0u);
    const uint32_t shifted = kAnimRideMedium + kUpright;
    const std::vector<uint32_t> expected = {23, mixer, shifted, 24,      mixer, shifted,
                                            1,  25,    mixer,   shifted, 3};
    EXPECT_EQ(std::vector<uint32_t>(recorder.words.begin(), recorder.words.end()), expected);
    EXPECT_EQ(ResolveAnimationMixerHandle(mixer), rider->mixer);

    // Frame records name the mixer; the mounted frame poses nothing it cannot resolve.
    recorder.Clear();
    recorder.recording = 1;
    recorder.recordParity = 1; // frame records go on record ticks
    rider->RecordFrame();
    ASSERT_EQ(recorder.words.size(), 3u);
    EXPECT_EQ(recorder.words[2], mixer);
    recorder.recordParity = 0; // the other ticks write no frame records
    rider->RecordFrame();
    EXPECT_EQ(recorder.words.size(), 3u);
    recorder.recording = 0;

    // Off its rocket a mounted id plays the first set.
    rider->PlaceOnRocket(nullptr);
    rider->PlayAnimation(kAnimDive, 1.0f);
    rider->PlayAnimation(kAnimRideMedium, 1.0f);
    EXPECT_EQ(rider->currentScript, gAnimationSlots[kAnimRideMedium]);
    // A deleted rider's mixer handle resolves no more.
    delete rider;
    EXPECT_EQ(ResolveAnimationMixerHandle(mixer), nullptr);
}

TEST_F(RiderAnimationTest, StandingSpeedFollowsHealth) {
    LoadRiderAnimationScript(kAnimStand, 8);
    LoadRiderAnimationScript(kAnimDive, 8);
    Rider* rider = MakeRider({100, 100, 0});
    const struct {
        float health;
        float frameAfterOneStep;
    } cases[] = {{0.0f, 0.5f}, {0.5f, 0.75f}, {1.0f, 1.0f}};
    for (const auto& c : cases) {
        rider->PlayAnimation(kAnimDive, 1.0f);
        rider->health = c.health;
        rider->PlayAnimation(kAnimStand, 3.0f); // the given speed is ignored
        gTickCount = 0;
        rider->AdvanceAnimation();
        EXPECT_FLOAT_EQ(rider->GetAnimationFrame(), c.frameAfterOneStep) << c.health;
    }
}

TEST_F(RiderAnimationTest, RidersFarFromTheWatchedObjectFreezeTheirPose) {
    LoadRiderAnimationScript(kAnimStand, 8);
    Rider* watched = MakeRider({100, 100, 0});
    Rider* far = MakeRider({1000, 100, 0});
    ChaseCamera camera;
    camera.target = watched;
    ChaseCamera* saved = gChaseCamera;
    gChaseCamera = &camera;
    for (Rider* rider : {watched, far}) {
        rider->PlayAnimation(kAnimStand, 1.0f);
        rider->PlaceModel();
    }
    EXPECT_EQ(watched->mixer->entries[0].flags & kEntryFrozen, 0u);
    EXPECT_EQ(far->mixer->entries[0].flags & kEntryFrozen, kEntryFrozen);
    // Back in view it moves again.
    far->position = Vec3{110, 100, 0};
    far->PlaceModel();
    EXPECT_EQ(far->mixer->entries[0].flags & kEntryFrozen, 0u);
    gChaseCamera = saved;
}

// Entries without a loaded sample start no voice, so the test holds voices of its own for the
// lines still playing.
TEST_F(RiderAnimationTest, OneVoiceLineAtATimeAndAnyLineCutsTheRunningLoop) {
    Rider* rider = MakeRider({100, 100, 0});
    SoundSample sample{2, 0, 1, 0, 1, 1.0f};
    SoundVoice playing;
    playing.resource = &sample;
    gFreeVoices.Remove(&playing); // a voice starts on the free list
    playing.state = kVoiceActive;
    gActiveVoices.Append(&playing);
    rider->voice = &playing;
    rider->PlaySound(kVoiceGettingUp);
    EXPECT_EQ(rider->voice, &playing); // the second line is dropped
    EXPECT_EQ(playing.state, kVoiceActive);
    gActiveVoices.Remove(&playing);
    playing.state = kVoiceFree;
    gFreeVoices.Append(&playing);

    SoundVoice loop;
    loop.resource = &sample;
    gFreeVoices.Remove(&loop);
    loop.state = kVoiceEnded;
    gEndedVoices.Append(&loop);
    rider->voice = &loop;
    rider->runningLoop = 1;
    rider->PlaySound(kVoiceRunningLoop); // the loop's own line cuts it too
    EXPECT_EQ(rider->runningLoop, 0);
    EXPECT_EQ(loop.state, kVoiceFree);
    EXPECT_EQ(rider->voice, nullptr);
}

// Lean Left makes the rider's lean positive, which plays the positive-lean set ("leanr"), and
// rolls the cycle to its left (a roll torque against its forward axis): the "leanr" scripts
// roll the rider to its left with the cycle.
TEST_F(RiderAnimationTest, LeanLeftPlaysThePositiveLeanSetWhileTheCycleRollsLeft) {
    for (int32_t posture = 0; posture < 3; ++posture) {
        LoadRiderAnimationScript(kAnimLeanPositive + posture, 16);
        LoadRiderAnimationScript(kAnimLeanNegative + posture, 16);
    }
    Rider* rider = MakeMountedRider({100, 100, 0});
    Rocket* rocket = rider->rocket;
    rocket->engineState = kEngineCruise;
    for (int i = 0; i < 4; ++i) Tick(rider, kControlLeanLeft);
    EXPECT_GT(rider->lean, 0.0f);
    EXPECT_EQ(rider->currentAnimation, kAnimLeanPositive + rider->posture);
    EXPECT_GT(rider->GetAnimationFrame(), 0.0f); // scrubbed away from upright

    rocket->controlWord = kControlLeanLeft;
    rocket->ApplyControls();
    rocket->velocity = Vec3{0.0f, 5.0f, 0.0f};
    rocket->angularVelocity = Vec3{};
    rocket->torqueSum = Vec3{};
    rocket->ApplySteeringTorques();
    const Vec3 forward = Forward(*rocket);
    float roll = rocket->torqueSum.x * forward.x + rocket->torqueSum.y * forward.y +
                 rocket->torqueSum.z * forward.z;
    EXPECT_LT(roll, 0.0f); // about the forward axis, negative tilts the up axis to the left
}

} // namespace
