/*
 * Drives the joystick calls with fake sticks instead of hardware. A test either plugs in sticks
 * and sets their axes and buttons directly, or loads a text script whose events fall due as a test
 * clock is moved on; in both cases the result is read back through the public calls. Sticks,
 * script and clock are shared by the whole process, so the fixture clears them between tests.
 */
#include "port/winmm/joystick.h"
#include "port/winmm/joystickScript.h"
#include "port/winmm/time.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

using namespace port::winmm;

namespace {

class Joysticks : public ::testing::Test {
protected:
    void SetUp() override { ResetFakeJoysticks(); }
    void TearDown() override {
        // Also when an assertion ended the test early.
        UseTestClock(false);
        // Events left in the script would otherwise carry over into the next test.
        ClearJoystickScript();
        ResetFakeJoysticks();
    }
};

} // namespace

// An id below the slot count is valid but empty and reads as unplugged; the count itself is one
// past the last id and is a parameter error, as is a null record.
TEST_F(Joysticks, HeadlessThereAreSlotsButNoDevices) {
    UINT slots = joyGetNumDevs();
    ASSERT_GE(slots, 2u);
    JOYINFO info{};
    for (UINT id = 0; id < slots; ++id) EXPECT_EQ(joyGetPos(id, &info), JOYERR_UNPLUGGED) << id;
    EXPECT_EQ(joyGetPos(slots, &info), JOYERR_PARMS);
    EXPECT_EQ(joyGetPos(0, nullptr), JOYERR_PARMS);
}

TEST_F(Joysticks, FakeStickReportsCapabilitiesPositionsAndButtons) {
    int id = AttachFakeJoystick({"Pad", 4, 12});
    ASSERT_GE(id, 0);
    JOYCAPSA caps{};
    ASSERT_EQ(joyGetDevCapsA(static_cast<UINT>(id), &caps, sizeof caps), JOYERR_NOERROR);
    EXPECT_STREQ(caps.szPname, "Pad");
    EXPECT_EQ(caps.wNumAxes, 4u);
    EXPECT_EQ(caps.wNumButtons, 12u);
    EXPECT_EQ(caps.wXmin, 0u);
    EXPECT_EQ(caps.wXmax, 65535u);
    EXPECT_EQ(joyGetDevCapsA(static_cast<UINT>(id), &caps, 4), JOYERR_PARMS) << "record too small";

    SetFakeJoystickAxis(id, 0, 0);
    SetFakeJoystickAxis(id, 1, 70000); // limited to the range
    // 33000 lies 232 from the centre, 32768, so with JOY_USEDEADZONE it must read as exactly
    // 32768.
    SetFakeJoystickAxis(id, 2, 33000); // within the dead zone
    SetFakeJoystickAxis(id, 5, 0);     // an axis the stick does not have
    SetFakeJoystickButton(id, 0, true);
    SetFakeJoystickButton(id, 11, true);
    JOYINFOEX ex{};
    ex.dwSize = sizeof ex;
    ex.dwFlags = JOY_RETURNALL | JOY_RETURNCENTERED | JOY_USEDEADZONE;
    ASSERT_EQ(joyGetPosEx(static_cast<UINT>(id), &ex), JOYERR_NOERROR);
    EXPECT_EQ(ex.dwXpos, 0u);
    EXPECT_EQ(ex.dwYpos, 65535u);
    EXPECT_EQ(ex.dwZpos, 32768u);
    EXPECT_EQ(ex.dwVpos, 32768u);
    // Buttons 0 and 11 give 0x001 + 0x800 = 0x801.
    EXPECT_EQ(ex.dwButtons, 0x801u);
    EXPECT_EQ(ex.dwButtonNumber, 2u);
    EXPECT_EQ(ex.dwPOV, JOY_POVCENTERED);
    ex.dwSize = 8;
    EXPECT_EQ(joyGetPosEx(static_cast<UINT>(id), &ex), JOYERR_PARMS);

    DetachFakeJoystick(id);
    // The full size is put back so that the next error can only be about the plug, not the record.
    ex.dwSize = sizeof ex;
    EXPECT_EQ(joyGetPosEx(static_cast<UINT>(id), &ex), JOYERR_UNPLUGGED);
    EXPECT_EQ(AttachFakeJoystick({}), id + 1) << "an unplugged stick keeps its slot";
    ReattachFakeJoystick(id);
    EXPECT_EQ(joyGetPosEx(static_cast<UINT>(id), &ex), JOYERR_NOERROR);
}

TEST_F(Joysticks, ScriptedStickComesGoesAndMovesOnTheClock) {
    std::string path = testsupport::MakeTempDir("joyscript") + "/input.txt";
    std::ofstream(path) << "# a headless run\n"
                           "0 key down A\n"
                           "0 joystick attach 2 10\n"
                           "100 joystick axis 0 1 0\n"
                           "100 joystick button 0 8 down\n"
                           "150 joystick frobnicate 0\n"
                           "200 joystick unplug 0\n"
                           "300 joystick replug 0\n"
                           "300 joystick button 0 8 up\n";
    ASSERT_TRUE(LoadJoystickScript(path));
    // Six remain: attach, axis, button down, unplug, replug and button up.
    EXPECT_EQ(PendingJoystickEvents(), 6) << "the key line and the malformed line are not ours";
    UseTestClock(true);
    SetTestClock(5000);
    ASSERT_EQ(joyGetNumDevs(), 16u);
    JOYINFOEX ex{};
    ex.dwSize = sizeof ex;
    ex.dwFlags = JOY_RETURNALL;
    ASSERT_EQ(joyGetPosEx(0, &ex), JOYERR_NOERROR);
    EXPECT_EQ(ex.dwYpos, 32768u);
    // Script times are relative: with the clock begun at 5000, the entries at 100 take effect at
    // 5100.
    AdvanceTestClock(100);
    ASSERT_EQ(joyGetPosEx(0, &ex), JOYERR_NOERROR);
    EXPECT_EQ(ex.dwYpos, 0u);
    EXPECT_EQ(ex.dwButtons, 0x100u);
    AdvanceTestClock(100);
    EXPECT_EQ(joyGetPosEx(0, &ex), JOYERR_UNPLUGGED);
    // Replug and button up share time 300, and both must be applied by this one read.
    AdvanceTestClock(100);
    ASSERT_EQ(joyGetPosEx(0, &ex), JOYERR_NOERROR);
    EXPECT_EQ(ex.dwButtons, 0u);
    EXPECT_EQ(PendingJoystickEvents(), 0);
}
