#include "riderFixture.h"

#include "match/rider.h"
#include "match/rocket.h"
#include "world/animationLibrary.h"
#include "world/animationScript.h"
#include "world/asAction.h"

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

} // namespace
