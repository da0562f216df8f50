/*
 * Drives riders through their states: riding, on foot, jumping, tumbling, lying, getting up and
 * jostling. Most tests set the engine state, height or velocity by hand, feed control words
 * through Tick and then read the state, animation and motion fields. A key press counts only in
 * the tick its bit turns on, so several tests first hold or release keys to control what is new.
 * Animation scripts matter too: a state that waits for an animation ends at once when no script is
 * loaded, so the tests that need a real wait load one first.
 */
#include "match/riderFixture.h"

#include "world/cableEnd.h"
#include "world/level.h"

namespace {

using RiderStatesTest = RiderTest;

// The rider's heading from its forward axis, without the pending yaw.
float BodyHeading(Rider* rider) {
    // GetHeading would add the pending yaw to this, which is what the turning test has to keep
    // apart.
    return rider->GetBodyHeading();
}

} // namespace

TEST_F(RiderStatesTest, BailWithTheEngineOffStepsOffToTheSide) {
    struct Case {
        uint32_t held;
        float side; // along the cycle's right axis
    };
    // Left is taken only while the left lean key is held; with no key the rider steps off to the
    // right.
    const Case cases[] = {{kControlLeanLeft, -1.5f}, {0, 1.5f}};
    for (const Case& c : cases) {
        Rider* rider = MakeMountedRider({100, 100, 0});
        // Kept here because the bail clears the rider's own pointer, and the cycle is still needed
        // for the checks and the delete.
        Rocket* rocket = rider->rocket;
        Vec3 right;
        rocket->GetRightAxis(&right);
        rocket->engineState = kEngineOff;
        // Two ticks with the lean key alone, so that the bail bit is the only new press in the
        // third.
        Tick(rider, c.held);
        Tick(rider, c.held);
        Tick(rider, c.held | kControlBailDive);
        EXPECT_EQ(rider->state, kRiderOnFoot);
        EXPECT_EQ(rider->rocket, nullptr);
        EXPECT_EQ(rocket->rider, nullptr);
        EXPECT_NEAR(rider->position.x, rocket->position.x + right.x * c.side, 1e-4f);
        EXPECT_NEAR(rider->position.y, rocket->position.y + right.y * c.side, 1e-4f);
        EXPECT_EQ(rider->position.z, 0.0f);
        // The press is used up by stepping off. Left standing, the same bit would make the rider
        // on foot dive.
        EXPECT_EQ(rider->newlyPressedBits & kControlBailDive, 0u);
        delete rider;
        delete rocket;
    }
}

// The same key with a running engine gives a fall instead of a step: the rider tumbles upward from
// above the seat, and the engine is cut.
TEST_F(RiderStatesTest, BailWithTheEngineRunningThrowsTheRider) {
    gGameMode = kModeWar; // no tether outside ball games and races
    Rider* rider = MakeMountedRider({100, 100, 0});
    rider->rocket->engineState = kEngineCruise;
    Rocket* rocket = rider->rocket;
    Tick(rider, kControlBailDive);
    EXPECT_EQ(rider->state, kRiderTumbling);
    EXPECT_EQ(rider->rocket, nullptr);
    EXPECT_EQ(rocket->engineState, kEngineOff);
    EXPECT_NEAR(rider->position.z, rocket->position.z + 0.75f, 1e-5f);
    EXPECT_GT(rider->velocity.z, 0.0f);
    EXPECT_EQ(rider->tether, nullptr);
}

TEST_F(RiderStatesTest, ThrownInARaceLeavesATetherThatExpires) {
    gGameMode = kModeRace;
    Rider* rider = MakeMountedRider({100, 100, 0});
    rider->rocket->engineState = kEngineCruise;
    Tick(rider, kControlBailDive);
    ASSERT_NE(rider->tether, nullptr);
    // Kept because the rider drops its pointer at the expiry, while the killed flag is read from
    // the cable afterwards.
    Cable* tether = rider->tether;
    EXPECT_EQ(tether->length, 4.0f);
    EXPECT_EQ(rider->tetherExpiry, 120);
    // Tick 119 still holds the tether and tick 120 ends it, so the expiry tick itself counts as
    // expired.
    gTickCount = 119;
    rider->FinishCollision();
    EXPECT_EQ(rider->tether, tether);
    EXPECT_EQ(tether->killed, 0);
    gTickCount = 120;
    rider->FinishCollision();
    EXPECT_EQ(rider->tether, nullptr);
    EXPECT_EQ(tether->killed, 1);
}

