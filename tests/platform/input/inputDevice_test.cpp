/*
 * Tests the joystick, keyboard and mouse devices and the bindings that turn their buttons into
 * control words. Input comes from fake joysticks, key messages and direct calls of the mouse
 * handlers. A Poll or a message updates a device's axes and pressed buttons, an InputManager
 * gathers the bound presses, and ReadControlWord returns them as bits. Velocities depend on the
 * time between polls, so the tests move the clock by hand before polling.
 */
#include "platform/inputFixture.h"

#include "port/win32/eventInjection.h"
#include "port/win32/keys.h"
#include "port/win32/messages.h"
#include "port/win32/window.h"

#include <string>
#include <utility>

using namespace port::win32;
using namespace port::winmm;

namespace {

// Starts without a joystick.
class Devices : public InputTest {};

// Has one fake joystick attached before the devices are set up, so it is there as gJoysticks[0]
// from the start.
class WithJoystick : public InputTest {
protected:
    int JoysticksAtStart() const override { return 1; }
};

} // namespace

TEST_F(WithJoystick, AxesMapTheMiddleHalfOfTheDriverRange) {
    ASSERT_EQ(gJoystickCount, 1);
    JoystickDevice& j = *gJoysticks[0];
    EXPECT_EQ(j.axisCount, 2);
    EXPECT_EQ(j.buttonCount, 10);
    EXPECT_FLOAT_EQ(j.axes[0].low, 16383.0f);
    EXPECT_FLOAT_EQ(j.axes[0].high, 49152.0f);
    struct Case {
        DWORD position;
        float value;
    };
    // The value is (position - low) / (high - low), held between 0 and 1. 32768 gives 16385 /
    // 32769, just over 0.5; 8000 lies below the low end and 60000 above the high end.
    for (Case c : {Case{8000, 0.0f}, Case{32768, 0.5f}, Case{60000, 1.0f}, Case{16383, 0.0f}}) {
        SetFakeJoystickAxis(stick[0], 0, c.position);
        ASSERT_EQ(j.Poll(), 1);
        EXPECT_NEAR(j.axes[0].value, c.value, 1e-4f) << c.position;
    }
}

TEST_F(WithJoystick, UnpluggedStickReadsCentredAndReleasedUntilItAnswersAgain) {
    JoystickDevice& j = *gJoysticks[0];
    // Moves the axis to its end and holds a button, so that the centred 0.5 and the released
    // button after the unplugging are real changes.
    SetFakeJoystickAxis(stick[0], 1, 0);
    SetFakeJoystickButton(stick[0], 3, true);
    ASSERT_EQ(j.Poll(), 1);
    EXPECT_EQ(j.pressed[3], 1);
    EXPECT_FLOAT_EQ(j.axes[1].value, 0.0f);

    DetachFakeJoystick(stick[0]);
    EXPECT_EQ(j.Poll(), 0);
    EXPECT_FLOAT_EQ(j.axes[1].value, 0.5f);
    EXPECT_FLOAT_EQ(j.axes[1].velocity, 0.0f);
    EXPECT_EQ(j.pressed[3], 0);
    // The unplugged stick still counts in gJoystickCount, and that alone stops a rescan.
    EXPECT_EQ(RescanJoysticks(), 0) << "joysticks exist: no rescan";

    ReattachFakeJoystick(stick[0]);
    AdvanceTestClock(33);
    EXPECT_EQ(j.Poll(), 1);
    // The button is still held on the fake stick, so the first successful poll brings the press
    // back.
    EXPECT_EQ(j.pressed[3], 1);
}

TEST_F(WithJoystick, HeldButtonIsOnePressEventAndVelocitiesFollowTheClock) {
    JoystickDevice& j = *gJoysticks[0];
    InputManager m;
    // Button 2 sets bit 0x100 of the control word.
    ASSERT_EQ(m.Bind(&j, kBindPressed, 2, 0x100), 1);
    SetFakeJoystickButton(stick[0], 2, true);
    AdvanceTestClock(33);
    j.Poll();
    AdvanceTestClock(33);
    j.Poll();
    // Two polls saw the button down. Reading the word uses up the one press they made, so a second
    // event would show in the drain that follows.
    EXPECT_EQ(m.ReadControlWord(), 0x100u);
    EXPECT_EQ(m.DrainButtonEvents(), 0u) << "one press for a held button";

    // X from the centre to the low end within 33 ms: a velocity of -0.5 per 33.3 ms.
    SetFakeJoystickAxis(stick[0], 0, 0);
    AdvanceTestClock(33);
    j.Poll();
    EXPECT_NEAR(j.axes[0].velocity, -0.5f / (33 * 0.03f), 1e-4f);
    // Another read in the same millisecond keeps the velocity finite.
    j.Poll();
    EXPECT_NEAR(j.axes[0].velocity, -0.5f / (33 * 0.03f), 1e-4f);
}

