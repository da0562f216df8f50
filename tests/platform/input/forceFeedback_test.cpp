/*
 * Runs the force-feedback object against a fake stick that logs the library calls it receives, and
 * a clock that moves when the tests say so. The Stick fixture picks the fake stick, opens force
 * feedback, starts the clock and creates the object, in that order. A test then calls the object
 * and compares the log with the calls it expects. TakeStickCalls hands over the log and empties
 * it, so each check sees just the calls since the last one.
 */
#include "platform/core/clock.h"
#include "platform/input/forceFeedback.h"
#include "port/iforce/iforce.h"
#include "port/winmm/time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using port::iforce::StickCall;

namespace {

// Keeps the names and drops the arguments, for checks on which calls were made and in what order.
std::vector<std::string> Names(const std::vector<StickCall>& calls) {
    std::vector<std::string> names;
    for (const StickCall& c : calls) names.push_back(c.name);
    return names;
}

// A stick on port 3, the force-feedback object made, the calls so far taken.
class Stick : public ::testing::Test {
protected:
    void SetUp() override {
        port::iforce::UseFakeStick(3);
        ASSERT_EQ(OpenForceFeedback(), 1);
        // Taken before Create, so the calls of the opening and those of the creation can be
        // checked apart.
        opening = port::iforce::TakeStickCalls();
        // The test clock has to be in place before StartClock, so that the durations measured
        // later follow AdvanceTestClock and not real time.
        port::winmm::UseTestClock(true);
        port::winmm::SetTestClock(5000);
        StartClock();
        feedback = ForceFeedback::Create();
        ASSERT_NE(feedback, nullptr);
        made = port::iforce::TakeStickCalls();
    }
    void TearDown() override {
        // The object goes first, while the stick it uses is still open.
        delete feedback;
        CloseForceFeedback();
        port::iforce::UseFakeStick(0);
        port::winmm::UseTestClock(false);
    }
    // Null until Create succeeds. TearDown also runs when an assertion in SetUp fails, and
    // deleting null is harmless.
    ForceFeedback* feedback = nullptr;
    std::vector<StickCall> opening;
    std::vector<StickCall> made;
};

} // namespace

TEST(ForceFeedbackAbsent, NoHapticDeviceMeansNoObjectAndNoMessage) {
    port::iforce::UseFakeStick(0);
    EXPECT_EQ(OpenForceFeedback(), 0);
    EXPECT_EQ(gForceStickReady, 0);
    EXPECT_EQ(ForceFeedback::Create(), nullptr);
    CloseForceFeedback(); // harmless when nothing was opened
    EXPECT_EQ(gForceStickReady, 0);
}

// Without the library the probe is skipped at once; with it and no stick on any port, each of the
// four ports is tried with its wait, and the library is let go.
TEST(ForceFeedbackAbsent, WithoutTheLibraryTheProbeIsSkippedWithItEveryPortIsTried) {
    port::iforce::UseFakeStick(0);
    port::winmm::UseTestClock(true);
    // With the driver on, a wait moves the test clock forward. The time spent waiting can thus be
    // read from the clock, and the test does not really wait.
    port::winmm::SetTestClockDriver(true);
    port::winmm::SetTestClock(1000);
    // The variable decides whether the library counts as present. It is removed first because the
    // environment the tests run in may have set it.
    unsetenv("VESKER_FORCE_FEEDBACK");
    EXPECT_EQ(OpenForceFeedback(), 0);
    EXPECT_EQ(port::winmm::timeGetTime(), 1000u) << "no library: no waits";
    setenv("VESKER_FORCE_FEEDBACK", "on", 1);
    EXPECT_EQ(OpenForceFeedback(), 0);
    EXPECT_EQ(port::winmm::timeGetTime(), 1400u) << "four ports, 100 ms each";
    EXPECT_EQ(gForceStickReady, 0);
    EXPECT_EQ(ForceFeedback::Create(), nullptr);
    unsetenv("VESKER_FORCE_FEEDBACK");
    port::winmm::SetTestClockDriver(false);
    port::winmm::UseTestClock(false);
}

TEST_F(Stick, OpeningTriesThePortsInTurnAndCreationEnablesForces) {
    // A port without a stick is closed before the next is tried. The third try finds the stick,
    // and the opening leaves its forces off until an object is created.
    EXPECT_EQ(Names(opening),
              (std::vector<std::string>{"_SetJoystickPort", "_InitStick", "_CloseStick",
                                        "_SetJoystickPort", "_InitStick", "_CloseStick",
                                        "_SetJoystickPort", "_InitStick", "_DisableForces"}));
    EXPECT_EQ(opening[6].args, std::vector<int>{3});
    EXPECT_EQ(Names(made), (std::vector<std::string>{"_ClearForces", "_EnableForces"}));
    EXPECT_EQ(feedback->forcesEnabled, 1);
    // Both methods return whether forces were enabled before the call: 1 for the first, then 0 and
    // 0. Disabling twice sends one call to the stick.
    EXPECT_EQ(feedback->DisableForces(), 1);
    EXPECT_EQ(feedback->DisableForces(), 0);
    EXPECT_EQ(feedback->EnableForces(), 0);
    EXPECT_EQ(Names(port::iforce::TakeStickCalls()),
              (std::vector<std::string>{"_DisableForces", "_EnableForces"}));
}

