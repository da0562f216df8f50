/*
 * Takes matches and a demo through enter, run and leave and checks the globals that show whether a
 * match is on. Enter makes the local player's record, controller and rider and sets the match
 * flags; leaving, called directly or done by Run as it ends, undoes that. The distance check for
 * effects needs no match, so its test points the camera and recorder globals at its own objects.
 */
#include "match/playState.h"
#include "match/rider.h"
#include "platform/core/settings.h"
#include "support/savedGlobals.h"
#include "world/frontServices.h"
#include "world/gameCommands.h"
#include "world/replayRecorder.h"

#include <gtest/gtest.h>

namespace {

TEST(PlayState, EnterMakesTheLocalPlayerWithAValidCycleAndLeaveFreesIt) {
    testsupport::SavedGlobals globals(gCycleType);
    // 12 and -1 lie outside the cycle range of 0 to 9 and give cycle 0, while 7 and 3 are kept.
    for (int32_t chosen : {12, -1, 7, 3}) {
        gCycleType = chosen;
        PlayState state(0);
        ASSERT_EQ(state.Enter(), 0);
        ASSERT_NE(gPlayerOneRecord, nullptr);
        EXPECT_EQ(gPlayerOneRecord->playerKind, kPlayerKindLocal);
        EXPECT_EQ(gPlayerOneRecord->cycleType, chosen >= 0 && chosen <= 9 ? chosen : 0) << chosen;
        ASSERT_NE(gLocalRider, nullptr);
        EXPECT_EQ(gLocalRider->controller, gPlayerOneController);
        EXPECT_EQ(gInMatch, 1);
        EXPECT_EQ(gRunState, 1);
        EXPECT_EQ(state.Leave(1), 0);
        EXPECT_EQ(gInMatch, 0);
        EXPECT_EQ(gRunState, 0);
        EXPECT_EQ(gLocalRider, nullptr);
        EXPECT_EQ(gPlayerOneController, nullptr);
        EXPECT_EQ(gPlayerOneRecord, nullptr);
        // The first leave already set the run state to 0, so only a nonzero value here can show
        // that the second one clears it.
        gRunState = 2;
        state.Leave(1); // a second leave only clears the run state
        EXPECT_EQ(gRunState, 0);
    }
}

TEST(PlayState, ACommandPostedBeforeTheLevelLoadsEndsTheRunWithIt) {
    PlayState state(0);
    ASSERT_EQ(state.Enter(), 0);
    PostScreenCommand(-1);
    EXPECT_EQ(state.Run(), -1);
    EXPECT_EQ(gInMatch, 0) << "the match is left first";
    EXPECT_EQ(gLocalRider, nullptr);
    int32_t command = 0;
    EXPECT_EQ(PumpScreenMessages(&command), 1) << "the command was taken";
}

TEST(DemoState, WithoutADemoScriptTheDemoEndsAtOnce) {
    DemoState demo;
    EXPECT_NE(demo.script, nullptr) << "a built-in script at least";
    demo.script = nullptr;
    ASSERT_EQ(demo.Enter(), 0);
    EXPECT_EQ(demo.Run(), -4);
    EXPECT_EQ(gInMatch, 0);
    EXPECT_EQ(gLocalRider, nullptr);
}

TEST(PlayState, EffectsAreMadeNearTheViewedObjectOrDuringAReplay) {
    ChaseCamera camera;
    Rider target(0, Vec3{100.0f, 100.0f, 0.0f}, 0.0f, 0);
    // This rider is 79 units from the target on the ground but about 94 in space, so only a check
    // that ignores height calls it near.
    Rider near(0, Vec3{179.0f, 100.0f, 50.0f}, 0.0f, 0); // height does not count
    Rider far(0, Vec3{100.0f, 180.0f, 0.0f}, 0.0f, 0);
    ChaseCamera* saved = gChaseCamera;
    gChaseCamera = nullptr;
    EXPECT_EQ(IsNearViewedObject(&near), 0) << "no camera";
    gChaseCamera = &camera;
    EXPECT_EQ(IsNearViewedObject(&near), 0) << "no target";
    camera.target = &target;
    EXPECT_EQ(IsNearViewedObject(nullptr), 0);
    EXPECT_EQ(IsNearViewedObject(&near), 1);
    EXPECT_EQ(IsNearViewedObject(&far), 0) << "80 units is not near";
    ReplayRecorder recorder;
    ReplayRecorder* savedRecorder = gReplayRecorder;
    gReplayRecorder = &recorder;
    recorder.playing = 1;
    EXPECT_EQ(IsNearViewedObject(&far), 1);
    gReplayRecorder = savedRecorder;
    // The camera was declared first and so outlives the riders; its target is cleared while both
    // still exist.
    camera.target = nullptr;
    gChaseCamera = saved;
}

} // namespace