TEST_F(Devices, JoystickPluggedInLaterIsFoundByTheRescanAndPullingItOutIsHarmless) {
    EXPECT_EQ(gJoystickCount, 0);
    EXPECT_EQ(RescanJoysticks(), 1) << "the scan itself ran";
    EXPECT_EQ(gJoystickCount, 0);
    int id = AttachFakeJoystick({"Late Pad", 6, 32});
    // The stick is taken up because gJoystickCount is still 0; once one is known, a rescan does
    // nothing.
    ASSERT_EQ(RescanJoysticks(), 1);
    ASSERT_EQ(gJoystickCount, 1);
    EXPECT_EQ(gJoysticks[0]->deviceNumber, id);
    EXPECT_EQ(gJoysticks[0]->axisCount, 6);
    EXPECT_EQ(gJoysticks[0]->buttonCount, 32);
    SetFakeJoystickButton(id, 31, true);
    EXPECT_EQ(gJoysticks[0]->Poll(), 1);
    EXPECT_EQ(gJoysticks[0]->pressed[31], 1);
    // Takes the fake stick away while its device object stays in gJoysticks. Poll must report 0
    // and not fail.
    ResetFakeJoysticks();
    EXPECT_EQ(gJoysticks[0]->Poll(), 0);
}

TEST_F(Devices, KeyMessagesFillTheKeyboardOnceePerPressAndTheNumericPadBindsApart) {
    InputManager m;
    ASSERT_EQ(m.Bind(gKeyboard, kBindPressed, 100, 0x1), 1); // pad 4
    ASSERT_EQ(m.Bind(gKeyboard, kBindPressed, 37, 0x2), 1);  // left arrow
    // Pad 4 and the left arrow both arrive as VK_LEFT (37), and the extended bit tells them apart.
    // Without it the press is stored under 100, so the two keys can be bound separately.
    Key(VK_LEFT, true); // pad 4 without NumLock: no extended bit
    EXPECT_EQ(gKeyboard->pressed[100], 1);
    EXPECT_EQ(gKeyboard->pressed[37], 0);
    Key(VK_LEFT, true, false, true); // auto-repeat
    EXPECT_EQ(m.ReadControlWord(), 0x1u);
    Key(VK_LEFT, false);
    EXPECT_EQ(gKeyboard->pressed[100], 0);
    Key(VK_LEFT, true, true); // the arrow key
    EXPECT_EQ(gKeyboard->pressed[37], 1);
    EXPECT_EQ(m.ReadControlWord(), 0x3u) << "front-end presses stay in the last word";
    struct PadCase {
        int vk;
        int stored;
    };
    // The same holds for the other arrows: up, right and down without the extended bit are stored
    // as pad 8 (104), 6 (102) and 2 (98).
    for (PadCase c : {PadCase{38, 104}, PadCase{39, 102}, PadCase{40, 98}}) {
        Key(c.vk, true);
        EXPECT_EQ(gKeyboard->pressed[c.stored], 1) << c.vk;
    }
    Key(300, true); // beyond the keyboard: ignored
}

