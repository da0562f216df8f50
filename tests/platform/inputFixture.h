// Input devices and the input manager on the test clock, with fake joysticks.
#pragma once

#include "platform/core/clock.h"
#include "platform/input/inputDevice.h"
#include "platform/input/rInput.h"
#include "platform/shell/main.h"
#include "platform/worldServices.h"
#include "port/win32/messageBox.h"
#include "port/winmm/joystick.h"
#include "port/winmm/time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

class InputTest : public ::testing::Test {
protected:
    // Joysticks to plug in before the devices are made.
    virtual int JoysticksAtStart() const { return 0; }

    void SetUp() override {
        port::winmm::ResetFakeJoysticks();
        port::winmm::UseTestClock(true);
        port::winmm::SetTestClock(100000);
        StartClock();
        port::win32::ResetShownBoxes();
        gMouseButtons = 3;
        gDesktopWidth = 1000;
        gDesktopHeight = 500;
        gAppActive = gWindowActive = 1;
        gMenuOpen = 0;
        gMouseCaptured = 0;
        gMouseAlwaysActive = 0;
        gRunState = 0;
        gLastControlWord = 0;
        gKeyboardUseCount = gMouseUseCount = gJoystickUseCount = 0;
        for (int i = 0; i < JoysticksAtStart(); ++i) stick[i] = port::winmm::AttachFakeJoystick({});
        InitInputDevices();
    }

    void TearDown() override {
        DestroyInputManager();
        ShutdownInputDevices();
        gRunState = 0;
        port::winmm::ResetFakeJoysticks();
        port::winmm::UseTestClock(false);
    }

    // Moves the test clock to the polling thread's next poll and waits until it has run.
    void AdvanceOnePoll(InputManager& m) {
        uint32_t before = m.PollCount();
        uint32_t due = 0;
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!m.NextPollDue(&due)) {
            ASSERT_LT(std::chrono::steady_clock::now(), limit) << "the polling thread never waited";
            std::this_thread::yield();
        }
        uint32_t now = port::winmm::timeGetTime();
        if (static_cast<int32_t>(due - now) > 0) port::winmm::AdvanceTestClock(due - now);
        while (m.PollCount() == before) {
            ASSERT_LT(std::chrono::steady_clock::now(), limit) << "the poll never ran";
            std::this_thread::yield();
        }
    }

    // A key message as the window procedure passes it on (high word of the parameter).
    static void Key(int vk, bool down, bool extended = false, bool repeat = false) {
        uint32_t flags = 0x001F; // scan code bits do not matter here
        if (extended) flags |= 0x0100;
        if (repeat || !down) flags |= 0x4000;
        if (!down) flags |= 0x8000;
        OnKeyMessage(vk, down ? 1 : 0, flags);
    }

    int stick[4] = {-1, -1, -1, -1};
};