TEST_F(Stick, JoltDirectionsAndShortestDuration) {
    struct Case {
        Vec2 direction;
        float seconds;
        std::vector<int> args;
    };
    // The arguments sent are strength in percent, angle in degrees and time in milliseconds. The
    // angle is the one the push comes from, opposite to the direction: (1, 0) is a heading of 90,
    // sent as 90 + 180 = 270. The last case asks for 5 ms and is raised to 10.
    const Case cases[] = {
        {{0.0f, 1.0f}, 0.5f, {50, 180, 500}},
        {{1.0f, 0.0f}, 0.5f, {50, 270, 500}},
        {{-1.0f, 0.0f}, 0.005f, {50, 90, 10}},
    };
    for (const Case& c : cases) {
        feedback->Jolt(c.direction, 0.5f, c.seconds);
        std::vector<StickCall> calls = port::iforce::TakeStickCalls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].name, "_Jolt");
        EXPECT_EQ(calls[0].args, c.args);
    }
}

TEST_F(Stick, OnlyChangedValuesAreSentAndFailedCallsAreTriedAgain) {
    feedback->SetXSpring(0.5f, 0.25f, 0.125f);
    // Same values as those stored, so nothing is sent: the log holds one call.
    feedback->SetXSpring(0.5f, 0.25f, 0.125f);
    std::vector<StickCall> calls = port::iforce::TakeStickCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, (std::vector<int>{50, 25, 12})) << "0.125 x 100 rounds to even";
    EXPECT_EQ(feedback->springs[0], 50);
    EXPECT_EQ(feedback->springs[4], 12);

    port::iforce::SetFakeStickSucceeds(false);
    feedback->SetVectorForce(0.3f);
    // A value is stored once the stick has accepted it. The failed call leaves 0, so the next call
    // with 0.3 still differs and is sent; the third finds 30 stored and is not. That makes two
    // calls in the log.
    EXPECT_EQ(feedback->vectorX, 0);
    port::iforce::SetFakeStickSucceeds(true);
    feedback->SetVectorForce(0.3f);
    feedback->SetVectorForce(0.3f);
    EXPECT_EQ(feedback->vectorX, 30);
    EXPECT_EQ(Names(port::iforce::TakeStickCalls()),
              (std::vector<std::string>{"_XYVectorForce", "_XYVectorForce"}));

    feedback->SetYVibration(0.2f, 0.1f, 40.0f);
    // The strength 0.2 is stored as 20 percent, while the third argument, 40, is stored unscaled.
    EXPECT_EQ(feedback->vibrations[3], 20);
    EXPECT_EQ(feedback->vibrations[1], 40);
    feedback->ClearSprings(); // X only: Y was never set
    feedback->ClearVibrations();
    feedback->ClearVibrations(); // nothing left to clear
    // A clear is sent for an axis that has something set, and it zeroes the stored values. That is
    // why the second ClearVibrations sends nothing.
    EXPECT_EQ(Names(port::iforce::TakeStickCalls()),
              (std::vector<std::string>{"_YVibration", "_XSpringClear", "_YVibrationClear"}));
    EXPECT_EQ(feedback->springs[0], 0);
}

TEST_F(Stick, BuffetingKeepsTheStrongestAndEndsAfterItsDuration) {
    // Starts at 5000 and is due to end at 6500. At 6499 it is still on; at 6500 the full 1500 ms
    // have passed and it is cleared.
    feedback->StartBuffeting(0.5f, 1.5f);
    port::winmm::AdvanceTestClock(1000);
    feedback->StartBuffeting(0.3f, 2.0f); // weaker: nothing changes
    EXPECT_EQ(feedback->buffetingDuration, 1500);
    port::winmm::AdvanceTestClock(499);
    feedback->UpdateBuffeting();
    EXPECT_EQ(feedback->buffetingStrength, 50);
    port::winmm::AdvanceTestClock(1);
    feedback->UpdateBuffeting();
    EXPECT_EQ(feedback->buffetingStrength, 0);

    feedback->StartBuffeting(0.5f, 1.0f);
    port::winmm::AdvanceTestClock(900);
    // The clock is at 7400, so the end moves from 7500 to 7400 + 2000 = 9400. The update at 8900
    // must leave the buffeting on, and the one at 9400 ends it. The restart is not sent to the
    // stick, so the log shows two starts.
    feedback->StartBuffeting(0.5f, 2.0f); // same strength: only the time restarts
    port::winmm::AdvanceTestClock(1500);
    feedback->UpdateBuffeting();
    EXPECT_EQ(feedback->buffetingStrength, 50);
    port::winmm::AdvanceTestClock(500);
    feedback->UpdateBuffeting();
    EXPECT_EQ(Names(port::iforce::TakeStickCalls()),
              (std::vector<std::string>{"_Buffeting", "_BuffetingClear", "_Buffeting",
                                        "_BuffetingClear"}));
}