TEST_F(RiderStatesTest, LeanLeftReachesItsLimitInElevenTicks) {
    Rider* rider = MakeMountedRider({100, 100, 0});
    rider->rocket->engineState = kEngineCruise;
    for (int i = 0; i < 10; ++i) Tick(rider, kControlLeanLeft);
    // Each tick adds 1/15. Ten ticks give 0.667; the eleventh would give 0.733 and is cut to
    // exactly 0.7, which is why the next checks can compare without a tolerance.
    EXPECT_NEAR(rider->lean, 10.0f / 15.0f, 1e-5f);
    Tick(rider, kControlLeanLeft);
    EXPECT_EQ(rider->lean, 0.7f);
    Tick(rider, kControlLeanLeft);
    EXPECT_EQ(rider->lean, 0.7f);
    // From 0.7 to -0.7 is 1.4, or 21 steps of 1/15, so 30 ticks surely reach the other limit.
    for (int i = 0; i < 30; ++i) Tick(rider, kControlLeanRight);
    EXPECT_EQ(rider->lean, -0.7f);
    // Full thrust crouches, the brake's idle sits up.
    rider->rocket->engineState = kEngineFullThrust;
    Tick(rider, 0);
    EXPECT_EQ(rider->posture, 0);
    rider->rocket->engineState = kEngineIdle;
    Tick(rider, 0);
    EXPECT_EQ(rider->posture, 2);
}

// While the turn key is held on foot, the turn gathers in pendingYaw and the body keeps its
// heading. The body takes it over only when the key is let go.
TEST_F(RiderStatesTest, TurningOnTheSpotWrapsThePendingYawWithoutTurningTheBody) {
    Rider* rider = MakeRider({100, 100, 0});
    float start = BodyHeading(rider);
    int wraps = 0;
    float last = 0.0f;
    // Stops at the first wrap. The limit of 400 makes a yaw that never wraps fail the check below
    // instead of looping forever.
    for (int i = 0; i < 400 && wraps == 0; ++i) {
        Tick(rider, kControlTurnLeftOnFoot);
        // Turning left only raises the yaw, so a value below the last one means it has wrapped.
        if (rider->pendingYaw < last) ++wraps;
        last = rider->pendingYaw;
        EXPECT_NEAR(BodyHeading(rider), start, 1e-4f);
    }
    EXPECT_EQ(wraps, 1);
    EXPECT_GT(rider->pendingYaw, 0.0f);
    EXPECT_LT(rider->pendingYaw, 10.0f);
    float remaining = rider->pendingYaw;
    // Both values are read before the release, since the next tick clears them.
    float rate = rider->standTurnRate;
    // Releasing the key turns the body by what is left (and the last slowing step).
    Tick(rider, 0);
    EXPECT_EQ(rider->pendingYaw, 0.0f);
    EXPECT_EQ(rider->standTurnRate, 0.0f);
    // The release tick first takes one acceleration step off the rate and then still turns by that
    // slower rate, so the body gets the leftover yaw plus one reduced step.
    float expected = remaining + (rate - rider->standTurnAcceleration);
    EXPECT_NEAR(BodyHeading(rider), start + expected, 1e-3f);
}

TEST_F(RiderStatesTest, HeadingAddsThePendingYawAndWraps) {
    Rider* rider = new Rider(0, {100, 100, 0}, 170.0f, 0);
    rider->pendingYaw = 20.0f;
    // 170 + 20 = 190, which wraps to -170.
    EXPECT_NEAR(rider->GetHeading(), -170.0f, 1e-3f);
    rider->state = kRiderTumbling;
    // A tumbling rider's heading is the body's alone, and the pending yaw is left out.
    EXPECT_NEAR(rider->GetHeading(), 170.0f, 1e-3f);
    rider->state = kRiderOnFoot;
}

TEST_F(RiderStatesTest, ALyingRiderGetsUpOnlyOnANewPress) {
    Rider* rider = MakeRider({100, 100, 0});
    rider->state = kRiderTumbling;
    rider->Land();
    EXPECT_EQ(rider->state, kRiderLying);
    EXPECT_EQ(rider->position.z, 0.0f);
    // A key held from before the fall never gets it up.
    rider->SetControlWord(kControlRunForward);
    // SetControlWord has just marked the key as newly pressed. Clearing the bit makes it look held
    // since before the fall, and the ticks below repeat the same word, so no new press appears.
    rider->newlyPressedBits = 0;
    for (int i = 0; i < 20; ++i) Tick(rider, kControlRunForward);
    EXPECT_EQ(rider->state, kRiderLying);
    // Letting go first is what turns the next forward key into a new press.
    Tick(rider, 0);
    Tick(rider, 0);
    Tick(rider, kControlRunForward);
    EXPECT_EQ(rider->state, kRiderGettingUp);
    // Without get-up scripts the stand takes over at once.
    Tick(rider, 0);
    EXPECT_EQ(rider->state, kRiderOnFoot);
    Vec3 up;
    rider->GetUpAxis(&up);
    EXPECT_NEAR(up.z, 1.0f, 1e-4f);
    EXPECT_EQ(InternalErrorBoxes(), 0);
}