TEST_F(Devices, MouseFollowsCaptureButtonsAndItsFiveMillisecondVelocityStep) {
    MouseDevice& mouse = *gMouse;
    EXPECT_EQ(mouse.buttonCount, 3);
    OnMouseMove(500, 100);
    EXPECT_FLOAT_EQ(mouse.axes[0].value, 0.5f) << "not captured: ignored";
    OnLeftButtonDown(0, 0, 0);
    EXPECT_EQ(mouse.pressed[0], 0);

    // Makes the mouse count as active without being captured, so the handlers below take effect.
    SetMouseAlwaysActive(1);
    // 160 of 640 and 120 of 480 are both 0.25.
    OnMouseMove(160, 120); // a quarter of the picture each way
    EXPECT_FLOAT_EQ(mouse.axes[0].value, 0.25f);
    EXPECT_FLOAT_EQ(mouse.axes[1].value, 0.25f);
    OnRightButtonDown(0, 0, 0);
    EXPECT_EQ(mouse.pressed[1], 1);
    OnRightButtonUp(0, 0, 0);
    EXPECT_EQ(mouse.pressed[1], 0);

    AdvanceTestClock(10);
    mouse.Poll();
    float vx = mouse.axes[0].velocity;
    // The expected velocity is positive: the first poll measures the full 0.25 from zero, not the
    // step back from the centre's 0.5. Over 10 ms that is 0.25 / 0.3, about 0.83.
    EXPECT_NEAR(vx, 0.25f / (10 * 0.03f), 1e-3f);
    OnMouseMove(900, 125);
    AdvanceTestClock(3);
    // Just 3 ms have passed, less than the 5 ms a new velocity needs, so the long move is not yet
    // visible in it.
    mouse.Poll();
    EXPECT_FLOAT_EQ(mouse.axes[0].velocity, vx) << "3 ms later: unchanged";
    // The right button was released again, so there is no pressed button to take.
    EXPECT_EQ(mouse.TakePressedButton(), -1);
}