TEST_F(RiderStatesTest, LandingOutsideTheFallingStatesIsReported) {
    Rider* rider = MakeRider({100, 100, 0});
    // The rider is on foot, not falling, so the call raises the assertion box and then returns to
    // the test.
    rider->Land();
    EXPECT_EQ(InternalErrorBoxes(), 1);
    // The text is compared whole, its number included, so a change to that number in the reported
    // text breaks this check.
    EXPECT_EQ(port::win32::GetShownBox(0).text, "Assertion failed: file rider, line 1254");
}

TEST_F(RiderStatesTest, FootSpeedsFollowHealthForComputerRiders) {
    struct Case {
        int32_t playerKind;
        float health;
        float topRun;
        int32_t runAnimation;
    };
    // Speeds are per tick, hence the division by 60. A computer rider gets 6 * health + 2 units a
    // second: 5 at half health, 8 at full and 2 at none. A player gets 8 at half health too, but
    // still the animation that goes with it.
    const Case cases[] = {
        {0, 0.5f, (6.0f * 0.5f + 2.0f) / 60.0f, 8},
        {0, 1.0f, 8.0f / 60.0f, 9},
        {1, 0.5f, 8.0f / 60.0f, 8}, // players run at full speed, limping by their health
        {0, 0.0f, 2.0f / 60.0f, 6},
    };
    Rider* rider = MakeRider({100, 100, 0});
    for (const Case& c : cases) {
        // One rider serves all rows, so ComputeFootSpeeds has to work out both results afresh and
        // keep nothing from the row before.
        rider->playerKind = c.playerKind;
        rider->health = c.health;
        rider->ComputeFootSpeeds();
        EXPECT_FLOAT_EQ(rider->topRunSpeed, c.topRun);
        EXPECT_EQ(rider->runAnimation, c.runAnimation);
    }
}

TEST_F(RiderStatesTest, RunningMovesAlongTheBodyAndStops) {
    Rider* rider = new Rider(0, {100, 100, 0}, 90.0f, 0);
    for (int i = 0; i < 30; ++i) Tick(rider, kControlRunForward);
    EXPECT_FLOAT_EQ(rider->runSpeed, rider->topRunSpeed);
    // Heading 90 faces -x, hence the sign. The run speed is per tick and the velocity per second,
    // hence the factor 60.
    EXPECT_NEAR(rider->velocity.x, -rider->topRunSpeed * 60.0f, 1e-4f);
    EXPECT_NEAR(rider->velocity.y, 0.0f, 1e-4f);
    EXPECT_EQ(rider->currentAnimation, rider->runAnimation);
    for (int i = 0; i < 60; ++i) Tick(rider, 0);
    // The slowing ends at exactly zero, not just near it, and only then is the stand animation
    // expected.
    EXPECT_EQ(rider->runSpeed, 0.0f);
    EXPECT_EQ(rider->velocity.x, 0.0f);
    EXPECT_EQ(rider->currentAnimation, kAnimStand);
}

TEST_F(RiderStatesTest, JumpAndDiveFromStanding) {
    Rider* rider = MakeRider({100, 100, 0});
    Tick(rider, kControlJumpOnFoot);
    EXPECT_EQ(rider->state, kRiderJumping);
    EXPECT_EQ(rider->position.z, 1.0f);
    EXPECT_FLOAT_EQ(rider->velocity.z, 4.0f);
    // Falling through half a unit lands; without a landing script the stand follows.
    rider->velocity.z = -1.0f;
    rider->position.z = 0.4f;
    Tick(rider, 0);
    Tick(rider, 0);
    EXPECT_EQ(rider->state, kRiderOnFoot);
    EXPECT_EQ(rider->position.z, 0.0f);

    // On foot the bail bit means a dive.
    Tick(rider, kControlBailDive);
    EXPECT_EQ(rider->state, kRiderTumbling);
    EXPECT_EQ(rider->currentAnimation, kAnimDive);
    Vec3 up;
    rider->GetUpAxis(&up);
    // The up axis of a body pitched by 60 degrees keeps cos 60 = 0.5 of its height.
    EXPECT_NEAR(up.z, 0.5f, 1e-4f); // pitched 60 degrees forward
    EXPECT_GT(rider->velocity.z, 0.0f);
}

TEST_F(RiderStatesTest, WaitsOnALoadedAnimationAreReal) {
    // With this script loaded the landing has something to wait for, so the rider stays in the
    // jumping state until the six frames have played.
    LoadRiderAnimationScript(kAnimJumpLanding, 6);
    Rider* rider = MakeRider({100, 100, 0});
    Tick(rider, kControlJumpOnFoot);
    rider->velocity.z = -1.0f;
    rider->position.z = 0.4f;
    Tick(rider, 0);
    EXPECT_EQ(rider->currentAnimation, kAnimJumpLanding);
    int ticks = 0;
    while (rider->state == kRiderJumping && ticks < 100) {
        Tick(rider, 0);
        ++ticks;
    }
    EXPECT_EQ(rider->state, kRiderOnFoot);
    // Six frames at one per even tick, one step more on the last frame, then dropped.
    EXPECT_GE(ticks, 12);
    // Six frames at two ticks each make 12 ticks and the extra step makes 14; the limit leaves two
    // more.
    EXPECT_LE(ticks, 16);
}

TEST_F(RiderStatesTest, JostlesSwingTheLeanAndReturn) {
    Rider* rider = MakeMountedRider({100, 100, 0});
    rider->rocket->engineState = kEngineCruise;
    rider->Jostle(kJostleLeft);
    EXPECT_EQ(rider->state, kRiderJostling);
    // A jostle may go past the 0.7 that the lean keys stop at.
    EXPECT_FLOAT_EQ(rider->jostleTarget, 0.8f);
    int ticks = 0;
    float peak = 0.0f;
    while (rider->state == kRiderJostling && ticks < 100) {
        Tick(rider, 0);
        // The swing ends back at zero, so the highest lean has to be caught on the way.
        if (rider->lean > peak) peak = rider->lean;
        ++ticks;
    }
    EXPECT_EQ(rider->state, kRiderRiding);
    EXPECT_FLOAT_EQ(peak, 0.8f);
    EXPECT_EQ(rider->lean, 0.0f);
    EXPECT_GE(ticks, 29);
    EXPECT_LE(ticks, 32);

    // A swing past the side becomes a side jostle.
    rider->lean = 0.5f;
    // From upright this jostle was a swing to 0.8. From a lean of 0.5 to the same side it is
    // played as an animation instead.
    rider->Jostle(kJostleLeft);
    EXPECT_EQ(rider->jostleByAnimation, 1);
    EXPECT_EQ(rider->currentAnimation, kAnimJostleSideLeft);
    rider->lean = -0.5f;
    // The side jostle above was never played out, so the state is put back by hand before the next
    // one.
    rider->state = kRiderRiding;
    // The reverse case: a side jostle met while leaning the other way becomes a swing of the lean,
    // to 1.0.
    rider->Jostle(kJostleSideLeft);
    EXPECT_EQ(rider->jostleByAnimation, 0);
    EXPECT_FLOAT_EQ(rider->jostleTarget, 1.0f);
}

TEST_F(RiderStatesTest, RequestsReachOnlyMountedRiders) {
    Rider* walker = MakeRider({100, 100, 0});
    walker->RequestVictoryAnimation();
    walker->RequestBoostAnimation();
    EXPECT_EQ(walker->victoryRequest + walker->boostRequest, 0);
    Rider* rider = MakeMountedRider({120, 100, 0});
    rider->rocket->engineState = kEngineCruise;
    // Scripts are stored in one set per posture, so the six must be loaded into the set of the
    // cycle's present posture to be found.
    int32_t set = kMountedAnimationSetSize * rider->rocket->posture;
    for (int32_t i = 0; i < 6; ++i) LoadRiderAnimationScript(kAnimVictory + set + i, 4);
    rider->RequestVictoryAnimation();
    rider->lean = 0.3f;
    Tick(rider, kControlLeanLeft);
    // The request is only a flag until the next tick, which starts the animation and clears it.
    EXPECT_EQ(rider->victoryRequest, 0);
    // One of the six may be picked, so only the range is checked. The field holds the number
    // without the posture's offset.
    EXPECT_GE(rider->currentAnimation, kAnimVictory);
    EXPECT_LT(rider->currentAnimation, kAnimVictory + 6);
    EXPECT_EQ(rider->queuedAnimation, kAnimRideMedium);
    // The animation takes the lean from 0.3 to zero although the left key is held in the same
    // tick.
    EXPECT_EQ(rider->lean, 0.0f);
    // While it plays the lean keys do nothing.
    Tick(rider, kControlLeanLeft);
    EXPECT_EQ(rider->lean, 0.0f);
}