// The window gives the mouse's position in the picture's pixels whatever the desktop: the
// axes span the picture, so the menus find their buttons and a rider steered by the mouse
// turns as far right as left, with the same speed of hand on every desktop.
TEST_F(Devices, MouseAxesSpanThePictureOnEveryDesktop) {
    for (const auto& [width, height] : {std::pair{640, 480}, {1280, 1024}, {1920, 1080}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        // The devices are shut down and set up again so that they start with the new desktop size.
        ShutdownInputDevices();
        gDesktopWidth = width;
        gDesktopHeight = height;
        InitInputDevices();
        SetMouseAlwaysActive(1);
        MouseDevice& mouse = *gMouse;
        OnMouseMove(320, 240);
        EXPECT_FLOAT_EQ(mouse.axes[0].value, 0.5f);
        EXPECT_FLOAT_EQ(mouse.axes[1].value, 0.5f);
        // The last pixel falls just short of 1: 639 / 640 is 0.9984 and 479 / 480 is 0.9979, hence
        // the two tolerances.
        OnMouseMove(639, 479);
        EXPECT_NEAR(mouse.axes[0].value, 1.0f, 0.002f);
        EXPECT_NEAR(mouse.axes[1].value, 1.0f, 0.003f);
        EXPECT_EQ(mouse.IsAxisHigh(0), 1) << "the right edge steers right";
        // Ten picture pixels in 33 ms: past the steering bindings' 0.01 a poll.
        OnMouseMove(320, 240);
        AdvanceTestClock(40);
        mouse.Poll();
        OnMouseMove(330, 240);
        AdvanceTestClock(33);
        mouse.Poll();
        // 10 / 640 is 0.0156, divided by 0.99 about 0.0158.
        EXPECT_NEAR(mouse.axes[0].velocity, 10.0f / 640.0f / (33 * 0.03f), 1e-4f);
    }
}

TEST_F(Devices, TwoButtonMouseIgnoresTheMiddleButton) {
    ShutdownInputDevices();
    // Set between shutdown and start, because the button count is taken when the devices are set
    // up.
    gMouseButtons = 2;
    InitInputDevices();
    SetMouseAlwaysActive(1);
    OnMiddleButtonDown(0, 0, 0);
    OnLeftButtonDown(0, 0, 0);
    // The left button is number 0. Taking it uses it up, so the second call finds nothing, and the
    // middle button has left no trace.
    EXPECT_EQ(gMouse->TakePressedButton(), 0);
    EXPECT_EQ(gMouse->TakePressedButton(), -1);
}

TEST_F(Devices, CaptureChangesOnlyWhileTheMouseHasBindings) {
    InputManager m;
    // Without bindings the call reports success and leaves the mouse free.
    EXPECT_EQ(UpdateMouseCapture(), 1);
    EXPECT_EQ(gMouseCaptured, 0);
    ASSERT_EQ(m.Bind(gMouse, kBindHeld, 0, 0x1), 1);
    EXPECT_EQ(UpdateMouseCapture(), 1);
    EXPECT_EQ(gMouseCaptured, 1);
    gMenuOpen = 1;
    // An open menu ends the capture although the binding is still there, and the result turns to
    // 0.
    EXPECT_EQ(UpdateMouseCapture(), 0);
    EXPECT_EQ(gMouseCaptured, 0);
}

// Key events of the window's queue reach the keyboard as the port's key messages carry them.
TEST_F(Devices, InjectedKeysBecomeKeyMessagesWithTheirParameters) {
    // Static, because the window procedure below must be a lambda without captures to convert to a
    // function pointer. Cleared in case the test runs more than once in a process.
    static std::vector<MSG> seen;
    seen.clear();
    WNDCLASSEX wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = [](HWND w, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_KEYDOWN || message == WM_KEYUP)
            seen.push_back(MSG{w, message, wParam, lParam, 0, {}, {}});
        // Recorded messages are still passed on, since MainWindowProc is what updates the keyboard
        // and mouse.
        return MainWindowProc(w, message, wParam, lParam);
    };
    wc.lpszClassName = "Input Test Window";
    RegisterClassEx(&wc);
    // Drops messages left by earlier tests, which would upset the count of recorded keys.
    ResetMessageQueue();
    HWND window = CreateWindowEx(0, "Input Test Window", "Tarnwick", WS_OVERLAPPEDWINDOW, 0, 0, 640,
                                 480, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    InputManager m;
    ASSERT_EQ(m.Bind(gKeyboard, kBindPressed, 'A', 0x1), 1);
    ASSERT_EQ(m.Bind(gKeyboard, kBindPressed, 100, 0x2), 1);
    ASSERT_EQ(m.Bind(gKeyboard, kBindPressed, VK_LEFT, 0x4), 1);
    ASSERT_TRUE(InjectKey("A", true));
    ASSERT_TRUE(InjectKey("A", true, true)); // auto-repeat
    ASSERT_TRUE(InjectKey("A", false));
    ASSERT_TRUE(InjectKey("Keypad 4", true)); // NumLock off
    ASSERT_TRUE(InjectKey("Keypad 4", false));
    ASSERT_TRUE(InjectKey("Left", true));
    SetMouseAlwaysActive(1);
    InjectMouseMotion(160, 240);
    InjectMouseButton(3, true, 160, 240);
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);

    // Three events for A, two for pad 4 and one for the arrow. The mouse events are not recorded.
    ASSERT_EQ(seen.size(), 6u);
    auto param = [](const MSG& x) { return static_cast<DWORD>(x.lParam); };
    EXPECT_EQ(seen[0].wParam, WPARAM{'A'});
    // Bits 16 to 23 of lParam carry the key's scan code.
    EXPECT_EQ((param(seen[0]) >> 16) & 0xFF, 0x1Eu);
    EXPECT_EQ(param(seen[0]) & (kKeyPreviousStateBit | kKeyTransitionBit), 0u);
    EXPECT_NE(param(seen[1]) & kKeyPreviousStateBit, 0u)
        << "auto-repeat carries the previous state";
    EXPECT_EQ(param(seen[1]) & kKeyTransitionBit, 0u);
    EXPECT_EQ(seen[2].message, WM_KEYUP);
    EXPECT_EQ(seen[3].wParam, WPARAM{VK_LEFT});
    EXPECT_EQ(param(seen[3]) & kKeyExtendedBit, 0u) << "the pad's arrow is not extended";
    EXPECT_EQ(seen[5].wParam, WPARAM{VK_LEFT});
    EXPECT_NE(param(seen[5]) & kKeyExtendedBit, 0u);
    EXPECT_EQ(gKeyboard->pressed[100], 0);
    EXPECT_EQ(gKeyboard->pressed[VK_LEFT], 1);
    // One bit for each bound key: A gives 0x1, pad 4 gives 0x2 and the left arrow 0x4. Pad 4
    // counts although it is already released.
    EXPECT_EQ(m.ReadControlWord(), 0x7u);
    EXPECT_EQ(m.DrainButtonEvents(), 0u) << "the repeat made no second press";
    EXPECT_FLOAT_EQ(gMouse->axes[0].value, 0.25f) << "picture x 160 of 640";
    EXPECT_EQ(gMouse->pressed[1], 1) << "the right button is button 1";
    DestroyWindow(window);
    ResetMessageQueue();
}
